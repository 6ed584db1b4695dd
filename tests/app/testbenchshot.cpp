// The RC low-pass entry simulated alone, as the README shows it: the
// explorer's "Simulate Alone…" on rc_lowpass.subckt, its input driven with
// AC 1 V and a 10k load on its output, then the bench on the canvas with
// the results of its AC run. Saves a picture of the screen at each step.
//   xvfb-run -a -s "-screen 0 1900x760x24" <build>/bin/testbenchshot dialog.png results.png
#include "canvasscript.h"
#include "hostmainwindow.h"
#include "modalanswer.h"
#include "pluginhost.h"
#include "testbenchdialog.h"

#include <hostresultswindow.h>
#include <hostsimulationcontroller.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>

#include <cstdio>

namespace {

const QString entry = QStringLiteral("rc_lowpass.subckt");

// The screen from its top left corner, as wide as the widgets shown.
bool grab(const char *file, int width)
{
    QTest::qWait(300);
    QScreen *screen = QGuiApplication::primaryScreen();
    return screen->grabWindow(0, 0, 0, qMin(width, screen->size().width()), screen->size().height())
        .save(QString::fromLocal8Bit(file));
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: testbenchshot dialog.png results.png\n");
        return 2;
    }
    QString error;
    if (!PluginHost::start({}, &error)) {
        std::fprintf(stderr, "testbenchshot: %s\n", qPrintable(error));
        return 1;
    }
    int code = 1;
    {
        HostMainWindow window;
        Dorn::AbstractComponent::setMainWindow(&window);
        if (!CanvasScript::show(window))
            return 1;
        auto *editor = qobject_cast<CCircuitEditorComponent *>(
            Dorn::ComponentFactory::instance().findComponent(QStringLiteral("CCircuitEditorComponent")));
        QListWidget *list = editor->elementExplorer()->listWidget();
        const QList<QListWidgetItem *> items = list->findItems(entry, Qt::MatchExactly);
        auto *controller = window.findChild<HostSimulationController *>();
        QMenu *menu = items.isEmpty() ? nullptr
                                      : editor->elementExplorer()->showContextMenu(
                                            entry, list->viewport()->mapToGlobal(list->visualItemRect(items.first()).center()));
        QAction *alone = menu ? menu->findChild<QAction *>(QStringLiteral("simulateAloneAction")) : nullptr;
        if (!alone || !controller) {
            std::fprintf(stderr, "testbenchshot: no Simulate Alone… for %s\n", qPrintable(entry));
            return 1;
        }
        QTest::qWait(200);
        menu->close();

        bool dialogShot = false;
        ModalAnswer answer;
        answer.dialog([&](QDialog *shown) {
            auto *load = shown->findChild<QLineEdit *>(QStringLiteral("load_out"));
            if (load)
                QTest::keyClicks(load, QStringLiteral("10k"));
            shown->move(window.geometry().center() - QPoint(shown->width() / 2, shown->height() / 2));
            dialogShot = grab(argv[1], window.frameGeometry().right() + 1);
            QTest::mouseClick(shown->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
            if (shown->isVisible())
                shown->reject();
        });
        QSignalSpy finished(controller, &HostSimulationController::finished);
        alone->trigger();
        const bool ran = (finished.size() == 1 || finished.wait(60000)) && finished.last().at(0).toBool();
        bool resultsShot = false;
        if (ran && controller->resultsWindow()) {
            HostResultsWindow *results = controller->resultsWindow();
            // Beside the window, the bench in view.
            results->resize(700, 600);
            results->move(window.frameGeometry().right() + 6, window.geometry().top());
            resultsShot = grab(argv[2], results->frameGeometry().right() + 1);
            for (const HostSimulationVector &v : results->result().vectors)
                std::printf("%s at %g Hz: %g %s\n", qPrintable(v.name), results->result().scale.value(v.size() - 1),
                            v.value(v.size() - 1), qPrintable(v.unit));
            results->close();
        }
        std::printf("dialog: %s; ran: %s; results: %s\n", dialogShot ? "yes" : "no", ran ? "yes" : "no",
                    resultsShot ? "yes" : "no");
        code = dialogShot && ran && resultsShot ? 0 : 1;
        // The user's (empty) project comes back; nothing to ask about.
        window.closeProject();
        Dorn::AbstractComponent::setMainWindow(nullptr);
    }
    PluginHost::stop();
    return code;
}
