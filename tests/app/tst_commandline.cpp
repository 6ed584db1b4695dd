// The command line as a script meets it: subckt-host and symbolshot run as
// processes, each on a library folder of its own, and judged by exit code,
// what they print and what they say went wrong.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// Qt Test class whose rows run subckt-host or symbolshot as child processes, each in a fresh
// temporary folder, and judge them only from outside: exit code, standard output and standard
// error.
class tst_CommandLine : public QObject
{
    Q_OBJECT

private slots:
    // Fills the table that exitCodeAndReason runs once per row; the row name shows in a failure,
    // so each one says what case it covers.
    void exitCodeAndReason_data();
    void exitCodeAndReason();
    // Starts subckt-host with a project name and passes once that project's absolute path appears
    // in a file under the child's own config folder while the child is still running.
    void projectGivenOpensInTheWindow();
};

namespace {

// An entry holding one element of each type given, and nothing else.
QByteArray entryHolding(const QStringList &types)
{
    // Collected as UTF-8 bytes, one self-closing Element per type; each ID is the type's position
    // in the list, so {"resistor", "ping.subckt"} gives IDs 0 and 1 and no two elements of one
    // entry share an ID.
    QByteArray elements;
    // An empty list leaves the Elements tag empty; each ModelName is written empty.
    for (int i = 0; i < types.size(); ++i)
        elements += QStringLiteral("<Element ElementType=\"%1\" ID=\"%2\" ModelName=\"\"/>").arg(types.at(i)).arg(i).toUtf8();
    // The entry has no nodes, output variables or parameters, so what a loader can object to in it
    // is the element types it names.
    return "<!DOCTYPE SubCircuit>\n<SubCircuit><CircuitInfo><Elements>" + elements
        + "</Elements><Nodes/></CircuitInfo><SubCircuitInfo><Nodes/><OutputVariables/><Parameters/>"
          "</SubCircuitInfo></SubCircuit>\n";
}

// A project holding one element of that type, its terminals open.
QByteArray projectUsing(const QString &type)
{
    // Model is empty and there are no wires, so the only thing the project gives a loader to check
    // is the element type, spliced in as given.
    return "<!DOCTYPE VelmarProject>\n<VelmarProject Version=\"1\"><Elements><Element Caption=\"X1\" Type=\""
        + type.toUtf8() + "\" Model=\"\"/></Elements></VelmarProject>\n";
}

// The library files a row names; "deep0.subckt+" stands for a chain of 70
// entries, each holding the next; "uses_T.vmproj" is a project holding one
// element of type T (T.subckt when there is such an entry in the row).
bool writeLibrary(const QString &folder, const QStringList &files)
{
    // Expands the row's list first, so the token becomes the 70 real names deep0.subckt to
    // deep69.subckt before any file is written.
    QStringList names;
    for (const QString &file : files) {
        // Only this exact token expands; every other name passes through unchanged, repeats
        // included.
        if (file == QLatin1String("deep0.subckt+")) {
            for (int i = 0; i < 70; ++i)
                names << QStringLiteral("deep%1.subckt").arg(i);
        } else {
            names << file;
        }
    }
    // std::as_const keeps the range-for from detaching the list's shared data.
    for (const QString &name : std::as_const(names)) {
        const QString target = folder + QLatin1Char('/') + name;
        // A name found among the examples is copied as it is and takes precedence over every
        // generated content below, so rc_lowpass.subckt in a row is always the real example.
        const QString example = QStringLiteral(SUBCKT_EXAMPLES_DIR "/") + name;
        if (QFile::exists(example)) {
            // QFile::copy returns false when the target already exists, so an example named twice
            // in one row makes the whole library fail.
            if (!QFile::copy(example, target))
                return false;
            continue;
        }
        // The first matching name decides; a name no branch matches keeps these bytes empty, which
        // is how empty.subckt becomes an empty file. deep.subckt and deep200k.subckt are matched
        // before the generic "deep" prefix: without that, "deep.subckt" would give
        // mid(4).chopped(7) == "", toInt() 0, and an entry holding deep1.subckt.
        QByteArray bytes;
        // For "uses_ping.vmproj", mid(5).chopped(7) is "ping"; the row lists ping.subckt, so the
        // project uses type "ping.subckt", while "uses_nothing.vmproj" with no nothing.subckt uses
        // the bare type "nothing". In the chain, "deep12.subckt" gives 12 + 1, an entry holding
        // deep13.subckt, and deep69.subckt ends it with a resistor.
        if (name == QLatin1String("bad.subckt"))
            bytes = "garbage, not XML\n";
        else if (name == QLatin1String("wrongroot.subckt"))
            bytes = "<Other/>\n";
        else if (name == QLatin1String("deep200k.subckt"))
            bytes = "<SubCircuit>\n" + QByteArray("<a>").repeated(200000) + QByteArray("</a>").repeated(200000) + "</SubCircuit>";
        else if (name.startsWith(QLatin1String("uses_")) && name.endsWith(QLatin1String(".vmproj")))
            bytes = projectUsing(files.contains(name.mid(5).chopped(7) + QLatin1String(".subckt"))
                                     ? name.mid(5).chopped(7) + QLatin1String(".subckt")
                                     : name.mid(5).chopped(7));
        else if (name == QLatin1String("deep.subckt"))
            bytes = "<SubCircuit>" + QByteArray("<a>").repeated(300) + QByteArray("</a>").repeated(300) + "</SubCircuit>";
        else if (name == QLatin1String("self.subckt"))
            bytes = entryHolding({name});
        else if (name == QLatin1String("ping.subckt"))
            bytes = entryHolding({QStringLiteral("pong.subckt")});
        else if (name == QLatin1String("pong.subckt"))
            bytes = entryHolding({QStringLiteral("resistor"), QStringLiteral("ping.subckt")});
        else if (name == QLatin1String("lost.subckt"))
            bytes = entryHolding({QStringLiteral("resistor"), QStringLiteral("missing_inner.subckt")});
        else if (name == QLatin1String("bom.subckt"))
            bytes = entryHolding({QChar(0xFEFF) + QStringLiteral("resistor")});
        else if (name == QLatin1String("outer.subckt"))
            bytes = entryHolding({QStringLiteral("bad.subckt")});
        else if (name.startsWith(QLatin1String("deep")))
            bytes = name == QLatin1String("deep69.subckt")
                ? entryHolding({QStringLiteral("resistor")})
                : entryHolding({QStringLiteral("deep%1.subckt").arg(name.mid(4).chopped(7).toInt() + 1)});
        // anything else: an empty file
        QFile out(target);
        // A short write fails the library just as a failed open does; the QFile closes when it
        // goes out of scope at the end of each pass.
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
            return false;
    }
    // Reached only when every name has been copied or written.
    return true;
}

} // namespace

