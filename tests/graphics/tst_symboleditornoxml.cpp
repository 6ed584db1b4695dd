// A host without its XML utilities: the symbol editor writes its nodes only.
#include "csubcircuiteditor.h"
#include "csubcircuititem.h"
#include "csubcircuitnodeitem.h"
#include "pluginhost.h"

#include <icircuitelement.h>
#include <icircuitelementnode.h>

#include <QtTest>

// Starts the host without its XML utilities. Its one test checks that writeSymbol then writes the
// node items alone.
class tst_SymbolEditorNoXml : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void writesNodesOnly();
};

void tst_SymbolEditorNoXml::initTestCase()
{
    QString error;
    // The list names IXmlUtils as the interface to leave out; the next line confirms that no such
    // interface can be found.
    QVERIFY2(PluginHost::start({QStringLiteral("IXmlUtils")}, &error), qPrintable(error));
    QVERIFY(!Dorn::findInterface<void>("com.tarnwick.IXmlUtils/1.0"));
}

void tst_SymbolEditorNoXml::cleanupTestCase()
{
    // The circuit may be null when start failed in initTestCase, so clear is called only on one
    // that exists.
    if (HostCircuit *circuit = PluginHost::circuit())
        circuit->clear();
    PluginHost::stop();
}

void tst_SymbolEditorNoXml::writesNodesOnly()
{
    HostCircuit *circuit = PluginHost::circuit();
    QVERIFY(circuit);
    ICircuitElement *r1 = circuit->placeElement(QStringLiteral("resistor"));
    QVERIFY(r1);
    // This index becomes the node's ElementID.
    r1->containerObject()->setProperty("_ElementListIndex_", 0);

    CSubCircuitEditor editor;
    auto *item = new CSubCircuitNodeItem(editor.symbolItem());
    NodeRef ref;
    ref.kind = NodeRef::ElementNodeKind;
    ref.elementNode = r1->elementNode(QStringLiteral("p"));
    item->setNodeRef(ref);
    item->setOriginalName(QStringLiteral("IN"));
    item->setName(QStringLiteral("IN"));
    item->setPos(-30, 0);
    editor.symbolItem()->addNodeItem(item);

    QDomDocument doc;
    QDomElement root = doc.createElement(QStringLiteral("SubCircuit"));
    doc.appendChild(root);
    QDomElement info = doc.createElement(QStringLiteral("SubCircuitInfo"));
    root.appendChild(info);
    editor.writeSymbol(doc, info);

    // root holds only info, and info holds only Nodes: without the XML utilities neither Pixmap
    // nor Dimensions is written.
    QCOMPARE(root.childNodes().count(), 1);
    QCOMPARE(info.childNodes().count(), 1);
    const QDomElement node = info.firstChildElement(QStringLiteral("Nodes"))
                                     .firstChildElement(QStringLiteral("Node"));
    QCOMPARE(node.attribute(QStringLiteral("ElementNodeName")), QStringLiteral("IN"));
    QCOMPARE(node.attribute(QStringLiteral("X")), QStringLiteral("-30"));
}

QTEST_MAIN(tst_SymbolEditorNoXml)
#include "tst_symboleditornoxml.moc"
