// The map settings dialog over a map window, run through Edit > Map
// Settings' entry by the dialog kit as a user would, against a settings
// folder of its own (the custom icon folder takes the pictures): a table of
// what the colour boxes and swatches hand the map on OK and Cancel, then
// the background picture chosen in the file dialog, refused when it is no
// picture or has gone, and removed with its box off.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "CColorChoicePane.h"
#include "CColorDefinitions.h"
#include "CDesktop.h"
#include "CPathNameText.h"
#include "CGraphEditPane.h"
#include "CMapSettingsDialog.h"
#include "CTQDoc.h"
#include "CWindow.h"
#include "TestSupport.h"
#include "support/DialogKit.h"
#include "support/MapDocumentFixture.h"
#include "support/QtTestFileDialog.h"
#include "support/SettingsFolder.h"

namespace {

CGenericDLOGDirector* FrontSettingsDialog() {
    CWindow* window = gDesktop ? gDesktop->GetTopWindow() : nullptr;
    return window ? dynamic_cast<CGenericDLOGDirector*>(window->GetSupervisor()) : nullptr;
}

// Counts the map pane's background announcements (ApplyBackgroundColor).
class SettingsBackgroundListener : public CCollaborator {
public:
    void ProviderChanged(CCollaborator*, SInt32 reason, void*) override {
        if (reason == kBackgroundApplied) ++itsApplied;
    }
    static constexpr SInt32 kBackgroundApplied = SInt32(0x12340010);
    SInt32 itsApplied = 0;

protected:
    ~SettingsBackgroundListener() override = default;
};

RGBColor SettingsShade(SInt32 n) { return RGBColor{UInt16(0x1000 * n + 1), UInt16(0xFFFF - 0x100 * n), UInt16(0x0F0F)}; }

bool SettingsSameColor(const RGBColor& a, const RGBColor& b) { return a.red == b.red && a.green == b.green && a.blue == b.blue; }

class MapSettings : public guitest::MapDocumentFixture {
protected:
    void SetUp() override {
        MapDocumentFixture::SetUp();
        settings = std::make_unique<tqtest::SettingsFolder>();
        listener = New<SettingsBackgroundListener>(&SettingsBackgroundListener::ICollaborator);
        NewMap();
    }
    void TearDown() override {
        CObject::ForgetCObject(&listener);
        MapDocumentFixture::TearDown();
        settings.reset();
    }
    void NewMap() {
        doc = New<CTQDoc>(&CTQDoc::IGenericDoc, static_cast<CGenericApp*>(app));
        doc->NewFile();
        graph = dynamic_cast<CGraphEditPane*>(doc->GetMainGraph());
        ASSERT_NE(graph, nullptr);
        listener->itsApplied = 0;
        listener->DependUpon(graph);
    }
    // A new application (each runs its loop once) and a new map.
    void NextRun() {
        CObject::ForgetCObject(&app);
        app = New<guitest::MapDocumentApp>(&guitest::MapDocumentApp::IMapDocumentApp);
        gGopher = app;
        gDaemon = app;
        NewMap();
    }
    // Runs the dialog under the script; `read` runs at the end of the
    // run, while the map is still open (the application's quit closes it,
    // unchanged).
    void Run(std::function<std::vector<guitest::DialogScript::Action>(guitest::DialogScript&)> actions,
             std::function<void()> read) {
        guitest::DialogScript script(FrontSettingsDialog);
        script.Run(
            app,
            [&] {
                result = CMapSettingsDialog::ChooseMapSettings(doc);
                read();
                doc->SetChanged(FALSE);
            },
            actions(script));
    }
    static guitest::DialogScript::Action SetSwatch(SInt16 item, RGBColor color) {
        return [item, color] {
            auto* swatch = dynamic_cast<CColorChoicePane*>(FrontSettingsDialog()->GetWindow()->FindViewByID(item));
            ASSERT_NE(swatch, nullptr);
            swatch->SetColor(&color);
        };
    }
    std::string Background() {
        std::string name;
        return graph->GetBackgroundImage(&name) ? name : "(none)";
    }
    std::string Picture(const std::string& name) {
        const std::string path = settings->Scratch(name);
        tqtest::WriteFileBytes(path, tqtest::ReadFileBytes(std::string(TQ_TEST_DATA_DIR) + "/map_window.png"));
        return path;
    }