// Exit codes in the rows: 0 for a finished command, 1 when a library, project or run is refused or
// fails, 2 when the options themselves are refused.
void tst_CommandLine::exitCodeAndReason_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("library"); // files; "no folder": none at all
    QTest::addColumn<QStringList>("arguments"); // %DIR%: a folder of the row's own
    QTest::addColumn<int>("exitCode");
    // A substring the standard output must contain; an empty string matches any output.
    QTest::addColumn<QString>("printed");
    // A substring the standard error must contain; empty means the standard error must hold no
    // line prefixed with either program's name.
    QTest::addColumn<QString>("said");

    // The program name also picks which built binary the test starts, and whether it gets a
    // library and a --plugins option.
    const QString host = QStringLiteral("subckt-host");
    // Both names exist among the examples, so writeLibrary copies them rather than generating
    // them.
    const QStringList examples = {QStringLiteral("rc_lowpass.subckt"), QStringLiteral("nested_rc_filter.subckt")};
    // Exactly this one-element list means no SubCircuits folder is made at all; writeLibrary never
    // sees it.
    const QStringList noFolder = {QStringLiteral("no folder")};

    // --library
    QTest::newRow("library: good entries") << host << examples << QStringList{"--library"} << 0
                                           << "rc_lowpass.subckt\n  nodes: in:e out:e gnd:e\n" << "";
    // The folder is made but stays empty, which is reported on stdout with exit 0, unlike a folder
    // that does not exist.
    QTest::newRow("library: empty folder") << host << QStringList() << QStringList{"--library"} << 0
                                           << "no sub-circuits in the library" << "";
    // With no folder, nothing is printed on stdout and the message names the missing SubCircuits
    // folder.
    QTest::newRow("library: no folder") << host << noFolder << QStringList{"--library"} << 1
                                        << "" << "SubCircuits does not exist";
    // The good examples are still listed on stdout; the damaged one adds its own line and reason
    // and turns the exit code to 1.
    QTest::newRow("library: not XML") << host << (examples + QStringList{"bad.subckt"}) << QStringList{"--library"} << 1
                                      << "bad.subckt\n  damaged: not XML" << "bad.subckt: not XML: ";
    QTest::newRow("library: empty file") << host << QStringList{"empty.subckt"} << QStringList{"--library"} << 1
                                         << "empty.subckt\n  damaged: not XML" << "empty.subckt: not XML: ";
    QTest::newRow("library: wrong root") << host << QStringList{"wrongroot.subckt"} << QStringList{"--library"} << 1
                                         << "  damaged: root element is <Other>, not <SubCircuit>"
                                         << "wrongroot.subckt: root element is <Other>";
    // deep.subckt nests 300 <a> levels inside its root, past the 256-level limit that the message
    // names.
    QTest::newRow("library: nested too deep") << host << QStringList{"deep.subckt"} << QStringList{"--library"} << 1
                                              << "  damaged: nested deeper than 256 elements"
                                              << "deep.subckt: nested deeper than 256 elements";
    // Same message for 200,000 levels as for 300, so the reader has to stop at the limit; the 120
    // s wait in the test bounds the time it may take.
    QTest::newRow("library: 200,000 nested elements, read in bounded time")
        << host << QStringList{"deep200k.subckt"} << QStringList{"--library"} << 1
        << "  damaged: nested deeper than 256 elements" << "deep200k.subckt: nested deeper than 256 elements";
    // Each entry of the ping/pong pair reports the cycle starting from itself: stdout shows it
    // from ping, stderr from pong.
    QTest::newRow("library: recursive") << host << QStringList{"ping.subckt", "pong.subckt"} << QStringList{"--library"} << 1
                                        << "ping.subckt\n  refused: recursive: ping.subckt includes pong.subckt includes ping.subckt"
                                        << "pong.subckt: recursive: pong.subckt includes ping.subckt includes pong.subckt";
    // lost.subckt holds a resistor and missing_inner.subckt; only the type the host lacks is
    // named.
    QTest::newRow("library: inner type missing") << host << QStringList{"lost.subckt"} << QStringList{"--library"} << 1
                                                 << "lost.subckt\n  incomplete: holds an element of type missing_inner.subckt"
                                                 << "lost.subckt: holds an element of type missing_inner.subckt, which the host does not know";
    // The loader reads the name with its leading U+FEFF, a type the host
    // does not know; the check reads it the same way.
    QTest::newRow("library: inner type starting with a byte order mark")
        << host << QStringList{"bom.subckt"} << QStringList{"--library"} << 1
        << QString::fromUtf8("bom.subckt\n  incomplete: holds an element of type \xEF\xBB\xBFresistor")
        << QString::fromUtf8("bom.subckt: holds an element of type \xEF\xBB\xBFresistor, which the host does not know");
    // The outer entry is reported incomplete, with the inner entry's damage carried in its reason,
    // not as damaged itself.
    QTest::newRow("library: inner entry damaged") << host << QStringList{"outer.subckt", "bad.subckt"} << QStringList{"--library"} << 1
                                                  << "outer.subckt\n  incomplete: holds bad.subckt, which is damaged: not XML"
                                                  << "outer.subckt: holds bad.subckt, which is damaged";

    // --instantiate
    QTest::newRow("instantiate: nested entry") << host << examples
                                               << QStringList{"--instantiate", "nested_rc_filter.subckt", "--count", "2"} << 0
                                               << "X2\n  terminals:" << "";
    // resistor is a host type, so instantiating it needs no library folder; its terminals p and n
    // get node names n0_p and n0_n.
    QTest::newRow("instantiate: host type, no library folder") << host << noFolder
                                                               << QStringList{"--instantiate", "resistor"} << 0
                                                               << "  terminals: p=n0_p n=n0_n" << "";
    QTest::newRow("instantiate: no folder") << host << noFolder << QStringList{"--instantiate", "rc_lowpass.subckt"} << 1
                                            << "" << "SubCircuits does not exist";
    // nothing.subckt is not in the row's library, so the type is unknown rather than damaged.
    QTest::newRow("instantiate: unknown type") << host << examples << QStringList{"--instantiate", "nothing.subckt"} << 1
                                               << "" << "no element type nothing.subckt";
    QTest::newRow("instantiate: not XML") << host << QStringList{"bad.subckt"} << QStringList{"--instantiate", "bad.subckt"} << 1
                                          << "" << "bad.subckt: not XML: ";
    QTest::newRow("instantiate: empty file") << host << QStringList{"empty.subckt"} << QStringList{"--instantiate", "empty.subckt"}
                                             << 1 << "" << "empty.subckt: not XML: ";
    // self.subckt holds an element of its own type, a cycle of length one.
    QTest::newRow("instantiate: contains itself") << host << QStringList{"self.subckt"}
                                                  << QStringList{"--instantiate", "self.subckt"} << 1
                                                  << "" << "self.subckt: recursive: self.subckt includes self.subckt";
    QTest::newRow("instantiate: inner type missing") << host << QStringList{"lost.subckt"}
                                                     << QStringList{"--instantiate", "lost.subckt"} << 1
                                                     << "" << "lost.subckt: holds an element of type missing_inner.subckt";
    // deep0 opens the whole chain of 70 entries, deep0 through deep69, past the 64-level limit the
    // message names.
    QTest::newRow("instantiate: 70 levels, refused by the plugin") << host << QStringList{"deep0.subckt+"}
                                                                   << QStringList{"--instantiate", "deep0.subckt"} << 1
                                                                   << "" << "deep0.subckt: nested deeper than 64 levels";
    // From deep6 the chain is deep6 to deep69, 69 − 6 + 1 = 64 entries, exactly at the limit, so
    // it is placed.
    QTest::newRow("instantiate: 64 levels") << host << QStringList{"deep0.subckt+"}
                                            << QStringList{"--instantiate", "deep6.subckt"} << 0 << "X1\n" << "";

    // options
    QTest::newRow("list types") << host << examples << QStringList{"--list-types"} << 0
                                << "\nrc_lowpass.subckt 5 in:e out:e gnd:e\n" << "";
    // A damaged entry still gets its line in the type list, but the run exits 1 and names it on
    // stderr.
    QTest::newRow("list types: not XML") << host << (examples + QStringList{"bad.subckt"}) << QStringList{"--list-types"} << 1
                                         << "\nbad.subckt 5\n" << "bad.subckt: not XML: ";
    // Refused options exit 2 and print nothing on stdout.
    QTest::newRow("two commands") << host << examples << QStringList{"--list-types", "--library"} << 2
                                  << "" << "--list-types and --library cannot be used together";
    QTest::newRow("--count without --instantiate") << host << examples << QStringList{"--count", "3"} << 2
                                                   << "" << "--count needs --instantiate";
    QTest::newRow("--count 0") << host << examples << QStringList{"--instantiate", "rc_lowpass.subckt", "--count", "0"} << 2
                               << "" << "--count takes a whole number of at least 1";
    QTest::newRow("analysis without --simulate") << host << examples << QStringList{"--tran", "1u", "1m"} << 2
                                                 << "" << "--tran needs --simulate";
    QTest::newRow("help") << host << examples << QStringList{"--help"} << 0 << "Exit code: 0 done" << "";
    // A misspelt option is refused by its name without the dashes.
    QTest::newRow("unknown option") << host << examples << QStringList{"--libary"} << 2
                                    << "" << "Unknown option 'libary'";
    // One is the project the window opens; a second is nothing.
    QTest::newRow("two arguments of no command") << host << examples << QStringList{"project.vmproj", "other.vmproj"} << 2
                                                 << "" << "unexpected argument other.vmproj";
    // %DIR% becomes the row's temporary folder; none.vmproj never exists, yet the clash of
    // analyses is refused first with exit 2, before the project is looked for.
    QTest::newRow("simulate: two analyses")
        << host << examples << QStringList{"--simulate", "%DIR%/none.vmproj", "--op", "--dc", "V1", "0", "1", "0.1"} << 2
        << "" << "choose one analysis, not op and dc";
    // Without the clash, the missing project is reached and gives exit 1.
    QTest::newRow("simulate: no such project") << host << examples << QStringList{"--simulate", "%DIR%/none.vmproj"} << 1
                                               << "" << "/none.vmproj: no project file that can be read";
    // A project using an entry that cannot be placed whole would simulate
    // another circuit: refused, naming the project, the entry and why.
    QTest::newRow("simulate: a damaged entry")
        << host << QStringList{"bad.subckt", "uses_bad.vmproj"} << QStringList{"--simulate", "%DIR%/SubCircuits/uses_bad.vmproj"}
        << 1 << "" << "SubCircuits/uses_bad.vmproj: uses bad.subckt, which is damaged: not XML: ";
    // The recursion is found through the project, and the message chains project, entry and cycle.
    QTest::newRow("simulate: a recursive entry")
        << host << QStringList{"ping.subckt", "pong.subckt", "uses_ping.vmproj"}
        << QStringList{"--simulate", "%DIR%/SubCircuits/uses_ping.vmproj"} << 1 << ""
        << "SubCircuits/uses_ping.vmproj: uses ping.subckt, which is refused: recursive: ping.subckt includes pong.subckt "
           "includes ping.subckt";
    // Two levels of reason are chained: outer is incomplete because the bad entry it holds is
    // damaged.
    QTest::newRow("simulate: an entry holding a damaged one")
        << host << QStringList{"outer.subckt", "bad.subckt", "uses_outer.vmproj"}
        << QStringList{"--simulate", "%DIR%/SubCircuits/uses_outer.vmproj"} << 1 << ""
        << "SubCircuits/uses_outer.vmproj: uses outer.subckt, which is incomplete: holds bad.subckt, which is damaged: not XML";
    // The check loads the project as the run would, and refuses the same.
    QTest::newRow("check: a recursive entry")
        << host << QStringList{"ping.subckt", "pong.subckt", "uses_ping.vmproj"}
        << QStringList{"--check", "%DIR%/SubCircuits/uses_ping.vmproj"} << 1 << ""
        << "SubCircuits/uses_ping.vmproj: uses ping.subckt, which is refused: recursive: ping.subckt includes pong.subckt "
           "includes ping.subckt";
    // --check gives the same exit code and text as --simulate for the same project.
    QTest::newRow("check: an entry holding a damaged one")
        << host << QStringList{"outer.subckt", "bad.subckt", "uses_outer.vmproj"}
        << QStringList{"--check", "%DIR%/SubCircuits/uses_outer.vmproj"} << 1 << ""
        << "SubCircuits/uses_outer.vmproj: uses outer.subckt, which is incomplete: holds bad.subckt, which is damaged: not XML";
    // With no nothing.subckt in the row, the project names the bare type "nothing", which the host
    // lacks.
    QTest::newRow("simulate: a type the host does not have")
        << host << QStringList{"uses_nothing.vmproj"} << QStringList{"--simulate", "%DIR%/SubCircuits/uses_nothing.vmproj"}
        << 1 << "" << "SubCircuits/uses_nothing.vmproj: uses element types the host does not have: nothing";
    // and_gate.subckt is not in the row, so the project uses the bare type "and_gate"; the row
    // expects the host to accept it and the refusal to come from ngspice.
    QTest::newRow("simulate: ngspice refuses the deck")
        << host << QStringList{"uses_and_gate.vmproj"} << QStringList{"--simulate", "%DIR%/SubCircuits/uses_and_gate.vmproj"}
        << 1 << "" << "SubCircuits/uses_and_gate.vmproj: ngspice did not finish the run cleanly";
    // A value count that does not fit the analysis exits 1, not 2, and its message carries the
    // project path.
    QTest::newRow("simulate: options that do not fit name the project too")
        << host << examples << QStringList{"--simulate", "%DIR%/p.vmproj", "--tran", "1u"} << 1 << ""
        << "/p.vmproj: --tran takes 2 values, 1 given";

    // --test-bench: what cannot be built is refused, naming the entry as given.
    const QStringList bench = {"--test-bench", "rc_lowpass.subckt"};
    // A path into the row's own library folder is taken like the entry's bare name.
    QTest::newRow("test bench: a path into the library")
        << host << examples << QStringList{"--test-bench", "%DIR%/SubCircuits/rc_lowpass.subckt", "--in", "in=dc:1", "--op"} << 0
        << "Operating point\n" << "";
    // Exit 0 and V(out) printed, but with only DC on the input the stderr warns that every AC
    // result is 0.
    QTest::newRow("test bench: an AC run with no AC input is told")
        << host << examples << (bench + QStringList{"--in", "in=dc:1"}) << 0 << "V(out)"
        << "rc_lowpass.subckt: no input has an AC magnitude (ac:MAGNITUDE): every AC result is 0";
    // The same example file, reached by a path outside the row's library, is refused.
    QTest::newRow("test bench: a file outside the library")
        << host << examples << QStringList{"--test-bench", SUBCKT_EXAMPLES_DIR "/rc_lowpass.subckt", "--in", "in=dc:1"} << 1
        << "" << "/rc_lowpass.subckt: not in the library folder ";
    QTest::newRow("test bench: no such file") << host << examples << QStringList{"--test-bench", "%DIR%/none.subckt"} << 1
                                              << "" << "/none.subckt: no such file";
    // A bare name is looked up in the library only; rows 365 and 367 get the same refusal for an
    // unknown name and a host type.
    QTest::newRow("test bench: no such entry") << host << examples << QStringList{"--test-bench", "nothing.subckt"} << 1
                                               << "" << "subckt-host: nothing.subckt: no library entry of that name";
    QTest::newRow("test bench: a host type") << host << examples << QStringList{"--test-bench", "resistor"} << 1
                                             << "" << "subckt-host: resistor: no library entry of that name";
    QTest::newRow("test bench: no library folder") << host << noFolder << bench << 1 << "" << "SubCircuits does not exist";
    QTest::newRow("test bench: a damaged entry") << host << QStringList{"bad.subckt"} << QStringList{"--test-bench", "bad.subckt"}
                                                 << 1 << "" << "subckt-host: bad.subckt: damaged: not XML";
    QTest::newRow("test bench: a recursive entry")
        << host << QStringList{"ping.subckt", "pong.subckt"} << QStringList{"--test-bench", "ping.subckt"} << 1 << ""
        << "subckt-host: ping.subckt: refused: recursive: ping.subckt includes pong.subckt includes ping.subckt";
    // The message lists the entry's terminals in, out and gnd so a mistyped one can be corrected.
    QTest::newRow("test bench: an unknown terminal") << host << examples << (bench + QStringList{"--in", "inp=dc:1"}) << 1 << ""
                                                     << "subckt-host: rc_lowpass.subckt: --in: no terminal \"inp\" (the entry has in, out, gnd)";
    QTest::newRow("test bench: an unknown ground") << host << examples << (bench + QStringList{"--ground", "0"}) << 1 << ""
                                                   << "--ground: no terminal \"0\" (the entry has in, out, gnd)";
    // Driving gnd as an input leaves no terminal marked ground.
    QTest::newRow("test bench: no ground left") << host << examples << (bench + QStringList{"--in", "gnd=dc:0"}) << 1 << ""
                                                << "rc_lowpass.subckt: no ground: no terminal is marked ground";
    QTest::newRow("test bench: a terminal given twice")
        << host << examples << (bench + QStringList{"--in", "in=dc:1", "--ground", "in"}) << 1 << ""
        << "rc_lowpass.subckt: terminal in is given twice";
    QTest::newRow("test bench: --in without a source") << host << examples << (bench + QStringList{"--in", "in"}) << 1 << ""
                                                       << "--in takes TERMINAL=SOURCE, not \"in\"";
    QTest::newRow("test bench: a source of no known kind") << host << examples << (bench + QStringList{"--in", "in=pulse:1"})
                                                           << 1 << "" << "--in in: source \"pulse:1\" is none of dc:VALUE";
    QTest::newRow("test bench: a step short of a value") << host << examples << (bench + QStringList{"--in", "in=step:0,1"})
                                                         << 1 << "" << "source \"step:0,1\" takes step:FROM,TO,DELAY[,RISE]";
    QTest::newRow("test bench: a value that is no number") << host << examples << (bench + QStringList{"--in", "in=dc:abc"})
                                                           << 1 << "" << "\"abc\" is no number (dc:VALUE)";
    // 1e999 is past the largest double, so it is refused as no number rather than taken as
    // infinity.
    QTest::newRow("test bench: a value no double holds") << host << examples << (bench + QStringList{"--in", "in=ac:1e999"})
                                                         << 1 << "" << "\"1e999\" is no number";
    QTest::newRow("test bench: a sine of 0 Hz") << host << examples << (bench + QStringList{"--in", "in=sin:0,1,0"}) << 1 << ""
                                                << "the frequency is above 0";
    QTest::newRow("test bench: a step that rises in no time")
        << host << examples << (bench + QStringList{"--in", "in=step:0,1,0,0"}) << 1 << "" << "the rise time above 0";
    QTest::newRow("test bench: a step before time 0")
        << host << examples << (bench + QStringList{"--in", "in=step:0,1,-1u"}) << 1 << "" << "the delay is at least 0";
    QTest::newRow("test bench: a sine that starts before time 0")
        << host << examples << (bench + QStringList{"--in", "in=sin:0,1,1k,-1"}) << 1 << "" << "the delay at least 0";
    QTest::newRow("test bench: a load on an input")
        << host << examples << (bench + QStringList{"--in", "in=dc:1", "--load", "in=1k"}) << 1 << ""
        << "--load: in is an input; a load goes on an output";
    QTest::newRow("test bench: a load given twice")
        << host << examples << (bench + QStringList{"--load", "out=1k", "--load", "out=2k"}) << 1 << ""
        << "--load: terminal out is given twice";
    QTest::newRow("test bench: a load of 0") << host << examples << (bench + QStringList{"--load", "out=0"}) << 1 << ""
                                             << "the load on out, \"0\", is no resistance above 0";
    QTest::newRow("test bench: a DC sweep of no input")
        << host << examples << (bench + QStringList{"--in", "in=dc:1", "--dc", "out", "0", "1", "0.1"}) << 1 << ""
        << "the DC sweep's source \"out\" is no input terminal";
    // The leftover "5" is counted as a value of --op, the analysis named when none is given.
    QTest::newRow("test bench: a value left over") << host << examples << (bench + QStringList{"--in", "in=dc:1", "5"}) << 1
                                                   << "" << "rc_lowpass.subckt: --op takes 0 values, 1 given";
    // Two analyses are an option clash and exit 2 even with a test bench.
    QTest::newRow("test bench: two analyses")
        << host << examples << (bench + QStringList{"--op", "--tran", "1u", "1m"}) << 2 << "" << "choose one analysis, not op and tran";
    QTest::newRow("--in without --test-bench") << host << examples << QStringList{"--in", "in=dc:1"} << 2 << ""
                                               << "--in needs --test-bench";
    QTest::newRow("--test-bench and --simulate") << host << examples
                                                 << QStringList{"--test-bench", "rc_lowpass.subckt", "--simulate", "p.vmproj"}
                                                 << 2 << "" << "--simulate and --test-bench cannot be used together";

    // symbolshot
    const QString shot = QStringLiteral("symbolshot");
    // symbolshot needs no library; its stdout reports the node items it drew.
    QTest::newRow("symbolshot") << shot << QStringList() << QStringList{"%DIR%/shot.png"} << 0 << "2 node items" << "";
    // The folder "none" is never made, so the picture cannot be written.
    QTest::newRow("symbolshot: folder missing") << shot << QStringList() << QStringList{"%DIR%/none/shot.png"} << 1
                                                << "" << "cannot write " ;
    QTest::newRow("symbolshot: unknown picture format") << shot << QStringList() << QStringList{"%DIR%/shot.xyz"} << 1
                                                        << "" << "shot.xyz: Unsupported image format";
    // A second file argument is refused with exit 2, like the host's option clashes.
    QTest::newRow("symbolshot: two files") << shot << QStringList() << QStringList{"a.png", "b.png"} << 2
                                           << "" << "one argument at most";
}

