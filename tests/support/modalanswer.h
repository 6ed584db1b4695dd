#pragma once

#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QTimer>

#include <functional>
#include <memory>

// Answers the next modal dialog or popup menu from inside the event loop
// that shows it, so code under test that calls exec() does not block. Stops
// looking when it goes out of scope.
class ModalAnswer
{
public:
    ModalAnswer() = default;
    ModalAnswer(const ModalAnswer &) = delete;
    ModalAnswer &operator=(const ModalAnswer &) = delete;
    ~ModalAnswer() { m_state->active = false; }

    // The handler must close the dialog (accept or reject).
    void dialog(std::function<void(QDialog *)> handler)
    {
        pollDialog(m_state, std::move(handler));
    }
    void menu(std::function<void(QMenu *)> handler) { pollMenu(m_state, std::move(handler)); }
    bool seen() const { return m_state->seen; }

private:
    struct State
    {
        bool active = true;
        bool seen = false;
    };

    static void pollDialog(std::shared_ptr<State> state, std::function<void(QDialog *)> handler)
    {
        QTimer::singleShot(0, [state, handler] {
            if (!state->active)
                return;
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!dialog) {
                pollDialog(state, handler);
                return;
            }
            state->seen = true;
            state->active = false;
            handler(dialog);
        });
    }

    static void pollMenu(std::shared_ptr<State> state, std::function<void(QMenu *)> handler)
    {
        QTimer::singleShot(0, [state, handler] {
            if (!state->active)
                return;
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu) {
                pollMenu(state, handler);
                return;
            }
            state->seen = true;
            state->active = false;
            handler(menu);
        });
    }

    std::shared_ptr<State> m_state = std::make_shared<State>();
};
