// The probe-type menu over a menu manager that records its menus: what a
// rebuild puts in menu 505 and in what order, the owners told of it, and
// the translations between items, commands and probe types.
#include "RProbeTypeMenu.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "CBureaucrat.h"
#include "CHandleStream.h"
#include "CNetworkSoftware.h"
#include "CProbeTypeDatabase.h"
#include "CWindow.h"
#include "SKForgetHandle.h"
#include "SKForgetObject.h"
#include "TestSupport.h"
#include "UString.h"
#include "XMemory.h"

namespace {

using tqtest::MakeP;
using tqtest::P;

// Menus as lists of (text, enabled); a menu added for the first time gets
// the two items of its resource.
class RecordingBartender : public CBartender {
public:
    void AddMenu(SInt16 menuID, Boolean, SInt16) override {
        if (!itsMenus.count(menuID)) itsMenus[menuID] = {"Automatic", "Other..."};
    }
    void SetDimOption(SInt16, SInt16) override {}
    SInt16 CountMenuItems(SInt16 menuID) override { return SInt16(itsMenus[menuID].size()); }
    void DeleteMenuItem(SInt16 menuID, SInt16 item) override {
        auto& items = itsMenus[menuID];
        items.erase(items.begin() + (item - 1));
    }
    void AppendMenuItem(SInt16 menuID, const unsigned char* text, Boolean enabled) override {
        itsMenus[menuID].push_back(P(text) + (enabled ? "" : " (off)"));
    }
    void GetMenuItemText(SInt16 menuID, SInt16 item, unsigned char* text) override {
        const auto& items = itsMenus[menuID];
        std::string t = item >= 1 && size_t(item) <= items.size() ? items[size_t(item - 1)] : "";
        UString::CopyPString(MakeP(t.substr(0, t.find(" (off)"))).data(), text);
    }
    std::map<SInt16, std::vector<std::string>> itsMenus;
};

// A command handler that keeps the commands it is given.
class Owner : public CBureaucrat {
public:
    void DoCommand(SInt32 command) override { itsCommands.push_back(command); }
    std::vector<SInt32> itsCommands;

protected:
    ~Owner() override = default;
};

class ProbeTypeMenuTest : public testing::Test {
protected:
    void SetUp() override {
        itsPrevious = gBartender;
        gBartender = &itsBartender;
        itsDatabase = New<CProbeTypeDatabase>(&CProbeTypeDatabase::IProbeTypeDatabaseEmpty);
        gProbeTypeDatabase = itsDatabase;
    }
    void TearDown() override {
        gProbeTypeDatabase = nullptr;
        CObject::ForgetCObject(&itsDatabase);
        gBartender = itsPrevious;
    }
    // A probe type of the class, its flags ("INVISIBLE") and kind
    // ("url-access"; built-in when empty) as given.
    void Add(const std::string& name, const std::string& human, const std::string& equivClass,
             const std::string& flags = "", const std::string& kind = "") {
        std::string text = "<header>\npackage=\"com.quillbay\"\nprobe_name=\"" + name + "\"\nhuman_name=\"" + human +
                           "\"\nversion=\"1.0\"\naddress_type=\"IP\"\nequiv_class=\"" + equivClass + "\"\n" +
                           (flags.empty() ? "" : "flags=\"" + flags + "\"\n") +
                           (kind.empty() ? "" : "type=\"" + kind + "\"\n") + "</header>\n";
        SKForgetHandle h(XNewHandle(text.data(), SInt32(text.size())));
        SKForgetObject<CHandleStream> stream(CHandleStream::OpenInputStream(h.Get(), 256));
        ASSERT_TRUE(itsDatabase->LoadProbe(stream.Get(), MakeP(name).data()));
    }
    std::vector<std::string>& Menu() { return itsBartender.itsMenus[RProbeTypeMenu::kMenuID]; }
    RProbeTypeID ID(const char* canonical) { return RProbeTypeID(MakeP(std::string("com.quillbay.") + canonical).data()); }

