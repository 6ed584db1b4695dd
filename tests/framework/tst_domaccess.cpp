#include <domaccess.h>

#include <QDirIterator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <pugixml.hpp>

using Dorn::DomAccess;

namespace {

// depth elements, each inside the one before.
QByteArray nested(int depth)
{
    return QByteArray("<a>").repeated(depth) + QByteArray("</a>").repeated(depth);
}

QStringList ids(const Dorn::DomElement &result)
{
    QStringList list;
    for (const QDomElement &e : result.elements())
        list << e.attribute(QStringLiteral("id"));
    return list;
}

} // namespace

class tst_DomAccess final : public QObject
{
    Q_OBJECT

private slots:
    void query_data();
    void query();
    void unreadableFile_data();
    void unreadableFile();
    void manyMatches();
    void parse_data();
    void parse();
    void parseTree_data();
    void parseTree();
    void noOtherWayIntoXml();
};

void tst_DomAccess::query_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("expected");

    const QStringList nodes = {"n1", "n2", "n3"};
    QTest::newRow("from the root's children") << "SubCircuitInfo.Nodes.Node" << nodes;
    QTest::newRow("led by the root's name") << "SubCircuit.SubCircuitInfo.Nodes.Node" << nodes;
    QTest::newRow("project file") << "CircuitInfo.VelmarProjectFile" << QStringList{"p"};
    QTest::newRow("project file, root-led") << "SubCircuit.CircuitInfo.VelmarProjectFile" << QStringList{"p"};
    QTest::newRow("the root itself") << "SubCircuit" << QStringList{"root"};
    QTest::newRow("two elements") << "CircuitInfo.Elements.Element" << QStringList{"e0", "e1"};
    QTest::newRow("matches under several parents, in document order")
        << "Groups.Group.Item" << QStringList{"i1", "i2", "i3", "i4"};
    QTest::newRow("present but empty") << "SubCircuitInfo.Parameters.Parameter" << QStringList();
    QTest::newRow("middle step missing") << "SubCircuitInfo.Missing.Node" << QStringList();
    QTest::newRow("first step missing") << "Missing" << QStringList();
    QTest::newRow("not a child of the root") << "Nodes.Node" << QStringList();
    QTest::newRow("tags are case-sensitive") << "subcircuitinfo.Nodes.Node" << QStringList();
    QTest::newRow("empty path") << "" << QStringList();
    QTest::newRow("empty step") << "SubCircuitInfo..Node" << QStringList();
    QTest::newRow("trailing dot") << "SubCircuitInfo.Nodes." << QStringList();
    QTest::newRow("leading dot") << ".SubCircuitInfo.Nodes.Node" << QStringList();
}

void tst_DomAccess::query()
{
    QFETCH(QString, path);
    QFETCH(QStringList, expected);
    const QString file = QFINDTESTDATA("data/subcircuit.xml");
    QVERIFY(!file.isEmpty());

    const DomAccess fromFile(file);
    QVERIFY(fromFile.isValid());
    const DomAccess fromDocument(fromFile.document());
    for (const DomAccess *access : {&fromFile, &fromDocument}) {
        const Dorn::DomElement result = access->query(path);
        QCOMPARE(ids(result), expected);
        QCOMPARE(result.count(), expected.size());
        QCOMPARE(result.element().isNull(), expected.isEmpty());
        if (!expected.isEmpty())
            QCOMPARE(result.element().attribute(QStringLiteral("id")), expected.first());
    }
}

void tst_DomAccess::unreadableFile_data()
{
    QTest::addColumn<QByteArray>("content"); // null: no file at all

    QTest::newRow("missing") << QByteArray();
    QTest::newRow("empty") << QByteArray("");
    QTest::newRow("plain text") << QByteArray("SubCircuitInfo Nodes Node");
    QTest::newRow("unclosed element") << QByteArray("<SubCircuit><SubCircuitInfo><Nodes><Node/></Nodes>");
    QTest::newRow("mismatched tags") << QByteArray("<SubCircuit><SubCircuitInfo></Nodes></SubCircuit>");
    QTest::newRow("binary") << QByteArray("\x00\xff\xfe<\x01>", 6);
    QTest::newRow("200,000 nested elements") << nested(200000);
}

void tst_DomAccess::unreadableFile()
{
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("broken.subckt"));
    if (!content.isNull()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    const DomAccess access(path);
    QVERIFY(!access.isValid());
    QVERIFY(access.document().documentElement().isNull());
    QCOMPARE(access.query(QStringLiteral("SubCircuitInfo.Nodes.Node")).count(), 0);
    QCOMPARE(access.query(QStringLiteral("SubCircuit")).count(), 0);
    QVERIFY(access.query(QStringLiteral("SubCircuitInfo")).element().isNull());
}

