// The dialog test kit: a modal dialog stepped by a script, and alerts
// answered by item number without a window.
//
// DialogScript runs the dialog from the application's main loop (through
// ModalScenario, so its modal loop idles as a user's would) and takes one
// action of its script each idle turn, once the dialog shows and every
// event handed to the program has been dispatched. The actions address
// items by number: a click at the item's centre and keys go through the
// window system (Qt), typing replaces a field's text with committed
// input. Any function can be an action (a check, a command). When the
// script has not ended within the scenario's bound the dialog in front is
// sent Cancel (again while one is), so a fault fails the test instead of
// hanging it; a dialog that ends before its
// script fails the test too ("steps taken"). A dialog's action may open
// another dialog: the steps then go to whichever the Director function
// answers (the dialog in front), and the one below is active again when
// it is in front again. The run ends with the application's quit, which
// closes every document window: a test leaves its documents unchanged
// (or their save question waits for an answer no step gives).
//
//     guitest::AlertHook alerts({2});   // the first alert answers item 2
//     guitest::DialogScript script([&] { return director; });
//     SInt32 result = 0;
//     script.Run(app, [&] { director = Make(); result = director->DoModalDialog(100); },
//                {script.Type(5, "500"), script.Click(1), [&] { ... }, script.Key(qttest::kKeyReturn)});
//
// AlertHook, while it lives, answers every alert the program asks (string
// list alerts, custom and error alerts, the alert window) in place of the
// user and keeps what each one was: its list, the four ^0 to ^3 texts in
// force, what it says and its buttons. It answers with the item numbers
// it is given, in order; once they are used up, with the alert's default
// button (what Return presses), else 1. An answer naming an item the
// alert does not have fails the test.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "CAbstractText.h"
#include "CApplication.h"
#include "CDesktop.h"
#include "CDialogDirector.h"
#include "CPane.h"
#include "CSwitchboard.h"
#include "CWindow.h"
#include "TestSupport.h"
#include "UStandardAlert.h"
#include "support/ModalScenario.h"
#include "support/QtTestInput.h"
#include "support/QtTestMenus.h"

namespace guitest {

// The modal dialog in front (NULL while there is none).
inline CDialogDirector* FrontDialog() {
    CWindow* window = gDesktop ? gDesktop->GetTopWindow() : nullptr;
    return window ? dynamic_cast<CDialogDirector*>(window->GetSupervisor()) : nullptr;
}

class AlertHook {
public:
    struct Alert {
        SInt16 kind = 0;
        SInt16 list = 0;
        std::string texts[4];  // ^0 to ^3 as given (Mac Roman)
        std::string message;   // with the texts put in; empty in the daemon
        std::string explanation;
        std::vector<std::string> buttons;  // by item number, 1 to 3 ("" for none)
        SInt16 answer = 0;
    };

    explicit AlertHook(std::vector<SInt16> answers = {}) : itsAnswers(answers.begin(), answers.end()) {
        itsPrevious = UStandardAlert::SetAnswerer([this](const UStandardAlert::AskedAlert& a) { return Take(a); });
    }
    ~AlertHook() { UStandardAlert::SetAnswerer(std::move(itsPrevious)); }
    AlertHook(const AlertHook&) = delete;
    AlertHook& operator=(const AlertHook&) = delete;

    // The next alert's answer (after those already given).
    void Answer(SInt16 item) { itsAnswers.push_back(item); }
    // The lists of the alerts asked so far, in order.
    std::vector<SInt16> Lists() const {
        std::vector<SInt16> lists;
        for (const Alert& a : alerts) lists.push_back(a.list);
        return lists;
    }

    std::vector<Alert> alerts;

private:
    SInt16 Take(const UStandardAlert::AskedAlert& asked) {
        Alert a;
        a.kind = asked.kind;
        a.list = asked.listId;
        for (int i = 0; i < 4; ++i) a.texts[i] = tqtest::P(asked.texts[i]);
        SInt16 fallback = 1;
        if (asked.text) {
            a.message = tqtest::P(asked.text->message);
            a.explanation = tqtest::P(asked.text->explanation);
            for (const auto& title : asked.text->titles) a.buttons.push_back(tqtest::P(title));
            if (asked.text->defaultButton > 0) fallback = asked.text->defaultButton;
        }
        a.answer = fallback;
        if (!itsAnswers.empty()) {
            a.answer = itsAnswers.front();
            itsAnswers.pop_front();
        }
        if (asked.text && (a.answer < 1 || a.answer > 3 || a.buttons[size_t(a.answer - 1)].empty()))
            ADD_FAILURE() << "alert " << a.list << " (\"" << a.message << "\") has no button " << a.answer;
        alerts.push_back(a);
        return a.answer;
    }

