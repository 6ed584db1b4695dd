// The symbol body and its node items on a plain scene: geometry, snapping,
// painting, the highlight pulse, renaming and deleting.
#include "csubcircuititem.h"
#include "csubcircuitnodeitem.h"
#include "modalanswer.h"

#include <QGraphicsScene>
#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneMouseEvent>
#include <QInputDialog>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QStyleOptionGraphicsItem>
#include <QtTest>

// Runs items without a view and, where events or menus are needed, on a plain QGraphicsScene. No
// plugin host is started, so the symbol falls back to defaults such as its cyan brush.
class tst_SymbolItem : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void geometry();
    void snap_data();
    void snap();
    void setRect_data();
    void setRect();
    void nodeItemList();
    void picturePlacement_data();
    void picturePlacement();

    void nodeItemAppearance();
    void nodeItemFollowsOutline_data();
    void nodeItemFollowsOutline();
    void highlightCurve_data();
    void highlightCurve();
    void highlightRunsAndEnds();
    void rename_data();
    void rename();
    void doubleClickNeedsLeftButtonOnly_data();
    void doubleClickNeedsLeftButtonOnly();
    void remove_data();
    void remove();

private:
    static CSubCircuitNodeItem *addNode(CSubCircuitItem *symbol, const QString &name,
                                        const QPointF &pos);
};

void tst_SymbolItem::cleanup()
{
    // Every dialog and menu a slot opens must be closed before the next slot runs.
    QTRY_VERIFY(QApplication::topLevelWidgets().isEmpty());
}

CSubCircuitNodeItem *tst_SymbolItem::addNode(CSubCircuitItem *symbol, const QString &name,
                                             const QPointF &pos)
{
    auto *item = new CSubCircuitNodeItem(symbol);
    item->setOriginalName(name);
    item->setName(name);
    item->setPos(pos);
    symbol->addNodeItem(item);
    return item;
}

void tst_SymbolItem::geometry()
{
    CSubCircuitItem item;
    // The default body is 60 by 60 round the origin; the bounding rect and the shape add 5 on each
    // side, giving (-35,-35,70,70).
    QCOMPARE(item.rect(), QRectF(-30, -30, 60, 60));
    QCOMPARE(item.boundingRect(), QRectF(-35, -35, 70, 70));
    QCOMPARE(item.shape().boundingRect(), QRectF(-35, -35, 70, 70));
    QVERIFY(item.acceptDrops());
    // No flags: the body itself can be neither moved nor selected.
    QCOMPARE(item.flags(), QGraphicsItem::GraphicsItemFlags());
    QCOMPARE(item.pixmapPlacement(), ZoomFit);
    QCOMPARE(item.pixmap().size(), QSize(64, 64));
    // No component in this process: the component's default colour.
    QCOMPARE(item.brush().color(), QColor(Qt::cyan));

    // A null pixmap is not taken; the 64 by 64 default stays.
    item.setPixmap(QPixmap());
    QCOMPARE(item.pixmap().size(), QSize(64, 64));
}

void tst_SymbolItem::snap_data()
{
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<QPointF>("expected");
    // A point near an edge moves onto it and along it to the nearest multiple of 10. A tie of 15
    // goes toward zero, so (-33,15) lands on (-30,10), while 16 reaches 20.
    QTest::newRow("left edge, 13 below") << QPointF(-33, 13) << QPointF(-30, 10);
    QTest::newRow("left edge, exactly 15 below") << QPointF(-33, 15) << QPointF(-30, 10);
    QTest::newRow("left edge, 16 below") << QPointF(-33, 16) << QPointF(-30, 20);
    // Ties go toward zero on the negative side too: -15 becomes -10.
    QTest::newRow("left edge, 15 above") << QPointF(-27, -15) << QPointF(-30, -10);
    QTest::newRow("right edge on a grid line") << QPointF(32, 20) << QPointF(30, 20);
    QTest::newRow("top edge, 4 right of centre") << QPointF(4, -27) << QPointF(0, -30);
    QTest::newRow("bottom edge, 6 left of centre") << QPointF(-6, 34) << QPointF(-10, 30);
    // Near a corner both coordinates snap: (33,28) becomes (30,30).
    QTest::newRow("bottom-right corner") << QPointF(33, 28) << QPointF(30, 30);
    QTest::newRow("top-left corner, outside") << QPointF(-34, -34) << QPointF(-30, -30);
    // Points too far from the outline get (0,0), whether 7 inside or 10 outside; 3 or 4 away still
    // snap.
    QTest::newRow("7 inside the body") << QPointF(-23, 0) << QPointF(0, 0);
    QTest::newRow("outside the band") << QPointF(40, 0) << QPointF(0, 0);
}

