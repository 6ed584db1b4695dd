// Zoom steps, fit mode and panning of the view that the symbol editor and the
// circuit preview share, on a plain scene.
#include "czoomablegraphicsview.h"

#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QScrollBar>
#include <QtTest>

// init gives each test function a new view and scene, and cleanup deletes both, so no zoom or
// scroll state carries over from one test to the next.
class tst_ZoomableView : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void zoom_data();
    void zoom();
    void controlWheelScrolls();
    void pan();
    void defaultFitRect();

private:
    // Sends a wheel event at viewport point (100, 100) with no pixel delta, only a vertical angle
    // delta.
    void sendWheel(int delta, Qt::KeyboardModifiers modifiers);

    QGraphicsScene *m_scene = nullptr;
    CZoomableGraphicsView *m_view = nullptr;
};

void tst_ZoomableView::init()
{
    // The scene rect is far larger than the one 100x100 item, so the view can scroll, and
    // defaultFitRect can tell the items' bounds from the scene rect.
    m_scene = new QGraphicsScene(-1000, -1000, 2000, 2000);
    m_scene->addRect(0, 0, 100, 100);
    m_view = new CZoomableGraphicsView;
    m_view->setScene(m_scene);
    m_view->resize(200, 200);
    m_view->show();
    // The test waits until the window is shown so that later resizes, scroll bar ranges and mouse
    // events act on a visible widget.
    QVERIFY(QTest::qWaitForWindowExposed(m_view));
}

void tst_ZoomableView::cleanup()
{
    delete m_view;
    delete m_scene;
    // The check is retried until no top-level widget is left, so the next test starts with no
    // leftover windows.
    QTRY_VERIFY(QApplication::topLevelWidgets().isEmpty());
}

void tst_ZoomableView::sendWheel(int delta, Qt::KeyboardModifiers modifiers)
{
    const QPointF pos(100, 100);
    // An angle delta of 120 is one wheel notch in Qt's eighths of a degree; a positive value means
    // the wheel turned away from the user.
    QWheelEvent event(pos, m_view->viewport()->mapToGlobal(pos), QPoint(), QPoint(0, delta),
                      Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
    QApplication::sendEvent(m_view->viewport(), &event);
}

void tst_ZoomableView::zoom_data()
{
    // i zoomIn, o zoomOut, f zoomFit, 1 zoomOne, + wheel away, - wheel towards the user
    QTest::addColumn<QString>("steps");
    QTest::addColumn<qreal>("scale"); // 0: not checked
    // Whether resizing the view afterwards changes its transform, which is true only while the
    // view is in fit mode.
    QTest::addColumn<bool>("refits");
    // Three steps of 1.1 give 1.1 × 1.1 × 1.1 = 1.331.
    QTest::newRow("three zoomIn") << QStringLiteral("iii") << 1.331 << false;
    QTest::newRow("zoomOut") << QStringLiteral("o") << 0.9 << false;
    QTest::newRow("zoomOne after zoomIn") << QStringLiteral("ii1") << 1.0 << false;
    QTest::newRow("wheel away") << QStringLiteral("+") << 1.1 << false;
    QTest::newRow("wheel towards the user") << QStringLiteral("-") << 0.9 << false;
    // The scale after zoomFit depends on the viewport size, so it is not checked; only the refit
    // on resize is.
    QTest::newRow("zoomFit") << QStringLiteral("f") << 0.0 << true;
    // Any zoom step after zoomFit leaves fit mode, so a resize keeps the transform.
    QTest::newRow("zoomIn after zoomFit") << QStringLiteral("fi") << 0.0 << false;
    QTest::newRow("wheel after zoomFit") << QStringLiteral("f+") << 0.0 << false;
}

void tst_ZoomableView::zoom()
{
    QFETCH(QString, steps);
    QFETCH(qreal, scale);
    QFETCH(bool, refits);

    // The test starts from the identity so each row's scale is absolute.
    m_view->zoomOne();
    for (const QChar step : steps) {
        switch (step.toLatin1()) {
        case 'i': m_view->zoomIn(); break;
        case 'o': m_view->zoomOut(); break;
        case 'f': m_view->zoomFit(); break;
        case '1': m_view->zoomOne(); break;
        case '+': sendWheel(120, Qt::NoModifier); break;
        case '-': sendWheel(-120, Qt::NoModifier); break;
        }
    }
    const QTransform before = m_view->transform();
    if (scale > 0) {
        // A scale of exactly 1.0 must be the plain identity, e.g. "ii1" ends with type TxNone and
        // not with TxScale at 1.
        QCOMPARE(before.type(), scale == 1.0 ? QTransform::TxNone : QTransform::TxScale);
        QCOMPARE(before.m11(), scale);
        QCOMPARE(before.m22(), scale);
    }

    // 400x300 differs from the 200x200 that init set, so a view in fit mode has to recompute its
    // transform here.
    m_view->resize(400, 300);
    QCOMPARE(m_view->transform() != before, refits);
}

void tst_ZoomableView::controlWheelScrolls()
{
    m_view->zoomOne();
    const int value = m_view->verticalScrollBar()->value();
    // With Ctrl held, the wheel scrolls instead of zooming: the transform stays the identity while
    // the vertical scroll bar moves.
    sendWheel(-120, Qt::ControlModifier);
    QCOMPARE(m_view->transform(), QTransform());
    QVERIFY(m_view->verticalScrollBar()->value() != value);
}

void tst_ZoomableView::pan()
{
    m_view->zoomOne();
    QScrollBar *h = m_view->horizontalScrollBar();
    QScrollBar *v = m_view->verticalScrollBar();
    const int h0 = h->value();
    const int v0 = v->value();

    // A drag from (100, 100) to (80, 70) moves by (-20, -30), and the scroll bars move by (+20,
    // +30), so the content follows the cursor.
    QTest::mousePress(m_view->viewport(), Qt::LeftButton, {}, QPoint(100, 100));
    QTest::mouseMove(m_view->viewport(), QPoint(80, 70));
    QCOMPARE(h->value(), h0 + 20);
    QCOMPARE(v->value(), v0 + 30);
    QTest::mouseRelease(m_view->viewport(), Qt::LeftButton, {}, QPoint(80, 70));

    // With the button released, a mouse move must not pan.
    QTest::mouseMove(m_view->viewport(), QPoint(20, 20));
    QCOMPARE(h->value(), h0 + 20);
    QCOMPARE(v->value(), v0 + 30);
}

void tst_ZoomableView::defaultFitRect()
{
    // By default, fitting targets the items' bounds and not the larger scene rect.
    QCOMPARE(m_view->fitRect(), m_scene->itemsBoundingRect());
    // This view has no scene, so fitRect falls back to the scene rect that was set on the view.
    CZoomableGraphicsView empty;
    empty.setSceneRect(1, 2, 3, 4);
    QCOMPARE(empty.fitRect(), QRectF(1, 2, 3, 4));
    QVERIFY(empty.canPan(QPoint(0, 0)));
}

QTEST_MAIN(tst_ZoomableView)
#include "tst_zoomableview.moc"
