#pragma once

// Drives the save wizard as a person does: terminals dragged from the
// preview onto the symbol (the real drag payload), entries checked with the
// keyboard, renamed in their editor, grouped from the context menu, the name
// typed and OK pressed.

#include "ccircuitpreview.h"
#include "csubcircuiteditor.h"
#include "csubcircuititem.h"
#include "csubcircuitnodeitem.h"
#include "csubcircuitsavedialog.h"
#include "modalanswer.h"
#include "noderef.h"

#include <icircuiteditor.h>
#include <icircuiteditorext.h>
#include <icircuitelement.h>
#include <icircuitelementnode.h>
#include <objectiterator.h>

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QGraphicsScene>
#include <QGraphicsSceneDragDropEvent>
#include <QInputDialog>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QComboBox>
#include <QDrag>
#include <QGraphicsView>
#include <QMenu>
#include <QTreeWidget>

#include <functional>
#include <memory>

namespace WizardDriver {

inline QTreeWidget *parameterTree(QDialog *wizard)
{
    return wizard->findChild<QTreeWidget *>(QStringLiteral("lstExposedParameters"));
}

inline QTreeWidget *outputTree(QDialog *wizard)
{
    return wizard->findChild<QTreeWidget *>(QStringLiteral("lstExposedOutputVariables"));
}

inline QLineEdit *nameField(QDialog *wizard)
{
    return wizard->findChild<QLineEdit *>(QStringLiteral("txtSCFileName"));
}

inline CSubCircuitEditor *symbolEditor(QDialog *wizard)
{
    return wizard->findChild<CSubCircuitEditor *>(QStringLiteral("subCircuitView"));
}

// A terminal dragged from the preview and dropped at pos (symbol coordinates).
inline CSubCircuitNodeItem *dropTerminal(QDialog *wizard, ICircuitElementNode *terminal, const QPointF &pos)
{
    CSubCircuitEditor *editor = symbolEditor(wizard);
    CSubCircuitItem *symbol = editor->symbolItem();
    NodeRef ref;
    ref.kind = NodeRef::ElementNodeKind;
    ref.elementNode = terminal;
    QMimeData mime;
    mime.setData(QLatin1String(NodeRef::mimeType()), ref.toPayload());
    QGraphicsSceneDragDropEvent drop(QEvent::GraphicsSceneDrop);
    drop.setPos(pos);
    drop.setScenePos(symbol->mapToScene(pos));
    drop.setMimeData(&mime);
    drop.setPossibleActions(Qt::MoveAction);
    drop.setProposedAction(Qt::MoveAction);
    drop.setSource(wizard->findChild<CCircuitPreview *>(QStringLiteral("circuitView")));
    editor->scene()->sendEvent(symbol, &drop);
    const QList<CSubCircuitNodeItem *> items = symbol->nodeItems();
    return items.isEmpty() ? nullptr : items.last();
}

// A view position of the preview where the topmost item is the canvas item
// showing terminal; (-1, -1) when it is not in view.
inline QPoint previewPosition(CCircuitPreview *preview, ICircuitElementNode *terminal)
{
    auto *editor = Dorn::findInterface<ICircuitEditor>("com.tarnwick.ICircuitEditor/1.0");
    auto *ext = editor ? qobject_cast<ICircuitEditorExt *>(editor->containerObject()) : nullptr;
    if (!ext || !preview->scene())
        return QPoint(-1, -1);
    const QList<QGraphicsItem *> items = preview->scene()->items();
    for (QGraphicsItem *item : items) {
        if (ext->itemKind(item) != ICircuitEditorExt::ElementNodeItem || ext->itemElementNode(item) != terminal)
            continue;
        const QRect area = preview->mapFromScene(item->sceneBoundingRect()).boundingRect();
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                if (preview->itemAt(QPoint(x, y)) == item)
                    return QPoint(x, y);
            }
        }
    }
    return QPoint(-1, -1);
}

// What a press on the preview's view at pos and a move past the drag
// distance put on the drag, or null when they started none. Offscreen the
// drag ends inside the move; its mime data is read before it is deleted.
struct PreviewDrag
{
    QByteArray payload;
    QString text;
    QWidget *source = nullptr; // the view that started it
    bool started = false;
};

