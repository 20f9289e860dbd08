// The paged settings dialog over a three-page fixture (a name, a port from
// 1 to 65535, a check box), under a pop-up menu (dialog 9700) and under
// tabs (9710): pages saved when left and loaded when shown, a page with an
// invalid field kept, OK and Cancel, stepping by -1 and -2, and the sheet.
#include "CMultiOptionDialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CApplication.h"
#include "CControl.h"
#include "CGenericDLOGPane.h"
#include "CTabControl.h"
#include "TestSupport.h"
#include "support/DialogKit.h"
#include "support/QtTestInput.h"

namespace {

// The settings edited, as a dialog's caller holds them.
struct PageValues {
    std::string name = "router";
    SInt32 port = 80;
    Boolean secure = FALSE;
};

class ThreePageDialog : public CMultiOptionDialog {
public:
    // The values live in the dialog's fields while it runs.
    PageValues values;
    std::vector<std::string> trail;  // "load 2", "save 1" ...
    // What the last one disposed of held (a sheet disposes of itself).
    static inline PageValues disposedValues;
    static inline std::vector<std::string> disposedTrail;

    void Dispose() override {
        disposedValues = values;
        disposedTrail = trail;
        CMultiOptionDialog::Dispose();
    }

    void LoadSpecificDITL(SInt16 ditlID) override {
        const SInt16 page = SInt16(ditlID - itsBaseID);
        trail.push_back("load " + std::to_string(page));
        switch (page) {
            case 1:
                SetItemText(102, tqtest::MakeP(values.name).data());
                break;
            case 2:
                SetItemNumericText(202, values.port);
                break;
            case 3:
                SetItemCheckbox(301, values.secure);
                break;
            default:
                FAIL() << "page " << page;
        }
    }
    void SaveSpecificDITL(SInt16 ditlID) override {
        const SInt16 page = SInt16(ditlID - itsBaseID);
        trail.push_back("save " + std::to_string(page));
        switch (page) {
            case 1: {
                Str255 text;
                GetItemText(102, text);
                values.name = tqtest::P(text);
                break;
            }
            case 2:
                values.port = GetItemNumericText(202);
                break;
            case 3:
                values.secure = GetItemCheckbox(301);
                break;
            default:
                FAIL() << "page " << page;
        }
    }

protected:
    ~ThreePageDialog() override = default;
};

struct Variant {
    const char* name;
    SInt16 dialogID, categoryItem, pageItem, okItem, cancelItem;
};
const Variant kPopUp = {"pop-up", 9700, 0, 0, 1, 2};
const Variant kTabs = {"tabs", 9710, 1, 2, 3, 4};

class MultiOptionDialogs : public testing::Test {
protected:
    void SetUp() override {
        qttest::Source();
        app = New<CApplication>(&CApplication::IApplication, FourCC("TQmo"));
    }
    void TearDown() override {
        CObject::ForgetCObject(&dialog);
        CObject::ForgetCObject(&app);
        CView::ForceNextPrepare();
    }
    ThreePageDialog* Make(const Variant& v) {
        return New<ThreePageDialog>([&](ThreePageDialog* d) {
            d->IMultiOptionDialog(v.dialogID, static_cast<CDirectorOwner*>(gApplication), v.categoryItem, v.pageItem);
        });
    }
    // The user chooses the category next after the one shown: a click on
    // its tab, or the pop-up opened by a click and answered with Down and
    // Return.
    std::function<void()> ChooseNext(const Variant& v, guitest::DialogScript& script) {
        return [this, &v, &script] {
            const SInt16 next = SInt16(dialog->GetCategoryID() + 1);
            const SInt16 item = v.categoryItem ? v.categoryItem : SInt16(CMultiOptionDialog::kDefaultCategoryItem);
            if (auto* tabs = dynamic_cast<CTabControl*>(dialog->FindViewByID(item))) {
                const Rect tab = tabs->GetTabRect(next);
                qttest::Click(script.scenario.Canvas(), qttest::kLeft, 0, SInt16((tab.left + tab.right) / 2),
                              SInt16((tab.top + tab.bottom) / 2));
                return;
            }
            qttest::AnswerNextMenuByKeys({qttest::kKeyDown, qttest::kKeyReturn});
            script.Click(item)();
        };
    }
    CApplication* app = nullptr;
    ThreePageDialog* dialog = nullptr;
};

}  // namespace

