// The modem paging settings sheet over a real paging server whose modems
// are two serial devices of a stand-in device class folder: new services
// and subscribers, the init string a port suggests, a port that is not
// plugged in kept, a removed service's subscribers, live renaming, and
// what "Done" stores.
#include "CModemPageSettingsDialog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "CApplication.h"
#include "CDesktop.h"
#include "CList.h"
#include "CMenuBartender.h"
#include "CModemPageServer.h"
#include "CModemPageService.h"
#include "CModemPageTables.h"
#include "CWindow.h"
#include "TestSupport.h"
#include "XMemory.h"
#include "XSocketSerial.h"
#include "support/DialogKit.h"
#include "support/SettingsFolder.h"

namespace {

using MPS = CModemPageSettingsDialog;

MPS* ModemFront() {
    CWindow* window = gDesktop ? gDesktop->GetTopWindow() : nullptr;
    return window ? dynamic_cast<MPS*>(window->GetSupervisor()) : nullptr;
}

std::string ModemText(SInt16 item) {
    Str255 text;
    ModemFront()->GetItemText(item, text);
    return tqtest::P(text);
}

std::string ModemPopupText(SInt16 item) {
    Str255 text;
    ModemFront()->GetItemPopupStr(item, text);
    return tqtest::P(text);
}

class ModemPageSettings : public testing::Test {
protected:
    void SetUp() override {
        qttest::Source();
        for (const char* tty : {"ttyUSB0", "ttyUSB1"})
            std::filesystem::create_directories(itsDevices.File(std::string(tty) + "/device"));
        XSocketSerial::SetDeviceClassFolderOverride(itsDevices.File("").c_str());
        server = New<CModemPageServer>(&CModemPageServer::IModemPageServer);
        itsServer = gModemPageServer;
        gModemPageServer = server;
    }
    void TearDown() override {
        CObject::ForgetCObject(&app);
        CView::ForceNextPrepare();
        gModemPageServer = itsServer;
        CObject::ForgetCObject(&server);
        XSocketSerial::SetDeviceClassFolderOverride("");
    }
    void Load(const std::string& xml) { server->LoadPrefsXML(xml.data(), SInt32(xml.size())); }
    void Run(std::function<std::vector<guitest::DialogScript::Action>(guitest::DialogScript&)> actions) {
        app = New<CApplication>(&CApplication::IApplication, FourCC("TQmp"));
        guitest::DialogScript script([]() -> CDialogDirector* { return ModemFront(); });
        script.Run(app, [] { MPS::ChooseModemPageSettings(); }, actions(script));
    }
    CModemPageService* Service(SInt32 n) const {
        return static_cast<CModemPageService*>(server->GetPageServiceList()->NthItem(n));
    }
    CModemPageUser* User(SInt32 n) const {
        return static_cast<CModemPageUser*>(server->GetPageUserList()->NthItem(n));
    }
    static guitest::DialogScript::Action Do(SInt32 command) {
        return [command] { ModemFront()->DoCommand(command); };
    }
    // The port pop-up set to the item showing that text (1 for "None").
    static guitest::DialogScript::Action ChoosePort(const char* port) {
        return [port] {
            if (std::string(port) == "None")
                ModemFront()->SetItemPopup(MPS::kModemPortItem, 1);
            else
                ModemFront()->SetItemPopupStr(MPS::kModemPortItem, tqtest::MakeP(port).data(), 3);
            ModemFront()->DoCommand(MPS::cmdModemPortChanged);
        };
    }

    tqtest::SettingsFolder folder;
    tqtest::TempDir itsDevices;
    CApplication* app = nullptr;
    CModemPageServer* server = nullptr;
    CModemPageServer* itsServer = nullptr;
};

}  // namespace

