// The auto-discovery windows over a map window: the filter list of string
// list 650, the starting dialog with a hop count of 0 (a device added or
// reused, a subnet given its scan filters), the filter choice, and the
// status window following its discovery status and floating over its map
// only while that map is active.
#include "CAutoDiscoverDialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CAutoDiscoverList.h"
#include "CAutoDiscoverTable.h"
#include "CButton.h"
#include "CDesktop.h"
#include "CDiscoverStatus.h"
#include "CDiscoverStatusWindow.h"
#include "CInternet.h"
#include "CNodeList.h"
#include "CNodeAddr.h"
#include "CMapMaker.h"
#include "CNetwork.h"
#include "CNetworkDiscoveryDialog.h"
#include "CNetworkID.h"
#include "CNetworkIDTable.h"
#include "CNetworkInfoDialog.h"
#include "CRouter.h"
#include "CStaticText.h"
#include "CSwitchboard.h"
#include "CTQDoc.h"
#include "RTQDoc.h"
#include "SKNodeAddr.h"
#include "TestSupport.h"
#include "UCollabDestroyer.h"
#include "XCanvasWindow.h"
#include "XMemory.h"
#include "support/DialogKit.h"
#include "support/MapWithDevices.h"

namespace {

using tqtest::MakeP;
using tqtest::P;

// The fixture's probe types, and the automatic type of new devices.
constexpr SInt32 kAutomatic = 8;

// The host names the starting field looked up, none of them known.
std::vector<std::string> gDiscoveryLookups;
SInt32 DiscoveryNoHostKnown(unsigned char* name, UInt32*) {
    gDiscoveryLookups.push_back(P(name));
    return -23046;
}

// ---------------------------------------------------------------------------
// The filter list

struct SplitCase {
    const char* item;
    const char* name;
    SInt32 bitNum;
};

TEST(AutoDiscoverFilters, AnItemIsSplitAtItsLastColon) {
    const SplitCase cases[] = {
        {"Active:1", "Active", 1},     {"SNMP]:3", "SNMP]", 3},   {"a:b:12", "a:b", 12},
        {"Plain", "Plain", 0},         {"Empty:", "Empty", 0},    {":7", "", 7},
        {"Odd:3x", "Odd", 3},          {"Big:12345678901", "Big", 123456789},
    };
    for (const SplitCase& c : cases) {
        Str255 name;
        SInt32 bitNum = -1;
        CAutoDiscoverList::SplitFilterItem(MakeP(c.item).data(), name, &bitNum);
        EXPECT_EQ(P(name), c.name) << c.item;
        EXPECT_EQ(bitNum, c.bitNum) << c.item;
    }
}

class AutoDiscoverWindows : public guitest::MapWithDevices {
protected:
    void SetUp() override {
        MapWithDevices::SetUp();
        itsProbes->itsTypes[kAutomatic] = {"Automatic", "com.quillbay.automatic",
                                           kAppleTalkTransport | kIPTransport, false, false};
        CAutoDiscoverDialog::ForgetLastChoices();
    }
    void TearDown() override {
        CAutoDiscoverDialog::ForgetLastChoices();
        MapWithDevices::TearDown();
    }
    // The dialog in front, whichever it is.
    static CDialogDirector* Front() {
        CWindow* w = gDesktop ? gDesktop->GetTopWindow() : nullptr;
        return w ? dynamic_cast<CDialogDirector*>(w->GetDirector()) : nullptr;
    }
    // The status window, shown or hidden (a floating window: never the
    // top document window).
    static CDiscoverStatusWindow* StatusWindow() {
        for (XCanvasWindow* canvas : XCanvasWindow::AllWindows()) {
            auto* w = canvas->GetKind() == CWindow::kFrameworkWindowKind ? static_cast<CWindow*>(canvas->GetRefCon())
                                                                          : nullptr;
            if (auto* status = w ? dynamic_cast<CDiscoverStatusWindow*>(w->GetDirector()) : nullptr) return status;
        }
        return nullptr;
    }
    static std::string Text(CStaticText* text) {
        Handle h = text->GetTextHandle();
        return h ? std::string(*h, size_t(XGetHandleSize(h))) : std::string();
    }
    // The dialog's steps, each once the dialog of kind D is in front and
    // every event handed to the program has been dispatched.
    template <class D>
    guitest::ModalScenario::Step In(std::function<void()> act) {
        return {[] {
                    // A window in front again after a dialog over it takes
                    // its activation first (a click before that is spent).
                    D* d = dynamic_cast<D*>(Front());
                    return d && d->GetWindow()->IsActive() && guitest::ModalScenario::Settled()();
                },
                std::move(act)};
    }
    // The dialog of kind D in front brought forward again after a dialog
    // over it closed (the window system leaves it waiting for its
    // activation, and the next click would be spent on that).
    template <class D>
    guitest::ModalScenario::Step Reactivated() {
        return {[] { return dynamic_cast<D*>(Front()) && guitest::ModalScenario::Settled()(); },
                [] { Front()->GetWindow()->Select(); }};
    }
    // Runs open from the main loop with the steps, then the checks. The
    // program quits at the end, closing the map (without the save
    // question): what the checks look at must be looked at in them.
    void Run(std::function<void()> open, std::vector<guitest::ModalScenario::Step> steps,
             std::function<void()> checks) {
        script.scenario.Run(
            app,
            [this, open = std::move(open), checks = std::move(checks)] {
                open();
                checks();
                if (doc) doc->SetChanged(FALSE);
            },
            std::move(steps));
    }
    // A step of the script's action.
    template <class D>
    guitest::ModalScenario::Step Do(guitest::DialogScript::Action action) {
        return In<D>(std::move(action));
    }
    // The discovery dialog started with the typed text and hop count.
    void StartWith(const char* start, const char* hops, std::vector<guitest::ModalScenario::Step> more,
                   std::function<void()> checks) {
        std::vector<guitest::ModalScenario::Step> steps = {Do<CAutoDiscoverDialog>(script.Type(1, start)),
                                                           Do<CAutoDiscoverDialog>(script.Type(4, hops))};
        for (auto& step : more) steps.push_back(std::move(step));
        steps.push_back(Do<CAutoDiscoverDialog>(script.Click(8)));
        Run([&] { started = CAutoDiscoverDialog::DoAutoDiscoverDevices(doc->GetInternet(), pane); },
            std::move(steps), std::move(checks));
    }
    CRouter* AddDevice(SInt32 probe, const char* address) {
        SKNodeAddr addr;
        SInt16 error = 0;
        EXPECT_TRUE(addr->SpecifyAddress(MakeP(address).data(), &error));
        return doc->GetInternet()->AddRouter(RProbeTypeID(probe), addr, nullptr, 0);
    }
    std::vector<CRouter*> DevicesAt(const char* address) {
        struct Search {
            std::string address;
            std::vector<CRouter*> found;
        } search{address, {}};
        doc->GetInternet()->GetNodeList()->DoForNodes1(
            [](CObject* node, void* data) {
                auto* s = static_cast<Search*>(data);
                auto* device = dynamic_cast<CRouter*>(node);
                if (!device) return;
                Str255 text;
                device->GetAddress()->GetString(text);
                if (P(text) == s->address) s->found.push_back(device);
            },
            &search);
        return search.found;
    }

