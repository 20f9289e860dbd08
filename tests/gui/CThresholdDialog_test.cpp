// The map's Device Thresholds command (7051) through the dialog the
// program installs: enabled in edit mode only while a dialog is installed,
// and the numbers confirmed on two pages become the map's thresholds;
// Cancel leaves them. (The fields' ranges are rows of DialogFields.)
#include "CThresholdDialog.h"

#include <gtest/gtest.h>

#include "CDesktop.h"
#include "CInterPaneUtil.h"
#include "CInternet.h"
#include "CTQDoc.h"
#include "CTQView.h"
#include "CWindow.h"
#include "UMapDialogs.h"
#include "support/DialogKit.h"
#include "support/MapWithDevices.h"

namespace {

class MapDeviceThresholds : public guitest::MapWithDevices {
protected:
    void SetUp() override {
        MapWithDevices::SetUp();
        itsInstalled = UMapDialogs::Installed();
    }
    void TearDown() override {
        UMapDialogs::Installed() = itsInstalled;
        MapWithDevices::TearDown();
    }
    static CDialogDirector* Front() {
        CWindow* window = gDesktop ? gDesktop->GetTopWindow() : nullptr;
        return window ? dynamic_cast<CThresholdDialog*>(window->GetSupervisor()) : nullptr;
    }
    // Runs 7051 in the map under the script; the map's thresholds after.
    InterThreshSettings Edit(
        std::function<std::vector<guitest::DialogScript::Action>(guitest::DialogScript&)> actions) {
        InterThreshSettings after = {0, 0, 0, 0};
        guitest::DialogScript script(Front);
        script.Run(app,
                   [&] {
                       pane->DoCommand(CInterPaneUtil::cmdEditThresholds);
                       doc->GetInternet()->GetThresholds(&after);
                       // The program's quit at the end asks nothing.
                       doc->SetChanged(FALSE);
                   },
                   actions(script));
        return after;
    }
    UMapDialogs itsInstalled;
};

}  // namespace

TEST_F(MapDeviceThresholds, TheCommandIsEnabledInEditModeWithItsDialog) {
    Open({"Rtr1"});
    UMapDialogs::Installed().chooseThresholds = nullptr;
    doc->GetView()->SetEditMode(TRUE);
    EXPECT_FALSE(Enabled(CInterPaneUtil::cmdEditThresholds)) << "no dialog installed (the daemon's case)";
    UMapDialogs::Installed().chooseThresholds = CThresholdDialog::ChooseThresholds;
    EXPECT_TRUE(Enabled(CInterPaneUtil::cmdEditThresholds));
    doc->GetView()->SetEditMode(FALSE);
    EXPECT_FALSE(Enabled(CInterPaneUtil::cmdEditThresholds)) << "browsing";
}

// The lost packets typed on the first page and the alarm errors on the
// second (left for it and saved by the small arrows) both reach the map.
TEST_F(MapDeviceThresholds, OKGivesTheMapTheNumbersOfEveryPage) {
    Open({"Rtr1"});
    UMapDialogs::Installed().chooseThresholds = CThresholdDialog::ChooseThresholds;
    InterThreshSettings before;
    doc->GetInternet()->GetThresholds(&before);
    const InterThreshSettings after = Edit([](guitest::DialogScript& s) -> std::vector<guitest::DialogScript::Action> {
        return {s.Type(CThresholdDialog::kLostPacketsItem, "7"), s.Click(CThresholdDialog::kArrowsItem),
                s.Type(CThresholdDialog::kAlarmErrorsItem, "1234"), s.Click(CThresholdDialog::kOKItem)};
    });
    EXPECT_EQ(after.maxLostPkts, 7);
    EXPECT_EQ(after.alarmInterfaceErrors, 1234u);
    EXPECT_EQ(after.warningInterfaceErrors, before.warningInterfaceErrors);
}

TEST_F(MapDeviceThresholds, CancelLeavesTheMapsThresholds) {
    Open({"Rtr1"});
    UMapDialogs::Installed().chooseThresholds = CThresholdDialog::ChooseThresholds;
    InterThreshSettings before;
    doc->GetInternet()->GetThresholds(&before);
    const InterThreshSettings after = Edit([](guitest::DialogScript& s) -> std::vector<guitest::DialogScript::Action> {
        return {s.Type(CThresholdDialog::kLostPacketsItem, "9"), s.Click(CThresholdDialog::kCancelItem)};
    });
    EXPECT_EQ(after.maxLostPkts, before.maxLostPkts);
    EXPECT_EQ(after.alarmInterfaceErrors, before.alarmInterfaceErrors);
}
