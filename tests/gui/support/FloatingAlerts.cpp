/*
 * Reads the text and bold stretches off each open floating notice, then closes it, and holds an
 * application for tests that show notices. The application's destructor makes the same pass and
 * drops the result, so leftover notices close while the application still exists.
 */
#include "support/FloatingAlerts.h"

#include <algorithm>

#include "CApplication.h"
#include "CFloatingAlertWindow.h"
#include "CGenericHelpText.h"
#include "CWindow.h"
#include "XCanvasWindow.h"
#include "support/QtTestInput.h"

guitest::NoticeApplication::NoticeApplication() {
    qttest::Source();
    itsApp = New<CApplication>(&CApplication::IApplication, FourCC("TQfn"));
}

guitest::NoticeApplication::~NoticeApplication() {
    TakeFloatingAlerts();
    CObject::ForgetCObject(&itsApp);
    CView::ForceNextPrepare();
}

std::vector<guitest::FloatingNotice> guitest::TakeFloatingAlerts() {
    // Notices are gathered first and closed in the later loop, so none closes while the window
    // list is being walked.
    std::vector<CFloatingAlertWindow*> open;
    for (XCanvasWindow* canvas : XCanvasWindow::AllWindows()) {
        // The kind is tested because the static_cast below takes the reference value for a CWindow
        // unchecked.
        if (canvas->GetKind() != CWindow::kFrameworkWindowKind || !canvas->GetRefCon()) continue;
        auto* window = static_cast<CWindow*>(canvas->GetRefCon());
        if (auto* notice = dynamic_cast<CFloatingAlertWindow*>(window->GetDirector()))
            if (std::find(open.begin(), open.end(), notice) == open.end()) open.push_back(notice);
    }
    std::vector<FloatingNotice> taken;
    for (CFloatingAlertWindow* notice : open) {
        FloatingNotice seen;
        CGenericHelpText* text = notice->GetText();
        seen.text = text->GetInspectedText();
        bool inBold = false;
        for (size_t i = 0; i < seen.text.size(); ++i) {
            XTextStyle style;
            text->GetCharStyle(SInt32(i), &style);
            const bool bold = (style.face & 1) != 0;
            // Only a later bold run gets a bar before it: bold "ab", plain "c", bold "d" gives
            // "ab|d".
            if (bold && !inBold && !seen.bold.empty()) seen.bold += "|";
            if (bold) seen.bold += seen.text[i];
            inBold = bold;
        }
        taken.push_back(seen);
        notice->Close(FALSE);
    }
    return taken;
}