    RecordingBartender itsBartender;
    CBartender* itsPrevious = nullptr;
    CProbeTypeDatabase* itsDatabase = nullptr;
};

TEST_F(ProbeTypeMenuTest, ARebuildListsTheVisibleTypesByGroupAndName) {
    typedef std::vector<std::string> Items;
    struct Case {
        const char* what;
        std::vector<std::vector<std::string>> types;  // name, human name, class[, flags]
        Items menu;
    };
    const Case cases[] = {
        {"core types only", {{"b", "Bravo", "CORE"}, {"a", "alpha", "CORE"}}, {"Automatic", "Other...", "-", "alpha", "Bravo"}},
        {"the groups in their order, each sorted without regard to case",
         {{"d1", "Demo", "DEMO"},
          {"t1", "zebra", "TCPP"},
          {"t2", "Apple", "TCPP"},
          {"b1", "Built", "BUIL"},
          {"s1", "SNMP", "SNMP"},
          {"c1", "Core", "CORE"},
          {"n1", "None", "NONE"},
          {"x1", "Elsewhere", "XTRA"}},
         {"Automatic", "Other...", "None", "-", "Core", "-", "SNMP", "-", "Built", "-", "Apple", "zebra", "-", "Demo"}},
        {"a group of invisible members leaves its divider alone",
         {{"c1", "Core", "CORE"}, {"s1", "Hidden", "SNMP", "INVISIBLE"}, {"b1", "Built", "BUIL"}},
         {"Automatic", "Other...", "-", "Core", "-", "-", "Built"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        for (const auto& t : c.types) Add(t[0], t[1], t[2], t.size() > 3 ? t[3] : "");
        // What a former build left after the kept items goes.
        Menu() = {"Automatic", "Other...", "stale", "-"};
        RProbeTypeMenu::BuildProbeTypeMenu();
        EXPECT_EQ(Menu(), c.menu);
    }
}

// URL probe types (listed with the scripts) are offered only where the
// program has URL access: dimmed in the daemon's form, enabled in the
// GUI's; the other types are enabled either way.
TEST_F(ProbeTypeMenuTest, URLProbeTypesAreEnabledOnlyWithURLAccess) {
    Add("tcp.web", "Web", "TCPP");
    Add("url.page", "Page", "TCPP", "", "url-access");
    Add("url.hidden", "Hidden Page", "TCPP", "INVISIBLE", "url-access");
    for (Boolean access : {FALSE, TRUE}) {
        SCOPED_TRACE(access ? "with URL access" : "without");
        CNetworkSoftware::SetURLAccess(access);
        RProbeTypeMenu::BuildProbeTypeMenu();
        CNetworkSoftware::SetURLAccess(FALSE);
        EXPECT_EQ(Menu(), (std::vector<std::string>{"Automatic", "Other...", "-", access ? "Page" : "Page (off)", "Web"}));
    }
}

TEST_F(ProbeTypeMenuTest, OwnersOfEveryHolderHearOfARebuild) {
    Add("c1", "Core", "CORE");
    Owner* first = New<Owner>(&Owner::IBureaucrat, static_cast<CBureaucrat*>(nullptr));
    Owner* second = New<Owner>(&Owner::IBureaucrat, static_cast<CBureaucrat*>(nullptr));
    {
        RProbeTypeMenu a, b, none;
        a.SetOwner(first);
        b.SetOwner(second);
        RProbeTypeMenu::BuildProbeTypeMenu();
        EXPECT_EQ(first->itsCommands, std::vector<SInt32>{RProbeTypeMenu::kCmdMenuRebuilt});
        EXPECT_EQ(second->itsCommands, std::vector<SInt32>{RProbeTypeMenu::kCmdMenuRebuilt});
    }
    // A holder gone is told nothing.
    RProbeTypeMenu::BuildProbeTypeMenu();
    EXPECT_EQ(first->itsCommands.size(), 1u);
    first->Dispose();
    second->Dispose();
}

TEST_F(ProbeTypeMenuTest, ItemsAndCommandsTranslateToProbeTypes) {
    Add("c1", "Core", "CORE");
    Add("b1", "Built", "BUIL");
    Add("h1", "Hidden One", "BUIL", "INVISIBLE");
    Add("h2", "Hidden Two", "CORE", "INVISIBLE");
    RProbeTypeMenu::BuildProbeTypeMenu();
    RProbeTypeMenu menu;
    ASSERT_EQ(Menu(), (std::vector<std::string>{"Automatic", "Other...", "-", "Core", "-", "Built"}));

    SInt16 item = 0;
    menu.ProbeTypeToMenuItem(ID("b1"), &item);
    EXPECT_EQ(item, 6);
    RProbeTypeID id;
    EXPECT_TRUE(menu.MenuItemToProbeType(4, &id));
    EXPECT_EQ(id, ID("c1"));

    // Invisible types are appended on request: one divider before them all.
    menu.ProbeTypeToMenuItem(ID("h1"), &item);
    EXPECT_EQ(item, 8);
    menu.ProbeTypeToMenuItem(ID("h2"), &item);
    EXPECT_EQ(item, 9);
    menu.ProbeTypeToMenuItem(ID("h1"), &item);
    EXPECT_EQ(item, 8);
    EXPECT_EQ(Menu(), (std::vector<std::string>{"Automatic", "Other...", "-", "Core", "-", "Built", "-", "Hidden One",
                                                "Hidden Two"}));

    SInt32 command = 0;
    menu.ProbeTypeToMenuCommand(ID("h2"), &command);
    EXPECT_EQ(command, -(505 * 65536 + 9));
    EXPECT_TRUE(menu.MenuCommandToProbeType(command, &id));
    EXPECT_EQ(id, ID("h2"));
    // Not this menu's, or no probe type: false, the ID as it was.
    for (SInt32 other : {505 * 65536 + 4, -(506 * 65536 + 4), 0, -(505 * 65536 + 3), -(505 * 65536 + 40)}) {
        RProbeTypeID kept = ID("b1");
        EXPECT_FALSE(menu.MenuCommandToProbeType(other, &kept)) << other;
        EXPECT_EQ(kept, ID("b1")) << other;
    }

    // After a rebuild the extras come back behind a divider of their own.
    RProbeTypeMenu::BuildProbeTypeMenu();
    menu.ProbeTypeToMenuItem(ID("h2"), &item);
    EXPECT_EQ(Menu(), (std::vector<std::string>{"Automatic", "Other...", "-", "Core", "-", "Built", "-", "Hidden Two"}));
}

}  // namespace
