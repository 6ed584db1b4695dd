#pragma once

// What the benchmark programs share: timing, the table they print (size,
// step, ms, ratio), growth checks, memory figures and timing of a whole
// child process.

#include "pluginhost.h"

#include "csubcircuitwriter.h"

#include "icircuitelementnode.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTextStream>

#include <errno.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace Bench {

// Processor time of this process, in the manner of QElapsedTimer: on a
// machine shared with other work, wall time says more about the others.
class Stopwatch
{
public:
    Stopwatch() { restart(); }
    void start() { restart(); }
    void restart() { m_start = now(); }
    qint64 nsecsElapsed() const { return now() - m_start; }

private:
    static qint64 now()
    {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
    }
    qint64 m_start = 0;
};

// Records one step only: with SUBCKT_BENCH_PROFILE naming a step (its
// table name), SUBCKT_BENCH_PERF_CTL and SUBCKT_BENCH_PERF_ACK the control
// and acknowledgement fifos of `perf record -D -1 --control fifo:CTL,ACK`,
// the profiler records while a Window of that step is open and nowhere
// else (each command waits for perf's answer).
class Window
{
public:
    explicit Window(const QString &step) : m_on(profiled(step)) { control("enable\n"); }
    ~Window() { control("disable\n"); }
    Window(const Window &) = delete;
    Window &operator=(const Window &) = delete;

private:
    static bool profiled(const QString &step)
    {
        return !step.isEmpty() && !qEnvironmentVariableIsEmpty("SUBCKT_BENCH_PERF_CTL")
            && qEnvironmentVariable("SUBCKT_BENCH_PROFILE") == step;
    }
    void control(const char *command) const
    {
        if (!m_on)
            return;
        const int fd = open(qgetenv("SUBCKT_BENCH_PERF_CTL").constData(), O_WRONLY);
        if (fd < 0)
            return;
        const ssize_t written = write(fd, command, strlen(command));
        close(fd);
        const int ack = written > 0 ? open(qgetenv("SUBCKT_BENCH_PERF_ACK").constData(), O_RDONLY) : -1;
        if (ack < 0)
            return;
        char answer[16];
        while (read(ack, answer, sizeof answer) < 0 && errno == EINTR) {
        }
        close(ack);
    }
    bool m_on;
};

// Runs what an action left queued (the canvas catching up, deferred
// deletions): part of the action's cost, timed with it, so that no step
// pays for the one before. Timers are left alone (the scene's index is
// built on one; the canvas steps run the whole event loop).
inline void settle()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Best of a few runs, in milliseconds: the least disturbed one. tidy runs
// after each, untimed.
inline double best(int runs, const std::function<void()> &work, const std::function<void()> &tidy = {},
                   const QString &step = {})
{
    double fastest = 0;
    for (int i = 0; i < runs; ++i) {
        double ms = 0;
        {
            const Window window(step);
            Stopwatch timer;
            work();
            ms = timer.nsecsElapsed() / 1e6;
        }
        if (tidy)
            tidy();
        fastest = i == 0 ? ms : std::min(fastest, ms);
    }
    return fastest;
}

// A growth figure is the quotient of two of these: at every size, the best
// of a few runs, so that neither is one disturbed sample.
inline int runsFor(int size)
{
    return size >= 10000 ? 3 : 5;
}

