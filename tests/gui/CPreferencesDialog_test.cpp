// The preferences dialog as a whole: which page it opens on and when it
// opens at all, what OK hands back from every page visited and Cancel
// from none, the colour table reaching the open maps, and the dialogs the
// defaults pages open over it.
#include "CPreferencesDialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CDesktop.h"
#include "CGraphEditPane.h"
#include "CIconDatabase.h"
#include "CIconDialog.h"
#include "CIconGrid.h"
#include "CMenuBartender.h"
#include "CNetworkPaneDefaults.h"
#include "CRouterPaneDefaults.h"
#include "CVariableDialog.h"
#include "CVariableText.h"
#include "CWindow.h"
#include "XMenus.h"
#include "NullMapDoc.h"
#include "TestSupport.h"
#include "CEventLogFile.h"
#include "CEventLogFileList.h"
#include "CEventLogFileTable.h"
#include "support/DialogKit.h"
#include "support/LiveEventLogs.h"
#include "support/MapDocumentFixture.h"
#include "support/PreferenceOwners.h"
#include "support/QtTestInput.h"
#include "support/QtTestMenus.h"
#include "CPopUpControl.h"

namespace {

using Actions = std::vector<guitest::DialogScript::Action>;

// The dialog in front: the preferences, or one they opened.
CDialogDirector* FrontDialog() {
    CWindow* window = gDesktop ? gDesktop->GetTopWindow() : nullptr;
    return window ? dynamic_cast<CDialogDirector*>(window->GetSupervisor()) : nullptr;
}

CPreferencesDialog* FrontPreferences() { return dynamic_cast<CPreferencesDialog*>(FrontDialog()); }

// A map that records the backgrounds it is told to take; with a colour
// table of its own it is told none.
class ColourDoc : public tqtest::NullMapDoc {
public:
    void IColourDoc(Boolean ownTable) {
        IDirectorOwner(nullptr);
        itsOwnTable = ownTable;
    }
    Boolean IsUsingColorDefinitions() override { return itsOwnTable; }
    void ApplyBackgroundColor(Boolean redraw) override { applied.push_back(redraw); }
    std::vector<Boolean> applied;

protected:
    ~ColourDoc() override = default;

private:
    Boolean itsOwnTable = FALSE;
};

class PreferencesDialog : public testing::Test {
protected:
    void SetUp() override {
        qttest::Source();
        CPreferencesDialog::cDefaultPrefCategory = 0;
    }
    void TearDown() override {
        gDaemon = itsPreviousDaemon;
        CObject::ForgetCObject(&app);
        CView::ForceNextPrepare();
    }
    // The dialog opened by ChoosePreferences(category) under a script, in
    // an application of its own (the program's, so that maps can be open).
    void Run(SInt16 category, std::function<Actions(guitest::DialogScript&)> actions,
             std::vector<CTQMapDoc*> maps = {}) {
        gDaemon = itsPreviousDaemon;
        CObject::ForgetCObject(&app);
        app = New<guitest::MapDocumentApp>(&guitest::MapDocumentApp::IMapDocumentApp);
        gDaemon = app;
        for (CTQMapDoc* map : maps) app->AddMapDocument(map);
        guitest::DialogScript script(FrontDialog);
        script.Run(app, [category] { CPreferencesDialog::ChoosePreferences(category); }, actions(script));
        for (CTQMapDoc* map : maps) app->RemoveMapDocument(map);
    }
    // An action that shows another page, as the pop-up does.
    static guitest::DialogScript::Action ShowPage(SInt16 page) {
        return [page] {
            FrontPreferences()->SetCategoryID(page);
            FrontPreferences()->DoCommand(CMultiOptionDialog::cmdCategoryChanged);
        };
    }

    guitest::PreferenceOwners owners;
    guitest::MapDocumentApp* app = nullptr;
    CTQDaemonApp* itsPreviousDaemon = gDaemon;
};

}  // namespace

