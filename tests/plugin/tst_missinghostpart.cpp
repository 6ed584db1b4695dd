// The component's wiring when the host lacks one of its parts. Each host runs
// in a child process of this executable (the framework and the component are
// process-wide), which reports what the wiring achieved as one line.
#include "pluginhost.h"

#include "csubcircuitdesc.h"

#include "icircuitelementfactorycollection.h"
#include "icircuitelementsymbolloadercollection.h"
#include "ielementdescdict.h"
#include "ielementexplorer.h"

#include <QFile>
#include <QMenu>
#include <QProcess>
#include <QtTest>

#include <algorithm>
#include <cstdio>

using PluginHost::service;

namespace {

// Returns "-" when the part was not found and "0" or "1" otherwise; for example, flag(true, false)
// gives "0".
QString flag(bool present, bool value)
{
    return present ? QString::number(int(value)) : QStringLiteral("-");
}

// Starts a host without omitted and describes the wiring.
QString wiringReport(const QString &omitted, const QString &entryData)
{
    PluginHost::cleanLibrary();
    // The test data goes into the library as probe.subckt, the name that every lookup below asks
    // for.
    QFile::copy(entryData, PluginHost::libraryDirectory() + QStringLiteral("/probe.subckt"));
    // An empty name starts the complete host. A failed start returns a line that no expected
    // report matches.
    if (!PluginHost::start(omitted.isEmpty() ? QStringList() : QStringList(omitted)))
        return QStringLiteral("no component");
    CSubCircuitComponent *component = CSubCircuitComponent::instance();

    auto *dict = service<IElementDescDict>("com.tarnwick.IElementDescDict/1.0");
    // Gives null when the dictionary is missing or the entry is not a CSubCircuitDesc, and flag
    // then reports "-" or "0".
    auto *desc = dict ? dynamic_cast<CSubCircuitDesc *>(dict->elementDesc(QStringLiteral("probe.subckt"))) : nullptr;
    auto *factories =
        service<ICircuitElementFactoryCollection>("com.tarnwick.ICircuitElementFactoryCollection/1.0");
    auto *loaders =
        service<ICircuitElementSymbolLoaderCollection>("com.tarnwick.ICircuitElementSymbolLoaderCollection/1.0");
    auto *explorer = service<IElementExplorer>("com.tarnwick.IElementExplorer/1.0");

    QMenu menu;
    bool menuFilled = false;
    if (explorer) {
        QMetaObject::invokeMethod(explorer->containerObject(), "elementRightClicked",
                                  Q_ARG(QString, QStringLiteral("probe.subckt")), Q_ARG(QMenu *, &menu));
        // The menu counts as filled only with exactly three actions.
        menuFilled = menu.actions().size() == 3;
    }
    // With no circuit, the remove entry is never disabled.
    if (PluginHost::circuit())
        PluginHost::circuit()->placeElement(QStringLiteral("resistor"));
    QMenu second;
    bool removeEnabled = false;
    if (explorer) {
        QMetaObject::invokeMethod(explorer->containerObject(), "elementRightClicked",
                                  Q_ARG(QString, QStringLiteral("probe.subckt")), Q_ARG(QMenu *, &second));
        // The third action of the second menu is the one checked as enabled; the rows expect it
        // disabled in a complete host and enabled when the solver is left out.
        removeEnabled = second.actions().size() == 3 && second.actions().at(2)->isEnabled();
    }

    QStringList dependencies;
    for (Dorn::AbstractComponent *other : component->dependencies())
        dependencies.append(other->objectName());
    // Sorting keeps the joined list stable whatever order the component holds its dependencies in,
    // for example "CCircuitEditorComponent,CCircuitSolverComponent".
    std::sort(dependencies.begin(), dependencies.end());

    // Which optional pieces a file written now holds.
    QStringList pieces;
    // A subcircuit with empty contents is written, so the pieces found come from the host parts
    // and not from the circuit.
    const QString written = PluginHost::writeSubCircuit(QStringLiteral("written"), SubCircuitContents());
    QFile file(written);
    QDomDocument doc;
    // If the file cannot be opened or parsed, pieces stays empty.
    if (file.open(QIODevice::ReadOnly) && doc.setContent(&file)) {
        const QDomElement root = doc.documentElement();
        const QDomElement info = root.firstChildElement(QStringLiteral("CircuitInfo"));
        // The four are checked in a fixed order, so with IQObjectLoadSave left out the list reads
        // "VelmarProjectFile,Pixmap,Dimensions".
        for (const QDomElement &piece : {info.firstChildElement(QStringLiteral("Elements")),
                                         info.firstChildElement(QStringLiteral("VelmarProjectFile")),
                                         root.firstChildElement(QStringLiteral("Pixmap")),
                                         root.firstChildElement(QStringLiteral("Dimensions"))}) {
            if (!piece.isNull())
                pieces.append(piece.tagName());
        }
    }

    // The symbol flag is "-" without a description and "1" only when its pixmap is not null. The
    // factory and loader flags are "1" only when the component itself serves "subckt".
    return QStringLiteral("registered=%1 symbol=%2 factory=%3 loader=%4 menu=%5 removeEnabled=%6 dependencies=%7"
                          " pieces=%8")
        .arg(flag(dict, desc), flag(desc, desc && !desc->symbolPixmap().isNull()),
             flag(factories, factories && factories->factory(QStringLiteral("subckt")) == component),
             flag(loaders, loaders && loaders->symbolLoader(QStringLiteral("subckt")) == component),
             flag(explorer, menuFilled), QString::number(int(removeEnabled)), dependencies.join(QLatin1Char(',')),
             pieces.join(QLatin1Char(',')));
}

} // namespace

