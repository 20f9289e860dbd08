// For the support files only (it names Qt types): answering a modal box
// of the window system's, which runs a loop of its own, from Qt's timer.
#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>

namespace qttest {

// Once find() gives a box and it has shown for afterMs, answer(box) runs
// once. Nothing runs when the box goes before the answer.
template <typename Box>
void AnswerWhenShown(std::function<Box*()> find, int afterMs, std::function<void(Box*)> answer) {
    auto* timer = new QTimer;
    timer->setInterval(5);
    auto seen = std::make_shared<QPointer<Box>>();
    auto since = std::make_shared<QElapsedTimer>();
    QObject::connect(timer, &QTimer::timeout, [timer, find, afterMs, answer, seen, since] {
        if (seen->isNull() && since->isValid()) {
            // Answered by someone else.
            timer->stop();
            timer->deleteLater();
            return;
        }
        if (!since->isValid()) {
            Box* box = find();
            if (box == nullptr) return;
            *seen = box;
            since->start();
        }
        if (!since->hasExpired(afterMs)) return;
        timer->stop();
        timer->deleteLater();
        answer(seen->data());
    });
    timer->start();
}

}  // namespace qttest