// The first opening shows Map Colors, and Preferences chosen again while
// the dialog is up opens no second one. A page opened alone (as the mail
// test opens E-Mail) has its pop-up disabled and becomes the page the
// next plain opening shows; so does the page in view when a dialog ends.
TEST_F(PreferencesDialog, OpensOnThePageUsedLastAndOnlyOnce) {
    struct Shown {
        SInt16 page, itemList;
        Boolean popupActive;
    };
    std::vector<Shown> shown;
    auto look = [&] {
        CPreferencesDialog* d = FrontPreferences();
        shown.push_back({d->GetCategoryID(), d->GetDITLid(), d->FindViewByID(CPreferencesDialog::kCategoryItem)->IsActive()});
    };
    CPreferencesDialog* first = nullptr;
    CPreferencesDialog* afterSecond = nullptr;
    Run(0, [&](guitest::DialogScript& s) -> Actions {
        return {look,
                [&] {
                    first = FrontPreferences();
                    CPreferencesDialog::ChoosePreferences(0);
                    afterSecond = FrontPreferences();
                },
                s.Click(CPreferencesDialog::kCancelItem)};
    });
    Run(5, [&](guitest::DialogScript& s) -> Actions { return {look, s.Click(CPreferencesDialog::kCancelItem)}; });
    Run(0, [&](guitest::DialogScript& s) -> Actions {
        return {look, ShowPage(7), s.Click(CPreferencesDialog::kCancelItem)};
    });
    Run(0, [&](guitest::DialogScript& s) -> Actions { return {look, s.Click(CPreferencesDialog::kCancelItem)}; });

    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[0].page, 1);
    EXPECT_EQ(shown[0].itemList, CPreferencesDialog::kColorsPage);
    EXPECT_TRUE(shown[0].popupActive);
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(afterSecond, first) << "no second dialog";
    EXPECT_EQ(shown[1].itemList, CPreferencesDialog::kEmailPage);
    EXPECT_FALSE(shown[1].popupActive) << "a page opened alone";
    EXPECT_EQ(shown[2].itemList, CPreferencesDialog::kEmailPage);
    EXPECT_TRUE(shown[2].popupActive);
    EXPECT_EQ(shown[3].itemList, CPreferencesDialog::kDeviceDefaultsPage) << "the page in view when it was cancelled";
    EXPECT_FALSE(CPreferencesDialog::cExistsFlag);
}

// OK hands back what was typed on every page visited, the page left
// before as well as the one in view; Cancel hands back nothing, though
// the pages left were saved into the dialog's copies.
TEST_F(PreferencesDialog, OKHandsBackEveryPageVisitedAndCancelNone) {
    auto edit = [&](guitest::DialogScript& s, SInt16 end) -> Actions {
        return {ShowPage(2), s.Type(CPreferencesDialog::kCommunityItem, "nightowl"), ShowPage(5),
                s.Type(CPreferencesDialog::kPrimaryHostItem, "ops:pw@mail.example"), ShowPage(9),
                s.Type(CPreferencesDialog::kUpperBoundItem, "250"), ShowPage(6), s.Click(end)};
    };
    Run(0, [&](guitest::DialogScript& s) { return edit(s, CPreferencesDialog::kCancelItem); });
    Str255 host;
    gMailServer->GetMailServerAddr(host);
    EXPECT_EQ(tqtest::P(host), "");
    EXPECT_EQ(owners.Stored(1001), "");
    EXPECT_EQ(owners.Stored(1018), "");
    EXPECT_EQ(owners.Stored(1044), "");

    Run(0, [&](guitest::DialogScript& s) { return edit(s, CPreferencesDialog::kOKItem); });
    gMailServer->GetMailServerAddr(host);
    EXPECT_EQ(tqtest::P(host), "ops:pw@mail.example");
    EXPECT_EQ(owners.Stored(1001), "086e696768746f776c");
    EXPECT_EQ(owners.Stored(1044), "000000fa");
    EXPECT_EQ(owners.Stored(1026), "00") << "the page in view, unchanged, is written too";
    EXPECT_EQ(CPreferencesDialog::cDefaultPrefCategory, 6);
}

