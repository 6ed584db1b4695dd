// The symbol editor against the reference host: size rounding, the resize
// and picture dialogs, the grid, the view hooks and the symbol's part of a
// .subckt file.
#include "csubcircuiteditor.h"
#include "csubcircuititem.h"
#include "csubcircuitnodeitem.h"
#include "csubcircuitpixmapdialog.h"
#include "pluginhost.h"
#include "modalanswer.h"

#include <icircuitelement.h>
#include <icircuitelementnode.h>
#include <icircuitnode.h>
#include <ixmlutils.h>

#include <QButtonGroup>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

// Each slot runs against one plugin host, started once in initTestCase. The host's circuit holds
// R1 and V1 joined at their p terminals, and every slot shares it. After each slot, cleanup waits
// until no window the slot opened is still a top-level widget.
class tst_SymbolEditor : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void construction();
    void setSymbolSize_data();
    void setSymbolSize();
    void resizeDialog_data();
    void resizeDialog();
    void pixmapDialog_data();
    void pixmapDialog();
    void pixmapFileChooser();
    void grid_data();
    void grid();
    void viewHooks();
    void writeSymbol_data();
    void writeSymbol();

private:
    static CSubCircuitNodeItem *addNode(CSubCircuitItem *symbol, const NodeRef &ref,
                                        const QString &name, const QPointF &pos);
    QString writePicture(const QSize &size) const;

    // Owned by PluginHost, not by the test; cleared in cleanupTestCase before the host stops.
    HostCircuit *m_circuit = nullptr;
    ICircuitElement *m_r1 = nullptr;
    ICircuitElement *m_v1 = nullptr;
    // Found by connectTerminals; writeSymbol writes a node item bound to it as one of the
    // terminals it joins.
    ICircuitNode *m_node = nullptr; // joins V1.p and R1.p
    // Top-level widgets present once the host has started; the count that cleanup waits to return
    // to.
    QWidgetList m_hostWidgets;
    // Holds the pictures that writePicture saves; the folder goes away with the test object.
    QTemporaryDir m_dir;
};

void tst_SymbolEditor::initTestCase()
{
    QString error;
    // An empty list; tst_SymbolEditorNoXml passes the interface it leaves out here, so this host
    // keeps the XML utilities that writeSymbol uses for the Pixmap element.
    QVERIFY2(PluginHost::start({}, &error), qPrintable(error));
    m_circuit = PluginHost::circuit();
    QVERIFY(m_circuit);
    m_r1 = m_circuit->placeElement(QStringLiteral("resistor"));
    m_v1 = m_circuit->placeElement(QStringLiteral("voltage_source"));
    QVERIFY(m_r1 && m_v1);
    m_node = m_circuit->connectTerminals(m_v1->elementNode(QStringLiteral("p")),
                                         m_r1->elementNode(QStringLiteral("p")));
    QVERIFY(m_node);
    // What the writer of the whole file sets before the symbol is written.
    m_r1->containerObject()->setProperty("_ElementListIndex_", 0);
    // R1 gets 0 and V1 gets 1; writeSymbol later expects these as the ElementID values.
    m_v1->containerObject()->setProperty("_ElementListIndex_", 1);
    // Taken after the host's own windows exist, so cleanup only waits for windows that the slots
    // open.
    m_hostWidgets = QApplication::topLevelWidgets();
    QVERIFY(m_dir.isValid());
}

void tst_SymbolEditor::cleanupTestCase()
{
    m_circuit->clear();
    PluginHost::stop();
}

void tst_SymbolEditor::cleanup()
{
    // QTRY_ keeps processing events and retrying, so a dialog that closes a little late still
    // counts as gone; only the counts are compared, not the lists.
    QTRY_COMPARE(QApplication::topLevelWidgets().size(), m_hostWidgets.size());
}

CSubCircuitNodeItem *tst_SymbolEditor::addNode(CSubCircuitItem *symbol, const NodeRef &ref,
                                               const QString &name, const QPointF &pos)
{
    // Parented to the symbol, but the symbol lists it only once addNodeItem runs at the end; both
    // names are set alike, so the item starts out unrenamed.
    auto *item = new CSubCircuitNodeItem(symbol);
    item->setNodeRef(ref);
    item->setOriginalName(name);
    item->setName(name);
    item->setPos(pos);
    symbol->addNodeItem(item);
    return item;
}