// A new service has the defaults (7 data bits, even parity, 1 stop bit,
// 9600 baud, a non-zero id) and is selected. A port no earlier service
// uses suggests "ATE0V1"; one an earlier service uses suggests that
// service's init string; "None" empties it. A service whose port is not
// plugged in shows "None" and keeps the port through other edits. Done
// stores the lists.
TEST_F(ModemPageSettings, ServicesTakeDefaultsAndPortsSuggestInitStrings) {
    Load("<modempagesettings><modempageservice id='17' name='Skytel' databits='8' parity='0' stopbits='1' "
         "baud='2400' phone='5550100' password='s3cret' modeminit='ATZ' deviceid='/dev/ttyUSB1'/>"
         "<modempageservice id='18' name='Unplugged' databits='7' parity='1' stopbits='1' baud='9600' "
         "phone='5550111' password='' modeminit='' deviceid='/dev/pts/77'/></modempagesettings>");
    std::vector<std::string> ports, unplugged, inits;
    std::string firstShown;
    Run([&](guitest::DialogScript& s) -> std::vector<guitest::DialogScript::Action> {
        return {[&] {
                    firstShown = ModemText(MPS::kServiceNameItem) + "/" + ModemText(MPS::kTelephoneItem) + "/" + ModemPopupText(MPS::kModemPortItem);
                    for (SInt16 n = 1; n <= ModemFront()->GetMaxPopupItem(MPS::kModemPortItem); ++n) {
                        ModemFront()->SetItemPopup(MPS::kModemPortItem, n);
                        ports.push_back(ModemPopupText(MPS::kModemPortItem));
                    }
                    ModemFront()->SetItemPopupStr(MPS::kModemPortItem, "/dev/ttyUSB1"_p, 3);
                },
                [&] { ModemFront()->GetServiceTable()->SelectItem(Service(2)); },
                [&] { unplugged.push_back(ModemPopupText(MPS::kModemPortItem)); },
                s.Type(MPS::kTelephoneItem, "5550199"),
                [&] { ModemFront()->GetServiceTable()->SelectItem(Service(1)); },
                Do(MPS::cmdAddService),
                [&] { inits.push_back(ModemText(MPS::kServiceNameItem)); },
                ChoosePort("/dev/ttyUSB0"),
                [&] { inits.push_back(ModemText(MPS::kInitStringItem)); },
                ChoosePort("/dev/ttyUSB1"),
                [&] { inits.push_back(ModemText(MPS::kInitStringItem)); },
                ChoosePort("None"),
                [&] { inits.push_back(ModemText(MPS::kInitStringItem)); },
                s.Click(MPS::kDoneItem)};
    });
    EXPECT_EQ(firstShown, "Skytel/5550100//dev/ttyUSB1");
    EXPECT_EQ(ports, (std::vector<std::string>{"None", "-", "/dev/ttyUSB0", "/dev/ttyUSB1"}));
    EXPECT_EQ(unplugged, (std::vector<std::string>{"None"}));
    EXPECT_EQ(inits, (std::vector<std::string>{"New Service", "ATE0V1", "ATZ", ""}));
    ASSERT_EQ(server->GetPageServiceList()->GetNumItems(), 3);
    Str255 text;
    Service(2)->GetDeviceID(text);
    EXPECT_EQ(tqtest::P(text), "/dev/pts/77") << "the unplugged port is kept";
    Service(2)->GetTelNo(text);
    EXPECT_EQ(tqtest::P(text), "5550199");
    CModemPageService* added = Service(3);
    EXPECT_NE(added->GetServiceID(), 0u);
    EXPECT_EQ(added->GetBits(), 7);
    EXPECT_EQ(added->GetParity(), CModemPageService::kParityEven);
    EXPECT_EQ(added->GetStopBits(), 1);
    EXPECT_EQ(added->GetBaudRate(), 9600u);
    // Done stored the lists.
    Handle stored = gPrefs->GetPrefHandle(CModemPageServer::kPrefModemPageSettings);
    ASSERT_NE(stored, nullptr);
    const std::string xml(*stored, size_t(XGetHandleSize(stored)));
    XDisposeHandle(stored);
    EXPECT_NE(xml.find("name='New Service'"), std::string::npos) << xml;
    EXPECT_NE(xml.find("phone='5550199'"), std::string::npos) << xml;
}

