// Placed sub-circuits following an edited library entry, as the README shows
// it: two voltage dividers of a library entry chained in the window with the
// mouse, then the entry rewritten on disk (terminal out renamed to vout,
// terminal gnd dropped) and reloaded as the edit dialog does. The summary
// dialog is up, the canvas marks where each gnd was connected, and the
// mark's tool tip is shown. Saves a picture of the screen.
//   xvfb-run -a -s "-screen 0 1200x760x24" <build>/bin/entryupdateshot update.png
#include "canvasscript.h"
#include "entryupdatereporter.h"
#include "hostmainwindow.h"
#include "pluginhost.h"

#include <hostremovedterminalitem.h>

#include <QApplication>
#include <QDomDocument>
#include <QFile>
#include <QScreen>
#include <QToolTip>

#include <cstdio>

namespace {

const QString entryName = QStringLiteral("divider_stage.subckt");

// The entry's exposed terminal out renamed to vout, gnd dropped.
bool editEntry(const QString &path)
{
    QFile file(path);
    QDomDocument doc;
    if (!file.open(QIODevice::ReadOnly) || !doc.setContent(&file))
        return false;
    file.close();
    QDomElement nodes = doc.documentElement().firstChildElement(QStringLiteral("SubCircuitInfo"))
                            .firstChildElement(QStringLiteral("Nodes"));
    QDomElement gnd;
    for (QDomElement node = nodes.firstChildElement(); !node.isNull(); node = node.nextSiblingElement()) {
        const QString name = node.attribute(QStringLiteral("ElementNodeName"));
        if (name == QLatin1String("out"))
            node.setAttribute(QStringLiteral("ElementNodeName"), QStringLiteral("vout"));
        else if (name == QLatin1String("gnd"))
            gnd = node;
    }
    if (gnd.isNull())
        return false;
    nodes.removeChild(gnd);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(doc.toByteArray(1)) > 0;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: entryupdateshot update.png\n");
        return 2;
    }
    QString error;
    if (!PluginHost::start({}, &error)) {
        std::fprintf(stderr, "entryupdateshot: %s\n", qPrintable(error));
        return 1;
    }
    const QString library = PluginHost::libraryDirectory();
    const QString entry = library + QLatin1Char('/') + entryName;
    QFile::remove(entry);
    if (!QFile::copy(library + QStringLiteral("/voltage_divider.subckt"), entry)) {
        std::fprintf(stderr, "entryupdateshot: the library has no voltage_divider.subckt to start from\n");
        PluginHost::stop();
        return 1;
    }
    QFile::setPermissions(entry, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    CSubCircuitComponent::instance()->registerSubCircuitFile(entry);
    int code = 1;
    {
        HostMainWindow window;
        if (!CanvasScript::show(window))
            return 1;
        CanvasScript script(&window, QPointF(180, 90));
        HostCircuitEditor *editor = script.editor();

        bool edited = false;
        bool shot = false;
        if (script.placeChainOfTwo(entryName).first) {
            // Saved by the edit dialog, which registers the file again.
            edited = editEntry(entry);
            if (edited)
                CSubCircuitComponent::instance()->registerSubCircuitFile(entry);
            QTest::qWait(100);
            const QList<HostRemovedTerminalItem *> marks = editor->circuitScene()->removedTerminalMarks();
            QWidget *dialog = window.entryUpdateReporter()->dialog();
            if (dialog && marks.size() == 2) {
                // Beside the canvas, clear of the elements.
                dialog->move(window.geometry().right() - dialog->width() - 250,
                             window.geometry().bottom() - dialog->height() - 20);
                QTest::qWait(100);
                const QPoint markAt = script.at(marks.constFirst()->scenePos());
                QToolTip::showText(script.port()->mapToGlobal(markAt + QPoint(8, 8)), marks.constFirst()->toolTip(),
                                   script.port());
                QTest::qWait(300);
                shot = QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromLocal8Bit(argv[1]));
            }
            std::printf("marks on the canvas: %lld; summary:\n%s\n", static_cast<long long>(marks.size()),
                        qPrintable(window.entryUpdateReporter()->lastSummary().join(QLatin1Char('\n'))));
        }
        std::printf("entry edited: %s; screenshot: %s\n", edited ? "yes" : "no", shot ? "yes" : "no");
        code = edited && shot ? 0 : 1;
        // Nothing to ask about when leaving.
        window.newProject();
    }
    QFile::remove(entry);
    PluginHost::stop();
    return code;
}
