/*
 * Drives a menu's QMenu directly, with no mouse input: the widget is popped up or hidden, its
 * actions are copied out as plain items, or one of them is triggered. Repeated steps run from a
 * heap timer on Qt's loop, and one counter shared by the file tracks those still waiting for their
 * first run.
 */
#include "QtTestMenus.h"

#include <QAction>
#include <QElapsedTimer>
#include <QMenu>
#include <QTimer>
#include <memory>

namespace qttest {

namespace {
QMenu* Widget(MenuHandle menu) { return static_cast<QMenu*>(GetMenuWidget(menu)); }
}  // namespace

void OpenMenu(MenuHandle menu, SInt16 h, SInt16 v) { Widget(menu)->popup(QPoint(h, v)); }

void CloseMenu(MenuHandle menu) { Widget(menu)->hide(); }

std::vector<ShownMenuItem> ShownItems(MenuHandle menu) {
    std::vector<ShownMenuItem> items;
    for (QAction* a : Widget(menu)->actions())
        items.push_back(ShownMenuItem{a->text().toStdString(), a->isEnabled(), a->isChecked(), a->isSeparator(),
                                      !a->shortcut().isEmpty()});
    return items;
}

// index is a position in ShownItems' result and must be below its size; at() checks that only in
// debug builds.
void ChooseShownItem(MenuHandle menu, size_t index) { Widget(menu)->actions().at(qsizetype(index))->trigger(); }

namespace {
int sRepeatsNotYetRun = 0;
}  // namespace

int RepeatsNotYetRun() { return sRepeatsNotYetRun; }

void RepeatFromQt(std::function<bool()> step, int boundMs) {
    auto timer = new QTimer;
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    ++sRepeatsNotYetRun;
    auto ran = std::make_shared<bool>(false);
    QObject::connect(timer, &QTimer::timeout, [timer, clock, step, boundMs, ran] {
        // Counted off before the step runs: a step may open a modal loop
        // whose own steps wait for it.
        if (!*ran) {
            *ran = true;
            --sRepeatsNotYetRun;
        }
        // The step runs before the clock is read, so a tick past boundMs still gives it one try.
        if (!step() && !clock->hasExpired(boundMs)) return;
        timer->stop();
        // deleteLater, since the timer is still emitting the signal that runs this lambda.
        timer->deleteLater();
    });
    timer->start(5);
}

}  // namespace qttest