void tst_SymbolItem::snap()
{
    QFETCH(QPointF, point);
    QFETCH(QPointF, expected);
    CSubCircuitItem item;
    QCOMPARE(item.snapToBoundary(point), expected);
}

void tst_SymbolItem::setRect_data()
{
    QTest::addColumn<QRectF>("rect");
    QTest::addColumn<bool>("kept");
    QTest::newRow("same rectangle") << QRectF(-30, -30, 60, 60) << true;
    QTest::newRow("other rectangle") << QRectF(-40, -20, 80, 40) << false;
}

void tst_SymbolItem::setRect()
{
    QFETCH(QRectF, rect);
    QFETCH(bool, kept);
    CSubCircuitItem item;
    QPointer<QObject> a = addNode(&item, QStringLiteral("a"), QPointF(-30, 0));
    QPointer<QObject> b = addNode(&item, QStringLiteral("b"), QPointF(30, 10));

    // Setting a rect equal to the current one is the only case that keeps the node items.
    item.setRect(rect);

    QCOMPARE(item.rect(), rect);
    // Deleted at once, not later: the list must never name a dying item.
    QCOMPARE(a.isNull(), !kept);
    QCOMPARE(b.isNull(), !kept);
    QCOMPARE(item.nodeItems().size(), kept ? 2 : 0);
    // The bounding rect follows the new rect, 5 larger on each side.
    QCOMPARE(item.boundingRect(), rect.adjusted(-5, -5, 5, 5));
}

void tst_SymbolItem::nodeItemList()
{
    CSubCircuitItem item;
    CSubCircuitNodeItem *a = addNode(&item, QStringLiteral("a"), QPointF(-30, 0));
    CSubCircuitNodeItem *b = addNode(&item, QStringLiteral("b"), QPointF(30, 0));
    // A repeated item and a null are ignored, so the list holds a and b once each, in the order
    // they were added.
    item.addNodeItem(a);
    item.addNodeItem(nullptr);
    QCOMPARE(item.nodeItems(), (QList<CSubCircuitNodeItem *>{a, b}));

    QPointer<QObject> removed = a;
    // removeNodeItem takes the item off the list at once, but the item is destroyed only after
    // events run.
    item.removeNodeItem(a);
    QCOMPARE(item.nodeItems(), (QList<CSubCircuitNodeItem *>{b}));
    QVERIFY(!removed.isNull());
    QTRY_VERIFY(removed.isNull());

    // An item deleted by someone else leaves the list with it.
    delete b;
    // The list has dropped b without any call on the symbol.
    QVERIFY(item.nodeItems().isEmpty());
}

void tst_SymbolItem::picturePlacement_data()
{
    QTest::addColumn<int>("placement");
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QRect>("drawn"); // in body coordinates
    // ZoomFit scales 50 by 40 by 1.2, the largest factor that fits 60 by 60, to 60 by 48, centred
    // at (-30,-24).
    QTest::newRow("zoom fit, small picture scaled up")
            << int(ZoomFit) << QSize(50, 40) << QRect(-30, -24, 60, 48);
    QTest::newRow("centre, smaller picture at natural size")
            << int(AlignCenter) << QSize(50, 40) << QRect(-25, -20, 50, 40);
    // AlignCenter keeps the natural size when the picture fits; 60 wide fits exactly, so 60 by 20
    // stays as it is.
    QTest::newRow("centre, picture as wide as the body is scaled")
            << int(AlignCenter) << QSize(60, 20) << QRect(-30, -10, 60, 20);
    // A picture wider than the body is scaled by 60/80 = 0.75 to 60 by 30 and centred.
    QTest::newRow("centre, larger picture scaled down")
            << int(AlignCenter) << QSize(80, 40) << QRect(-30, -15, 60, 30);
}

