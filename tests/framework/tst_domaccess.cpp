/*
 * Tests DomAccess's XML entry points with Qt Test: query() walking dot-separated element paths
 * from a file or from a QDomDocument, refusal of unreadable files, parse() into a QDomDocument,
 * and parseTree() into a pugixml tree that must read what Qt's DOM reads and refuse what it
 * refuses. TreeLines::of renders either kind of tree as lines so the two results can be compared
 * directly. parseTree_data reuses parse_data's rows, so both parsers face the same inputs. A scan
 * of the project's sources checks that parsing calls appear only in the files it allows.
 */
#include <domaccess.h>
#include <treelines.h>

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
    // For depth 3 this yields <a><a><a></a></a></a>, a well-formed document exactly depth elements
    // deep.
    return QByteArray("<a>").repeated(depth) + QByteArray("</a>").repeated(depth);
}

// Collects each matched element's id attribute in the order elements() returns them, so rows can
// name their expected matches by id.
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
    void parseTreeReadsAsTheDom_data();
    void parseTreeReadsAsTheDom();
    void entitiesBounded();
    void noOtherWayIntoXml();
};

void tst_DomAccess::query_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("expected");

    const QStringList nodes = {"n1", "n2", "n3"};
    // Rows rely on data/subcircuit.xml, whose root SubCircuit carries id root; a path may start at
    // a child of the root or with the root's own name, and an empty step, an absent step or a
    // wrong-case tag yields no match rather than an error.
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
    // A DomAccess opened on the file and one built from its document must answer each path alike,
    // so the loop runs the same checks over both.
    const DomAccess fromDocument(fromFile.document());
    for (const DomAccess *access : {&fromFile, &fromDocument}) {
        const Dorn::DomElement result = access->query(path);
        QCOMPARE(ids(result), expected);
        QCOMPARE(result.count(), expected.size());
        // element() gives the first match and is null exactly when nothing matched.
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
    // The explicit length 6 keeps the leading zero byte, which the char* constructor would take as
    // the end of the string.
    QTest::newRow("binary") << QByteArray("\x00\xff\xfe<\x01>", 6);
    // Deep nesting counts as unreadable too, even though this text is well-formed.
    QTest::newRow("200,000 nested elements") << nested(200000);
}

void tst_DomAccess::unreadableFile()
{
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("broken.subckt"));
    // A null content row writes no file, so DomAccess is given a path that does not exist.
    if (!content.isNull()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    const DomAccess access(path);
    QVERIFY(!access.isValid());
    // Every failed load leaves an empty document, so any query, even one naming the root, returns
    // nothing.
    QVERIFY(access.document().documentElement().isNull());
    QCOMPARE(access.query(QStringLiteral("SubCircuitInfo.Nodes.Node")).count(), 0);
    QCOMPARE(access.query(QStringLiteral("SubCircuit")).count(), 0);
    QVERIFY(access.query(QStringLiteral("SubCircuitInfo")).element().isNull());
}

void tst_DomAccess::parse_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("error"); // start of the reason; empty: parsed

    // The expected reasons below spell out 256, so changing MaxNestingDepth also means changing
    // these strings.
    const int limit = DomAccess::MaxNestingDepth;
    QTest::newRow("document") << QByteArray("<!DOCTYPE SubCircuit>\n<SubCircuit><a/></SubCircuit>") << QString();
    QTest::newRow("at the depth limit") << nested(limit) << QString();
    QTest::newRow("one beyond the limit") << nested(limit + 1) << "nested deeper than 256 elements";
    QTest::newRow("200,000 nested elements") << nested(200000) << "nested deeper than 256 elements";
    // Depth is refused before the missing end tags are noticed: 300 open elements give the depth
    // reason, not the not-XML one.
    QTest::newRow("deep but unclosed") << QByteArray("<a>").repeated(300) << "nested deeper than 256 elements";
    QTest::newRow("many siblings, shallow") << QByteArray("<r>") + QByteArray("<a/>").repeated(100000) + "</r>"
                                            << QString();
    // An empty QByteArray counts as not XML rather than as an empty document.
    QTest::newRow("empty") << QByteArray() << "not XML: ";
    QTest::newRow("plain text") << QByteArray("plain") << "not XML: ";
    QTest::newRow("mismatched tags") << QByteArray("<a><b></a>") << "not XML: ";
    QTest::newRow("two roots") << QByteArray("<a/><b/>") << "not XML: ";
    // The length 13 keeps the zero byte inside the attribute name.
    QTest::newRow("character 0 in an attribute name") << QByteArray("<a b\0c=\"1\"/>", 13) << "not XML: ";
}

