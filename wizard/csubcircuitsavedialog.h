#pragma once

#include "subcircuit_export.h"
#include "csubcircuitwriter.h"

#include <QDialog>
#include <QList>
#include <QString>

#include <datastore.h>

class CSubCircuitEditor;
class CSubCircuitSaveDialogPrivate;
class ICircuit;
class ICircuitEditor;
class IElementBasicParametersDesc;
class QTreeWidgetItem;

// The wizard that turns the edited circuit into a library sub-circuit: a
// live preview of the circuit, the symbol editor or the exposure lists, and
// the name. Accepting writes <library>/<name>.subckt; the dialog closes only
// once the file is written. A subclass may open the circuit it shows over
// the user's project (openCircuit()); that project comes back however the
// dialog ends.
class SUBCIRCUIT_EXPORT CSubCircuitSaveDialog : public QDialog
{
    Q_OBJECT

public:
    // Data roles of the exposure lists' items, in column 0.
    enum ItemRole {
        ElementOrKindRole = Qt::UserRole,  // element items: the element; output variables: "OutVar"/"OutVarAC"
        DefaultNameRole = Qt::UserRole + 1,
        OwnNameRole = Qt::UserRole + 2,    // the entry's own name on its element
        GroupRole = Qt::UserRole + 5       // parameter group number; absent: ungrouped
    };

    explicit CSubCircuitSaveDialog(QWidget *parent = nullptr);
    ~CSubCircuitSaveDialog() override;

    void setCircuitEditor(ICircuitEditor *editor);
    ICircuit *circuit() const;
    // Rebuilds both exposure lists from circuit.
    void setCircuit(ICircuit *circuit);
    CSubCircuitEditor *subCircuitEditor() const;
    // The name of the last accepted save.
    QString subCircuitName() const;
    void setSubCircuitName(const QString &name);
    QList<QTreeWidgetItem *> parameterItems() const;
    QList<QTreeWidgetItem *> outputVariableItems() const;

    // What the checked entries and the symbol would write.
    SubCircuitContents contents() const;
    // Names that the sub-circuit would hold twice, or empty, so that a
    // connection or a value would land on the wrong internal entry; empty
    // when all are sound.
    QString nameConflicts() const;
    // Symbol terminals bound to no internal terminal (nor kept from a file):
    // placed, they would connect to nothing inside.
    QStringList unboundTerminals() const;

    bool eventFilter(QObject *watched, QEvent *event) override;

public slots:
    void reject() override;

protected slots:
    void slotPanelComboBoxActivated(int index);
    void accept() override;
    void slotCurrentExposedParameterChanged(QTreeWidgetItem *item);
    void slotExposedParameterCheckStateChanged(QTreeWidgetItem *item);

protected:
    // Whether the host offers what openCircuit() takes: its project, its
    // circuit editor and its solver.
    static bool canOpenCircuit();
    // Opens project as the host's, the user's own set aside, and shows its
    // circuit. False, with error set and the host's project as it was, when
    // the host offers no way or refuses the project.
    bool openCircuit(const QByteArray &project, QString *error);
    // Brings the user's project back: the lists let go of the circuit that
    // is about to go, and only the project this dialog opened is closed
    // (closing more would drop one the user had opened before).
    void closeProject();

    // The entry this dialog edits: OK writes it again without asking to
    // overwrite it (another entry of the new name still asks).
    void setEditedEntryName(const QString &name);

    void addOutputVariableItems(IElementBasicParametersDesc *desc, QTreeWidgetItem *elementItem,
                                const QString &elementName);
    void addParameterGroupItems(IElementBasicParametersDesc *desc, QTreeWidgetItem *elementItem);
    void addParameterItems(const Dorn::DataStore &store, QTreeWidgetItem *groupItem, const QString &caption);
    void clearParameterHighlight();

private:
    void refuseName();
    void showParameterMenu(const QPoint &globalPos);

    CSubCircuitSaveDialogPrivate *const d;
};