    std::deque<SInt16> itsAnswers;
    UStandardAlert::Answerer itsPrevious;
};

class DialogScript {
public:
    using Action = std::function<void()>;

    // The dialog under test (NULL while there is none).
    explicit DialogScript(std::function<CDialogDirector*()> director) : Director(std::move(director)) {
        scenario.Window = [this]() -> CWindow* {
            CDialogDirector* d = Director();
            return d ? d->GetWindow() : nullptr;
        };
        scenario.onTimeout = [this] {
            CDialogDirector* d = Director();
            if (d && d->GetWindow()) d->DoCommand(CDialogDirector::cmdCancel);
        };
    }

    // Runs open (which makes the dialog and runs its modal loop) from the
    // main loop, with the script's actions one an idle turn.
    // An application runs its loop once: each run needs a new one.
    void Run(CApplication* app, std::function<void()> open, std::vector<Action> actions) {
        if (!gSwitchboard || !gSwitchboard->IsRunning()) {
            ADD_FAILURE() << "the application's loop has ended: make a new application for each run";
            return;
        }
        std::vector<ModalScenario::Step> steps;
        auto ready = [this, shown = scenario.ShownFor(0), settled = ModalScenario::Settled()] {
            // Input scripted from Qt's loop (a menu's command) has reached
            // the program too.
            if (!shown() || !settled() || qttest::RepeatsNotYetRun() > 0) return false;
            // What the screen shows is read only once the dialog is there:
            // under load the loop may turn before Qt hears of its expose.
            if (!qttest::IsExposed(scenario.Canvas())) return false;
            // A dialog in front again once a dialog it opened has gone is
            // given the focus back, as a window manager does (the
            // offscreen platform has none): else its first click would
            // only activate it.
            CWindow* window = scenario.Window();
            if (!window->IsActive()) window->Select();
            return true;
        };
        for (Action& action : actions) steps.push_back({ready, std::move(action)});
        scenario.Run(app, std::move(open), std::move(steps));
    }

    // The item's view (a failure when the dialog has none).
    CPane* Item(SInt16 item) {
        CDialogDirector* d = Director();
        CPane* pane = d ? d->FindViewByID(item) : nullptr;
        if (!pane) ADD_FAILURE() << "no item " << item;
        return pane;
    }
    // Where the item's centre is in its window.
    Point Centre(SInt16 item) {
        CPane* pane = Item(item);
        if (!pane) return Point{0, 0};
        LongRect frame;
        Rect r;
        pane->GetFrame(&frame);
        pane->FrameToWindR(&frame, &r);
        return Point{SInt16((r.top + r.bottom) / 2), SInt16((r.left + r.right) / 2)};
    }

    // A left click at the item's centre; a failure when the click would
    // not reach it there (hidden, covered, or inside a pane that takes no
    // clicks, such as a disabled item).
    Action Click(SInt16 item, UInt32 modifiers = 0) {
        return [this, item, modifiers] {
            const Point p = Centre(item);
            CPane* pane = Item(item);
            CWindow* window = scenario.Window ? scenario.Window() : nullptr;
            Boolean reached = FALSE;
            for (CView* hit = window ? window->FindSubview(p) : nullptr; hit && !reached; hit = hit->FindSubview(p))
                reached = hit == pane;
            if (pane && !reached) ADD_FAILURE() << "a click at the centre of item " << item << " does not reach it";
            qttest::Click(scenario.Canvas(), qttest::kLeft, modifiers, p.h, p.v);
        };
    }
    // A key (Qt's code) typed into the dialog.
    Action Key(SInt32 qtKey, UInt32 modifiers = 0) {
        return [this, qtKey, modifiers] { qttest::KeyClick(scenario.Canvas(), qtKey, modifiers); };
    }
    // The field takes the keyboard (its field before it is left as Tab
    // leaves it), all its text is selected and replaced by the typed
    // text (UTF-8; empty: deleted).
    Action Type(SInt16 item, std::string utf8) {
        return [this, item, utf8] {
            auto* field = dynamic_cast<CAbstractText*>(Item(item));
            if (!field) {
                ADD_FAILURE() << "item " << item << " is no text";
                return;
            }
            if (!field->BecomeGopher(TRUE)) return;
            field->SelectAll(TRUE);
            enum : SInt32 { kQtKeyBackspace = 0x01000003 };
            if (utf8.empty())
                qttest::KeyClick(scenario.Canvas(), kQtKeyBackspace, 0);
            else
                qttest::Commit(scenario.Canvas(), utf8.c_str());
        };
    }

    std::function<CDialogDirector*()> Director;
    ModalScenario scenario;
};

}  // namespace guitest