void tst_DomAccess::parse()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, error);

    QDomDocument document;
    // Both the document and why start out holding something, so the checks below show that parse()
    // overwrites both: why is emptied on success and the document cleared on failure.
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
    // Same rows as parse(), so parseTree() is held to the same accept or refuse outcome for every
    // input.
    parse_data();
}

// The compact tree takes what the DOM takes and refuses what it refuses.
void tst_DomAccess::parseTree()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, error);

    pugi::xml_document tree;
    // Loading <old/> first shows that a failed parse empties the tree rather than leaving the
    // previous content.
    QVERIFY(DomAccess::parseTree("<old/>", &tree));
    QString why = QStringLiteral("stale");
    const bool parsed = DomAccess::parseTree(content, &tree, &why);
    QCOMPARE(parsed, error.isEmpty());
    if (parsed) {
        QVERIFY(why.isEmpty());
        QVERIFY(tree.document_element());
    } else {
        // Unlike parse(), either reason is accepted here, so parseTree() may refuse a too-deep
        // input with the not-XML reason.
        QVERIFY2(why.startsWith(error) || why.startsWith(QLatin1String("not XML: ")), qPrintable(why));
        QVERIFY(!tree.first_child());
    }
    // A null tree pointer still parses and must give the same verdict.
    QCOMPARE(DomAccess::parseTree(content, nullptr), parsed);
}