QString tst_SymbolEditor::writePicture(const QSize &size) const
{
    // Alpha 128 keeps an alpha channel in the file, and the file name carries the size, e.g.
    // picture30x20.png; an empty string comes back when saving fails.
    QImage image(size, QImage::Format_ARGB32);
    image.fill(QColor(200, 40, 40, 128));
    const QString path = m_dir.filePath(QStringLiteral("picture%1x%2.png")
                                                .arg(size.width()).arg(size.height()));
    return image.save(path) ? path : QString();
}

void tst_SymbolEditor::construction()
{
    CSubCircuitEditor editor;
    QVERIFY(editor.scene());
    QCOMPARE(editor.scene()->parent(), &editor);
    // The scene spans 600 units around the origin, ten times the default 60 by 60 body that starts
    // at (-30,-30).
    QCOMPARE(editor.sceneRect(), QRectF(-300, -300, 600, 600));
    QCOMPARE(editor.symbolItem()->scene(), editor.scene());
    QCOMPARE(editor.symbolItem()->rect(), QRectF(-30, -30, 60, 60));
    QCOMPARE(editor.sizeHint(), QSize(150, 150));
    QVERIFY(editor.acceptDrops());
    QCOMPARE(editor.backgroundBrush(), editor.palette().brush(QPalette::Dark));
    QVERIFY(editor.renderHints().testFlag(QPainter::SmoothPixmapTransform));
}

void tst_SymbolEditor::setSymbolSize_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QRectF>("rect");
    // Sizes are in grid units of 10, and an odd count is raised to the next even one, so the body
    // stays centred with its edges on grid lines: 5 x 3 becomes 6 x 4, i.e. 60 by 40 from
    // (-30,-20).
    QTest::newRow("odd 5 x 3 grows to 6 x 4") << QSize(5, 3) << QRectF(-30, -20, 60, 40);
    QTest::newRow("even 6 x 4") << QSize(6, 4) << QRectF(-30, -20, 60, 40);
    QTest::newRow("odd 7 x 7") << QSize(7, 7) << QRectF(-40, -40, 80, 80);
    // -5 goes up to -4, giving width -40 with x at +20; the same centring applies to a negative
    // width and the rect is not normalized.
    QTest::newRow("negative odd goes up to -4") << QSize(-5, 2) << QRectF(20, -10, -40, 20);
}

void tst_SymbolEditor::setSymbolSize()
{
    QFETCH(QSize, size);
    QFETCH(QRectF, rect);
    CSubCircuitEditor editor;
    editor.setSymbolSize(size);
    QCOMPARE(editor.symbolItem()->rect(), rect);
}

void tst_SymbolEditor::resizeDialog_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QRectF>("rect");
    QTest::addColumn<bool>("kept");
    // kept tells whether the node item at (-30,0) survives, which happens only when the resulting
    // rect equals the old one.
    QTest::newRow("unchanged") << 6 << 4 << true << QRectF(-30, -20, 60, 40) << true;
    QTest::newRow("wider") << 8 << 4 << true << QRectF(-40, -20, 80, 40) << false;
    // 3 rounds to 4, so 6 x 3 yields the same 60 by 40 rect and the node item stays.
    QTest::newRow("odd height rounds back") << 6 << 3 << true << QRectF(-30, -20, 60, 40) << true;
    QTest::newRow("cancelled") << 8 << 8 << false << QRectF(-30, -20, 60, 40) << true;
    // The spin boxes clamp width to 100 and height to 50, so 500 x 500 becomes 1000 by 500 scene
    // units.
    QTest::newRow("beyond the ranges") << 500 << 500 << true << QRectF(-500, -250, 1000, 500)
                                       << false;
    // Both values clamp to the minimum of 2, giving a 20 by 20 body.
    QTest::newRow("below the ranges") << 0 << -3 << true << QRectF(-10, -10, 20, 20) << false;
}