// OK without a colour changed leaves the colour table unwritten and the
// maps alone; a colour changed on the first page is stored, and every map
// drawn in the application's colours takes the new background, a map with
// colours of its own does not.
TEST_F(PreferencesDialog, AChangedColourReachesTheMapsThatUseTheApplicationsColours) {
    auto* shared = New<ColourDoc>(&ColourDoc::IColourDoc, FALSE);
    auto* own = New<ColourDoc>(&ColourDoc::IColourDoc, TRUE);
    Run(0, [&](guitest::DialogScript& s) -> Actions { return {s.Click(CPreferencesDialog::kOKItem)}; },
        {shared, own});
    EXPECT_TRUE(shared->applied.empty());
    EXPECT_EQ(owners.Stored(CColorDefinitions::kPrefXML), "");
    EXPECT_EQ(owners.Stored(1026), "00");

    const RGBColor red = {0xFFFF, 0, 0};
    Run(0,
        [&](guitest::DialogScript& s) -> Actions {
            return {[&] { FrontPreferences()->SetItemColor(CPreferencesDialog::kFirstColorItem, &red); },
                    s.Click(CPreferencesDialog::kOKItem)};
        },
        {shared, own});
    EXPECT_EQ(shared->applied, std::vector<Boolean>{TRUE});
    EXPECT_TRUE(own->applied.empty());
    EXPECT_NE(owners.Stored(CColorDefinitions::kPrefXML), "");
    RGBColor background = {0, 0, 0};
    gColorDefs->GetBackgroundColor(&background);
    EXPECT_EQ(background.red, 0xFFFF);
    EXPECT_EQ(background.green, 0);
    shared->Dispose();
    own->Dispose();
}

// A sender the mail service would not keep (not printable ASCII) keeps the
// E-Mail page when another page is chosen: the alert, the pop-up back on
// E-Mail, the field selected.
TEST_F(PreferencesDialog, ASenderOutsideASCIIKeepsTheEmailPage) {
    guitest::AlertHook alerts;
    SInt16 page = 0, itemList = 0;
    SInt32 keyboard = 0;
    Run(5, [&](guitest::DialogScript& s) -> Actions {
        return {s.Type(CPreferencesDialog::kSenderItem, "w\u00e4tcher@example.test"), ShowPage(6),
                [&] {
                    page = FrontPreferences()->GetCategoryID();
                    itemList = FrontPreferences()->GetDITLid();
                    keyboard = guitest::ModalScenario::GopherID();
                },
                s.Click(CPreferencesDialog::kCancelItem)};
    });
    EXPECT_EQ(alerts.Lists(), std::vector<SInt16>{CPreferencesDialog::kAddressAlert});
    EXPECT_EQ(page, 5);
    EXPECT_EQ(itemList, CPreferencesDialog::kEmailPage);
    EXPECT_EQ(keyboard, CPreferencesDialog::kSenderItem);
}

// The style pop-up only adds bits: Bold then Italic mark both (and not
// Plain Text); Plain Text clears them and is marked alone.
TEST_F(PreferencesDialog, TheStylePopupMarksEveryBitOfTheStyle) {
    auto marks = [] {
        FrontPreferences()->UpdateMenus();
        std::string shown;
        OpaqueMenuRef* menu = gBartender->FindMacMenu(CPreferencesDialog::kStyleMenu);
        for (size_t i = 0; menu && i < 4; ++i) shown += menu->items[i].mark == kMenuCheckMark ? "x" : "-";
        return shown;
    };
    std::vector<std::string> shown;
    Run(7, [&](guitest::DialogScript& s) -> Actions {
        return {[&] {
                    shown.push_back(marks());
                    FrontPreferences()->DoCommand(CGraphEditPane::cmdBold);
                    FrontPreferences()->DoCommand(CGraphEditPane::cmdBold + 1);
                    shown.push_back(marks());
                    FrontPreferences()->DoCommand(CGraphEditPane::cmdPlain);
                    shown.push_back(marks());
                },
                s.Click(CPreferencesDialog::kCancelItem)};
    });
    EXPECT_EQ(shown, (std::vector<std::string>{"x---", "-xx-", "x---"}));
}