void tst_DomAccess::parseTreeReadsAsTheDom_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("quick"); // pugixml alone vouches for it

    // Of the plain form: read by pugixml alone.
    QTest::newRow("elements, attributes, text") << QByteArray("<r a=\"1\" b='2'><x>t</x><y/>u</r>") << true;
    QTest::newRow("predefined and character references")
        << QByteArray("<r a=\"&lt;&gt;&amp;&apos;&quot;&#10;&#x41;&#x1F600;\">x&amp;y&#xe9;&#65;</r>") << true;
    QTest::newRow("white space in values made spaces, CR LF one")
        << QByteArray("<r a=\"a\tb\nc\r\nd\re\"/>") << true;
    QTest::newRow("CR LF and CR in text") << QByteArray("<r>a\r\nb\rc</r>") << true;
    QTest::newRow("CDATA holding markup") << QByteArray("<r><![CDATA[<a> &b; ]]]></r>") << true;
    QTest::newRow("comments around and inside") << QByteArray("<!-- a --><r>x<!-- b -->y</r><!-- c -->") << true;
    QTest::newRow("declaration and document type")
        << QByteArray("<?xml version='1.0' encoding='utf-8' standalone='no'?>\n<!DOCTYPE r>\n<r/>") << true;
    QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBF<r>\xC2\xB5</r>") << true;
    QTest::newRow("white space between elements dropped") << QByteArray("<r>\n  <x/>\n  <y> </y>\n</r>") << true;
    QTest::newRow("text starting with a no-break space") << QByteArray("<r>\xC2\xA0x</r>") << true;
    QTest::newRow("many attributes") << QByteArray("<r a=\"1\" b=\"2\" c=\"3\" d=\"4\" e=\"5\" f=\"6\" g=\"7\"/>") << true;

    // Well-formed but not of the plain form: the DOM's read, copied.
    QTest::newRow("internal entity") << QByteArray("<!DOCTYPE r [<!ENTITY e \"2k\">]><r a=\"&e;\">&e;</r>") << false;
    QTest::newRow("document type with a system identifier") << QByteArray("<!DOCTYPE r SYSTEM \"r.dtd\"><r/>") << false;
    QTest::newRow("processing instruction") << QByteArray("<r><?app data?>x</r>") << false;
    QTest::newRow("namespace declared") << QByteArray("<r xmlns:x=\"urn:x\"><x:b x:c=\"1\"/></r>") << false;
    QTest::newRow("Latin-1 declared") << QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r a=\"\xB5\"/>") << false;
    QTest::newRow("UTF-16") << QByteArray("\xFF\xFE<\0r\0/\0>\0", 10) << false;
    QTest::newRow("name beyond ASCII") << QByteArray("<r\xC3\xB6/>") << false;
    QTest::newRow("text of references to white space") << QByteArray("<r>&#32;&#x9;</r>") << false;
    QTest::newRow("text of a C1 space between elements") << QByteArray("<r><a/>\xC2\x85\n  <b/></r>") << false;
    QTest::newRow("text of a referenced no-break space") << QByteArray("<r>&#160;</r>") << false;
    QTest::newRow("U+FEFF past the start") << QByteArray("<r a=\"\xEF\xBB\xBFx\">\xEF\xBB\xBF\xEF\xBB\xBFy</r>") << false;

    // Not well-formed, though pugixml itself takes each: the DOM refuses.
    QTest::newRow("repeated attribute") << QByteArray("<r a=\"1\" a=\"2\"/>") << false;
    QTest::newRow("'<' in a value") << QByteArray("<r a=\"x<y\"/>") << false;
    QTest::newRow("'&' alone") << QByteArray("<r a=\"x & y\"/>") << false;
    QTest::newRow("undeclared entity") << QByteArray("<r>&nbsp;</r>") << false;
    QTest::newRow("reference to character 0") << QByteArray("<r>&#0;</r>") << false;
    QTest::newRow("reference to a surrogate") << QByteArray("<r>&#xD800;</r>") << false;
    QTest::newRow("reference with a capital X") << QByteArray("<r>&#X41;</r>") << false;
    QTest::newRow("]]> in text") << QByteArray("<r>a]]>b</r>") << false;
    QTest::newRow("text after the root") << QByteArray("<r/>text") << false;
    QTest::newRow("one character after the root") << QByteArray("<r/>;") << false;
    QTest::newRow("'>' after the root") << QByteArray("<r></r>\n>") << false;
    QTest::newRow("text before the root") << QByteArray("text<r/>") << false;
    QTest::newRow("double hyphen in a comment") << QByteArray("<r><!-- a -- b --></r>") << false;
    QTest::newRow("comment ending in a hyphen") << QByteArray("<r><!-- a ---></r>") << false;
    QTest::newRow("no space after DOCTYPE") << QByteArray("<!DOCTYPEr><r/>") << false;
    QTest::newRow("declaration not at the start") << QByteArray(" <?xml version=\"1.0\"?><r/>") << false;
    QTest::newRow("second declaration") << QByteArray("<?xml version=\"1.0\"?><?xml version=\"1.0\"?><r/>") << false;
    QTest::newRow("declaration: unknown attribute") << QByteArray("<?xml version=\"1.0\" foo=\"1\"?><r/>") << false;
    QTest::newRow("declaration: no version") << QByteArray("<?xml encoding=\"UTF-8\"?><r/>") << false;
    QTest::newRow("overlong UTF-8") << QByteArray("<r>\xC0\xAF</r>") << false;
    QTest::newRow("UTF-8 of U+FFFF") << QByteArray("<r>\xEF\xBF\xBF</r>") << false;
    QTest::newRow("UTF-8 cut short") << QByteArray("<r>\xE2\x82</r>") << false;
    QTest::newRow("control character") << QByteArray("<r>\x1F</r>") << false;
    QTest::newRow("byte 0 inside") << QByteArray("<r>a\0b</r>", 11) << false;
    // The depth limit holds on the quick path too, so this row must be refused just as the DOM
    // refuses it.
    QTest::newRow("one beyond the depth limit") << nested(DomAccess::MaxNestingDepth + 1) << false;
}

// Whichever way parseTree() goes, its tree holds what Qt's DOM reads, and it
// refuses what the DOM refuses; the plain form goes the quick way.
void tst_DomAccess::parseTreeReadsAsTheDom()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, quick);

    QDomDocument dom;
    const bool domParsed = DomAccess::parse(content, &dom);
    pugi::xml_document tree;
    // Starting readQuickly at the opposite of the expected value shows that parseTree() sets it
    // either way rather than leaving it untouched.
    bool readQuickly = !quick;
    QString why;
    const bool parsed = DomAccess::parseTree(content, &tree, &why, &readQuickly);
    QCOMPARE(parsed, domParsed);
    QCOMPARE(readQuickly, quick);
    // Equal lines mean the pugixml tree holds exactly what the DOM read; for refused input both
    // sides are empty.
    QCOMPARE(TreeLines::of(tree), TreeLines::of(dom));
    if (!parsed)
        QVERIFY(!tree.first_child());

    // The DOM's read, copied, whatever the form.
    pugi::xml_document through;
    // parseTreeThroughDom takes the DOM route whatever the form, so each row also checks that copy
    // alone against the DOM.
    QCOMPARE(DomAccess::parseTreeThroughDom(content, &through), domParsed);
    QCOMPARE(TreeLines::of(through), TreeLines::of(dom));
}

