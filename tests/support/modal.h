#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>

// Answers the next modal window of type T from inside its own event loop: polls until it is
// the active modal widget (or, given `active`, what that returns, such as the active popup
// menu), then hands it to `answer` once. Lives as long as the object.
template <typename T>
class ModalAnswer final {
public:
    explicit ModalAnswer(std::function<void(T*)> answer,
                         QWidget* (*active)() = &QApplication::activeModalWidget)
        : _answer(std::move(answer)) {
        _timer.setInterval(10);
        QObject::connect(&_timer, &QTimer::timeout, [this, active] {
            if (auto* modal = qobject_cast<T*>(active())) {
                _timer.stop();
                ++_seen;
                _answer(modal);
            }
        });
        _timer.start();
    }
    int seen() const { return _seen; }

private:
    std::function<void(T*)> _answer;
    QTimer _timer;
    int _seen = 0;
};