void tst_DomAccess::parse_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("error"); // start of the reason; empty: parsed

    const int limit = DomAccess::MaxNestingDepth;
    QTest::newRow("document") << QByteArray("<!DOCTYPE SubCircuit>\n<SubCircuit><a/></SubCircuit>") << QString();
    QTest::newRow("at the depth limit") << nested(limit) << QString();
    QTest::newRow("one beyond the limit") << nested(limit + 1) << "nested deeper than 256 elements";
    QTest::newRow("200,000 nested elements") << nested(200000) << "nested deeper than 256 elements";
    QTest::newRow("deep but unclosed") << QByteArray("<a>").repeated(300) << "nested deeper than 256 elements";
    QTest::newRow("many siblings, shallow") << QByteArray("<r>") + QByteArray("<a/>").repeated(100000) + "</r>"
                                            << QString();
    QTest::newRow("empty") << QByteArray() << "not XML: ";
    QTest::newRow("plain text") << QByteArray("plain") << "not XML: ";
    QTest::newRow("mismatched tags") << QByteArray("<a><b></a>") << "not XML: ";
    QTest::newRow("two roots") << QByteArray("<a/><b/>") << "not XML: ";
}

void tst_DomAccess::parse()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, error);

    QDomDocument document;
    document.setContent(QByteArray("<old/>"));
    QString why = QStringLiteral("stale");
    const bool parsed = DomAccess::parse(content, &document, &why);
    QCOMPARE(parsed, error.isEmpty());
    if (parsed) {
        QVERIFY(why.isEmpty());
        QVERIFY(!document.documentElement().isNull());
    } else {
        QVERIFY2(why.startsWith(error), qPrintable(why));
        QVERIFY(document.documentElement().isNull());
    }
}

void tst_DomAccess::parseTree_data()
{
    parse_data();
}

// The compact tree takes what the DOM takes and refuses what it refuses.
void tst_DomAccess::parseTree()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, error);

    pugi::xml_document tree;
    QVERIFY(DomAccess::parseTree("<old/>", &tree));
    QString why = QStringLiteral("stale");
    const bool parsed = DomAccess::parseTree(content, &tree, &why);
    QCOMPARE(parsed, error.isEmpty());
    if (parsed) {
        QVERIFY(why.isEmpty());
        QVERIFY(tree.document_element());
    } else {
        QVERIFY2(why.startsWith(error) || why.startsWith(QLatin1String("not XML: ")), qPrintable(why));
        QVERIFY(!tree.first_child());
    }
    QCOMPARE(DomAccess::parseTree(content, nullptr), parsed);
}

// Library entries and projects are read through parse() and parseTree()
// alone, which stop a deeply nested file before the DOM parser spends
// minutes on it and refuse what the DOM refuses.
void tst_DomAccess::noOtherWayIntoXml()
{
    const QDir source(QStringLiteral(SUBCKT_SOURCE_DIR));
    const QRegularExpression parsing(QStringLiteral("\\bsetContent\\s*\\(|\\bQXmlStreamReader\\s+\\w+\\s*[({;]|\\bnew\\s+QXmlStreamReader\\b"
                                                   "|\\bload_(buffer|buffer_inplace|buffer_inplace_own|file|string)\\s*\\("));
    const QHash<QString, QString> allowed{
        {QStringLiteral("framework/domaccess.cpp"), QStringLiteral("the way in")},
        {QStringLiteral("framework/plaintreereader.cpp"), QStringLiteral("parseTree()'s quick way")},
    };
    QStringList offenders;
    int files = 0;
    for (const char *folder : {"app", "element", "format", "framework", "graphics", "host", "interfaces", "plugin", "wizard"}) {
        QDirIterator it(source.filePath(QLatin1String(folder)), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
            ++files;
            const QString relative = source.relativeFilePath(file.fileName());
            const QString text = QString::fromUtf8(file.readAll());
            if (parsing.match(text).hasMatch() && !allowed.contains(relative))
                offenders << relative;
        }
    }
    QVERIFY2(files > 100, "the sources were not found");
    QVERIFY2(offenders.isEmpty(), qPrintable(offenders.join(QLatin1String(", "))));
}

void tst_DomAccess::manyMatches()
{
    QDomDocument document;
    QDomElement root = document.createElement(QStringLiteral("SubCircuit"));
    document.appendChild(root);
    QDomElement info = document.createElement(QStringLiteral("SubCircuitInfo"));
    root.appendChild(info);
    QDomElement nodes = document.createElement(QStringLiteral("Nodes"));
    info.appendChild(nodes);
    const int total = 10000;
    for (int i = 0; i < total; ++i) {
        QDomElement node = document.createElement(i % 2 ? QStringLiteral("Node") : QStringLiteral("Other"));
        node.setAttribute(QStringLiteral("id"), i);
        nodes.appendChild(node);
    }

    const QList<QDomElement> found = DomAccess(document).query(QStringLiteral("SubCircuitInfo.Nodes.Node")).elements();
    QCOMPARE(found.size(), total / 2);
    for (int i = 0; i < found.size(); ++i)
        QCOMPARE(found.at(i).attribute(QStringLiteral("id")).toInt(), 2 * i + 1);
}

QTEST_MAIN(tst_DomAccess)
#include "tst_domaccess.moc"