// No file is read for an external entity, and nested entities that would
// expand to a billion characters are refused, not expanded.
void tst_DomAccess::entitiesBounded()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile secret(dir.filePath(QStringLiteral("secret.txt")));
    QVERIFY(secret.open(QIODevice::WriteOnly));
    secret.write("SECRET");
    secret.close();
    const QByteArray external = "<!DOCTYPE r [<!ENTITY x SYSTEM \"file://" + QFile::encodeName(secret.fileName())
        + "\">]><r a=\"1\">&x;</r>";
    pugi::xml_document tree;
    if (DomAccess::parseTree(external, &tree))
        QVERIFY(!QByteArray(tree.document_element().text().get()).contains("SECRET"));

    QByteArray laughs = "<!DOCTYPE r [<!ENTITY x0 \"ha\">";
    // x0 is ha, two characters, and each xi refers to x(i-1) ten times, so x10 would expand to 2
    // times 10 to the 10th characters, twenty billion, in both the attribute and the text.
    for (int i = 1; i <= 10; ++i) {
        laughs += "<!ENTITY x" + QByteArray::number(i) + " \"" + ("&x" + QByteArray::number(i - 1) + ";").repeated(10)
            + "\">";
    }
    laughs += "]><r a=\"&x10;\">&x10;</r>";
    QString why;
    // The refusal must come with a not-XML reason and leave the tree empty, so nothing from the
    // earlier parse into the same tree is left behind.
    QVERIFY(!DomAccess::parseTree(laughs, &tree, &why));
    QVERIFY2(why.startsWith(QLatin1String("not XML: ")), qPrintable(why));
    QVERIFY(!tree.first_child());
}

// Library entries and projects are read through parse() and parseTree()
// alone, which stop a deeply nested file before the DOM parser spends
// minutes on it and refuse what the DOM refuses.
void tst_DomAccess::noOtherWayIntoXml()
{
    const QDir source(QStringLiteral(SUBCKT_SOURCE_DIR));
    // Matches any setContent( call, a QXmlStreamReader declared as a variable or created with new,
    // and pugixml's load_ functions; a type name mentioned in any other form does not count.
    const QRegularExpression parsing(QStringLiteral("\\bsetContent\\s*\\(|\\bQXmlStreamReader\\s+\\w+\\s*[({;]|\\bnew\\s+QXmlStreamReader\\b"
                                                   "|\\bload_(buffer|buffer_inplace|buffer_inplace_own|file|string)\\s*\\("));
    const QHash<QString, QString> allowed{
        {QStringLiteral("framework/domaccess.cpp"), QStringLiteral("the way in")},
        {QStringLiteral("framework/plaintreereader.cpp"), QStringLiteral("parseTree()'s quick way")},
    };
    QStringList offenders;
    int files = 0;
    // Only these top-level source folders are scanned, recursively, for .cpp and .h files, and
    // each path is compared relative to SUBCKT_SOURCE_DIR against the allowed list.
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
    // Guards against a wrong source directory, which would otherwise pass by finding no offenders.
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
        // Odd i gets Node and even i gets Other, so of 10000 children 5000 match and the k-th
        // match has id 2k+1.
        QDomElement node = document.createElement(i % 2 ? QStringLiteral("Node") : QStringLiteral("Other"));
        node.setAttribute(QStringLiteral("id"), i);
        nodes.appendChild(node);
    }

    // A document built in memory goes in through the QDomDocument constructor, with no file
    // involved.
    const QList<QDomElement> found = DomAccess(document).query(QStringLiteral("SubCircuitInfo.Nodes.Node")).elements();
    QCOMPARE(found.size(), total / 2);
    for (int i = 0; i < found.size(); ++i)
        QCOMPARE(found.at(i).attribute(QStringLiteral("id")).toInt(), 2 * i + 1);
}

QTEST_MAIN(tst_DomAccess)
#include "tst_domaccess.moc"