// Resident memory now, in kilobytes.
inline qint64 residentKb()
{
    QFile status(QStringLiteral("/proc/self/statm"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = status.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toLongLong() * (sysconf(_SC_PAGESIZE) / 1024) : 0;
}

// The sizes given on the command line, or the defaults.
inline QList<int> sizes(int argc, char *argv[], const QList<int> &defaults)
{
    QList<int> result;
    for (int i = 1; i < argc; ++i) {
        bool ok = false;
        const int size = QString::fromLocal8Bit(argv[i]).toInt(&ok);
        if (ok && size > 0)
            result << size;
    }
    return result.isEmpty() ? defaults : result;
}

// One table: rows of size, step, ms and a ratio to a reference figure of
// the same size; then the growth of every step between sizes.
class Table
{
public:
    explicit Table(QTextStream &out, const QString &ratioLabel,
                   const QString &figures = QStringLiteral("the best of a few runs"))
        : m_out(out)
    {
        m_out << "(ms: processor time, " << figures << ")\n";
        m_out << "    size  step                        ms      ratio (" << ratioLabel << ")\n";
        m_out.flush();
    }

    void row(int size, const QString &step, double ms, double reference)
    {
        m_out << QString::number(size).rightJustified(8) << "  " << step.leftJustified(22)
              << QString::number(ms, 'f', 2).rightJustified(10) << "  "
              << (reference > 0 ? QString::number(ms / reference, 'f', 2) : QStringLiteral("-")).rightJustified(9)
              << '\n';
        m_out.flush();
        m_figures[step].insert(size, ms);
        if (!m_steps.contains(step))
            m_steps << step;
    }

    // Each step's growth from one size to the next, against the growth of
    // the size (limit: 1.2 times the size's growth). Returns how many steps
    // grew faster.
    int growth()
    {
        int faster = 0;
        for (const QString &step : std::as_const(m_steps)) {
            const QMap<int, double> &bySize = m_figures.value(step);
            const QList<int> keys = bySize.keys();
            if (keys.size() < 2)
                continue;
            m_out << "  growth of " << step.leftJustified(22);
            for (int i = 1; i < keys.size(); ++i) {
                const double sizeGrowth = double(keys.at(i)) / keys.at(i - 1);
                const double from = std::max(bySize.value(keys.at(i - 1)), 0.001);
                const double g = bySize.value(keys.at(i)) / from;
                const bool tooFast = g > 1.2 * sizeGrowth;
                m_out << ' ' << keys.at(i - 1) << "->" << keys.at(i) << ": " << QString::number(g, 'f', 1)
                      << "x (limit " << QString::number(1.2 * sizeGrowth, 'f', 0) << "x)"
                      << (tooFast ? " TOO FAST" : "");
                if (tooFast)
                    ++faster;
            }
            m_out << '\n';
        }
        m_out.flush();
        return faster;
    }

private:
    QTextStream &m_out;
    QMap<QString, QMap<int, double>> m_figures;
    QStringList m_steps;
};

// A whole child process: its processor time, wall time and peak resident memory.
struct ProcessFigures
{
    double ms = -1;    // processor time, user and system
    double wallMs = -1;
    qint64 peakKb = -1;
    int exitCode = -1;
};

// Children are started by a small process forked before the benchmark
// grew: a child forked from a large process is charged, in its peak memory,
// with the pages it shared with its parent before it ran its program.
class Spawner
{
public:
    // Call first thing in main(), before anything large is made.
    static void start()
    {
        int requests[2], replies[2];
        if (pipe(requests) != 0 || pipe(replies) != 0)
            return;
        const pid_t pid = fork();
        if (pid < 0)
            return;
        if (pid == 0) {
            close(requests[1]);
            close(replies[0]);
            serve(requests[0], replies[1]);
            _exit(0);
        }
        close(requests[0]);
        close(replies[1]);
        instance().requestFd = requests[1];
        instance().replyFd = replies[0];
    }

    static ProcessFigures run(const QStringList &command)
    {
        ProcessFigures figures;
        const Spawner &s = instance();
        if (s.requestFd < 0)
            return figures;
        QByteArray request;
        for (const QString &part : command)
            request += part.toLocal8Bit() + '\0';
        const quint32 size = request.size();
        if (!writeAll(s.requestFd, &size, sizeof size) || !writeAll(s.requestFd, request.constData(), size))
            return figures;
        readAll(s.replyFd, &figures, sizeof figures);
        return figures;
    }

private:
    int requestFd = -1;
    int replyFd = -1;

    static Spawner &instance()
    {
        static Spawner s;
        return s;
    }
    static bool writeAll(int fd, const void *data, size_t size)
    {
        const char *p = static_cast<const char *>(data);
        while (size > 0) {
            const ssize_t n = write(fd, p, size);
            if (n <= 0)
                return false;
            p += n;
            size -= size_t(n);
        }
        return true;
    }
    static bool readAll(int fd, void *data, size_t size)
    {
        char *p = static_cast<char *>(data);
        while (size > 0) {
            const ssize_t n = read(fd, p, size);
            if (n <= 0)
                return false;
            p += n;
            size -= size_t(n);
        }
        return true;
    }
    static void serve(int requests, int replies)
    {
        quint32 size = 0;
        while (readAll(requests, &size, sizeof size)) {
            std::vector<char> request(size + 1, '\0');
            if (!readAll(requests, request.data(), size))
                return;
            std::vector<char *> argv;
            for (quint32 i = 0; i < size; i += quint32(strlen(request.data() + i)) + 1)
                argv.push_back(request.data() + i);
            argv.push_back(nullptr);
            ProcessFigures figures;
            timespec begin{}, end{};
            clock_gettime(CLOCK_MONOTONIC, &begin);
            const pid_t pid = fork();
            if (pid == 0) {
                const int null = open("/dev/null", O_WRONLY);
                if (null >= 0)
                    dup2(null, STDOUT_FILENO);
                execvp(argv.front(), argv.data());
                _exit(127);
            }
            int status = 0;
            rusage usage{};
            if (pid > 0 && wait4(pid, &status, 0, &usage) == pid) {
                clock_gettime(CLOCK_MONOTONIC, &end);
                figures.wallMs = (end.tv_sec - begin.tv_sec) * 1e3 + (end.tv_nsec - begin.tv_nsec) / 1e6;
                figures.ms = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3
                    + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
                figures.peakKb = usage.ru_maxrss;
                figures.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            if (!writeAll(replies, &figures, sizeof figures))
                return;
        }
    }
};

inline ProcessFigures runProcess(const QString &program, const QStringList &arguments)
{
    return Spawner::run(QStringList{program} + arguments);
}

// Least processor time of a few runs of a child process, with the peak memory of
// that run.
inline ProcessFigures bestProcess(int runs, const QString &program, const QStringList &arguments)
{
    ProcessFigures fastest;
    for (int i = 0; i < runs; ++i) {
        const ProcessFigures f = runProcess(program, arguments);
        if (fastest.ms < 0 || (f.ms >= 0 && f.ms < fastest.ms))
            fastest = f;
    }
    return fastest;
}

// A chain of count resistors written as a library entry named name, with
// its two ends as terminals; the path of the file, or empty.
inline QString writeChain(HostCircuit *circuit, int count, const QString &name)
{
    circuit->clear();
    QList<ICircuitElement *> chain;
    chain.reserve(count);
    for (int i = 0; i < count; ++i) {
        chain.append(circuit->placeElement(QStringLiteral("resistor")));
        if (i > 0)
            circuit->connectTerminals(chain.at(i - 1)->elementNode(QStringLiteral("n")),
                                      chain.at(i)->elementNode(QStringLiteral("p")));
    }
    auto symbolNode = [](ICircuitElement *element, const QString &terminal, const QString &nodeName, qreal x) {
        SubCircuitSymbolNode node;
        node.position = QPointF(x, 0);
        node.terminal = element->elementNode(terminal);
        node.originalName = element->caption() + QLatin1Char('_') + terminal;
        node.name = nodeName;
        return node;
    };
    SubCircuitContents contents;
    contents.symbol.nodes = {symbolNode(chain.first(), QStringLiteral("p"), QStringLiteral("in"), -30),
                             symbolNode(chain.last(), QStringLiteral("n"), QStringLiteral("out"), 30)};
    contents.parameters = {{chain.first(), QStringLiteral("rparams"), QStringLiteral("Rfirst"),
                            QStringLiteral("Rfirst"), QStringLiteral("R"), 0}};
    contents.outputVariables = {{chain.last(), QStringLiteral("Vout"), QStringLiteral("Vout"),
                                 QStringLiteral("OutVar"), QStringLiteral("v")}};
    CSubCircuitWriter writer(circuit, CSubCircuitComponent::subCircuitsDirectory());
    const bool written = writer.writeSubCircuit(name, contents) == CSubCircuitWriter::Result::Written;
    circuit->clear();
    return written ? writer.filePath(name) : QString();
}

// The name of entry k of the hierarchy that benchmarks build: entry k holds
// two of entry k-1 in series, down to an RC low-pass (entry 0).
inline QString hierarchyLevel(int k)
{
    return QStringLiteral("level_%1").arg(k, 2, 10, QLatin1Char('0'));
}

inline SubCircuitSymbolNode symbolNodeOf(ICircuitElement *element, const QString &terminal, const QString &name,
                                         qreal x, qreal y)
{
    SubCircuitSymbolNode node;
    node.terminal = element->elementNode(terminal);
    node.originalName = element->caption() + QLatin1Char('_') + terminal;
    node.name = name;
    node.position = QPointF(x, y);
    return node;
}

// Entry k of the hierarchy (terminals in, out, gnd), written with the
// plugin's writer and registered.
inline bool writeHierarchyLevel(HostCircuit *circuit, int k)
{
    circuit->clear();
    const QString in = QStringLiteral("in"), out = QStringLiteral("out"), gnd = QStringLiteral("gnd");
    SubCircuitContents contents;
    if (k == 0) {
        ICircuitElement *r = circuit->placeElement(QStringLiteral("resistor"));
        ICircuitElement *c = circuit->placeElement(QStringLiteral("capacitor"));
        circuit->connectTerminals(r->elementNode(QStringLiteral("n")), c->elementNode(QStringLiteral("p")));
        contents.symbol.nodes = {symbolNodeOf(r, QStringLiteral("p"), in, -30, 0),
                                 symbolNodeOf(r, QStringLiteral("n"), out, 30, 0),
                                 symbolNodeOf(c, QStringLiteral("n"), gnd, 0, 30)};
    } else {
        const QString type = hierarchyLevel(k - 1) + QStringLiteral(".subckt");
        ICircuitElement *a = circuit->placeElement(type);
        ICircuitElement *b = circuit->placeElement(type);
        if (!a || !b)
            return false;
        circuit->connectTerminals(a->elementNode(out), b->elementNode(in));
        circuit->connectTerminals(a->elementNode(gnd), b->elementNode(gnd));
        contents.symbol.nodes = {symbolNodeOf(a, in, in, -30, 0), symbolNodeOf(b, out, out, 30, 0),
                                 symbolNodeOf(a, gnd, gnd, 0, 30)};
    }
    CSubCircuitWriter writer(circuit, CSubCircuitComponent::subCircuitsDirectory());
    const bool written = writer.writeSubCircuit(hierarchyLevel(k), contents) == CSubCircuitWriter::Result::Written;
    circuit->clear();
    if (written)
        CSubCircuitComponent::instance()->registerSubCircuitFile(writer.filePath(hierarchyLevel(k)));
    return written;
}

// A folder of the application's own for whole-process runs of subckt-host:
// its library is <application dir>/SubCircuits, so the program is linked
// into a folder beside the benchmark with a library of the benchmark's
// choosing and the build's plugins.
class AppFolder
{
public:
    explicit AppFolder(const QString &name)
        : m_path(QCoreApplication::applicationDirPath() + QStringLiteral("/%1-%2").arg(name).arg(getpid()))
    {
        const QString bin = QCoreApplication::applicationDirPath() + QStringLiteral("/..");
        QDir(m_path).removeRecursively();
        QDir().mkpath(library());
        // A hard link, not a symbolic one: the program finds its folder from
        // its own path, which a symbolic link would resolve to the build's.
        m_ok = ::link(QFile::encodeName(bin + QStringLiteral("/subckt-host")).constData(),
                      QFile::encodeName(program()).constData()) == 0
            && QFile::link(QDir(bin + QStringLiteral("/plugins")).canonicalPath(), m_path + QStringLiteral("/plugins"));
    }
    ~AppFolder()
    {
        if (qEnvironmentVariableIsEmpty("SUBCKT_BENCH_KEEP"))
            QDir(m_path).removeRecursively();
    }
    AppFolder(const AppFolder &) = delete;
    AppFolder &operator=(const AppFolder &) = delete;

    bool isValid() const { return m_ok; }
    QString path() const { return m_path; }
    QString program() const { return m_path + QStringLiteral("/subckt-host"); }
    QString library() const { return m_path + QStringLiteral("/SubCircuits"); }

private:
    QString m_path;
    bool m_ok = false;
};

// A command run in folder with its error output thrown away (a large
// circuit's warnings would fill the report), as a whole process.
inline ProcessFigures runIn(const QString &folder, const QString &program, const QStringList &arguments)
{
    return Spawner::run(QStringList{QStringLiteral("sh"), QStringLiteral("-c"),
                                    QStringLiteral("cd \"$1\" && shift && exec \"$@\" 2>/dev/null"), QStringLiteral("sh"),
                                    folder, program}
                        + arguments);
}

// Starts the host with the plugin, offscreen; false (with a message) when
// it cannot.
inline bool startHost(QTextStream &err, const char *program)
{
    if (!PluginHost::start() || !PluginHost::circuit() || !CSubCircuitComponent::instance()) {
        err << program << ": no host circuit or no component\n";
        return false;
    }
    return true;
}

// What a benchmark runs in: the application, offscreen, its output and the
// host with the plugin.
struct Session
{
    Session(int &argc, char *argv[]) : app(argc, argv) {}

    QApplication app;
    QTextStream out{stdout};
    QTextStream err{stderr};
    bool started = false;
    HostCircuit *circuit = nullptr;
    CSubCircuitComponent *component = nullptr;
};

// The opening of every benchmark's main(). A child process (child true) uses
// the library as its parent left it; the benchmark itself first starts the
// spawner of children, before it grows, and empties the library.
inline std::unique_ptr<Session> start(int &argc, char *argv[], const char *program, bool child = false)
{
    if (!child)
        Spawner::start();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    auto session = std::make_unique<Session>(argc, argv);
    if (!child)
        PluginHost::cleanLibrary();
    session->started = startHost(session->err, program);
    if (session->started) {
        session->circuit = PluginHost::circuit();
        session->component = CSubCircuitComponent::instance();
    }
    return session;
}

} // namespace Bench