// Each row gets its own temporary folder, removed when dir goes out of scope, so no row sees
// another's library or files.
void tst_CommandLine::exitCodeAndReason()
{
    QFETCH(QString, program);
    QFETCH(QStringList, library);
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, printed);
    QFETCH(QString, said);

    // A copy of the program finds its library beside itself: the row's own.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // SYMBOLSHOT and SUBCKT_HOST give the built programs' paths; the file info keeps both the
    // build folder and the file name.
    const QFileInfo built(program == QLatin1String("symbolshot") ? QStringLiteral(SYMBOLSHOT) : QStringLiteral(SUBCKT_HOST));
    QString executable = built.absoluteFilePath();
    for (QString &argument : arguments)
        argument.replace(QLatin1String("%DIR%"), dir.path());
    const QString folder = dir.filePath(QStringLiteral("SubCircuits"));
    // Only subckt-host is copied beside the row's library; symbolshot runs from where it was
    // built, with its arguments as given.
    if (program != QLatin1String("symbolshot")) {
        // The copy leaves the plugins behind in the build folder, so --plugins names that folder
        // explicitly.
        executable = dir.filePath(built.fileName());
        QVERIFY(QFile::copy(built.absoluteFilePath(), executable));
        // Prepended in reverse so the command line starts "--plugins PATH" before the row's own
        // arguments.
        arguments.prepend(built.absolutePath() + QStringLiteral("/plugins"));
        arguments.prepend(QStringLiteral("--plugins"));
        // Only the "no folder" sentinel skips the folder; an empty list still makes it.
        if (library != QStringList{QStringLiteral("no folder")}) {
            QVERIFY(QDir().mkpath(folder));
            QVERIFY(writeLibrary(folder, library));
        }
    }

    QProcess process;
    // Relative arguments such as p.vmproj, project.vmproj or a.png resolve inside the row's
    // folder.
    process.setWorkingDirectory(dir.path());
    // Commands run where no screen is, as on a server.
    if (program != QLatin1String("symbolshot")) {
        // Starts from the test's own environment with these three variables removed, so the child
        // gets no display setting from it.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
            environment.remove(QString::fromLatin1(name));
        process.setProcessEnvironment(environment);
    }
    process.start(executable, arguments);
    // Options that do not fit are refused before anything loads. Let
    // through, they open the window, which never ends by itself: such a row
    // fails here, with what was printed, not at the test's time limit.
    const bool ended = process.waitForFinished(exitCode == 2 ? 20000 : 120000);
    if (!ended) {
        // Killed and then waited for, so the output read below is all the child wrote before it
        // stopped.
        process.kill();
        process.waitForFinished();
    }
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    const QString err = QString::fromUtf8(process.readAllStandardError());
    // Every failure message carries the exit code and both outputs, so a failing row shows what
    // the program actually said.
    const QString seen = QStringLiteral("exit %1\nstdout:\n%2\nstderr:\n%3").arg(process.exitCode()).arg(out, err);
    QVERIFY2(ended, qPrintable(QStringLiteral("still running, stopped (a window opened?)\n") + seen));
    // A crash fails here even when the exit code happens to match.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QVERIFY2(process.exitCode() == exitCode, qPrintable(seen));
    QVERIFY2(out.contains(printed), qPrintable(seen));
    if (said.isEmpty())
        QVERIFY2(!err.contains(QLatin1String("subckt-host:")) && !err.contains(QLatin1String("symbolshot:")), qPrintable(seen));
    else
        QVERIFY2(err.contains(said), qPrintable(seen));
    // A command that needs the library does not make the folder it misses.
    if (exitCode != 0 && library == QStringList{QStringLiteral("no folder")})
        QVERIFY(!QDir(folder).exists());
}