inline PreviewDrag pressAndDrag(CCircuitPreview *preview, const QPoint &pos, const QPoint &direction = QPoint(1, 0))
{
    PreviewDrag result;
    QWidget *viewport = preview->viewport();
    const QList<QDrag *> before = preview->findChildren<QDrag *>();
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, pos);
    // Within the drag distance nothing starts; past it the drag runs.
    QTest::mouseMove(viewport, pos + direction);
    QTest::mouseMove(viewport, pos + direction * (QApplication::startDragDistance() + 2));
    for (QDrag *drag : preview->findChildren<QDrag *>()) {
        if (before.contains(drag) || !drag->mimeData())
            continue;
        result.started = true;
        result.payload = drag->mimeData()->data(QLatin1String(NodeRef::mimeType()));
        result.text = drag->mimeData()->text();
        result.source = qobject_cast<QWidget *>(drag->source());
    }
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, pos + direction * (QApplication::startDragDistance() + 2));
    return result;
}

// The drag's payload dropped on the symbol at pos (symbol coordinates)
// through the symbol item's own drop handling, as the symbol editor's
// scene hands a drop on; the new node item, or null when it was refused.
inline CSubCircuitNodeItem *dropOnSymbol(QDialog *wizard, const PreviewDrag &drag, const QPointF &pos)
{
    CSubCircuitEditor *editor = symbolEditor(wizard);
    CSubCircuitItem *symbol = editor->symbolItem();
    const QList<CSubCircuitNodeItem *> before = symbol->nodeItems();
    QMimeData mime;
    mime.setText(drag.text);
    mime.setData(QLatin1String(NodeRef::mimeType()), drag.payload);
    for (QEvent::Type type : {QEvent::GraphicsSceneDragEnter, QEvent::GraphicsSceneDragMove, QEvent::GraphicsSceneDrop}) {
        QGraphicsSceneDragDropEvent event(type);
        event.setPos(pos);
        event.setScenePos(symbol->mapToScene(pos));
        event.setMimeData(&mime);
        event.setPossibleActions(Qt::MoveAction);
        event.setProposedAction(Qt::MoveAction);
        event.setSource(drag.source);
        event.setDropAction(Qt::IgnoreAction);
        editor->scene()->sendEvent(symbol, &event);
        if (!event.isAccepted())
            return nullptr;
    }
    const QList<CSubCircuitNodeItem *> items = symbol->nodeItems();
    return items.isEmpty() || before.contains(items.last()) ? nullptr : items.last();
}

// A terminal of the circuit pressed in the wizard's real preview, dragged
// and dropped at pos on the symbol: the press on the view picks it.
inline CSubCircuitNodeItem *dragTerminal(QDialog *wizard, ICircuitElementNode *terminal, const QPointF &pos)
{
    auto *preview = wizard->findChild<CCircuitPreview *>(QStringLiteral("circuitView"));
    const QPoint at = preview ? previewPosition(preview, terminal) : QPoint(-1, -1);
    if (at.x() < 0)
        return nullptr;
    const PreviewDrag drag = pressAndDrag(preview, at);
    return drag.started ? dropOnSymbol(wizard, drag, pos) : nullptr;
}

// F2 on the node item and the name typed into the dialog that asks for it.
inline void renameTerminal(QDialog *wizard, CSubCircuitNodeItem *item, const QString &name)
{
    ModalAnswer answer;
    answer.dialog([name](QDialog *dialog) {
        auto *input = qobject_cast<QInputDialog *>(dialog);
        if (input)
            input->setTextValue(name);
        dialog->accept();
    });
    QKeyEvent press(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier);
    symbolEditor(wizard)->scene()->sendEvent(item, &press);
}

// Switches to the lists panel through the panel combo box.
inline void showLists(QDialog *wizard)
{
    auto *combo = wizard->findChild<QToolBar *>(QStringLiteral("subCircuitViewTools"))->findChild<QComboBox *>();
    combo->setCurrentIndex(1);
    emit combo->activated(1);
}

// The leaf item for an entry's own name on an element.
inline QTreeWidgetItem *entry(const QList<QTreeWidgetItem *> &items, ICircuitElement *element, const QString &own)
{
    for (QTreeWidgetItem *item : items) {
        QTreeWidgetItem *top = item;
        while (top->parent())
            top = top->parent();
        if (top->data(0, CSubCircuitSaveDialog::ElementOrKindRole).value<ICircuitElement *>() == element
            && item->data(0, CSubCircuitSaveDialog::OwnNameRole).toString() == own) {
            return item;
        }
    }
    return nullptr;
}

