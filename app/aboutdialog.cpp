/*
 * Builds the HTML text of the About dialog and shows it in a read-only browser with a Close
 * button. aboutText() starts with the application's name and the Qt versions it was built with and
 * runs on. It then walks the factory's components, asks each for the about-data interface through
 * qt_metacast, and appends one section per distinct product and version. section() renders one
 * component's data and person() one list entry; each value taken from a component is HTML-escaped
 * before it enters the markup. The constructor builds the text once, so it lists the components
 * loaded when the dialog opens.
 */
#include "aboutdialog.h"

#include <abstractcomponent.h>
#include <componentfactory.h>
#include <iaboutdata.h>

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace {

QString escaped(const QString &text)
{
    // Component data is placed inside markup, so a "<" or "&" in a name would otherwise be read as
    // a tag or entity.
    return text.toHtmlEscaped();
}

// One list item: the name, then " <address>" when an address is given, then ": task" when a task
// is given. A person with a name and a task but no address gives "<li>name: task</li>".
QString person(const AboutPerson &p)
{
    QString line = escaped(p.name);
    if (!p.emailAddress.isEmpty())
        line += QStringLiteral(" &lt;%1&gt;").arg(escaped(p.emailAddress));
    if (!p.task.isEmpty())
        line += QStringLiteral(": ") + escaped(p.task);
    return QStringLiteral("<li>%1</li>").arg(line);
}

QString section(const IAboutData *about)
{
    // The heading is always written; each later field appears only when it is non-empty.
    QString text = QStringLiteral("<h3>%1 %2</h3>").arg(escaped(about->productName()), escaped(about->version()));
    if (!about->shortDescription().isEmpty())
        text += QStringLiteral("<p>%1</p>").arg(escaped(about->shortDescription()));
    if (!about->organization().isEmpty())
        text += QStringLiteral("<p>%1</p>").arg(escaped(about->organization()));
    if (!about->homepage().isEmpty())
        text += QStringLiteral("<p><a href=\"%1\">%1</a></p>").arg(escaped(about->homepage()));
    // Appends a titled list only when the list has entries, so a component without team or
    // contributors shows no empty heading.
    const auto people = [&text](const QString &title, const QList<AboutPerson> &list) {
        if (list.isEmpty())
            return;
        text += QStringLiteral("<p><i>%1</i></p><ul>").arg(title);
        for (const AboutPerson &p : list)
            text += person(p);
        text += QStringLiteral("</ul>");
    };
    people(AboutDialog::tr("Team"), about->teamMembers());
    people(AboutDialog::tr("Contributors"), about->contributors());
    if (!about->license().isEmpty())
        text += QStringLiteral("<p><i>%1</i> %2</p>").arg(AboutDialog::tr("Licence:"), escaped(about->license()));
    if (!about->legalNotice().isEmpty())
        text += QStringLiteral("<p>%1</p>").arg(escaped(about->legalNotice()));
    return text;
}

} // namespace

class AboutDialogPrivate
{
public:
    QTextBrowser *text = nullptr;
};

AboutDialog::AboutDialog(QWidget *parent)
    : QDialog(parent)
    , d(new AboutDialogPrivate)
{
    setWindowTitle(tr("About subckt-host"));
    setObjectName(QStringLiteral("aboutDialog"));
    auto *layout = new QVBoxLayout(this);
    d->text = new QTextBrowser;
    // Homepage links open outside the dialog instead of replacing its text.
    d->text->setOpenExternalLinks(true);
    d->text->setHtml(aboutText());
    layout->addWidget(d->text);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(460, 420);
}

AboutDialog::~AboutDialog()
{
    delete d;
}

QString AboutDialog::aboutText()
{
    QString text = QStringLiteral("<h2>subckt-host</h2><p>%1</p><p>%2</p>")
                       .arg(tr("A circuit editor for sub-circuits, simulated with ngspice."),
                            tr("Built with Qt %1, running on Qt %2.").arg(QStringLiteral(QT_VERSION_STR), QString::fromLatin1(qVersion())));
    // The key joins product name and version with a newline, so two components reporting the same
    // pair produce one section.
    QStringList seen; // a component listed under several names speaks once
    for (Dorn::AbstractComponent *component : Dorn::ComponentFactory::instance().components()) {
        // qt_metacast returns null for a component without the interface, which is then skipped.
        auto *about = static_cast<IAboutData *>(component->qt_metacast("com.tarnwick.IAboutData/1.0"));
        if (!about)
            continue;
        const QString key = about->productName() + QLatin1Char('\n') + about->version();
        if (seen.contains(key))
            continue;
        seen.append(key);
        text += section(about);
    }
    return text;
}
