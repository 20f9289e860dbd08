// The licence agreement: its text in a scrolling area that grows with the
// window, and its answer, false only for Disagree.
#include "CLicenseAndWarrantyDialog.h"

#include <gtest/gtest.h>

#include <string>

#include "CApplication.h"
#include "CDesktop.h"
#include "CGenericHelpText.h"
#include "CScrollPane.h"
#include "TestSupport.h"
#include "XMemory.h"
#include "support/DialogKit.h"
#include "support/QtTestInput.h"

namespace {

// Looks the dialog up afresh on each call and gives null while there is no desktop, no window, or
// a front window whose director is of another class.
CLicenseAndWarrantyDialog* Shown() {
    CWindow* top = gDesktop ? gDesktop->GetTopWindow() : nullptr;
    return top ? dynamic_cast<CLicenseAndWarrantyDialog*>(top->GetDirector()) : nullptr;
}

}  // namespace

TEST(LicenseAgreement, OnlyDisagreeAnswersFalse) {
    qttest::Source();
    struct Case {
        const char* name;
        bool agreed;
    } cases[] = {{"Agree", true}, {"Return", true}, {"Disagree", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case runs under its own application, released at the end of the pass before the
        // next one is made.
        CApplication* app = New<CApplication>(&CApplication::IApplication, FourCC("TQla"));
        guitest::DialogScript script([]() -> CDialogDirector* { return Shown(); });
        // Return is the ending unless the case names a button, so the "Return" row keeps this
        // value and the other two replace it.
        guitest::DialogScript::Action ending = script.Key(qttest::kKeyReturn);
        if (std::string(c.name) == "Agree") ending = script.Click(CLicenseAndWarrantyDialog::kAgreeItem);
        if (std::string(c.name) == "Disagree") ending = script.Click(CLicenseAndWarrantyDialog::kDisagreeItem);
        // Starting from the opposite of the expected answer makes the final check fail if the call
        // never stores one: "Disagree" starts true and must end false.
        Boolean agreed = !c.agreed;
        std::string title, text;
        bool grows = false;
        // The first action reads the dialog while it is still up and copies what it finds into
        // locals, which are checked once the run is over; the second action ends the dialog.
        script.Run(app, [&] { agreed = CLicenseAndWarrantyDialog::ShowLicenseAndWarranty(); },
                   {[&] {
                        Str255 t;
                        Shown()->GetWindow()->GetTitle(t);
                        title = tqtest::P(t);
                        CPane* area = script.Item(CLicenseAndWarrantyDialog::kTextItem);
                        auto* scroll = dynamic_cast<CScrollPane*>(area);
                        // If either cast fails, the text stays empty and the check of its opening
                        // words fails.
                        auto* help = scroll ? dynamic_cast<CGenericHelpText*>(scroll->GetPanorama()) : nullptr;
                        if (help) {
                            Handle h = help->GetTextHandle();
                            // The length comes from the handle's size, not from a terminating
                            // zero.
                            text.assign(*h, size_t(XGetHandleSize(h)));
                        }
                        // Wider and taller, the window takes the text area
                        // with it.
                        LongRect before, after;
                        area->GetFrame(&before);
                        Shown()->GetWindow()->ChangeSize(560, 420, FALSE);
                        area->GetFrame(&after);
                        grows = after.right - after.left > before.right - before.left &&
                                after.bottom - after.top > before.bottom - before.top;
                    },
                    ending});
        EXPECT_EQ(bool(agreed), c.agreed);
        EXPECT_EQ(title, "Software License Agreement");
        // Searching backwards from position 0 can match only at the very start, so 0 means the
        // text begins with these words.
        EXPECT_EQ(text.rfind("Topowatcher Software License Agreement", 0), 0u) << text.substr(0, 80);
        EXPECT_NE(text.find("without warranty"), std::string::npos);
        EXPECT_TRUE(grows);
        CObject::ForgetCObject(&app);
        CView::ForceNextPrepare();
    }
}