void tst_SymbolEditor::resizeDialog()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(bool, accepted);
    QFETCH(QRectF, rect);
    QFETCH(bool, kept);

    CSubCircuitEditor editor;
    // Start from 6 x 4 so the values the dialog opens with can be checked against it.
    editor.setSymbolSize(QSize(6, 4));
    addNode(editor.symbolItem(), NodeRef(), QStringLiteral("a"), QPointF(-30, 0));

    QString title;
    QList<int> shown;
    ModalAnswer answer;
    // Runs on the dialog that showResizeDialog opens: it records what the dialog shows, then types
    // the row's values and closes it.
    answer.dialog([&](QDialog *dialog) {
        auto *w = dialog->findChild<QSpinBox *>(QStringLiteral("sbWidth"));
        auto *h = dialog->findChild<QSpinBox *>(QStringLiteral("sbHeight"));
        QVERIFY(w && h);
        title = dialog->windowTitle();
        // Current width and height first, then the width range and the height range.
        shown = {w->value(), h->value(), w->minimum(), w->maximum(), h->minimum(), h->maximum()};
        w->setValue(width);
        h->setValue(height);
        accepted ? dialog->accept() : dialog->reject();
    });
    editor.showResizeDialog();

    QVERIFY(answer.seen());
    QCOMPARE(title, QStringLiteral("Configure Sub-Circuit Item Size"));
    // The dialog opens on the current size in grid units and limits width to 2..100 and height to
    // 2..50.
    QCOMPARE(shown, (QList<int>{6, 4, 2, 100, 2, 50}));
    QCOMPARE(editor.symbolItem()->rect(), rect);
    // Any change of the rect removes every node item; a cancel or an unchanged rect keeps the one
    // added above.
    QCOMPARE(editor.symbolItem()->nodeItems().size(), kept ? 1 : 0);
}

void tst_SymbolEditor::pixmapDialog_data()
{
    QTest::addColumn<QSize>("picture"); // empty: no file chosen
    QTest::addColumn<bool>("alignCenter");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QSize>("result");
    QTest::addColumn<int>("placement");
    // OK without a file keeps the picture; the placement is what the dialog showed.
    QTest::newRow("accepted without a file") << QSize() << false << true << QSize(48, 48) << int(AlignCenter);
    // The 30 by 20 file replaces the picture, and the centre radio button is checked before OK.
    QTest::newRow("typed path, centred") << QSize(30, 20) << true << true << QSize(30, 20)
                                         << int(AlignCenter);
    // Cancelling keeps both the picture and the placement, even though a file was typed.
    QTest::newRow("cancelled") << QSize(30, 20) << false << false << QSize(48, 48)
                               << int(AlignCenter);
}

void tst_SymbolEditor::pixmapDialog()
{
    QFETCH(QSize, picture);
    QFETCH(bool, alignCenter);
    QFETCH(bool, accepted);
    QFETCH(QSize, result);
    QFETCH(int, placement);

    CSubCircuitEditor editor;
    // A 48 by 48 green picture, placed centred, is what the dialog must show when it opens.
    QPixmap current(48, 48);
    current.fill(Qt::green);
    editor.symbolItem()->setPixmap(current);
    editor.symbolItem()->setPixmapPlacement(AlignCenter);
    // An empty size means the line edit is cleared rather than given a file.
    const QString path = picture.isEmpty() ? QString() : writePicture(picture);

    bool zoomFitChecked = false;
    QSize preview;
    QString title;
    ModalAnswer answer;
    answer.dialog([&](QDialog *dialog) {
        title = dialog->windowTitle();
        auto *zoomFit = dialog->findChild<QRadioButton *>(QStringLiteral("rbZoomFit"));
        auto *center = dialog->findChild<QRadioButton *>(QStringLiteral("rbAlignCenter"));
        auto *label = dialog->findChild<QLabel *>(QStringLiteral("lblPreview"));
        auto *file = dialog->findChild<QLineEdit *>(QStringLiteral("txtFileName"));
        QVERIFY(zoomFit && center && label && file);
        zoomFitChecked = zoomFit->isChecked();
        // The preview shows the symbol's current picture before any file is typed.
        preview = label->pixmap().size();
        // Typing the path is enough to load the file; pixmapFileChooser shows the dialog's pixmap
        // following this text.
        file->setText(path);
        if (alignCenter)
            center->setChecked(true);
        accepted ? dialog->accept() : dialog->reject();
    });
    editor.showPixmapDialog();

    QVERIFY(answer.seen());
    QCOMPARE(title, QStringLiteral("Sub Circuit Pixmap"));
    QVERIFY(!zoomFitChecked); // the dialog opens on the current placement
    QCOMPARE(preview, QSize(48, 48));
    QCOMPARE(editor.symbolItem()->pixmap().size(), result);
    QCOMPARE(int(editor.symbolItem()->pixmapPlacement()), placement);
}