// subckt-host PROJECT.vmproj opens the project in the window, as desktop
// programs do: the window files what it opened among the recent projects,
// which the test reads from the program's settings while the window is up.
void tst_CommandLine::projectGivenOpensInTheWindow()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QFileInfo built(QStringLiteral(SUBCKT_HOST));
    const QString executable = dir.filePath(built.fileName());
    QVERIFY(QFile::copy(built.absoluteFilePath(), executable));
    const QString folder = dir.filePath(QStringLiteral("SubCircuits"));
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(writeLibrary(folder, {QStringLiteral("rc_lowpass.subckt"), QStringLiteral("voltage_divider.subckt"),
                                  QStringLiteral("nested_rc_filter.subckt")}));
    // The demo project sits beside SubCircuits, not inside it, and is renamed demo.vmproj so the
    // test knows the path to look for.
    QVERIFY(QFile::copy(QStringLiteral(SUBCKT_EXAMPLES_DIR "/subcircuit_demo.vmproj"), dir.filePath(QStringLiteral("demo.vmproj"))));

    QProcess process;
    process.setWorkingDirectory(dir.path());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the window open with no display.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Settings that follow XDG_CONFIG_HOME or HOME land under the temporary folder, where the
    // check below reads them, and not in the user's own.
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("HOME"), dir.path());
    process.setProcessEnvironment(environment);
    // Named relative to where the program starts.
    process.start(executable, {QStringLiteral("--plugins"), built.absolutePath() + QStringLiteral("/plugins"),
                               QStringLiteral("demo.vmproj")});
    QVERIFY(process.waitForStarted());
    // The absolute path in local 8-bit form: the child is given the relative name, so this matches
    // only if the child records the project by its full path.
    const QByteArray opened = QFile::encodeName(dir.filePath(QStringLiteral("demo.vmproj")));
    // Reads every file under config on each call and returns true at the first one whose bytes
    // contain the path; an unreadable file is skipped.
    const auto recorded = [&] {
        QDirIterator files(dir.filePath(QStringLiteral("config")), QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            if (file.open(QIODevice::ReadOnly) && file.readAll().contains(opened))
                return true;
        }
        return false;
    };
    // Polls until the path is recorded or the child has ended, for up to 60 s; ending early is not
    // a pass, as the next lines check.
    QTRY_VERIFY_WITH_TIMEOUT(recorded() || process.state() == QProcess::NotRunning, 60000);
    // Taken before the kill: a window that opened keeps the child running, so having ended by now
    // means it failed.
    const bool running = process.state() == QProcess::Running;
    process.kill();
    process.waitForFinished();
    // If the child ended by itself, its stderr explains why.
    QVERIFY2(running, qPrintable(QString::fromUtf8(process.readAllStandardError())));
    // Checked again after the wait, so a wait that stopped because the child ended, or timed out,
    // without a record fails here.
    QVERIFY(recorded());
}

// The test process itself needs no GUI; only the children may open windows.
QTEST_GUILESS_MAIN(tst_CommandLine)
#include "tst_commandline.moc"