    // The checks of the subnet start, inside the program's run.
    void CheckScanningSubnet();
    // Auto-Discover while a discovery runs, the abort question answered.
    struct AbortCase {
        SInt16 answer;
        bool ends;
    };
    void AskToAbort(const AbortCase& c) {
        guitest::AlertHook alerts({c.answer});
        CDiscoverStatus* running = nullptr;
        bool endedBeforeDialog = false, dialogShown = false;
        std::vector<guitest::ModalScenario::Step> steps;
        if (c.ends)
            steps = {Do<CAutoDiscoverDialog>([&] {
                         dialogShown = true;
                         endedBeforeDialog =
                             pane->GetDiscoverStatus() == nullptr && !doc->GetInternet()->IsAutoDiscover();
                     }),
                     Do<CAutoDiscoverDialog>(script.Click(9))};
        Open({"Rtr1"});
        pane->StartAutoDiscovery(AddDevice(kAutomatic, "10.5.0.1"), 2, "public"_p, RNetidDiscFlags());
        doc->Poll();
        running = pane->GetDiscoverStatus();
        ASSERT_NE(running, nullptr);
        ASSERT_NE(StatusWindow(), nullptr);
        Run([&] { doc->DoCommand(CTQDoc::cmdAutoDiscover); }, std::move(steps),
            [&] {
                ASSERT_EQ(alerts.alerts.size(), 1u);
                const guitest::AlertHook::Alert& asked = alerts.alerts[0];
                EXPECT_EQ(asked.list, 7101);
                EXPECT_EQ(asked.message, "Abort the current auto-discovery session?");
                EXPECT_EQ(asked.buttons[0], "Yes");
                EXPECT_EQ(asked.buttons[1], "No");
                EXPECT_EQ(dialogShown, c.ends);
                EXPECT_EQ(endedBeforeDialog, c.ends);
                if (!c.ends) {
                    EXPECT_EQ(pane->GetDiscoverStatus(), running);
                    EXPECT_TRUE(doc->GetInternet()->IsAutoDiscover());
                    EXPECT_NE(StatusWindow(), nullptr);
                } else {
                    UCollabDestroyer::Poll();
                    EXPECT_EQ(StatusWindow(), nullptr);
                }
            });
    }