void tst_SymbolEditor::pixmapFileChooser()
{
    const QString path = writePicture(QSize(40, 30));
    CSubCircuitPixmapDialog dialog;
    auto *file = dialog.findChild<QLineEdit *>(QStringLiteral("txtFileName"));
    auto *label = dialog.findChild<QLabel *>(QStringLiteral("lblPreview"));
    auto *button = dialog.findChild<QToolButton *>(QStringLiteral("cmdSelectImageFile"));
    QVERIFY(file && label && button);
    // A dialog opened without a symbol has no picture, shows the text Preview and starts on
    // ZoomFit.
    QCOMPARE(label->text(), QStringLiteral("Preview"));
    QCOMPARE(button->text(), QStringLiteral("..."));
    QVERIFY(dialog.pixmap().isNull());
    QCOMPARE(dialog.pixmapPlacement(), ZoomFit);

    QString caption;
    QStringList filters;
    QString directory;
    {
        ModalAnswer answer;
        // The file chooser is itself the modal dialog caught here. Its caption, filter and start
        // folder are recorded before the file is selected.
        answer.dialog([&](QDialog *d) {
            auto *chooser = qobject_cast<QFileDialog *>(d);
            QVERIFY(chooser);
            caption = chooser->windowTitle();
            filters = chooser->nameFilters();
            directory = chooser->directory().absolutePath();
            chooser->selectFile(path);
            static_cast<QDialog *>(chooser)->accept();
        });
        button->click();
        QVERIFY(answer.seen());
    }
    QCOMPARE(caption, QStringLiteral("Select Image for Sub-Circuit"));
    QCOMPARE(filters, QStringList(QStringLiteral("Images (*.png)")));
    // The chooser starts in the home folder.
    QCOMPARE(directory, QDir::homePath());
    // Accepting writes the chosen path into the line edit, which loads both the 40 by 30 preview
    // and the dialog's pixmap.
    QCOMPARE(file->text(), path);
    QCOMPARE(label->pixmap().size(), QSize(40, 30));
    QCOMPARE(dialog.pixmap().size(), QSize(40, 30));

    // Cancelling the chooser keeps the path and the preview.
    {
        ModalAnswer answer;
        answer.dialog([](QDialog *d) { d->reject(); });
        button->click();
        QVERIFY(answer.seen());
    }
    QCOMPARE(file->text(), path);
    QCOMPARE(label->pixmap().size(), QSize(40, 30));

    // A path naming no file clears the dialog's pixmap.
    file->setText(m_dir.filePath(QStringLiteral("missing.png")));
    QVERIFY(dialog.pixmap().isNull());
}

void tst_SymbolEditor::grid_data()
{
    QTest::addColumn<int>("zoomIns");
    QTest::newRow("fitted") << 0;
    QTest::newRow("zoomed in") << 6;
}