// The Log Files page over the live logs: with no row selected Edit and
// Remove are off and the description asks for a choice; the Outages log
// can be edited, not removed; a log of the user's own can be removed, and
// is gone from the live list even though the dialog is then cancelled.
TEST_F(PreferencesDialog, TheLogFilesPageActsOnTheLiveLogs) {
    guitest::LiveEventLogs logs;
    CEventLogFile* extra = New<CEventLogFile>([](CEventLogFile* l) { l->IEventLogFile("Extra"_p, 0); });
    gEventLogList->AddEventLog(extra);
    struct Buttons {
        Boolean edit, remove;
        std::string description;
    };
    std::vector<Buttons> shown;
    auto look = [&] {
        CPreferencesDialog* d = FrontPreferences();
        Str255 text;
        d->GetItemText(CPreferencesDialog::kLogDescriptionItem, text);
        shown.push_back({d->FindViewByID(302)->IsActive(), d->FindViewByID(304)->IsActive(), tqtest::P(text)});
    };
    auto select = [&](const std::string& name) {
        return [&, name] { FrontPreferences()->GetEventLogFileTable()->SetSelectedLogFile(logs.Find(name)); };
    };
    Run(3, [&](guitest::DialogScript& s) -> Actions {
        return {look, select("Outages"), look, select("Extra"), look, s.Click(304), look,
                s.Click(CPreferencesDialog::kCancelItem)};
    });
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_FALSE(shown[0].edit);
    EXPECT_FALSE(shown[0].remove);
    EXPECT_EQ(shown[0].description, "Select the name of a log file to see more information about it.");
    EXPECT_TRUE(shown[1].edit);
    EXPECT_FALSE(shown[1].remove) << "a special log stays";
    EXPECT_NE(shown[1].description, shown[0].description);
    EXPECT_TRUE(shown[2].edit);
    EXPECT_TRUE(shown[2].remove);
    EXPECT_FALSE(shown[3].edit) << "no row once the log is gone";
    EXPECT_EQ(logs.Find("Extra"), nullptr) << "removed at once, whatever ends the dialog";
    EXPECT_NE(logs.Find("Outages"), nullptr);
}

namespace {

// The program's built-in icons, for the icon chooser.
class BuiltInIcons {
public:
    BuiltInIcons() : itsPrevious(gIconDatabase) {
        gIconDatabase = New<CIconDatabase>(&CIconDatabase::IIconDatabase);
        gIconDatabase->SortIcons();
        gIconDatabase->AssignIconIDs();
    }
    ~BuiltInIcons() {
        CObject::ForgetCObject(&gIconDatabase);
        gIconDatabase = itsPrevious;
    }
    BuiltInIcons(const BuiltInIcons&) = delete;
    BuiltInIcons& operator=(const BuiltInIcons&) = delete;

private:
    CIconDatabase* itsPrevious;
};

// A stored string preference: its length, then its text; a stored short.
std::string StoredP(const std::string& text) { return char(text.size()) + text; }
std::string StoredShort(UInt16 value) { return {char(value >> 8), char(value & 0xFF)}; }

// The shape pop-up's "Icon..." chosen, as its menu's tracking ends: the
// item shown and its command, sent from Qt's loop so that the chooser's
// modal loop runs as from a click.
void ChooseIconShape(SInt16 popupItem) {
    qttest::RepeatFromQt([popupItem] {
        CPreferencesDialog* prefs = FrontPreferences();
        auto* popup = prefs ? dynamic_cast<CPopUpControl*>(prefs->FindViewByID(popupItem)) : nullptr;
        if (!popup) {
            ADD_FAILURE() << "no shape pop-up";
            return true;
        }
        const SInt16 icon = popup->GetNumItems();
        popup->SetSelection(icon);
        prefs->DoCommand(gBartender->FindCmdNumber(popup->GetMenuID(), icon));
        return true;
    });
}

}  // namespace