void tst_SymbolItem::picturePlacement()
{
    QFETCH(int, placement);
    QFETCH(QSize, picture);
    QFETCH(QRect, drawn);

    CSubCircuitItem item;
    QPixmap pixmap(picture);
    pixmap.fill(Qt::red);
    item.setPixmap(pixmap);
    item.setPixmapPlacement(PixmapPlacement(placement));

    QImage image(100, 100, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // The shift by 50 maps body coordinates into the 100 by 100 image, so (0,0) is the image
    // centre.
    painter.translate(50, 50);
    painter.setPen(Qt::NoPen);
    QStyleOptionGraphicsItem option;
    item.paint(&painter, &option);
    painter.end();

    QRect red;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == qRgb(255, 0, 0))
                red |= QRect(x, y, 1, 1);
    // The bounding box of all pure red pixels, shifted back by 50, is the rect the picture was
    // drawn in.
    QCOMPARE(red.translated(-50, -50), drawn);
    // The body around the picture is filled with the item colour.
    QCOMPARE(QColor(image.pixel(50 - 29, 50 - 29)), QColor(Qt::cyan));
}

void tst_SymbolItem::nodeItemAppearance()
{
    CSubCircuitItem symbol;
    auto *item = new CSubCircuitNodeItem(&symbol);
    QCOMPARE(item->parentItem(), &symbol);
    // A circle 9 across, centred on the item's position.
    QCOMPARE(item->rect(), QRectF(-4.5, -4.5, 9, 9));
    QCOMPARE(item->brush().color(), QColor(Qt::white));
    // Bound to nothing yet: marked.
    QCOMPARE(item->pen().color(), QColor(Qt::red));
    QCOMPARE(item->pen().style(), Qt::DashLine);
    // ItemSendsGeometryChanges lets a change of position pass through the symbol's snapping, as
    // nodeItemFollowsOutline shows.
    QCOMPARE(item->flags(), QGraphicsItem::ItemIsMovable | QGraphicsItem::ItemIsSelectable
                     | QGraphicsItem::ItemIsFocusable | QGraphicsItem::ItemSendsGeometryChanges);
    QCOMPARE(item->nodeRef(), NodeRef());
    QCOMPARE(qobject_cast<QGraphicsEllipseItem *>(item), static_cast<QGraphicsEllipseItem *>(item));

    item->setOriginalName(QStringLiteral("R1_p"));
    item->setName(QStringLiteral("VIN"));
    // The tool tip gives the current name, the original name as its default, the binding and how
    // to rename.
    QCOMPARE(item->toolTip(),
             QStringLiteral("Name : VIN (Default : R1_p)\nBound to no terminal of the circuit\n"
                            "Press F2 or double click to rename."));

    SubCircuitKeptBinding kept;
    kept.elementId = 3;
    kept.type = QStringLiteral("e");
    kept.color = QStringLiteral("#d02020");
    // A kept binding only changes the tool tip; the pen keeps the red mark of an unbound item.
    item->setKeptBinding(kept);
    QCOMPARE(item->toolTip(), QStringLiteral("Name : VIN (Default : R1_p)\nNot bound: element 3 has no terminal "
                                             "R1_p (written back as it was)\nPress F2 or double click to rename."));
    QCOMPARE(item->pen().color(), QColor(Qt::red));
    QVERIFY(symbol.nodeItems().isEmpty()); // the creator adds it
}

void tst_SymbolItem::nodeItemFollowsOutline_data()
{
    QTest::addColumn<QPointF>("target");
    QTest::addColumn<QPointF>("expected");
    // setPos on a node item goes through the symbol's snapping: (-31,16) lands on (-30,20).
    QTest::newRow("along the left edge") << QPointF(-31, 16) << QPointF(-30, 20);
    QTest::newRow("round the corner") << QPointF(-28, -33) << QPointF(-30, -30);
    QTest::newRow("onto the top edge") << QPointF(12, -29) << QPointF(10, -30);
    // A target the outline does not reach is refused, and the item stays at (-30,0).
    QTest::newRow("into the body") << QPointF(-10, 0) << QPointF(-30, 0);
    QTest::newRow("far outside") << QPointF(-80, 0) << QPointF(-30, 0);
}

void tst_SymbolItem::nodeItemFollowsOutline()
{
    QFETCH(QPointF, target);
    QFETCH(QPointF, expected);
    CSubCircuitItem symbol;
    CSubCircuitNodeItem *item = addNode(&symbol, QStringLiteral("a"), QPointF(-30, 0));
    QCOMPARE(item->pos(), QPointF(-30, 0));
    item->setPos(target);
    QCOMPARE(item->pos(), expected);
}

