#pragma once

// Works the application's window as a user does, for the programs that take
// the README's screenshots: elements placed from the explorer and dragged,
// wires drawn terminal to terminal, pictures taken.
#include "hostmainwindow.h"

#include <ccircuiteditorcomponent.h>
#include <componentfactory.h>
#include <hostcanvasview.h>
#include <hostcircuit.h>
#include <hostcircuiteditor.h>
#include <hostcircuitscene.h>
#include <hostelementexplorer.h>
#include <hostelementplacement.h>

#include <utility>
#include <hostterminalitem.h>

#include <icircuitelement.h>
#include <icircuitelementnode.h>

#include <QListWidget>
#include <QTest>

#include <cstdio>

class CanvasScript
{
public:
    // The circuit editor's canvas and explorer in window, the view centred on centre.
    CanvasScript(HostMainWindow *window, const QPointF &centre)
        : m_window(window)
    {
        auto *component = qobject_cast<CCircuitEditorComponent *>(
            Dorn::ComponentFactory::instance().findComponent(QStringLiteral("CCircuitEditorComponent")));
        m_editor = component->circuitEditor();
        m_explorer = component->elementExplorer();
        m_editor->canvasView()->centerOn(centre);
    }

    // Shows the window at the size the pictures have; false when it never showed.
    static bool show(HostMainWindow &window)
    {
        window.resize(1180, 740);
        window.show();
        return QTest::qWaitForWindowExposed(&window);
    }

    HostCircuitEditor *editor() const { return m_editor; }

    QPoint at(const QPointF &scenePoint) const { return m_editor->canvasView()->mapFromScene(scenePoint); }
    QWidget *port() const { return m_editor->canvasView()->viewport(); }

    void drag(const QPointF &from, const QPointF &to) const
    {
        QTest::mousePress(port(), Qt::LeftButton, {}, at(from));
        for (int i = 1; i <= 8; ++i)
            QTest::mouseMove(port(), at(from + (to - from) * i / 8.0));
        QTest::mouseRelease(port(), Qt::LeftButton, {}, at(to));
        QTest::qWait(20);
    }

    // Double-clicks the type in the explorer, then drags the new element to where.
    ICircuitElement *place(const QString &typeName, const QPointF &where) const
    {
        QListWidget *list = m_explorer->listWidget();
        const QList<QListWidgetItem *> items = list->findItems(typeName, Qt::MatchExactly);
        if (items.isEmpty())
            return nullptr;
        list->scrollToItem(items.first());
        const QPoint centre = list->visualItemRect(items.first()).center();
        HostCircuit *circuit = m_editor->circuitScene()->circuit();
        const int before = circuit->elementCount();
        // A double-click as the window system delivers it: click, then double-click.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, centre);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, centre);
        QTest::qWait(20);
        if (circuit->elementCount() == before) {
            std::fprintf(stderr, "the double-click placed nothing; placing %s directly\n", qPrintable(typeName));
            emit m_explorer->elementActivated(typeName);
        }
        if (circuit->elementCount() != before + 1)
            return nullptr;
        ICircuitElement *element = circuit->element(before);
        // Grabbed a little below the middle, clear of the terminals.
        const QPointF grab = HostElementPlacement::position(element) + QPointF(0, 6);
        drag(grab, grab + where - HostElementPlacement::position(element));
        return element;
    }

    QPointF terminal(ICircuitElement *element, const QString &name) const
    {
        return m_editor->circuitScene()->terminalItem(element->elementNode(name))->scenePos();
    }

    void wire(ICircuitElement *a, const QString &ta, ICircuitElement *b, const QString &tb) const
    {
        drag(terminal(a, ta), terminal(b, tb));
    }

    // Two elements of one sub-circuit type in a chain, driven by a source
    // with its ground: the circuit the README shows. The two elements, or
    // nulls when something could not be placed.
    std::pair<ICircuitElement *, ICircuitElement *> placeChainOfTwo(const QString &typeName) const
    {
        ICircuitElement *v = place(QStringLiteral("voltage_source"), QPointF(-40, 60));
        ICircuitElement *one = place(typeName, QPointF(100, 0));
        ICircuitElement *two = place(typeName, QPointF(260, 0));
        ICircuitElement *gnd = place(QStringLiteral("ground"), QPointF(100, 170));
        if (!v || !one || !two || !gnd)
            return {nullptr, nullptr};
        wire(v, QStringLiteral("p"), one, QStringLiteral("in"));
        wire(one, QStringLiteral("out"), two, QStringLiteral("in"));
        wire(one, QStringLiteral("gnd"), v, QStringLiteral("n"));
        wire(two, QStringLiteral("gnd"), v, QStringLiteral("n"));
        wire(gnd, QStringLiteral("gnd"), v, QStringLiteral("n"));
        m_editor->circuitScene()->clearSelection();
        return {one, two};
    }

    void rotate(ICircuitElement *element) const
    {
        QTest::mouseClick(port(), Qt::LeftButton, {}, at(HostElementPlacement::position(element) + QPointF(0, 6)));
        QTest::keyClick(port(), Qt::Key_R);
        m_editor->circuitScene()->clearSelection();
    }

    bool shoot(const QString &file) const
    {
        QTest::qWait(100);
        return m_window->grab().save(file);
    }

private:
    HostMainWindow *m_window;
    HostCircuitEditor *m_editor = nullptr;
    HostElementExplorer *m_explorer = nullptr;
};