void tst_SymbolEditor::grid()
{
    QFETCH(int, zoomIns);
    CSubCircuitEditor editor;
    // A fixed 300 by 300 view, so the mapped row and columns fall inside the grabbed viewport.
    editor.resize(300, 300);
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    editor.setSymbolSize(QSize(6, 4));
    // Six zoom steps check that the lines stay one pixel wide as the scale grows.
    for (int i = 0; i < zoomIns; ++i)
        editor.zoomIn();

    const QImage image = editor.viewport()->grab().toImage();
    // Ordinary grid lines use this colour; every fifth line uses the same colour passed through
    // darker(110).
    const QRgb light = qRgb(230, 230, 250);
    const QRgb dark = QColor(light).darker(110).rgb();
    // A row just above the body, between two horizontal lines.
    const int y = editor.mapFromScene(QPointF(0, -22)).y();
    // For 6 x 4 the body's top is at -20, so the row at -22 lies between the lines at -30 and -20
    // and is crossed only by vertical lines.
    QVERIFY(y > 0 && y < image.height());

    int runs = 0;
    int x = 0;
    // Walks the row, skipping pixels of any other colour. Each run of a grid colour must be
    // exactly one pixel wide at any zoom, and each run counts as one line.
    while (x < image.width()) {
        const QRgb c = image.pixel(x, y);
        if (c != light && c != dark) {
            ++x;
            continue;
        }
        int width = 0;
        while (x < image.width() && image.pixel(x, y) == c) {
            ++width;
            ++x;
        }
        QCOMPARE(width, 1);
        ++runs;
    }
    // At least three vertical lines must cross the row.
    QVERIFY(runs >= 3);
    // Every fifth line is dark and one passes through x = 0.
    const int zeroX = editor.mapFromScene(QPointF(0, -22)).x();
    const int tenX = editor.mapFromScene(QPointF(10, -22)).x();
    // Mapping rounds; the line may sit on the neighbouring pixel.
    const auto lineNear = [&](int x) {
        for (int dx : {0, -1, 1}) {
            const QRgb c = image.pixel(x + dx, y);
            if (c == light || c == dark)
                return c;
        }
        // Zero when none of the three pixels has a grid colour, so the comparison below fails.
        return QRgb(0);
    };
    QCOMPARE(lineNear(zeroX), dark);
    // 10 is not a multiple of 50, so its line is light.
    QCOMPARE(lineNear(tenX), light);
}

void tst_SymbolEditor::viewHooks()
{
    CSubCircuitEditor editor;
    editor.resize(300, 300);
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    editor.setSymbolSize(QSize(6, 4));
    CSubCircuitNodeItem *node = addNode(editor.symbolItem(), NodeRef(), QStringLiteral("a"),
                                        QPointF(-30, 0));

    // The fit rect is the 60 by 40 body grown by 20 on each side: (-50,-40,100,80).
    QCOMPARE(editor.fitRect(), QRectF(-50, -40, 100, 80));
    // Panning may start on empty scene and on the body itself, but not from a node item.
    QVERIFY(editor.canPan(editor.mapFromScene(QPointF(-100, -100))));
    QVERIFY(editor.canPan(editor.mapFromScene(QPointF(10, 5))));
    QVERIFY(!editor.canPan(editor.mapFromScene(node->scenePos())));
}

void tst_SymbolEditor::writeSymbol_data()
{
    QTest::addColumn<bool>("alignCenter");
    QTest::newRow("zoom fit") << false;
    QTest::newRow("centre") << true;
}