// Space on the current item toggles its check box.
inline void toggle(QTreeWidget *tree, QTreeWidgetItem *item)
{
    tree->setFocus();
    tree->scrollToItem(item);
    tree->setCurrentItem(item);
    QTest::keyClick(tree, Qt::Key_Space);
}

// Edits the item in place: the delegate's editor, the text, Return.
inline void rename(QTreeWidget *tree, QTreeWidgetItem *item, const QString &name)
{
    tree->scrollToItem(item);
    tree->setCurrentItem(item);
    tree->editItem(item, 0);
    // Closed editors linger until deleted later: take the open one.
    QLineEdit *editor = nullptr;
    for (QLineEdit *candidate : tree->viewport()->findChildren<QLineEdit *>()) {
        if (candidate->isVisible())
            editor = candidate;
    }
    if (!editor)
        return;
    editor->selectAll();
    QTest::keyClick(editor, Qt::Key_Backspace);
    QTest::keyClicks(editor, name);
    QPointer<QLineEdit> open(editor);
    QTest::keyClick(editor, Qt::Key_Return);
    // The delegate commits from a queued call.
    if (!QTest::qWaitFor([open] { return !open || !open->isVisible(); }))
        qWarning("the item editor did not close");
    QCoreApplication::processEvents();
}

// Right-click on the parameter tree with items selected, and one menu entry.
inline QStringList contextMenu(QTreeWidget *tree, const QList<QTreeWidgetItem *> &selected, const QString &choice)
{
    tree->clearSelection();
    for (QTreeWidgetItem *item : selected)
        item->setSelected(true);
    QStringList shown;
    ModalAnswer answer;
    answer.menu([&shown, choice](QMenu *menu) {
        QAction *chosen = nullptr;
        for (QAction *action : menu->actions()) {
            if (action->isVisible())
                shown.append(action->text());
            if (action->text() == choice)
                chosen = action;
        }
        if (chosen && chosen->isVisible()) {
            menu->setActiveAction(chosen);
            QTest::keyClick(menu, Qt::Key_Return);
        } else {
            menu->close();
        }
    });
    if (!selected.isEmpty())
        tree->scrollToItem(selected.first());
    const QPoint pos = selected.isEmpty() ? QPoint(5, 5) : tree->visualItemRect(selected.first()).center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, tree->viewport()->mapToGlobal(pos));
    QCoreApplication::sendEvent(tree->viewport(), &event);
    return shown;
}

inline void typeName(QDialog *wizard, const QString &name)
{
    QLineEdit *field = nameField(wizard);
    field->clear();
    QTest::keyClicks(field, name);
}

inline void pressOk(QDialog *wizard)
{
    wizard->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Ok)->click();
}

} // namespace WizardDriver

namespace WizardDriver {

// Runs handler on the next modal dialog of type T once it is up (message
// boxes on the way are left to their own answers). Stops looking when it
// goes out of scope.
template<typename T>
class WhenModal
{
public:
    explicit WhenModal(std::function<void(T *)> handler) { poll(m_active, std::move(handler)); }
    WhenModal(const WhenModal &) = delete;
    WhenModal &operator=(const WhenModal &) = delete;
    ~WhenModal() { *m_active = false; }
    bool seen() const { return *m_seen; }

private:
    void poll(std::shared_ptr<bool> active, std::function<void(T *)> handler)
    {
        std::shared_ptr<bool> seen = m_seen;
        QTimer::singleShot(0, qApp, [this, active, seen, handler] {
            if (!*active)
                return;
            auto *dialog = qobject_cast<T *>(QApplication::activeModalWidget());
            if (!dialog) {
                poll(active, handler);
                return;
            }
            *active = false;
            *seen = true;
            handler(dialog);
            // A handler that left the dialog open (a refusal it checked) closes it.
            if (dialog->isVisible())
                dialog->reject();
        });
    }

    std::shared_ptr<bool> m_active = std::make_shared<bool>(true);
    std::shared_ptr<bool> m_seen = std::make_shared<bool>(false);
};

} // namespace WizardDriver
