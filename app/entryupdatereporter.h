#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>

class QTextStream;
class QWidget;
class EntryUpdateReporterPrivate;

// Tells the user of sub-circuit elements rebuilt from an edited library
// entry: printed in a headless run, in a dialog the user dismisses in the
// window. The plugin is known only as a component: its notices come from
// its child "entryUpdates" by signature.
class EntryUpdateReporter final : public QObject
{
    Q_OBJECT

public:
    explicit EntryUpdateReporter(QObject *parent = nullptr);
    ~EntryUpdateReporter() override;

    // Listens to the sub-circuit component, once the components have
    // started; false when it is not loaded.
    bool attach();
    // Headless: each update's summary goes to out.
    void setOutput(QTextStream *out);
    // Window: each update shows a dialog with this parent.
    void setWindow(QWidget *window);

    // The last update's lines, as printed or shown.
    QStringList lastSummary() const;
    QWidget *dialog() const;

    static QStringList summaryOf(QObject *update);
    // Prints or shows lines as an update's: a heading, then one line per
    // element.
    void tell(const QStringList &lines);

signals:
    // Before the entry's file is read again, and once the elements placed
    // from it were rebuilt and the user told.
    void aboutToUpdate();
    void reported(QObject *update);

private slots:
    // Connected by signature to the component's notifier.
    void onEntryUpdated(QObject *update);
    void onEntryAboutToBeUpdated();

private:
    EntryUpdateReporterPrivate *const d;
};