    std::unique_ptr<tqtest::SettingsFolder> settings;
    CTQDoc* doc = nullptr;
    CGraphEditPane* graph = nullptr;
    SettingsBackgroundListener* listener = nullptr;
    Boolean result = FALSE;
};

using SettingsActions = std::vector<guitest::DialogScript::Action>;

}  // namespace

// The colour box and swatches: each row's actions, the button that ends
// the dialog, then the map's flag, its own table's background colour
// (code 15: swatch 1), whether the background was applied anew, the
// changed flag and the answer. The map starts with its own colours off and
// unchanged.
TEST_F(MapSettings, TheColourBoxAndSwatchesReachTheMapOnlyOnOK) {
    struct Row {
        const char* name;
        Boolean startUsing;
        std::function<SettingsActions(guitest::DialogScript&)> actions;
        Boolean using_;
        Boolean backgroundIsShade;
        Boolean applied;
        Boolean changed;
        Boolean answer;
    };
    const RGBColor shade = SettingsShade(3);
    const std::vector<Row> rows = {
        {"OK without changes still marks the map changed", FALSE,
         [](guitest::DialogScript& s) -> SettingsActions { return {s.Click(CMapSettingsDialog::kOKItem)}; }, FALSE, FALSE,
         FALSE, TRUE, TRUE},
        {"Cancel keeps everything", FALSE,
         [&](guitest::DialogScript& s) -> SettingsActions {
             return {SetSwatch(1, shade), s.Click(CMapSettingsDialog::kUseColorsItem),
                     s.Click(CMapSettingsDialog::kCancelItem)};
         },
         FALSE, FALSE, FALSE, FALSE, FALSE},
        {"a colour edited with the box off is kept, not drawn", FALSE,
         [&](guitest::DialogScript& s) -> SettingsActions {
             return {SetSwatch(1, shade), s.Click(CMapSettingsDialog::kOKItem)};
         },
         FALSE, TRUE, FALSE, TRUE, TRUE},
        {"the box turned on redraws without a colour changed", FALSE,
         [](guitest::DialogScript& s) -> SettingsActions {
             return {s.Click(CMapSettingsDialog::kUseColorsItem), s.Click(CMapSettingsDialog::kOKItem)};
         },
         TRUE, FALSE, TRUE, TRUE, TRUE},
        {"the box turned off redraws", TRUE,
         [](guitest::DialogScript& s) -> SettingsActions {
             return {s.Click(CMapSettingsDialog::kUseColorsItem), s.Click(CMapSettingsDialog::kOKItem)};
         },
         FALSE, FALSE, TRUE, TRUE, TRUE},
        {"a colour edited with the box on redraws", TRUE,
         [&](guitest::DialogScript& s) -> SettingsActions {
             return {SetSwatch(1, shade), s.Click(CMapSettingsDialog::kOKItem)};
         },
         TRUE, TRUE, TRUE, TRUE, TRUE},
    };
    Boolean first = TRUE;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (!first) NextRun();
        first = FALSE;
        doc->SetUsingColorDefinitions(row.startUsing);
        doc->SetChanged(FALSE);
        Boolean using_ = FALSE, changed = FALSE;
        SInt32 applied = 0;
        RGBColor background;
        Run(row.actions, [&] {
            using_ = doc->IsUsingColorDefinitions();
            changed = doc->GetChanged();
            applied = listener->itsApplied;
            doc->GetPrivateColorDefinitions()->GetColor(CColorDefinitions::kBackground, &background);
        });
        EXPECT_EQ(result, row.answer);
        EXPECT_EQ(using_, row.using_);
        EXPECT_EQ(SettingsSameColor(background, shade), bool(row.backgroundIsShade));
        EXPECT_EQ(applied > 0, bool(row.applied));
        EXPECT_EQ(changed, row.changed);
    }
}

