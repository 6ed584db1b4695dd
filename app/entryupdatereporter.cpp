/*
 * Passes the sub-circuit component's entry-update notices on to the user. attach() finds the
 * component by name and its child "entryUpdates", then connects to it by string signatures.
 * onEntryAboutToBeUpdated re-emits aboutToUpdate. onEntryUpdated turns the update object's
 * typeName and summary properties into lines, hands them to tell(), then emits reported. tell()
 * keeps the lines as lastSummary, writes them to the output stream when one is set, and shows them
 * in a single reused dialog when a window is set; both can be set at once.
 */
#include "entryupdatereporter.h"

#include <abstractcomponent.h>
#include <componentfactory.h>

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextStream>
#include <QVBoxLayout>

class EntryUpdateReporterPrivate
{
public:
    // Not owned; null means nothing is printed.
    QTextStream *out = nullptr;
    // A QPointer, so a window that has been deleted reads as null and no dialog is made.
    QPointer<QWidget> window;
    // The dialog deletes itself on close, and this pointer then reads null, so the next tell()
    // builds a new one.
    QPointer<QDialog> dialog;
    QStringList lastSummary;
};

EntryUpdateReporter::EntryUpdateReporter(QObject *parent)
    : QObject(parent)
    , d(new EntryUpdateReporterPrivate)
{
}

EntryUpdateReporter::~EntryUpdateReporter()
{
    // A dialog still open is deleted here, since its parent is the window, which may outlive the
    // reporter.
    delete d->dialog.data();
    delete d;
}

bool EntryUpdateReporter::attach()
{
    QObject *component =
        Dorn::ComponentFactory::instance().findComponent(QStringLiteral("CSubCircuitComponent"));
    // Null when the component is not loaded or has no such child, and attach() then reports false.
    QObject *notifier = component ? component->findChild<QObject *>(QStringLiteral("entryUpdates")) : nullptr;
    if (!notifier)
        return false;
    // UniqueConnection keeps a second attach() from delivering each notice twice. Only the second
    // connect decides the return value.
    connect(notifier, SIGNAL(entryAboutToBeUpdated(QString)), this, SLOT(onEntryAboutToBeUpdated()),
            Qt::UniqueConnection);
    return connect(notifier, SIGNAL(entryUpdated(QObject*)), this, SLOT(onEntryUpdated(QObject*)),
                   Qt::UniqueConnection);
}

void EntryUpdateReporter::setOutput(QTextStream *out)
{
    d->out = out;
}

void EntryUpdateReporter::setWindow(QWidget *window)
{
    d->window = window;
}

QStringList EntryUpdateReporter::lastSummary() const
{
    return d->lastSummary;
}

QWidget *EntryUpdateReporter::dialog() const
{
    return d->dialog;
}

QStringList EntryUpdateReporter::summaryOf(QObject *update)
{
    if (!update)
        return {};
    QStringList lines;
    // Type "T" with summary ["a", "b"] gives "Elements of T rebuilt from the edited entry:", "
    // a", "  b".
    lines.append(QStringLiteral("Elements of %1 rebuilt from the edited entry:")
                     .arg(update->property("typeName").toString()));
    for (const QString &line : update->property("summary").toStringList())
        lines.append(QStringLiteral("  ") + line);
    return lines;
}

void EntryUpdateReporter::onEntryAboutToBeUpdated()
{
    emit aboutToUpdate();
}

void EntryUpdateReporter::onEntryUpdated(QObject *update)
{
    tell(summaryOf(update));
    emit reported(update);
}

void EntryUpdateReporter::tell(const QStringList &lines)
{
    d->lastSummary = lines;
    if (d->out) {
        for (const QString &line : std::as_const(d->lastSummary))
            *d->out << line << '\n';
        d->out->flush();
    }
    if (d->window) {
        // One dialog at a time, showing the latest update; not modal, so
        // the user can look at the canvas while it is open.
        if (!d->dialog) {
            // Made on the first tell() with a window, as a child of that window.
            d->dialog = new QDialog(d->window);
            d->dialog->setObjectName(QStringLiteral("entryUpdateDialog"));
            d->dialog->setWindowTitle(QStringLiteral("Sub-circuit entry updated"));
            auto *layout = new QVBoxLayout(d->dialog);
            auto *heading = new QLabel(d->dialog);
            heading->setObjectName(QStringLiteral("heading"));
            heading->setWordWrap(true);
            layout->addWidget(heading);
            auto *text = new QPlainTextEdit(d->dialog);
            text->setObjectName(QStringLiteral("summary"));
            text->setReadOnly(true);
            text->setLineWrapMode(QPlainTextEdit::WidgetWidth);
            layout->addWidget(text);
            auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, d->dialog);
            layout->addWidget(buttons);
            connect(buttons, &QDialogButtonBox::rejected, d->dialog, &QDialog::reject);
            d->dialog->setAttribute(Qt::WA_DeleteOnClose);
            d->dialog->resize(560, 260);
        }
        // The first line is the heading; value(0) gives an empty heading when there are no lines.
        d->dialog->findChild<QLabel *>(QStringLiteral("heading"))->setText(d->lastSummary.value(0));
        // In each body line, "; " starts a new indented line; the line is then trimmed, and "): "
        // is split. "  R (p): x; y" becomes "R (p):\n    x\n    y".
        QStringList body = d->lastSummary.mid(1);
        body.replaceInStrings(QStringLiteral("; "), QStringLiteral("\n    "));
        for (QString &line : body)
            line = line.trimmed().replace(QStringLiteral("): "), QStringLiteral("):\n    "));
        d->dialog->findChild<QPlainTextEdit *>(QStringLiteral("summary"))->setPlainText(body.join(QLatin1Char('\n')));
        // raise() brings an already open dialog in front of the window it may be behind.
        d->dialog->show();
        d->dialog->raise();
    }
}