void tst_SymbolEditor::writeSymbol()
{
    QFETCH(bool, alignCenter);
    CSubCircuitEditor editor;
    editor.setSymbolSize(QSize(6, 4));
    if (alignCenter)
        editor.symbolItem()->setPixmapPlacement(AlignCenter);

    // R1's n terminal, bound as an element node and then renamed OUT.
    ICircuitElementNode *terminal = m_r1->elementNode(QStringLiteral("n"));
    NodeRef terminalRef;
    terminalRef.kind = NodeRef::ElementNodeKind;
    terminalRef.elementNode = terminal;
    CSubCircuitNodeItem *a = addNode(editor.symbolItem(), terminalRef,
                                     m_r1->elementName() + QStringLiteral("_n"), QPointF(30, 10));
    a->setName(QStringLiteral("OUT"));
    NodeRef nodeRef;
    // Bound to a circuit node rather than to one terminal.
    nodeRef.kind = NodeRef::CircuitNodeKind;
    nodeRef.node = m_node;
    addNode(editor.symbolItem(), nodeRef, m_node->nodeName(), QPointF(-30, -10));
    // Bound to nothing, so it is written with its position only.
    addNode(editor.symbolItem(), NodeRef(), QStringLiteral("loose"), QPointF(0, 20));

    QDomDocument doc;
    QDomElement root = doc.createElement(QStringLiteral("SubCircuit"));
    doc.appendChild(root);
    QDomElement info = doc.createElement(QStringLiteral("SubCircuitInfo"));
    root.appendChild(info);
    // writeSymbol puts Nodes under the given info element, but Pixmap and Dimensions under the
    // document root.
    editor.writeSymbol(doc, info);

    const QDomElement nodes = info.firstChildElement(QStringLiteral("Nodes"));
    QVERIFY(!nodes.isNull());
    QList<QDomElement> written;
    for (QDomElement n = nodes.firstChildElement(); !n.isNull(); n = n.nextSiblingElement())
        written << n;
    // One Node per node item, in the order the items were added.
    QCOMPARE(written.size(), 3);

    // The order of the attributes is not fixed, so both sides are compared as sorted name=value
    // lists.
    const auto attributes = [](const QDomElement &e) {
        QStringList list;
        const QDomNamedNodeMap map = e.attributes();
        for (int i = 0; i < map.count(); ++i)
            list << map.item(i).nodeName() + QLatin1Char('=') + map.item(i).nodeValue();
        list.sort();
        return list;
    };
    // Unbound nodes carry only X and Y; bound ones add the element index, both names, the
    // terminal's description and its colour.
    const auto expected = [](const QString &x, const QString &y, ICircuitElementNode *t,
                             const QString &id, const QString &original, const QString &name) {
        QStringList list{QStringLiteral("X=") + x, QStringLiteral("Y=") + y};
        if (t) {
            list << QStringLiteral("ElementID=") + id
                 << QStringLiteral("ElementNodeOriginalName=") + original
                 << QStringLiteral("ElementNodeName=") + name
                 << QStringLiteral("ElementNodeType=") + t->nodeDescription()
                 << QStringLiteral("Color=") + t->color().name();
        }
        list.sort();
        return list;
    };
    QCOMPARE(written.at(0).tagName(), QStringLiteral("Node"));
    // ElementID 0 is the _ElementListIndex_ set on R1 in initTestCase. The original name keeps
    // R1's default, while ElementNodeName carries OUT.
    QCOMPARE(attributes(written.at(0)),
             expected(QStringLiteral("30"), QStringLiteral("10"), terminal, QStringLiteral("0"),
                      m_r1->elementName() + QStringLiteral("_n"), QStringLiteral("OUT")));
    // A circuit node is written as its first terminal.
    ICircuitElementNode *first = m_node->elementNode(0);
    // Which terminal comes first is up to the circuit node, so the expected ElementID comes from
    // the element that owns it: 0 for R1, 1 for V1.
    const QString firstId = first->element() == m_r1 ? QStringLiteral("0") : QStringLiteral("1");
    // Both names are the circuit node's name, not the terminal's.
    QCOMPARE(attributes(written.at(1)),
             expected(QStringLiteral("-30"), QStringLiteral("-10"), first, firstId,
                      m_node->nodeName(), m_node->nodeName()));
    QCOMPARE(attributes(written.at(2)),
             expected(QStringLiteral("0"), QStringLiteral("20"), nullptr, {}, {}, {}));

    const QDomElement pixmap = root.firstChildElement(QStringLiteral("Pixmap"));
    QVERIFY(!pixmap.isNull());
    // The picture is written as raw ARGB32 bytes together with its width and height, so the bytes
    // read back must match this conversion exactly.
    const QImage image = editor.symbolItem()->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(pixmap.attribute(QStringLiteral("Width")), QString::number(image.width()));
    QCOMPARE(pixmap.attribute(QStringLiteral("Height")), QString::number(image.height()));
    auto *xmlUtils = Dorn::findInterface<IXmlUtils>("com.tarnwick.IXmlUtils/1.0");
    QVERIFY(xmlUtils);
    QByteArray bytes;
    QVERIFY(xmlUtils->readBinaryData(pixmap, bytes));
    QCOMPARE(bytes, QByteArray(reinterpret_cast<const char *>(image.constBits()),
                               image.sizeInBytes()));

    const QDomElement dimensions = root.firstChildElement(QStringLiteral("Dimensions"));
    // Dimensions gives the size in grid units, 6 by 4, and names the placement.
    QCOMPARE(attributes(dimensions),
             (QStringList{QStringLiteral("Alignment=") + (alignCenter ? QStringLiteral("Center")
                                                                      : QStringLiteral("ZoomFit")),
                          QStringLiteral("Height=4"), QStringLiteral("Width=6")}));
}

QTEST_MAIN(tst_SymbolEditor)
#include "tst_symboleditor.moc"