// Through the category control (a click on a tab, or the pop-up chosen
// from): a name typed on page 1, an invalid port on page 2 that keeps the
// page when page 3 is asked for (the field's alert; the control shows 2
// again),
// the port put right, the box checked on page 3: OK gives every visited
// page's values, Cancel none (the pages left were saved into the dialog's
// fields, the page shown at Cancel not even that).
TEST_F(MultiOptionDialogs, AnInvalidFieldKeepsItsPageAndOKGivesEveryVisitedPage) {
    for (const Variant& v : {kPopUp, kTabs}) {
        for (SInt16 ending : {SInt16(CMultiOptionDialog::cmdOK), SInt16(CMultiOptionDialog::cmdCancel)}) {
            SCOPED_TRACE(std::string(v.name) + (ending == CMultiOptionDialog::cmdOK ? " OK" : " Cancel"));
            guitest::AlertHook alerts;
            guitest::DialogScript script([this]() -> CDialogDirector* { return dialog; });
            Boolean answer = TRUE;
            SInt16 keptPage = 0, keptCategory = 0;
            SInt16 gopherKept = 0;
            Boolean secureShown = FALSE;
            script.Run(app,
                       [&] {
                           dialog = Make(v);
                           answer = dialog->TalkToUser(FALSE);
                       },
                       {script.Type(102, "gateway"), ChooseNext(v, script), script.Type(202, "70000"),
                        ChooseNext(v, script),
                        [&] {
                            keptPage = dialog->GetDITLid();
                            keptCategory = dialog->GetCategoryID();
                            gopherKept = SInt16(guitest::ModalScenario::GopherID());
                        },
                        script.Type(202, "161"), ChooseNext(v, script), script.Click(301),
                        [&] { secureShown = dialog->GetItemCheckbox(301); },
                        script.Click(ending == CMultiOptionDialog::cmdOK ? v.okItem : v.cancelItem)});
            EXPECT_EQ(keptPage, v.dialogID + 2);
            EXPECT_EQ(keptCategory, 2);
            EXPECT_EQ(gopherKept, 202);
            EXPECT_TRUE(secureShown) << "the click on the check box";
            ASSERT_EQ(alerts.alerts.size(), 1u);
            EXPECT_NE(alerts.alerts[0].message.find("65535"), std::string::npos) << alerts.alerts[0].message;
            if (ending == CMultiOptionDialog::cmdOK) {
                EXPECT_TRUE(answer);
                EXPECT_EQ(dialog->values.name, "gateway");
                EXPECT_EQ(dialog->values.port, 161);
                EXPECT_TRUE(dialog->values.secure);
                EXPECT_EQ(dialog->trail, (std::vector<std::string>{"load 1", "save 1", "load 2", "save 2", "load 3",
                                                                  "save 3"}));
            } else {
                EXPECT_FALSE(answer);
                EXPECT_FALSE(dialog->values.secure) << "the page shown at Cancel is not saved";
                EXPECT_EQ(dialog->trail,
                          (std::vector<std::string>{"load 1", "save 1", "load 2", "save 2", "load 3"}));
            }
            CObject::ForgetCObject(&dialog);
            // Its loop has ended.
            CObject::ForgetCObject(&app);
            app = New<CApplication>(&CApplication::IApplication, FourCC("TQmo"));
        }
    }
}

// -1 and -2 step through the categories and stop at either end; each
// step shows its page. The tabs step the same way.
TEST_F(MultiOptionDialogs, StepsStopAtTheFirstAndLastCategory) {
    for (const Variant& v : {kPopUp, kTabs}) {
        SCOPED_TRACE(v.name);
        dialog = Make(v);
        dialog->GetWindow()->Select();
        dialog->UpdateDITL();
        struct Step {
            SInt32 cmd;
            SInt16 category;
        } steps[] = {{-1, 1}, {-2, 2}, {-2, 3}, {-2, 3}, {-1, 2}, {-1, 1}, {-1, 1}};
        for (const Step& s : steps) {
            dialog->DoCommand(s.cmd);
            EXPECT_EQ(dialog->GetCategoryID(), s.category) << s.cmd;
            EXPECT_EQ(dialog->GetDITLid(), v.dialogID + s.category) << s.cmd;
        }
        EXPECT_EQ(dialog->trail.size(), 1u + 2 * 4) << "a load and a save for each step taken";
        CObject::ForgetCObject(&dialog);
    }
}

// As a sheet it answers at once; OK saves the page shown on completion,
// Cancel does not, and the director goes by itself either way.
TEST_F(MultiOptionDialogs, ASheetSavesThePageShownOnOKOnly) {
    struct Case {
        SInt32 key;
        std::vector<std::string> trail;
        SInt32 port;
    } cases[] = {
        {qttest::kKeyReturn, {"load 2", "save 2"}, 8080},
        {qttest::kKeyEscape, {"load 2"}, 80},
    };
    for (const Case& c : cases) {
        Boolean answer = TRUE;
        ThreePageDialog::disposedTrail.clear();
        guitest::DialogScript script([this]() -> CDialogDirector* { return dialog; });
        script.Run(app,
                   [&] {
                       dialog = Make(kPopUp);
                       dialog->SetCategoryID(2);
                       answer = dialog->TalkToUser(TRUE);
                   },
                   {script.Type(202, "8080"), script.Key(c.key)});
        dialog = nullptr;  // disposed after its completion
        EXPECT_FALSE(answer);
        EXPECT_EQ(ThreePageDialog::disposedTrail, c.trail);
        EXPECT_EQ(ThreePageDialog::disposedValues.port, c.port);
        CObject::ForgetCObject(&app);
        app = New<CApplication>(&CApplication::IApplication, FourCC("TQmo"));
    }
}
