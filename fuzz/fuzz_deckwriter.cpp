// The deck writer: any bytes as a project file, applied to the host's circuit
// (the example entries in the library), then written as a deck, alone and
// with each kind of analysis. Whatever the project holds stays on the line
// the writer put it on: lines end only at the writer's own line ends, every
// line is a comment, a dot line, a control command or an element line with a
// name of its own, and the deck ends once.
#include "fuzzhost.h"

#include "hostanalysis.h"
#include "hostdeckwriter.h"
#include "hostprojectfile.h"
#include "iqobjectloadsave.h"

#include <QSet>
#include <QTextStream>

namespace {

// What a reader of the deck (ngspice, an editor, a person) takes as a line end.
bool endsLine(QChar c)
{
    return c == QLatin1Char('\r') || c == QChar(0x0b) || c == QChar(0x0c) || c == QChar(0x85)
        || c == QChar::LineSeparator || c == QChar::ParagraphSeparator || c == QChar(0);
}

bool isAsciiName(const QString &word)
{
    if (word.isEmpty() || word.at(0).unicode() >= 128 || !word.at(0).isLetter())
        return false;
    for (QChar c : word) {
        if (c.unicode() >= 128 || !(c.isLetterOrNumber() || c == QLatin1Char('_')))
            return false;
    }
    return true;
}

void check(const QString &deck, bool withAnalysis)
{
    if (!deck.endsWith(QLatin1String("\n.end\n")))
        std::abort();
    QStringList lines = deck.split(QLatin1Char('\n'));
    lines.removeLast(); // after the last line end
    QSet<QString> names;
    bool inControl = false;
    int ends = 0, controls = 0;
    for (const QString &line : std::as_const(lines)) {
        for (QChar c : line) {
            if (endsLine(c))
                std::abort();
        }
        // A leading "+" would join the line to the one before it.
        if (line.isEmpty() || line.at(0).isSpace() || line.startsWith(QLatin1Char('+')))
            std::abort();
        if (line.startsWith(QLatin1Char('*')))
            continue;
        if (line == QLatin1String(".end")) {
            ++ends;
            continue;
        }
        if (line == QLatin1String(".control")) {
            ++controls;
            inControl = true;
            continue;
        }
        if (line == QLatin1String(".endc")) {
            inControl = false;
            continue;
        }
        const QString first = line.section(QLatin1Char(' '), 0, 0);
        if (inControl) {
            static const QSet<QString> commands = {QStringLiteral("op"), QStringLiteral("dc"), QStringLiteral("tran"),
                                                   QStringLiteral("ac"), QStringLiteral("let"), QStringLiteral("set"),
                                                   QStringLiteral("write")};
            if (!commands.contains(first))
                std::abort();
            continue;
        }
        if (line.startsWith(QLatin1String(".param "))) {
            if (!isAsciiName(line.mid(7).section(QLatin1Char('='), 0, 0)))
                std::abort();
            continue;
        }
        // An element line: a name of its own, ngspice reading names without case.
        if (!isAsciiName(first) || names.contains(first.toLower()))
            std::abort();
        names.insert(first.toLower());
    }
    if (ends != 1 || controls != (withAnalysis ? 1 : 0) || inControl)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzHost::start();
    // Projects place the example entries; the library has them.
    const QDir examples(QStringLiteral(SUBCKT_EXAMPLES_DIR));
    for (const QString &entry : examples.entryList({QStringLiteral("*.subckt")}, QDir::Files)) {
        const QString path = PluginHost::libraryDirectory() + QLatin1Char('/') + entry;
        if (!QFile::copy(examples.filePath(entry), path))
            std::abort();
        CSubCircuitComponent::instance()->registerSubCircuitFile(path);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = FuzzHost::scratchDirectory() + QStringLiteral("/input.vmproj");
    FuzzHost::writeInput(path, data, size);
    HostCircuit *circuit = PluginHost::circuit();
    const QDomDocument document = HostProjectFile::read(path);
    if (!document.isNull()) {
        HostProjectFile::apply(document, circuit,
                               PluginHost::service<IQObjectLoadSave>("com.tarnwick.IQObjectLoadSave/1.0"));
    }
    {
        QString deck;
        QTextStream stream(&deck);
        HostDeckWriter writer(circuit);
        if (!writer.write(stream))
            std::abort();
        check(deck, false);
    }
    const QString source = circuit->elementCount() > 0 ? circuit->element(0)->caption() : QStringLiteral("V1");
    const HostAnalysis analyses[] = {HostAnalysis::operatingPoint(), HostAnalysis::transient(QStringLiteral("1u"), QStringLiteral("1m")),
                                     HostAnalysis::dcSweep(source, QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("0.1")),
                                     HostAnalysis::ac(QStringLiteral("dec"), QStringLiteral("10"), QStringLiteral("1"), QStringLiteral("1meg"))};
    for (const HostAnalysis &analysis : analyses) {
        QString deck;
        QTextStream stream(&deck);
        HostDeckWriter writer(circuit);
        if (!writer.write(stream, analysis, QStringLiteral("results.raw")))
            std::abort();
        check(deck, true);
    }
    circuit->clear();
    return 0;
}
