#pragma once

#include <QList>
#include <QString>

class ICircuit;
class ICircuitEditor;
class IProjectPart;
class QAction;
class QComboBox;
class QTreeWidgetItem;
class QWidgetAction;

namespace Ui {
class CSubCircuitSaveDialog;
}

class CSubCircuitSaveDialogPrivate
{
public:
    ICircuitEditor *circuitEditor = nullptr; // the host's
    ICircuit *circuit = nullptr;             // the host's
    IProjectPart *project = nullptr;         // the host's, when openCircuit() opened one
    bool projectOpen = false;                // the user's project is set aside
    Ui::CSubCircuitSaveDialog *ui = nullptr; // widgets are children of the dialog
    QString subCircuitName;
    QString editedEntryName; // the entry being edited: OK rewrites it without asking
    QWidgetAction *panelAction = nullptr; // child of the dialog
    QComboBox *panelComboBox = nullptr;   // owned by panelAction
    QList<QAction *> symbolActions;       // Zoom In, Zoom Out, Zoom Fit, Zoom One, Resize, Select Image
    QList<QTreeWidgetItem *> parameterItems;      // owned by their tree
    QList<QTreeWidgetItem *> outputVariableItems; // owned by their tree
    int nextGroupId = 1;
};