void tst_SymbolItem::highlightCurve_data()
{
    QTest::addColumn<qreal>("value");
    QTest::addColumn<qreal>("scale");
    // The scale rises from 1 at the start to 2 halfway and falls back to 1 at the end, the same on
    // either side of the middle.
    QTest::newRow("start") << 0.0 << 1.0;
    QTest::newRow("quarter") << 0.25 << 1.5;
    QTest::newRow("half") << 0.5 << 2.0;
    QTest::newRow("three quarters") << 0.75 << 1.5;
    QTest::newRow("end") << 1.0 << 1.0;
}

void tst_SymbolItem::highlightCurve()
{
    QFETCH(qreal, value);
    QFETCH(qreal, scale);
    CSubCircuitItem symbol;
    CSubCircuitNodeItem *item = addNode(&symbol, QStringLiteral("a"), QPointF(-30, 0));
    // A matrix left from an earlier value is replaced, not combined.
    item->setTransform(QTransform::fromScale(3, 3));
    // Invoked by its slot name through the meta-object, with one frame's value.
    QVERIFY(QMetaObject::invokeMethod(item, "timelineValueChanged", Q_ARG(qreal, value)));
    QCOMPARE(item->transform(), QTransform::fromScale(scale, scale));
}

void tst_SymbolItem::highlightRunsAndEnds()
{
    CSubCircuitItem symbol;
    addNode(&symbol, QStringLiteral("a"), QPointF(-30, 0));
    CSubCircuitNodeItem *item = addNode(&symbol, QStringLiteral("b"), QPointF(30, 0));

    // The pulse runs on in the event loop; QTRY waits first for a frame that scales up, then for
    // the identity at the end.
    item->startHighlight();
    // Every frame before the last scales up; the end restores the identity.
    QTRY_VERIFY(item->transform().m11() > 1.0);
    QTRY_COMPARE(item->transform(), QTransform());
}

void tst_SymbolItem::rename_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("confirmed");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("byMenu");
    QTest::newRow("new name") << QStringLiteral("VIN") << true << QStringLiteral("VIN") << false;
    QTest::newRow("new name, from the context menu")
            << QStringLiteral("VIN") << true << QStringLiteral("VIN") << true;
    // An empty entry keeps the old name, as typing the same text or cancelling does.
    QTest::newRow("empty text") << QString() << true << QStringLiteral("OUT") << false;
    QTest::newRow("same text") << QStringLiteral("OUT") << true << QStringLiteral("OUT") << false;
    QTest::newRow("cancelled") << QStringLiteral("VIN") << false << QStringLiteral("OUT") << false;
}

void tst_SymbolItem::rename()
{
    QFETCH(QString, typed);
    QFETCH(bool, confirmed);
    QFETCH(QString, expected);
    QFETCH(bool, byMenu);

    QGraphicsScene scene;
    auto *symbol = new CSubCircuitItem;
    scene.addItem(symbol);
    CSubCircuitNodeItem *item = addNode(symbol, QStringLiteral("R1_p"), QPointF(-30, 0));
    // The original name R1_p stays fixed and only the shown name changes; it starts at OUT so the
    // text the dialog opens with can be checked.
    item->setName(QStringLiteral("OUT"));

    QString title;
    QString label;
    QString prefilled;
    ModalAnswer answer;
    answer.dialog([&](QDialog *dialog) {
        auto *input = qobject_cast<QInputDialog *>(dialog);
        QVERIFY(input);
        title = input->windowTitle();
        label = input->labelText();
        prefilled = input->textValue();
        input->setTextValue(typed);
        confirmed ? input->accept() : input->reject();
    });
    if (byMenu) {
        ModalAnswer menu;
        // Picks the first menu entry, Rename, with the keyboard.
        menu.menu([](QMenu *m) {
            m->setActiveAction(m->actions().value(0));
            QTest::keyClick(m, Qt::Key_Return);
        });
        QGraphicsSceneContextMenuEvent event(QEvent::GraphicsSceneContextMenu);
        event.setScreenPos(QPoint(10, 10));
        scene.sendEvent(item, &event);
        QVERIFY(menu.seen());
    } else {
        // F2 on the item opens the same dialog the menu does.
        QKeyEvent f2(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier);
        scene.sendEvent(item, &f2);
    }

    QVERIFY(answer.seen());
    QCOMPARE(title, QStringLiteral("Name of node"));
    QCOMPARE(label, QStringLiteral("Enter new name for node : "));
    QCOMPARE(prefilled, QStringLiteral("OUT"));
    QCOMPARE(item->name(), expected);
    QCOMPARE(item->originalName(), QStringLiteral("R1_p"));
    QCOMPARE(item->toolTip(), QStringLiteral("Name : %1 (Default : R1_p)\nBound to no terminal of the circuit\n"
                                             "Press F2 or double click to rename.").arg(expected));
}

