// Seed corpora from the example library entries: each entry as a library
// file (description and element targets), its embedded project (project
// target), and drag payloads (payload target).
#include "fuzzhost.h"

#include "noderef.h"
#include "subcircuitformat.h"

#include "domaccess.h"
#include "ixmlutils.h"

#include <cstdio>

namespace {

// Opens with WriteOnly, which for a file also truncates it; a file that cannot be opened is
// skipped without a message, so seeding goes on with the remaining files.
void write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

} // namespace

int main(int argc, char **argv)
{
    // Exactly two arguments are taken; anything else prints the usage and exits with 2.
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s EXAMPLES_DIR CORPUS_DIR\n", argv[0]);
        return 2;
    }
    // Starting the host first is what lets the plugin services be looked up below.
    FuzzHost::start();
    const QDir examples(QString::fromLocal8Bit(argv[1]));
    const QDir corpus(QString::fromLocal8Bit(argv[2]));
    for (const char *target : {"description", "element", "project", "payload"})
        corpus.mkpath(QString::fromLatin1(target));

    // May be null; then each entry still gets its description and element copies, and only the
    // project seed is skipped.
    auto *xmlUtils = PluginHost::service<IXmlUtils>("com.tarnwick.IXmlUtils/1.0");
    const QStringList entries = examples.entryList({QStringLiteral("*.subckt")}, QDir::Files);
    for (const QString &entry : entries) {
        QFile file(examples.filePath(entry));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = file.readAll();
        write(corpus.filePath(QStringLiteral("description/") + entry), bytes);
        write(corpus.filePath(QStringLiteral("element/") + entry), bytes);

        QDomDocument document;
        // A parse failure skips only the project seed; the two raw copies are already written.
        if (!xmlUtils || !Dorn::DomAccess::parse(bytes, &document))
            continue;
        QByteArray project;
        xmlUtils->readBinaryData(
            Dorn::DomAccess(document).query(QLatin1String(SubCircuitFormat::RootedProjectFilePath)).element(), project);
        // An empty result after decompression writes no project file.
        project = SubCircuitFormat::decompressProject(project);
        if (!project.isEmpty())
            write(corpus.filePath(QStringLiteral("project/") + entry + QStringLiteral(".vmproj")), project);
    }

    // Three payloads, named 0, 1 and 2: a default reference and one of each kind with null
    // pointers.
    const NodeRef refs[] = {{}, {NodeRef::ElementNodeKind, nullptr, nullptr}, {NodeRef::CircuitNodeKind, nullptr, nullptr}};
    int n = 0;
    for (const NodeRef &ref : refs)
        write(corpus.filePath(QStringLiteral("payload/%1").arg(n++)), ref.toPayload());
    // Values as users type them, for the value parser.
    corpus.mkpath(QStringLiteral("spicevalue"));
    // Each is written as its bytes up to the terminating zero, in files named 0 to 10.
    const char *values[] = {"4k7", "2.2meg", "2meg2", "10 kΩ", "1µF", "100n", "-1.5e-3", "1e+3k", "3mil", "1.0 Hz", "SIN(0 1 1k)"};
    n = 0;
    for (const char *value : values)
        write(corpus.filePath(QStringLiteral("spicevalue/%1").arg(n++)), QByteArray(value));
    // Counts every matched entry, including any whose file failed to open.
    std::printf("%lld entries seeded\n", static_cast<long long>(entries.size()));
    PluginHost::stop();
    return 0;
}
