// The circuit preview on a plain scene, without a host editor: it is a
// read-only, pannable view that names no node and opens no dialog.
#include "ccircuitpreview.h"
#include "modalanswer.h"

#include <icircuitelementnode.h>
#include <icircuitnode.h>

#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

class tst_CircuitPreview : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void construction();
    void withoutHostEditor();
};

void tst_CircuitPreview::cleanup()
{
    // QTRY_VERIFY waits while deleted top-level widgets go away, so a test that leaves a window
    // open fails here.
    QTRY_VERIFY(QApplication::topLevelWidgets().isEmpty());
}

void tst_CircuitPreview::construction()
{
    CCircuitPreview preview;
    // A preview that is not interactive does not pass mouse presses to its items, so items cannot
    // be moved through it.
    QVERIFY(!preview.isInteractive());
    QCOMPARE(preview.sizeHint(), QSize(150, 150));
    // Passing null must be accepted without crashing.
    preview.setCircuitEditor(nullptr);
}

void tst_CircuitPreview::withoutHostEditor()
{
    // The scene is much larger than the 200 by 200 view, leaving room for the scroll bars to move.
    QGraphicsScene scene(-1000, -1000, 2000, 2000);
    QGraphicsRectItem *item = scene.addRect(-20, -20, 40, 40);
    // The item is movable so that, had the preview passed the press on, the drag would shift the
    // item rather than the view.
    item->setFlag(QGraphicsItem::ItemIsMovable);
    CCircuitPreview preview;
    preview.setScene(&scene);
    preview.resize(200, 200);
    preview.show();
    QVERIFY(QTest::qWaitForWindowExposed(&preview));
    // At scale 1 a 30-pixel drag to the left should raise the horizontal scroll value by exactly
    // 30.
    preview.zoomOne();

    QSignalSpy terminal(&preview, qOverload<ICircuitElementNode *>(&CCircuitPreview::nodePressed));
    QSignalSpy node(&preview, qOverload<ICircuitNode *>(&CCircuitPreview::nodePressed));
    QSignalSpy circuit(&preview, &CCircuitPreview::circuitPressed);

    QWidget *viewport = preview.viewport();
    const QPoint onItem = preview.mapFromScene(QPointF(0, 0));
    const int h0 = preview.horizontalScrollBar()->value();
    QTest::mousePress(viewport, Qt::LeftButton, {}, onItem);
    QTest::mouseMove(viewport, onItem - QPoint(30, 0));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, onItem - QPoint(30, 0));
    // The press panned the view; the item stayed where it was.
    QCOMPARE(preview.horizontalScrollBar()->value(), h0 + 30);
    QCOMPARE(item->pos(), QPointF(0, 0));
    // On a plain scene a press names nothing, so none of the three signals fires.
    QCOMPARE(terminal.size() + node.size() + circuit.size(), 0);

    // The handler rejects any modal dialog; seen() staying false shows the double click opened
    // none.
    ModalAnswer answer;
    answer.dialog([](QDialog *dialog) { dialog->reject(); });
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, preview.mapFromScene(QPointF(0, 0)));
    QVERIFY(!answer.seen());
}

QTEST_MAIN(tst_CircuitPreview)
#include "tst_circuitpreview.moc"