class tst_MissingHostPart : public QObject
{
    Q_OBJECT

private slots:
    void wiring_data();
    void wiring();
};

void tst_MissingHostPart::wiring_data()
{
    QTest::addColumn<QString>("omitted");
    QTest::addColumn<QString>("report");
    // The dependency and piece texts are shared by most rows, and each row differs from the
    // complete host only in the fields its omission changes.
    const QString all = QStringLiteral("dependencies=CCircuitEditorComponent,CCircuitSolverComponent");
    const QString pieces = QStringLiteral(" pieces=Elements,VelmarProjectFile,Pixmap,Dimensions");
    QTest::newRow("complete host") << QString()
        << "registered=1 symbol=1 factory=1 loader=1 menu=1 removeEnabled=0 " + all + pieces;
    QTest::newRow("no solver: no circuit") << "ICircuitSolver"
        << "registered=1 symbol=1 factory=1 loader=1 menu=1 removeEnabled=1 " + all + pieces;
    QTest::newRow("no dictionary: nothing registered") << "IElementDescDict"
        << "registered=- symbol=- factory=1 loader=1 menu=1 removeEnabled=0 " + all + pieces;
    QTest::newRow("no editor") << "ICircuitEditor"
        << "registered=1 symbol=1 factory=1 loader=1 menu=1 removeEnabled=0 " + all + pieces;
    QTest::newRow("no factory collection") << "ICircuitElementFactoryCollection"
        << "registered=1 symbol=1 factory=- loader=1 menu=1 removeEnabled=0 " + all + pieces;
    // Without the symbol loader collection, the dependency list is empty and the menu stays
    // unfilled even though the explorer exists.
    QTest::newRow("no symbol loader collection: wiring ends") << "ICircuitElementSymbolLoaderCollection"
        << "registered=1 symbol=1 factory=1 loader=- menu=0 removeEnabled=0 dependencies=" + pieces;
    QTest::newRow("no explorer: wiring goes on") << "IElementExplorer"
        << "registered=1 symbol=1 factory=1 loader=1 menu=- removeEnabled=0 " + all + pieces;
    QTest::newRow("no XML utilities: no picture, project or symbol look") << "IXmlUtils"
        << "registered=1 symbol=0 factory=1 loader=1 menu=1 removeEnabled=0 " + all + " pieces=Elements";
    QTest::newRow("no object load/save: no elements written") << "IQObjectLoadSave"
        << "registered=1 symbol=1 factory=1 loader=1 menu=1 removeEnabled=0 " + all
           + " pieces=VelmarProjectFile,Pixmap,Dimensions";
    QTest::newRow("no project service: no project written") << "IProjectPart"
        << "registered=1 symbol=1 factory=1 loader=1 menu=1 removeEnabled=0 " + all
           + " pieces=Elements,Pixmap,Dimensions";
}

void tst_MissingHostPart::wiring()
{
    QFETCH(QString, omitted);
    QFETCH(QString, report);
    QProcess child;
    // The child's stderr passes straight through to this process, while its stdout is captured for
    // the report.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The omitted name is passed even when empty, so the child always gets exactly three arguments
    // and main takes its child branch.
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--omit"), omitted, QFINDTESTDATA("data/valid.subckt")});
    QVERIFY(child.waitForFinished(-1));
    QCOMPARE(child.exitCode(), 0);
    // Trimming removes the newline that the child's printf adds after the report.
    QCOMPARE(QString::fromUtf8(child.readAllStandardOutput()).trimmed(), report);
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // In child mode this process starts one host, prints its report, stops the components and
    // exits without running any tests.
    if (argc == 4 && qstrcmp(argv[1], "--omit") == 0) {
        const QString report = wiringReport(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
        std::printf("%s\n", qPrintable(report));
        std::fflush(stdout);
        Dorn::ComponentFactory::instance().stopComponents();
        return 0;
    }
    // Without the child arguments, the process runs the tests, and each row starts a fresh child
    // of this same executable.
    tst_MissingHostPart test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_missinghostpart.moc"
