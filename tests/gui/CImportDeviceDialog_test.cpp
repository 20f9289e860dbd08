// Pasting text into a map in its window: the devices the text names are
// listed in the import dialog and, on OK, join the map in one column with
// the Automatic probe type and their poll times spread; text that names
// none gives alert 7004 and no dialog; Cancel adds nothing.
#include "CImportDeviceDialog.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "CClipboard.h"
#include "CDesktop.h"
#include "CImportDeviceTable.h"
#include "CInterPaneUtil.h"
#include "CLineNetworkDecorator.h"
#include "CInternet.h"
#include "CPktTimer.h"
#include "CRouter.h"
#include "CRouterPane.h"
#include "CTQDoc.h"
#include "CTQView.h"
#include "CWindow.h"
#include "TestSupport.h"
#include "support/DialogKit.h"
#include "support/MapWithDevices.h"

namespace {

class DeviceImport : public guitest::MapWithDevices {
protected:
    void OpenWithText(const std::string& text) {
        // The probe type every imported device gets.
        itsProbes->itsTypes[8] = {"Automatic", "com.quillbay.automatic", kAppleTalkTransport | kIPTransport, false,
                                  false};
        Open({});
        doc->GetView()->SetEditMode(TRUE);
        pane->BecomeGopher(TRUE);
        Handle h = XNewHandle(text.data(), SInt32(text.size()));
        gClipboard->PutData(CInterPaneUtil::kTextType, h, TRUE);
        XDisposeHandle(h);
    }
    // The dialog in front, once there is one.
    static CImportDeviceDialog* FrontImport() {
        CWindow* top = gDesktop ? gDesktop->GetTopWindow() : nullptr;
        return top ? dynamic_cast<CImportDeviceDialog*>(top->GetDirector()) : nullptr;
    }
    std::vector<CRouter*> Devices() const {
        std::vector<CRouter*> out;
        doc->GetInternet()->DoForRouters1(
            [](CObject* o, void* d) { static_cast<std::vector<CRouter*>*>(d)->push_back(static_cast<CRouter*>(o)); },
            &out);
        return out;
    }
};

// Three lines: the table lists them as the dialog shows them; OK adds
// them with the Automatic probe, a column at the visible centre H + 5
// apart, each poll time its own.
TEST_F(DeviceImport, OKAddsTheListedDevicesInOneColumnWithSpreadPollTimes) {
    OpenWithText("router1 10.3.0.1\rweb\r10.3.0.3\r");
    EXPECT_TRUE(Enabled(CInterPaneUtil::cmdPaste));
    guitest::AlertHook alerts;
    guitest::DialogScript script([] { return static_cast<CDialogDirector*>(FrontImport()); });
    std::vector<std::pair<std::string, std::string>> rows;
    Point centre = {0, 0};
    // What the map holds once the dialog has ended (the application's
    // loop, and the map with it, ends with the script).
    std::vector<Point> corners;
    std::set<UInt32> pollTimes;
    std::vector<UInt32> addresses;
    SInt32 automatics = 0;
    Boolean ownPlacement = FALSE;
    const RProbeTypeID automatic("com.quillbay.automatic"_p);
    script.Run(app,
               [&] {
                   pane->DoCommand(CInterPaneUtil::cmdPaste);
                   for (CRouter* device : Devices()) {
                       if (device->GetProbeTypeID() == automatic) ++automatics;
                       pollTimes.insert(device->GetTimer()->GetNextPollTime());
                       corners.push_back(pane->LookupRouter(device)->GetUpperLeft());
                       addresses.push_back(device->GetAddress()->GetAddress());
                   }
                   ownPlacement = dynamic_cast<CLineNetworkDecorator*>(pane->GetNetworkDecorator()) == nullptr;
                   doc->SetChanged(FALSE);
               },
               {[&] {
                    CImportDeviceTable* table = FrontImport()->GetTable();
                    for (SInt32 row = 0; row < 3; ++row) {
                        Str255 name, address;
                        table->GetRowTexts(row, name, address);
                        rows.push_back({tqtest::P(name), tqtest::P(address)});
                    }
                    centre = pane->GetVisibleCenter();
                },
                script.Click(CImportDeviceDialog::kOKItem)});
    EXPECT_TRUE(alerts.alerts.empty());
    EXPECT_EQ(rows, (std::vector<std::pair<std::string, std::string>>{
                        {"router1", "10.3.0.1"}, {"web", "0.0.0.0"}, {"<Use Fixed Address>", "10.3.0.3"}}));
    EXPECT_EQ(addresses, (std::vector<UInt32>{0x0A030001u, 0, 0x0A030003u}));
    EXPECT_EQ(automatics, 3);
    EXPECT_EQ(pollTimes.size(), 3u) << "the poll times are spread";
    const SInt16 step = SInt16(CRouterPane::CalcDefaultVertexHeight() + 5);
    ASSERT_EQ(corners.size(), 3u);
    for (size_t n = 0; n < corners.size(); ++n) {
        EXPECT_EQ(corners[n].h, centre.h) << n;
        if (n > 0) {
            EXPECT_EQ(corners[n].v - corners[n - 1].v, step) << n;
        }
    }
    // The map's own placement is back.
    EXPECT_TRUE(ownPlacement);
}

// Text naming no device: alert 7004 and no dialog; Cancel of a listed one
// adds nothing.
TEST_F(DeviceImport, TextNamingNoDeviceGivesTheAlertAndCancelAddsNothing) {
    OpenWithText("\r\r - , ; \r");
    {
        guitest::AlertHook alerts;
        EXPECT_FALSE(CImportDeviceDialog::ChooseImportedDevices(pane));
        EXPECT_EQ(alerts.Lists(), (std::vector<SInt16>{7004}));
        EXPECT_EQ(doc->GetInternet()->GetNumRouters(), 0);
    }
    Handle h = XNewHandle("host9.example 10.3.0.9", 22);
    gClipboard->PutData(CInterPaneUtil::kTextType, h, TRUE);
    XDisposeHandle(h);
    guitest::AlertHook alerts;
    guitest::DialogScript script([] { return static_cast<CDialogDirector*>(FrontImport()); });
    Boolean added = TRUE;
    SInt32 devices = -1;
    script.Run(app,
               [&] {
                   added = CImportDeviceDialog::ChooseImportedDevices(pane);
                   devices = doc->GetInternet()->GetNumRouters();
                   doc->SetChanged(FALSE);
               },
               {script.Click(CImportDeviceDialog::kCancelItem)});
    EXPECT_FALSE(added);
    EXPECT_TRUE(alerts.alerts.empty());
    EXPECT_EQ(devices, 0);
}

}  // namespace