// Swatch n shows and edits colour code kUserColorCodes[n - 1] of the map's own
// table, and its label names that colour.
TEST_F(MapSettings, EachSwatchEditsItsColourCode) {
    CColorDefinitions* own = doc->GetPrivateColorDefinitions();
    for (SInt32 n = 0; n < CMapSettingsDialog::kColorItemCount; ++n) {
        const RGBColor c = SettingsShade(n + 1);
        own->SetColor(CColorDefinitions::kUserColorCodes[n], &c);
    }
    const std::vector<SInt16> codes = {CColorDefinitions::kBackground, CColorDefinitions::kLinks,
                                       CColorDefinitions::kAnts,       CColorDefinitions::kDiscover,
                                       CColorDefinitions::kUp,         CColorDefinitions::kWarning,
                                       CColorDefinitions::kAlarm,      CColorDefinitions::kDown,
                                       CColorDefinitions::kAcknowledge, CColorDefinitions::kNetworks,
                                       CColorDefinitions::kLabels,     CColorDefinitions::kUnknown};
    std::vector<std::string> shown, labels;
    Run(
        [&](guitest::DialogScript& s) -> SettingsActions {
            SettingsActions actions = {[&] {
                for (SInt16 item = 1; item <= 12; ++item) {
                    RGBColor c;
                    FrontSettingsDialog()->GetItemColor(item, &c);
                    shown.push_back(SettingsSameColor(c, SettingsShade(item)) ? "same" : "other");
                    Str255 label;
                    FrontSettingsDialog()->GetItemText(SInt16(item + 12), label);
                    labels.push_back(tqtest::P(label));
                }
            }};
            for (SInt16 item = 1; item <= 12; ++item) actions.push_back(SetSwatch(item, SettingsShade(20 - item)));
            actions.push_back(s.Click(CMapSettingsDialog::kOKItem));
            return actions;
        },
        [&] {
            for (SInt32 n = 0; n < CMapSettingsDialog::kColorItemCount; ++n) {
                RGBColor c;
                own->GetColor(codes[size_t(n)], &c);
                EXPECT_TRUE(SettingsSameColor(c, SettingsShade(19 - n))) << "code " << codes[size_t(n)];
            }
        });
    EXPECT_EQ(shown, std::vector<std::string>(12, "same"));
    EXPECT_EQ(labels, (std::vector<std::string>{"Background:", "Link:", "Ants:", "Discovery:", "Up:", "Warning:",
                                                 "Alarm:", "Down:", "Acknowledged:", "Networks:", "Labels:",
                                                 "Unknown:"}));
}

// A PNG chosen with Browse or by a click in the path field (each enabled
// only with its box on) becomes the map's picture on OK: copied into the
// custom icon folder, the background vertex naming it; the window's title
// names the map.
TEST_F(MapSettings, APictureChosenInTheFileDialogBecomesTheMapsBackground) {
    for (const SInt16 chooser : {SInt16(CMapSettingsDialog::kBrowseItem), SInt16(CMapSettingsDialog::kImageFileItem)}) {
        SCOPED_TRACE(chooser == CMapSettingsDialog::kBrowseItem ? "Browse..." : "the path field");
        if (chooser != CMapSettingsDialog::kBrowseItem) NextRun();
        const std::string png = Picture("floor.png");
        guitest::AlertHook alerts;
        std::vector<Boolean> enabled;
        std::string title, field, background, mapName;
        Run(
            [&](guitest::DialogScript& s) -> SettingsActions {
                // Browse... is enabled, the field chooses on a click.
                auto active = [&] {
                    CView* view = FrontSettingsDialog()->GetWindow()->FindViewByID(chooser);
                    auto* path = dynamic_cast<CPathNameText*>(view);
                    enabled.push_back(path ? path->GetClickChooser() != CPathNameText::kClickSelects
                                           : view != nullptr && view->IsActive());
                };
                return {active, s.Click(CMapSettingsDialog::kUseImageItem), active,
                        [&] { qttest::AnswerNextFileDialog(png.c_str()); }, s.Click(chooser),
                        [&] {
                            Str255 text;
                            FrontSettingsDialog()->GetWindow()->GetTitle(text);
                            title = tqtest::P(text);
                            FrontSettingsDialog()->GetItemText(CMapSettingsDialog::kImageFileItem, text);
                            field = tqtest::P(text);
                        },
                        s.Click(CMapSettingsDialog::kOKItem)};
            },
            [&] {
                background = Background();
                XFile file;
                EXPECT_TRUE(doc->GetBackgroundImage(&file));
                EXPECT_TRUE(file.Exists());
                Str255 name;
                doc->GetName(name);
                mapName = tqtest::P(name);
            });
        EXPECT_TRUE(result);
        EXPECT_EQ(alerts.Lists(), std::vector<SInt16>{});
        EXPECT_EQ(enabled, (std::vector<Boolean>{FALSE, TRUE}));
        EXPECT_EQ(title, "Map Settings: " + mapName);
        EXPECT_EQ(field, png);
        EXPECT_EQ(background, "floor.png");
        EXPECT_EQ(tqtest::ReadFileBytes(settings->Item("Custom Icons/floor.png")), tqtest::ReadFileBytes(png));
    }
}