void tst_SymbolItem::doubleClickNeedsLeftButtonOnly_data()
{
    QTest::addColumn<int>("buttons");
    QTest::addColumn<bool>("asks");
    // Only a double click with left as the sole held button opens the rename dialog; with right
    // held as well, nothing happens.
    QTest::newRow("left") << int(Qt::LeftButton) << true;
    QTest::newRow("right") << int(Qt::RightButton) << false;
    QTest::newRow("left and right") << int(Qt::LeftButton | Qt::RightButton) << false;
}

void tst_SymbolItem::doubleClickNeedsLeftButtonOnly()
{
    QFETCH(int, buttons);
    QFETCH(bool, asks);
    QGraphicsScene scene;
    auto *symbol = new CSubCircuitItem;
    scene.addItem(symbol);
    CSubCircuitNodeItem *item = addNode(symbol, QStringLiteral("R1_p"), QPointF(-30, 0));

    ModalAnswer answer;
    answer.dialog([](QDialog *dialog) {
        static_cast<QInputDialog *>(dialog)->setTextValue(QStringLiteral("VIN"));
        dialog->accept();
    });
    // The button is always left; each row varies only the set of held buttons.
    QGraphicsSceneMouseEvent click(QEvent::GraphicsSceneMouseDoubleClick);
    click.setButton(Qt::LeftButton);
    click.setButtons(Qt::MouseButtons(buttons));
    scene.sendEvent(item, &click);

    QCOMPARE(answer.seen(), asks);
    QCOMPARE(item->name(), asks ? QStringLiteral("VIN") : QStringLiteral("R1_p"));
}

void tst_SymbolItem::remove_data()
{
    QTest::addColumn<bool>("byMenu");
    QTest::newRow("Delete key") << false;
    QTest::newRow("context menu") << true;
}

void tst_SymbolItem::remove()
{
    QFETCH(bool, byMenu);
    QGraphicsScene scene;
    auto *symbol = new CSubCircuitItem;
    scene.addItem(symbol);
    CSubCircuitNodeItem *kept = addNode(symbol, QStringLiteral("a"), QPointF(-30, 0));
    QPointer<QObject> item = addNode(symbol, QStringLiteral("b"), QPointF(30, 0));

    if (byMenu) {
        QStringList texts;
        QList<QKeySequence> shortcuts;
        ModalAnswer answer;
        answer.menu([&](QMenu *menu) {
            const QList<QAction *> actions = menu->actions();
            for (QAction *action : actions) {
                texts << action->text();
                shortcuts << action->shortcut();
            }
            // Picks the second entry, Delete.
            menu->setActiveAction(actions.value(1));
            QTest::keyClick(menu, Qt::Key_Return);
        });
        QGraphicsSceneContextMenuEvent event(QEvent::GraphicsSceneContextMenu);
        event.setScreenPos(QPoint(10, 10));
        scene.sendEvent(static_cast<CSubCircuitNodeItem *>(item.data()), &event);
        QVERIFY(answer.seen());
        QCOMPARE(texts, (QStringList{QStringLiteral("Rename"), QStringLiteral("Delete")}));
        QCOMPARE(shortcuts, (QList<QKeySequence>{QKeySequence(Qt::Key_F2),
                                                 QKeySequence(Qt::Key_Delete)}));
    } else {
        QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        scene.sendEvent(static_cast<CSubCircuitNodeItem *>(item.data()), &del);
    }

    // The item leaves the list at once, but the object is destroyed only after events run, so QTRY
    // waits for the pointer to clear.
    QCOMPARE(symbol->nodeItems(), (QList<CSubCircuitNodeItem *>{kept}));
    QTRY_VERIFY(item.isNull());
}

QTEST_MAIN(tst_SymbolItem)
#include "tst_symbolitem.moc"