    guitest::DialogScript script{[] { return Front(); }};
    Boolean started = FALSE;
};

// The list of string list 650: names without their bit numbers, the
// descriptions beside them, and the flags through the check boxes (a bit
// without a filter is ignored).
TEST_F(AutoDiscoverWindows, TheFilterListComesFromItsStringList) {
    CAutoDiscoverList* list = New<CAutoDiscoverList>(&CAutoDiscoverList::IAutoDiscoverList);
    list->BuildFilterList();
    ASSERT_EQ(list->GetNumItems(), 4);
    const char* names[] = {"Active", "Named", "SNMP]", "AirPort\xAA"};
    const SInt32 bits[] = {1, 2, 3, 8};
    for (SInt32 i = 1; i <= 4; ++i) {
        Str255 name;
        list->GetFilterName(i, name);
        EXPECT_EQ(P(name), names[i - 1]);
        EXPECT_EQ(list->GetFilterBitNum(i), bits[i - 1]);
        EXPECT_FALSE(list->GetFilterChecked(i));
    }
    Str255 text;
    list->GetFilterDescription(3, text);
    EXPECT_EQ(P(text), "All addresses that answer SNMP queries. Added using the SNMP probe type.");
    list->GetInstructions(text);
    EXPECT_EQ(P(text), "Select a filter name for more information about it.");

    list->SetNetidFlags(RNetidDiscFlags(0x80 | 0x4 | 0x10));
    RNetidDiscFlags flags;
    list->GetNetidFlags(&flags);
    EXPECT_EQ(flags.Get(), 0x84u);
    EXPECT_TRUE(list->GetFilterChecked(3));
    EXPECT_TRUE(list->GetFilterChecked(4));
    list->SetNetidFlags(RNetidDiscFlags(0x1));
    list->GetNetidFlags(&flags);
    EXPECT_EQ(flags.Get(), 0x1u);
    list->Dispose();
}

// ---------------------------------------------------------------------------
// Starting with a hop count of 0

struct DeviceStartCase {
    const char* what;
    SInt32 existing;     // the probe type of a device already there; 0: none
    size_t devicesAfter;  // at the address
    bool reused;
};

// A device start with 0 hops only adds the device, or uses the one there
// when its type may start a discovery; nothing is discovered.
TEST_F(AutoDiscoverWindows, ADeviceStartWithNoHopsAddsOrReusesTheDevice) {
    const DeviceStartCase cases[] = {
        {"no device there", 0, 1, false},
        {"a pinged device there", kPing, 2, false},
        {"an SNMP device there", kSNMP, 1, true},
    };
    Open({"Rtr1"});
    int n = 0;
    std::vector<std::function<void()>> checks;
    for (const DeviceStartCase& k : cases) {
        const std::string address = "10.5.0." + std::to_string(++n);
        CRouter* before = k.existing ? AddDevice(k.existing, address.c_str()) : nullptr;
        checks.push_back([this, k, address, before] {
            std::vector<CRouter*> at = DevicesAt(address.c_str());
            EXPECT_EQ(at.size(), k.devicesAfter) << k.what;
            if (k.reused) {
                EXPECT_EQ(at.front(), before) << k.what;
            } else {
                CRouter* added = at.back();
                EXPECT_NE(added, before) << k.what;
                EXPECT_EQ(added->GetProbeTypeID(), RProbeTypeID(kAutomatic)) << k.what;
                Str255 community;
                added->GetCommunity(community);
                EXPECT_EQ(P(community), "tq-hop0") << k.what;
            }
        });
    }
    Run(
        [&] {
            for (size_t i = 0; i < std::size(cases); ++i) {
                started = CAutoDiscoverDialog::DoAutoDiscoverDevices(doc->GetInternet(), pane);
                EXPECT_TRUE(started) << cases[i].what;
            }
        },
        [&] {
            std::vector<guitest::ModalScenario::Step> s;
            for (int i = 1; i <= int(std::size(cases)); ++i) {
                s.push_back(Do<CAutoDiscoverDialog>(script.Type(1, "10.5.0." + std::to_string(i))));
                s.push_back(Do<CAutoDiscoverDialog>(script.Type(2, "tq-hop0")));
                s.push_back(Do<CAutoDiscoverDialog>(script.Type(4, "0")));
                s.push_back(Do<CAutoDiscoverDialog>(script.Click(8)));
            }
            return s;
        }(),
        [&] {
            for (auto& check : checks) check();
            EXPECT_EQ(pane->GetDiscoverStatus(), nullptr);
            EXPECT_FALSE(doc->GetInternet()->IsAutoDiscover());
        });
}

// A subnet start with 0 hops and no filters (the all-networks box
// unchecked) gives the subnet the SNMP filter: the network info window
// shows it scanning, and its Scan button is enabled.
TEST_F(AutoDiscoverWindows, ASubnetStartWithNoHopsGetsTheSNMPFilter) {
    Open({"Rtr1"});
    StartWith("10.7.0.0/24", "0", {Do<CAutoDiscoverDialog>(script.Click(6))}, [&] { CheckScanningSubnet(); });
}

void AutoDiscoverWindows::CheckScanningSubnet() {
    EXPECT_TRUE(started);
    EXPECT_EQ(pane->GetDiscoverStatus(), nullptr);
    CNetworkID* wanted = New<CNetworkID>(&CNetworkID::INetworkIDOld, CNetworkID::kNetIDIP, 0x0A070000, 0, 0xFFFFFF00);
    CNetwork* net = doc->GetInternet()->LookupNetwork(wanted);
    wanted->Dispose();
    ASSERT_NE(net, nullptr);
    ASSERT_EQ(net->NumNetworkID(), 1);
    CNetworkID* id = net->GetNetworkID(1);
    EXPECT_EQ(net->GetNetidDiscoveryFlags(id).Get(), UInt32(RNetidDiscFlags::kDiscoverSNMP));

    // The scanning icon on the screen: its corner mark, top right of the
    // 16 x 16 icon, is black.
    CNetworkInfoDialog::DoGetNetworkInfo(net);
    CNetworkInfoDialog* info = doc->FindNetworkInfo(net);
    ASSERT_NE(info, nullptr);
    CNetworkIDTable* table = info->GetNetidTable();
    EXPECT_EQ(table->NetTypeToIconID(id), CNetworkIDTable::kIPScanningIcon);
    auto* window = static_cast<XCanvasWindow*>(info->GetWindow()->GetWindowPtr());
    ASSERT_TRUE(qttest::WaitExposed(window));
    info->GetWindow()->Update();
    LongPt cell = {0, 0};
    LongRect frame;
    table->GetCellRect(&cell, &frame);
    Rect r, icon;
    table->FrameToWindR(&frame, &r);
    CNetworkIDTable::GetNetidIconRect(&r, &icon);
    EXPECT_TRUE(WaitFor([&] {
        const RGBColor c = qttest::ShownPixel(window, SInt16(icon.right - 2), SInt16(icon.top + 2));
        return c.red < 0x4000 && c.green < 0x4000 && c.blue < 0x4000;
    }));
    table->SelectCell(&cell, FALSE, TRUE);
    CView* scan = info->GetWindow()->FindViewByID(CNetworkInfoDialog::kScanItem);
    ASSERT_NE(scan, nullptr);
    EXPECT_TRUE(scan->IsActive());
}

// Unchecking "Scan for devices on all networks:" clears the filters;
// checking it opens the filter dialog at once, whose OK waits for a change
// of the checks; cancelling it unchecks the box again. The choices of a
// start come back in the next dialog.
TEST_F(AutoDiscoverWindows, TheAllNetworksBoxAndTheFilterDialog) {
    Open({"Rtr1"});
    auto okActive = [] { return Front()->FindViewByID(CNetworkDiscoveryDialog::kOKItem)->IsActive(); };
    auto clickBox = [this](SInt32 row) {
        return [this, row] {
            auto* filters = dynamic_cast<CNetworkDiscoveryDialog*>(Front());
            ASSERT_NE(filters, nullptr);
            CAutoDiscoverTable* table = filters->GetFilterTable();
            LongPt cell = {row, 0};
            LongRect frame;
            table->GetCellRect(&cell, &frame);
            Rect r, box;
            table->FrameToWindR(&frame, &r);
            CAutoDiscoverTable::GetCheckboxRect(&r, &box);
            qttest::Click(script.scenario.Canvas(), qttest::kLeft, 0, SInt16((box.left + box.right) / 2),
                          SInt16((box.top + box.bottom) / 2));
        };
    };
    Run([&] { started = CAutoDiscoverDialog::DoAutoDiscoverDevices(doc->GetInternet(), pane); },
        {Do<CAutoDiscoverDialog>([&] {
             auto* d = static_cast<CAutoDiscoverDialog*>(Front());
             EXPECT_TRUE(d->IsDiscoverAllDevices());
             EXPECT_EQ(d->GetDiscoveryFlags().Get(), UInt32(RNetidDiscFlags::kDiscoverActive));
             EXPECT_EQ(d->GetMaximumHopCount(), 2);
         }),
         Do<CAutoDiscoverDialog>(script.Click(6)),
         Do<CAutoDiscoverDialog>([&] {
             auto* d = static_cast<CAutoDiscoverDialog*>(Front());
             EXPECT_FALSE(d->IsDiscoverAllDevices());
             EXPECT_TRUE(d->GetDiscoveryFlags().IsEmpty());
             EXPECT_FALSE(d->FindViewByID(CAutoDiscoverDialog::kFilterItem)->IsActive());
         }),
         // Checked again: the filter dialog opens by itself.
         Do<CAutoDiscoverDialog>(script.Click(6)),
         Do<CNetworkDiscoveryDialog>([&] { EXPECT_FALSE(okActive()); }),
         Do<CNetworkDiscoveryDialog>(clickBox(2)),
         Do<CNetworkDiscoveryDialog>([&] { EXPECT_TRUE(okActive()); }),
         Do<CNetworkDiscoveryDialog>(clickBox(2)),
         Do<CNetworkDiscoveryDialog>([&] { EXPECT_FALSE(okActive()); }),
         Do<CNetworkDiscoveryDialog>(script.Click(CNetworkDiscoveryDialog::kCancelItem)),
         Reactivated<CAutoDiscoverDialog>(),
         Do<CAutoDiscoverDialog>([&] {
             auto* d = static_cast<CAutoDiscoverDialog*>(Front());
             EXPECT_FALSE(d->IsDiscoverAllDevices());
             EXPECT_FALSE(d->FindViewByID(CAutoDiscoverDialog::kFilterItem)->IsActive());
         }),
         // Once more, now choosing SNMP and AirPort: taken on OK.
         Do<CAutoDiscoverDialog>(script.Click(6)),
         Do<CNetworkDiscoveryDialog>(clickBox(2)),
         Do<CNetworkDiscoveryDialog>(clickBox(3)),
         Do<CNetworkDiscoveryDialog>(script.Click(CNetworkDiscoveryDialog::kOKItem)),
         Reactivated<CAutoDiscoverDialog>(),
         Do<CAutoDiscoverDialog>([&] {
             auto* d = static_cast<CAutoDiscoverDialog*>(Front());
             EXPECT_TRUE(d->IsDiscoverAllDevices());
             EXPECT_EQ(d->GetDiscoveryFlags().Get(), 0x84u);
         }),
         Do<CAutoDiscoverDialog>(script.Type(1, "10.5.0.9")),
         Do<CAutoDiscoverDialog>(script.Type(4, "0")),
         Do<CAutoDiscoverDialog>(script.Click(8))},
        [] {});
    EXPECT_TRUE(started);
    // The next dialog of this run of the program shows those choices.
    auto* again = New<CAutoDiscoverDialog>(&CAutoDiscoverDialog::IAutoDiscoverDialog,
                                           static_cast<CDirectorOwner*>(gApplication));
    again->SetDefaults();
    EXPECT_EQ(again->GetMaximumHopCount(), 0);
    EXPECT_TRUE(again->IsLimitedHopCount());
    EXPECT_TRUE(again->IsDiscoverAllDevices());
    EXPECT_EQ(again->GetDiscoveryFlags().Get(), 0x84u);
    again->Dispose();
}

// Auto-Discover while a discovery runs asks alert 7101 first: No leaves
// the discovery running and opens no dialog; Yes ends it (its status and
// window go) and the dialog opens. Each answer runs the program once.
TEST_F(AutoDiscoverWindows, AutoDiscoverWhileADiscoveryRunsAsksToAbortItNo) {
    AskToAbort({2, false});
}

TEST_F(AutoDiscoverWindows, AutoDiscoverWhileADiscoveryRunsAsksToAbortItYes) {
    AskToAbort({1, true});
}

// A new map made with New opens in edit mode and offers its
// auto-discovery once its window has the activation (the window system
// gives it later: the dialog opened before would end up behind the map);
// one made while the program is in the background does not offer it, and
// one a remote client made gets neither.
TEST_F(AutoDiscoverWindows, ANewMapOpensTheDiscoveryDialogUnlessInTheBackgroundOrRemote) {
    const SInt32 before = app->GetNumDocuments();
    SInt32 dialogs = 0, mapsAtDialog = 0;
    Boolean overNewMap = FALSE;
    Run(
        [&] {
            gInBackground = TRUE;
            app->DoCommand(CApplication::cmdNew);
            gInBackground = FALSE;
            RTQDoc::gInRemoteEventHandler = TRUE;
            app->DoCommand(CApplication::cmdNew);
            RTQDoc::gInRemoteEventHandler = FALSE;
            app->DoCommand(CApplication::cmdNew);
            EXPECT_EQ(dialogs, 0) << "before the new map's window is active";
            // The offer comes from a poll once the map's window is active
            // (on a busy machine the window system may give it late): wait
            // for the dialog to open and close again, or for the
            // scenario's bound to end a run that fails.
            SInt32 done = 0;
            gSwitchboard->ModalEventLoop(&done, [&] {
                app->Poll();  // the program's poll on each turn
                if ((dialogs > 0 && !dynamic_cast<CAutoDiscoverDialog*>(Front())) || script.scenario.TimedOut())
                    done = 1;
            });
        },
        {Do<CAutoDiscoverDialog>([&] {
             ++dialogs;
             mapsAtDialog = app->GetNumDocuments();
             // In front of the map that offered it, the one made last.
             CWindow* next = gDesktop->GetFirstWindow(2);
             overNewMap = next && next->GetDirector() == app->NthDocument(app->GetNumDocuments());
         }),
         Do<CAutoDiscoverDialog>(script.Click(9))},
        [&] {
            EXPECT_EQ(app->GetNumDocuments(), before + 3);
            const bool editMode[] = {true, false, true};  // background, remote, plain
            for (SInt32 n = before + 1; n <= app->GetNumDocuments(); ++n) {
                auto* map = dynamic_cast<CTQDoc*>(app->NthDocument(n));
                ASSERT_NE(map, nullptr);
                EXPECT_EQ(bool(map->GetView()->IsEditMode()), editMode[n - before - 1]) << "map " << n - before;
                map->SetChanged(FALSE);
            }
        });
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(mapsAtDialog, before + 3);
    EXPECT_TRUE(overNewMap);
}

// The starting point is looked up only when OK is pressed: nothing as the
// dialog opens, with the keyboard in the starting field; a name that does
// not resolve is refused with an alert and the dialog stays for another
// try.
TEST_F(AutoDiscoverWindows, TheStartingPointIsLookedUpOnlyAtOK) {
    gDiscoveryLookups.clear();
    const CNodeAddr::HostLookupFunc previous = CNodeAddr::SetHostLookup(DiscoveryNoHostKnown);
    guitest::AlertHook alerts({1});
    Open({"Rtr1"});
    size_t atOpen = 99, atRefusal = 0, alertsAtRefusal = 0;
    bool startHasKeys = false;
    Run([&] { started = CAutoDiscoverDialog::DoAutoDiscoverDevices(doc->GetInternet(), pane); },
        {Do<CAutoDiscoverDialog>([&] {
             atOpen = gDiscoveryLookups.size();
             startHasKeys = gGopher == Front()->FindViewByID(CAutoDiscoverDialog::kStartItem);
         }),
         Do<CAutoDiscoverDialog>(script.Type(1, "nosuch.test")),
         Do<CAutoDiscoverDialog>(script.Type(4, "0")),
         Do<CAutoDiscoverDialog>(script.Click(8)),
         Reactivated<CAutoDiscoverDialog>(),
         Do<CAutoDiscoverDialog>([&] {
             atRefusal = gDiscoveryLookups.size();
             alertsAtRefusal = alerts.alerts.size();
         }),
         Do<CAutoDiscoverDialog>(script.Type(1, "10.5.0.7")),
         Do<CAutoDiscoverDialog>(script.Click(8))},
        [&] { EXPECT_EQ(DevicesAt("10.5.0.7").size(), 1u); });
    CNodeAddr::SetHostLookup(previous);
    EXPECT_EQ(atOpen, 0u);
    EXPECT_TRUE(startHasKeys);
    EXPECT_EQ(atRefusal, 1u);
    EXPECT_EQ(gDiscoveryLookups, std::vector<std::string>{"nosuch.test"});
    EXPECT_EQ(alertsAtRefusal, 1u);
    EXPECT_TRUE(started);
}

// ---------------------------------------------------------------------------
// The status window

struct StatusCase {
    const char* what;
    std::vector<SInt32> codes;
    SInt32 queue;
    SInt32 subnets;
    const char* message;
    bool finished;
};

// From a subnet start (its scan counted from the start), the map maker's
// codes in order give the counts and the message line, in the status and
// on its window; a finished discovery turns Stop into the default Done.
TEST_F(AutoDiscoverWindows, TheStatusWindowFollowsItsStatus) {
    const char* const scanning = "Scanning subnet \xD2" "10.2.0.0/24\xD3 for a SNMP-speaking device.";
    const StatusCase cases[] = {
        {"nothing yet", {}, 0, 1, scanning, false},
        {"addresses queued and taken", {0x6000, 0x6000, 0x6001}, 1, 1, scanning, false},
        {"a second subnet", {0x6006}, 0, 2, scanning, false},
        {"one of two subnets ended", {0x6006, 0x6007}, 0, 1, "Scanning subnets.", false},
        {"nothing found", {0x6007}, 0, 0, "Done. Discovery completed without finding any SNMP devices.", true},
        {"routers found", {0x6002, 0x6007}, 0, 0, "Done. Press button to resume normal polling.", true},
        {"moving on once", {0x6002, 0x6000, 0x6002}, 1, 1, "Looking for adjacent routers to add.", false},
        {"subnets while moving on", {0x6002, 0x6006}, 0, 2, "Looking for adjacent routers to add.", false},
    };
    Open({"Rtr1"});
    CNetworkID* id = New<CNetworkID>(&CNetworkID::INetworkIDOld, CNetworkID::kNetIDIP, 0x0A020000, 0, 0xFFFFFF00);
    CNetwork* net = doc->GetInternet()->AddNetwork(id);
    id->Dispose();
    CNetworkID* own = net->GetNetworkID(1);
    for (const StatusCase& c : cases) {
        pane->StartAutoDiscovery(own, 2, "public"_p, RNetidDiscFlags());
        doc->Poll();  // the status window opens at the next poll
        CDiscoverStatus* status = pane->GetDiscoverStatus();
        ASSERT_NE(status, nullptr) << c.what;
        CDiscoverStatusWindow* window = StatusWindow();
        ASSERT_NE(window, nullptr) << c.what;
        EXPECT_EQ(window->GetStatus(), status) << c.what;
        CMapMaker* maker = status->GetMapMaker();
        ASSERT_NE(maker, nullptr) << c.what;
        ASSERT_TRUE(maker->IsDone()) << c.what;
        for (SInt32 code : c.codes) maker->BroadcastChange(code, nullptr);
        Str255 message;
        status->GetDiscoveryMessage(message);
        EXPECT_EQ(P(message), c.message) << c.what;
        EXPECT_EQ(status->GetQueueCount(), c.queue) << c.what;
        EXPECT_EQ(status->GetSubnetCount(), c.subnets) << c.what;
        EXPECT_EQ(Text(window->GetMessageText()), c.message) << c.what;
        EXPECT_EQ(Text(window->GetQueueText()), std::to_string(c.queue)) << c.what;
        EXPECT_EQ(Text(window->GetSubnetText()), std::to_string(c.subnets)) << c.what;
        Str255 title;
        window->GetStopButton()->GetTitle(title);
        EXPECT_EQ(P(title), c.finished ? "Done" : "Stop") << c.what;
        EXPECT_EQ(bool(window->GetStopButton()->IsDefault()), c.finished) << c.what;
        EXPECT_EQ(bool(window->GetPauseButton()->IsActive()), !c.finished) << c.what;
        pane->EndAutoDiscovery();
        UCollabDestroyer::Poll();
        EXPECT_EQ(StatusWindow(), nullptr) << c.what;
    }
}

// The window opens over the map's content with the first message of a
// device start; Pause inverts the map maker's pause; Done ends the
// discovery after the click, and Return in the map does as Done once the
// discovery is finished.
TEST_F(AutoDiscoverWindows, DoneAndReturnEndTheDiscovery) {
    Open({"Rtr1"});
    CRouter* start = AddDevice(kAutomatic, "10.5.0.1");
    pane->StartAutoDiscovery(start, 2, "public"_p, RNetidDiscFlags());
    EXPECT_EQ(StatusWindow(), nullptr) << "opened inside the pane's broadcast";
    doc->Poll();  // the status window opens at the next poll
    CDiscoverStatusWindow* window = StatusWindow();
    ASSERT_NE(window, nullptr);
    Str255 name;
    start->GetNickName(name);
    EXPECT_EQ(Text(window->GetMessageText()), "Trying to contact \xD2" + P(name) + "\xD3 using SNMP.");
    Rect content, shown;
    doc->GetWindow()->GetContentRect(&content);
    window->GetWindow()->GetContentRect(&shown);
    EXPECT_EQ(shown.left, content.left);
    EXPECT_EQ(shown.top, content.top);
    CMapMaker* maker = pane->GetDiscoverStatus()->GetMapMaker();
    window->DoCommand(CDiscoverStatusWindow::cmdPause);
    EXPECT_TRUE(maker->IsPaused());
    window->DoCommand(CDiscoverStatusWindow::cmdPause);
    EXPECT_FALSE(maker->IsPaused());
    // Return does nothing while the discovery runs.
    pane->DoKeyDown(13, 0x24, nullptr);
    EXPECT_NE(pane->GetDiscoverStatus(), nullptr);
    window->DoCommand(CDiscoverStatusWindow::cmdStop);
    EXPECT_NE(pane->GetDiscoverStatus(), nullptr) << "ended after the click, not inside it";
    UCollabDestroyer::Poll();
    EXPECT_EQ(pane->GetDiscoverStatus(), nullptr);
    UCollabDestroyer::Poll();
    EXPECT_EQ(StatusWindow(), nullptr);
    EXPECT_FALSE(doc->GetInternet()->IsAutoDiscover());

    CNetworkID* id = New<CNetworkID>(&CNetworkID::INetworkIDOld, CNetworkID::kNetIDIP, 0x0A020000, 0, 0xFFFFFF00);
    CNetwork* net = doc->GetInternet()->AddNetwork(id);
    id->Dispose();
    pane->StartAutoDiscovery(net->GetNetworkID(1), 2, "public"_p, RNetidDiscFlags());
    doc->Poll();  // the status window opens at the next poll
    ASSERT_NE(StatusWindow(), nullptr);
    pane->GetDiscoverStatus()->GetMapMaker()->BroadcastChange(CMapMaker::kSubnetScanEnded, nullptr);
    ASSERT_TRUE(pane->GetDiscoverStatus()->IsFinished());
    pane->DoKeyDown(13, 0x24, nullptr);
    EXPECT_EQ(pane->GetDiscoverStatus(), nullptr);
    UCollabDestroyer::Poll();
    EXPECT_EQ(StatusWindow(), nullptr);
}

// The status window floats over its own map only: another map in front
// hides it, its own map in front again shows it. It never takes the
// activation from its map, whose pane keeps the keys: Return then ends the
// finished discovery, and the map's own commands (Save) still reach its
// document once the window has gone. The discovery starts while another
// map is in front (the window opens all the same): its map activated
// after the window opened takes the keys.
TEST_F(AutoDiscoverWindows, TheStatusWindowShowsOnlyWhileItsMapIsActive) {
    Open({"Rtr1"});
    CTQDoc* first = doc;
    CWindow* map = first->GetWindow();
    CNetworkID* id = New<CNetworkID>(&CNetworkID::INetworkIDOld, CNetworkID::kNetIDIP, 0x0A020000, 0, 0xFFFFFF00);
    CNetwork* net = first->GetInternet()->AddNetwork(id);
    id->Dispose();
    // What the window system shows, once the activations it made have
    // reached the program and a few turns more have passed (a window that
    // took the activation would have had its map deactivated by then).
    auto holds = [&](const std::function<bool()>& state) {
        WaitFor(state, 10);
        Settle(state, 5);
        return state();
    };
    CTQDoc* second = New<CTQDoc>(&CTQDoc::IGenericDoc, static_cast<CGenericApp*>(app));
    second->NewFile();
    second->GetWindow()->Select();
    ASSERT_TRUE(holds([&] { return !map->IsActive() && second->GetWindow()->IsActive(); }));

    pane->StartAutoDiscovery(net->GetNetworkID(1), 2, "public"_p, RNetidDiscFlags());
    first->Poll();  // the status window opens at the next poll
    CDiscoverStatusWindow* status = StatusWindow();
    ASSERT_NE(status, nullptr);
    auto* canvas = static_cast<XCanvasWindow*>(status->GetWindow()->GetWindowPtr());
    ASSERT_NE(canvas, nullptr);
    EXPECT_TRUE(status->GetWindow()->IsFloating());
    EXPECT_TRUE(canvas->IsVisible());
    auto overActiveMap = [&] {
        return canvas->IsVisible() && status->GetWindow()->IsVisible() && map->IsActive() && gGopher == pane;
    };
    map->Select();
    EXPECT_TRUE(holds(overActiveMap)) << "its map activated after it opened";

    second->GetWindow()->Select();
    EXPECT_TRUE(holds([&] { return !canvas->IsVisible() && !map->IsActive() && second->GetWindow()->IsActive(); }))
        << "another map in front";
    EXPECT_EQ(StatusWindow(), status) << "hidden, not gone";
    EXPECT_EQ(pane->GetDiscoverStatus(), status->GetStatus());

    map->Select();
    EXPECT_TRUE(holds(overActiveMap)) << "its own map in front again";
    // A click on Pause takes nothing from the map either.
    CMapMaker* maker = status->GetStatus()->GetMapMaker();
    LongRect frame;
    status->GetPauseButton()->GetFrame(&frame);
    Rect pause;
    status->GetPauseButton()->FrameToWindR(&frame, &pause);
    qttest::Click(canvas, qttest::kLeft, 0, SInt16((pause.left + pause.right) / 2),
                  SInt16((pause.top + pause.bottom) / 2));
    EXPECT_TRUE(WaitFor([&] { return bool(maker->IsPaused()); })) << "Pause clicked";
    EXPECT_TRUE(holds(overActiveMap)) << "after a click on Pause";

    status->GetStatus()->GetMapMaker()->BroadcastChange(CMapMaker::kSubnetScanEnded, nullptr);
    ASSERT_TRUE(status->GetStatus()->IsFinished());
    qttest::KeyClick(Canvas(), qttest::kKeyReturn, 0);
    EXPECT_TRUE(WaitFor([&] { return pane->GetDiscoverStatus() == nullptr; })) << "Return in the map is Done";
    UCollabDestroyer::Poll();
    EXPECT_EQ(StatusWindow(), nullptr);
    EXPECT_TRUE(holds([&] { return map->IsActive() && gGopher == pane; })) << "the map keeps the keys";
    first->SetChanged(TRUE);
    EXPECT_TRUE(Enabled(CDocument::cmdSave));
}

}  // namespace