// Three new subscribers are "New Subscriber", "New Subscriber 1" and "New
// Subscriber 2"; a name typed renames the selected subscriber's row at
// once; a service chosen in the pop-up is the subscriber's on leaving it;
// removing the service leaves its subscribers without one.
TEST_F(ModemPageSettings, SubscribersAreNamedInTurnAndFollowTheirService) {
    Load("<modempagesettings><modempageservice id='17' name='Skytel' databits='7' parity='1' stopbits='1' "
         "baud='9600' phone='5550100' password='' modeminit='' deviceid=''/></modempagesettings>");
    std::string rowWhileTyping;
    UInt32 serviceOnLeaving = 0;
    Run([&](guitest::DialogScript& s) -> std::vector<guitest::DialogScript::Action> {
        return {[] {
                    ModemFront()->SetCategoryID(2);
                    ModemFront()->DoCommand(CMultiOptionDialog::cmdCategoryChanged);
                },
                Do(MPS::cmdAddUser), Do(MPS::cmdAddUser), Do(MPS::cmdAddUser),
                [&] { ModemFront()->GetUserTable()->SelectItem(User(2)); },
                s.Type(MPS::kUserNameItem, "Alice"),
                [&] {
                    Str255 cell;
                    LongPt at = {1, 0};
                    ModemFront()->GetUserTable()->GetCellText(&at, 300, cell);
                    rowWhileTyping = tqtest::P(cell);
                },
                [] { ModemFront()->SetItemPopupStr(MPS::kUserServiceItem, "Skytel"_p, 3); },
                [] {
                    ModemFront()->SetCategoryID(1);
                    ModemFront()->DoCommand(CMultiOptionDialog::cmdCategoryChanged);
                },
                [&] { serviceOnLeaving = User(2)->GetServiceID(); },
                [&] { ModemFront()->GetServiceTable()->SelectItem(Service(1)); },
                Do(MPS::cmdRemoveService),
                s.Click(MPS::kDoneItem)};
    });
    ASSERT_EQ(server->GetPageUserList()->GetNumItems(), 3);
    std::vector<std::string> names;
    for (SInt32 n = 1; n <= 3; ++n) names.push_back(tqtest::P(User(n)->GetUserIDPtr()));
    EXPECT_EQ(names, (std::vector<std::string>{"New Subscriber", "Alice", "New Subscriber 2"}));
    EXPECT_EQ(rowWhileTyping, "Alice");
    EXPECT_NE(User(1)->GetUserNumID(), User(3)->GetUserNumID());
    EXPECT_EQ(serviceOnLeaving, 17u);
    EXPECT_EQ(server->GetPageServiceList()->GetNumItems(), 0);
    EXPECT_EQ(User(2)->GetServiceID(), 0u) << "the removed service's subscriber has none";
}

// The serial settings and speed of the selected service are chosen from
// the pop-up menus of their bevel buttons, at the keyboard as a user
// would: "7 Data Bits", "2 Stop Bits", "Odd Parity" and "Any Speed" are
// the service's once chosen, and Done stores them.
TEST_F(ModemPageSettings, TheSerialSettingsAndSpeedAreChosenFromTheButtonsMenus) {
    Load("<modempagesettings><modempageservice id='17' name='Skytel' databits='8' parity='0' stopbits='1' "
         "baud='2400' phone='5550100' password='' modeminit='ATZ' deviceid='/dev/ttyUSB1'/></modempagesettings>");
    std::vector<std::string> serialItems, speedItems;
    Run([&](guitest::DialogScript& s) -> std::vector<guitest::DialogScript::Action> {
        // The button's menu answered by keys: Qt's menu starts with no
        // item active, and the separators are passed over.
        auto answer = [](int downs) -> guitest::DialogScript::Action {
            return [downs] {
                std::vector<SInt32> keys(size_t(downs), qttest::kKeyDown);
                keys.push_back(qttest::kKeyReturn);
                qttest::AnswerNextMenuByKeys(keys);
            };
        };
        return {[&] {
                    // The program's menu bar knows the buttons' menus.
                    for (SInt16 id : {MPS::kBitsMenu, MPS::kSpeedMenu}) {
                        gBartender->AddMenu(id, FALSE, -1);
                        gBartender->SetUnchecking(id, TRUE);
                        gBartender->SetDimOption(id, 0);
                    }
                    ModemFront()->GetServiceTable()->SelectItem(Service(1));
                },
                answer(1), s.Click(MPS::kBitsItem),  // 7 Data Bits
                answer(4), s.Click(MPS::kBitsItem),  // 2 Stop Bits
                answer(7), s.Click(MPS::kBitsItem),  // Odd Parity
                [&] { serialItems = qttest::AnsweredMenuItems(); },
                answer(6), s.Click(MPS::kSpeedItem),  // Any Speed
                [&] { speedItems = qttest::AnsweredMenuItems(); },
                s.Click(MPS::kDoneItem)};
    });
    EXPECT_EQ(serialItems.size(), 9u) << "every setting can be chosen";
    EXPECT_EQ(speedItems.size(), 6u);
    CModemPageService* service = Service(1);
    EXPECT_EQ(service->GetBits(), 7);
    EXPECT_EQ(service->GetStopBits(), 2);
    EXPECT_EQ(service->GetParity(), CModemPageService::kParityOdd);
    EXPECT_EQ(service->GetBaudRate(), 0u);
    Handle stored = gPrefs->GetPrefHandle(CModemPageServer::kPrefModemPageSettings);
    ASSERT_NE(stored, nullptr);
    const std::string xml(*stored, size_t(XGetHandleSize(stored)));
    XDisposeHandle(stored);
    EXPECT_NE(xml.find("databits='7'"), std::string::npos) << xml;
    EXPECT_NE(xml.find("stopbits='2'"), std::string::npos) << xml;
    EXPECT_NE(xml.find("parity='odd'"), std::string::npos) << xml;
    EXPECT_NE(xml.find("baud='0'"), std::string::npos) << xml;
}