// A file of that name already in the folder with other bytes is kept: the
// picture takes a new name beside it. One with the same bytes is used.
TEST_F(MapSettings, APictureNeverReplacesAnotherFileOfItsName) {
    const std::string png = Picture("floor.png");
    ASSERT_EQ(mkdir(settings->Item("Custom Icons").c_str(), 0700), 0);
    tqtest::WriteFileBytes(settings->Item("Custom Icons/floor.png"), "other bytes");
    XFile picture(png.c_str());
    doc->SetBackgroundImage(&picture);
    EXPECT_EQ(Background(), "floor.png.1");
    EXPECT_EQ(tqtest::ReadFileBytes(settings->Item("Custom Icons/floor.png")), "other bytes");
    doc->SetBackgroundImage(&picture);
    EXPECT_EQ(Background(), "floor.png.2") << "the copy of another name is not the same file";
    XFile inFolder(settings->Item("Custom Icons/floor.png.1").c_str());
    doc->SetBackgroundImage(&inFolder);
    EXPECT_EQ(Background(), "floor.png.1");
}

// A file that is no picture is refused when chosen (alert 537 naming it,
// the field as it was); a chosen picture that is gone by OK is refused
// there, and the dialog stays up until Cancel, which leaves the map
// without a picture.
TEST_F(MapSettings, AMissingOrUnreadablePictureIsRefusedWithAnAlert) {
    const std::string text = settings->Scratch("notes.png");
    tqtest::WriteFileBytes(text, "not a picture at all");
    const std::string png = Picture("gone.png");
    guitest::AlertHook alerts;
    std::vector<std::string> fields;
    std::string background;
    Boolean stayed = FALSE;
    auto field = [&] {
        Str255 t;
        FrontSettingsDialog()->GetItemText(CMapSettingsDialog::kImageFileItem, t);
        fields.push_back(tqtest::P(t));
    };
    Run(
        [&](guitest::DialogScript& s) -> SettingsActions {
            return {s.Click(CMapSettingsDialog::kUseImageItem),
                    [&] { qttest::AnswerNextFileDialog(text.c_str()); },
                    s.Click(CMapSettingsDialog::kBrowseItem),
                    field,
                    [&] { qttest::AnswerNextFileDialog(png.c_str()); },
                    s.Click(CMapSettingsDialog::kBrowseItem),
                    field,
                    [&] { unlink(png.c_str()); },
                    s.Click(CMapSettingsDialog::kOKItem),
                    [&] { stayed = FrontSettingsDialog() && FrontSettingsDialog()->GetDismissCmd() == 0; },
                    s.Click(CMapSettingsDialog::kCancelItem)};
        },
        [&] { background = Background(); });
    EXPECT_FALSE(result);
    EXPECT_TRUE(stayed);
    ASSERT_EQ(alerts.alerts.size(), 2u);
    EXPECT_EQ(alerts.alerts[0].list, CMapSettingsDialog::kAlertBadPicture);
    EXPECT_EQ(alerts.alerts[0].texts[0], "notes.png");
    EXPECT_EQ(alerts.alerts[1].list, CMapSettingsDialog::kAlertBadPicture);
    EXPECT_EQ(alerts.alerts[1].texts[0], "gone.png");
    ASSERT_EQ(fields.size(), 2u);
    EXPECT_EQ(fields[0], "(none selected)") << "the refused file is not shown";
    EXPECT_EQ(fields[1], png);
    EXPECT_EQ(background, "(none)");
}

// With its box off, OK removes the map's picture although the field still
// names the file, which stays as it was.
TEST_F(MapSettings, UncheckingTheBoxRemovesThePictureOnOK) {
    const std::string png = Picture("floor.png");
    XFile picture(png.c_str());
    doc->SetBackgroundImage(&picture);
    ASSERT_EQ(Background(), "floor.png");
    std::string before, after, background;
    auto field = [&](std::string* into) {
        return [this, into] {
            Str255 t;
            FrontSettingsDialog()->GetItemText(CMapSettingsDialog::kImageFileItem, t);
            *into = tqtest::P(t);
        };
    };
    Run(
        [&](guitest::DialogScript& s) -> SettingsActions {
            return {field(&before), s.Click(CMapSettingsDialog::kUseImageItem), field(&after),
                    s.Click(CMapSettingsDialog::kOKItem)};
        },
        [&] { background = Background(); });
    EXPECT_TRUE(result);
    EXPECT_EQ(before, settings->Item("Custom Icons/floor.png"));
    EXPECT_EQ(after, before);
    EXPECT_EQ(background, "(none)");
}