// The defaults pages' nested dialogs: "Edit Default Label..." opens the
// editor of texts with variables on the label in its shown form, and the
// shape pop-up's "Icon..." the icon chooser. What is confirmed there
// reaches the preference with OK; what is cancelled there does not (the
// pop-up shows the shape kept), and neither does a confirmed edit the
// preferences' own Cancel drops.
TEST_F(PreferencesDialog, TheDefaultsPagesNestedDialogsChangeAPreferenceOnlyWhenConfirmed) {
    BuiltInIcons icons;
    constexpr SInt16 kOK = CPreferencesDialog::kOKItem, kCancel = CPreferencesDialog::kCancelItem;
    enum Nested { kLabel, kIcon };
    const struct {
        const char* name;
        SInt16 page;
        Nested nested;
        SInt16 nestedEnd;
        SInt16 end;
        SInt16 pref;
        std::string stored;  // empty for the icon chosen
    } rows[] = {
        {"device label confirmed", 7, kLabel, CVariableDialog::kOKItem, kOK, 1035, StoredP("${NICKNAME} ${COMMENT}")},
        {"network label cancelled", 8, kLabel, CVariableDialog::kCancelItem, kOK, 1042, StoredP("${IFNAME}")},
        {"device label confirmed, preferences cancelled", 7, kLabel, CVariableDialog::kOKItem, kCancel, 1035,
         std::string(1, '\0')},
        {"network icon chosen", 8, kIcon, CIconDialog::kOKItem, kOK, 1036, ""},
        {"device icon cancelled", 7, kIcon, CIconDialog::kCancelItem, kOK, 1029, StoredShort(0xFFFF)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        CRouterPaneDefaults::SetDefaultLabelFormatString("${COMMENT}"_p);
        CNetworkPaneDefaults::SetDefaultLabelFormatString("${IFNAME}"_p);
        CRouterPaneDefaults::SetDefaultVertexShape(-1);
        CNetworkPaneDefaults::SetDefaultVertexShape(-2);
        // Cleared: what the run stores, or a single NUL byte for nothing.
        const char nothing = 0;
        owners.settings.Prefs()->SetPref(row.pref, &nothing, 1);
        const SInt16 base = SInt16(row.page * 100);
        std::string shownLabel;
        CIconDialog* chooser = nullptr;
        RIconID chosen;
        SInt16 shapeShown = 0;
        Run(row.page, [&](guitest::DialogScript& s) -> Actions {
            Actions actions;
            if (row.nested == kLabel) {
                actions = {s.Click(SInt16(base + CPreferencesDialog::kLabelItem)),
                           [&] {
                               auto* editor = dynamic_cast<CVariableDialog*>(FrontDialog());
                               ASSERT_NE(editor, nullptr) << "the label editor";
                               Handle text = editor->GetVariableText()->GetTextHandle();
                               shownLabel.assign(*text, size_t(XGetHandleSize(text)));
                           },
                           s.Type(CVariableDialog::kTextItem, "<Smart Name> <Comment>")};
            } else {
                actions = {[base] { ChooseIconShape(SInt16(base + CPreferencesDialog::kShapeItem)); },
                           [&] {
                               chooser = dynamic_cast<CIconDialog*>(FrontDialog());
                               ASSERT_NE(chooser, nullptr) << "the icon chooser";
                               chooser->GetIconGrid()->ChangeSelection(2);
                               chosen = chooser->GetIconGrid()->GetIconID();
                           }};
            }
            actions.push_back(s.Click(row.nestedEnd));
            actions.push_back([&] {
                ASSERT_NE(FrontPreferences(), nullptr) << "back in the preferences";
                shapeShown = FrontPreferences()->GetItemPopup(SInt16(base + CPreferencesDialog::kShapeItem));
            });
            actions.push_back(s.Click(row.end));
            return actions;
        });
        if (row.nested == kLabel) {
            EXPECT_EQ(shownLabel, row.page == 7 ? "<Comment>" : "<Interface Name>");
        } else {
            ASSERT_NE(chooser, nullptr);
            if (row.nestedEnd == CIconDialog::kOKItem) {
                EXPECT_TRUE(chosen.IsValid());
            }
            EXPECT_EQ(shapeShown, row.nestedEnd == CIconDialog::kOKItem ? 6 : 1) << "Icon... or the rectangle kept";
        }
        const std::string expected =
            row.stored.empty() ? StoredShort(UInt16(chosen.GetNumber() & 0xFFFF)) : row.stored;
        EXPECT_EQ(owners.StoredBytes(row.pref), expected);
    }
}
