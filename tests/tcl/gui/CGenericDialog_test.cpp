// Generic dialogs: items with their title markers, group borders under
// their items, the accessors by item number and their misuse, named panes
// from the registry, the look of one dialog against its golden picture,
// a paged dialog switching pages through command 102 in a modal run, and
// path fields that choose their file on a click.
#include "CGenericDialog.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "CApplication.h"
#include "CButton.h"
#include "CCheckBox.h"
#include "CColorChoicePane.h"
#include "CGenericICONPane.h"
#include "CIconPane.h"
#include "CGenericDLOGDirector.h"
#include "CGenericDLOGPane.h"
#include "CGenericDlogBorder.h"
#include "CIntegerText.h"
#include "CPanorama.h"
#include "CPathNameText.h"
#include "CScrollPane.h"
#include "CGenericHelpText.h"
#include "XMemory.h"
#include "CStaticText.h"
#include "CStringArray.h"
#include "CStringTable.h"
#include "CTabControl.h"
#include "CTask.h"
#include "TestSupport.h"
#include "UInspectorViews.h"
#include "UStandardAlert.h"
#include "XCanvasWindow.h"
#include "XFile.h"
#include "XGraphics.h"
#include "XQtGraphics.h"
#include "XQtPort.h"
#include "support/Goldens.h"
#include "support/ModalScenario.h"
#include "support/QtTestFileDialog.h"
#include "support/QtTestInput.h"

namespace {

// Dialog 2010 or 2011's director; the paged one loads page 2011 + the tab
// chosen at command 102.
class PollDirector : public CGenericDLOGDirector {
public:
    void DoCommand(SInt32 command) override {
        commands.push_back(command);
        if (command == CTabControl::kPageChangedCmd) {
            auto* tabs = static_cast<CTabControl*>(FindViewByID(2));
            auto* page = static_cast<CGenericDLOGPane*>(FindViewByID(3));
            page->SpecifyDITLItems(SInt16(2011 + tabs->GetValue()), 10);
            return;
        }
        CGenericDLOGDirector::DoCommand(command);
    }
    void DoKeyDown(char theChar, UInt8 keyCode, EventRecord* event) override {
        keys.push_back(theChar);
        CGenericDLOGDirector::DoKeyDown(theChar, keyCode, event);
    }
    CBureaucrat* Gopher() const { return itsGopher; }
    std::vector<SInt32> commands;
    std::vector<char> keys;

protected:
    ~PollDirector() override = default;
};

class GenericDialogs : public testing::Test {
protected:
    void SetUp() override {
        qttest::Source();
        app = New<CApplication>(&CApplication::IApplication, FourCC("TQgd"));
    }
    void TearDown() override {
        UStandardAlert::SetRecorder(nullptr);
        CObject::ForgetCObject(&director);
        CObject::ForgetCObject(&app);
        CView::ForceNextPrepare();
    }
    PollDirector* Make(SInt16 dlogId) {
        return New<PollDirector>(&CGenericDLOGDirector::IDLOGDirector, dlogId,
                                 static_cast<CDirectorOwner*>(gApplication));
    }
    CApplication* app = nullptr;
    PollDirector* director = nullptr;
};

CPane* GenericMadeByMaker(CDLOGDialog* dialog, const DialogItemPlace& place, const UDialogItems::Overloaded&) {
    return New<CStaticText>([&](CStaticText* t) {
        t->IEditText(place.enclosure, dialog, place.width, place.height, place.left, place.top, sizingSticky,
                     sizingSticky, -1);
    });
}

}  // namespace

// Markers set the face and alignment and leave the text; the group border
// goes under the items it holds and the title that crosses its top edge
// stays beside it; the check box draws in the window font; accessors read
// and write by item number.
TEST_F(GenericDialogs, ItemsFollowTheirMarkersAndGroups) {
    director = Make(2010);
    CGenericDialog* dialog = director->GetGenericDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->Scrolls());
    Rect sizes;
    dialog->GetSizeRect(&sizes);
    EXPECT_EQ(sizes.top, 5);
    EXPECT_EQ(sizes.left, 5);

    auto* border = dynamic_cast<CGenericDlogBorder*>(director->FindViewByID(3));
    ASSERT_NE(border, nullptr);
    EXPECT_EQ(dialog->GetPanorama()->NthSubview(1), border) << "drawn first, under the others";
    auto* title = dynamic_cast<CStaticText*>(director->FindViewByID(4));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->GetEnclosure(), dialog->GetPanorama());
    EXPECT_EQ(title->GetFontStyle(), bold);
    auto* label = dynamic_cast<CStaticText*>(director->FindViewByID(6));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->GetAlignCmd(), CStaticText::kAlignRight);
    EXPECT_EQ(label->GetEnclosure(), border);
    EXPECT_EQ(director->FindViewByID(5)->GetEnclosure(), border);
    EXPECT_EQ(director->FindViewByID(7)->GetEnclosure(), border);
    EXPECT_EQ(static_cast<CControl*>(director->FindViewByID(7))->GetMacControl()->kind,
              CControl::kCheckBoxKind + CControl::kUseWindowFont);

    Str255 text;
    director->GetItemText(4, text);
    EXPECT_EQ(tqtest::P(text), "Polling");
    director->GetItemText(6, text);
    EXPECT_EQ(tqtest::P(text), "Interval");
    director->SetItemNumericText(5, 300);
    EXPECT_EQ(director->GetItemNumericText(5), 300);
    director->GetItemText(5, text);
    EXPECT_EQ(tqtest::P(text), "300");
    director->SetItemText(4, SInt32(-42));
    director->GetItemText(4, text);
    EXPECT_EQ(tqtest::P(text), "-42");
    EXPECT_FALSE(director->GetItemCheckbox(7));
    director->SetItemCheckbox(7, TRUE);
    EXPECT_TRUE(director->GetItemCheckbox(7));
    director->SetItemEnable(7, FALSE);
    EXPECT_FALSE(director->FindViewByID(7)->IsActive());
    director->SetCmdEnable(100, FALSE);
    EXPECT_FALSE(director->FindViewByID(1)->IsActive());
    director->SetItemVisible(6, FALSE);
    EXPECT_FALSE(director->FindViewByID(6)->IsVisible());
}

// The inspector's item lines: each item's number, kind (the default
// button as "default"), whether it is enabled, its value and its text, in
// the order of the view lines.
TEST_F(GenericDialogs, TheInspectorListsEachItemWithItsKindValueAndText) {
    director = Make(2010);
    CGenericDialog* dialog = director->GetGenericDialog();
    dialog->SetDefaultCmd(100);
    director->SetItemNumericText(5, 42);
    director->SetItemCheckbox(7, TRUE);
    director->SetItemEnable(7, FALSE);
    dialog->Select();  // only what shows is listed
    std::string lines;
    UInspectorViews::AppendTree(7, dialog, &lines, TRUE);
    std::vector<std::string> items;
    for (size_t at = 0; (at = lines.find("item ", at)) != std::string::npos;) {
        const size_t end = lines.find('\n', at);
        items.push_back(lines.substr(at, end - at));
        at = end;
    }
    EXPECT_EQ(items, (std::vector<std::string>{
                         "item 7 3 group 1 0 ",
                         "item 7 5 edittext 1 2 42",
                         "item 7 6 statictext 1 8 Interval",
                         "item 7 7 checkbox 0 1 Log every poll",
                         "item 7 1 default 1 0 OK",
                         "item 7 2 button 1 0 Cancel",
                         "item 7 4 statictext 1 7 Polling",
                     }))
        << lines;
    // Windows that are not dialogs list no items.
    std::string plain;
    UInspectorViews::AppendTree(7, dialog, &plain);
    EXPECT_EQ(plain.find("item "), std::string::npos);
}

// A dialog begun without a field keeps the keyboard in its window; Return
// there, with no default button, goes to the director (the plain dialog
// drops it), and with one presses it.
TEST_F(GenericDialogs, ReturnWithoutADefaultButtonGoesToTheDirector) {
    director = Make(2011);
    director->BeginDialog(0);
    EXPECT_EQ(director->Gopher(), director->GetWindow()) << "no field: the window keeps the keyboard";
    EventRecord key = {keyDown, UInt32((0x24 << 8) | 13), 0, {0, 0}, 0};
    director->GetWindow()->DoKeyDown(13, 0x24, &key);
    EXPECT_EQ(director->keys, std::vector<char>{13});
    EXPECT_EQ(director->commands, std::vector<SInt32>{});
    director->GetGenericDialog()->SetDefaultCmd(100);
    director->GetWindow()->DoKeyDown(13, 0x24, &key);
    EXPECT_EQ(director->keys, std::vector<char>{13});
    EXPECT_EQ(director->commands, std::vector<SInt32>{100});
}

// A help text is made in its item's scroll pane, which gets a border when
// it has none; the caller's text is read, not taken. A label made a
// bordered field gets the frame and the alignment asked for.
TEST_F(GenericDialogs, HelpTextsAndBorderedFieldsAreMadeInTheirItems) {
    director = Make(2010);
    CGenericDialog* dialog = director->GetGenericDialog();
    auto* scroll = New<CScrollPane>([&](CScrollPane* p) {
        p->IScrollPane(dialog->GetPanorama(), dialog, 200, 60, 10, 10, sizingSticky, sizingSticky);
    });
    scroll->SetID(20);
    Handle text = XNewHandle("Polls every minute.", 19);
    CGenericHelpText* help = director->MakeHelpText(20, text, FALSE, TRUE);
    EXPECT_EQ(std::string(*text, size_t(XGetHandleSize(text))), "Polls every minute.");
    XDisposeHandle(text);
    EXPECT_EQ(scroll->GetPanorama(), help);
    EXPECT_EQ(help->GetInspectedText(), "Polls every minute.");
    EXPECT_FALSE(help->IsEditable());
    dialog->Select();
    EXPECT_TRUE(help->CanBeGopher()) << "selectable";
    EXPECT_TRUE(help->GetWhiteBackgroundOption());
    EXPECT_TRUE(scroll->GetWhiteBackground());
    ASSERT_NE(scroll->GetBorder(), nullptr);
    EXPECT_EQ(scroll->GetBorder()->GetBorderFlags(), 256);

    director->MakeBorderedTextField(4, CStaticText::kAlignRight);
    auto* title = static_cast<CStaticText*>(director->FindViewByID(4));
    ASSERT_NE(title->GetBorder(), nullptr);
    EXPECT_EQ(title->GetBorder()->GetBorderFlags(), 79);
    EXPECT_EQ(title->GetAlignCmd(), CStaticText::kAlignRight);
}

// A string table is made in its item's scroll pane, as its panorama, in
// the font asked for; an item that is no scroll pane fails the assertion.
TEST_F(GenericDialogs, AStringTableIsMadeInItsItemsScrollPane) {
    director = Make(2010);
    CGenericDialog* dialog = director->GetGenericDialog();
    auto* scroll = New<CScrollPane>([&](CScrollPane* p) {
        p->IScrollPane(dialog->GetPanorama(), dialog, 200, 60, 10, 10, sizingSticky, sizingSticky);
    });
    scroll->SetID(21);
    CStringTable* table = director->MakeStringTable(21, 1, 10);
    EXPECT_EQ(scroll->GetPanorama(), table);
    EXPECT_EQ(table->GetEnclosure(), scroll);
    auto* strings = New<CStringArray>(&CStringArray::IStringArray);
    strings->AddString("public"_p);
    table->SetArray(strings, TRUE);
    table->SetSelectedString("PUBLIC"_p);
    Str255 text;
    EXPECT_TRUE(table->GetSelectedString(text));
    EXPECT_EQ(tqtest::P(text), "public");
    EXPECT_ASSERTION(director->MakeStringTable(4, 1, 10), "(scp) && INSTANCEOF(scp, CScrollPane)");
}

// An accessor asked for the wrong kind of item, or for an item that is not
// there, fails with its assertion.
TEST_F(GenericDialogs, AnAccessorOfTheWrongKindFailsItsAssertion) {
    director = Make(2010);
    Str255 text;
    struct Case {
        const char* name;
        std::function<void()> call;
        const char* expression;
    } cases[] = {
        {"check box of a label", [&] { director->GetItemCheckbox(4); }, "(box) && INSTANCEOF(box, CCheckBox)"},
        {"check box of a button", [&] { director->GetItemCheckbox(1); }, "(box) && INSTANCEOF(box, CCheckBox)"},
        {"number of a label", [&] { director->GetItemNumericText(4); },
         "(intText) && INSTANCEOF(intText, CIntegerText)"},
        {"pop-up of a field", [&] { director->GetItemPopup(5); }, "(popup) && INSTANCEOF(popup, CPopUpControl)"},
        {"text of a button", [&] { director->GetItemText(1, text); }, "_IMPOSSIBLE_"},
        {"text of no item", [&] { director->GetItemText(40, text); }, "dlogText"},
        {"select a label", [&] { director->SelectTextField(4); }, "( text) && INSTANCEOF( text, CEditText)"},
        {"control value of no item", [&] { director->SetItemCheckbox(40, TRUE); },
         "(box) && INSTANCEOF(box, CControl)"},
        {"number box of a field", [&] { director->GetItemNumericBox(5); }, "(box) && INSTANCEOF(box, CNumericBox)"},
        {"number box of no item", [&] { director->SetItemNumericBox(40, 1); },
         "(box) && INSTANCEOF(box, CNumericBox)"},
        {"file chooser of a label", [&] { director->SetItemFileChooseFile(4, "Which?"_p); },
         "(text) && INSTANCEOF(text, CPathNameText)"},
        {"preview chooser of a field", [&] { director->SetItemFileChooseFilePreview(5, nullptr); },
         "(text) && INSTANCEOF(text, CPathNameText)"},
        {"new file of no item", [&] { director->SetItemFileChooseNewFile(40); },
         "(text) && INSTANCEOF(text, CPathNameText)"},
    };
    for (const Case& c : cases) {
        tqtest::RecordedBugReports().clear();
        EXPECT_THROW(c.call(), XPlatform_Exception) << c.name;
        ASSERT_EQ(tqtest::RecordedBugReports().size(), 1u) << c.name;
        EXPECT_EQ(tqtest::AssertedExpression(tqtest::RecordedBugReports()[0]), c.expression) << c.name;
    }
}

// A named pane is made by the maker registered for its name; without one
// the item is a framed plain pane where it goes.
TEST_F(GenericDialogs, ANamedPaneComesFromItsRegisteredMaker) {
    director = Make(2011);
    auto* page = static_cast<CGenericDLOGPane*>(director->FindViewByID(3));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(UInspectorViews::ClassName(page), "CGenericDLOGPane");
    EXPECT_EQ(page->GetEnclosure(), director->FindViewByID(2)) << "inside the tabs that hold it";
    // Without its maker for a while: the number box's class registers one.
    const CDLOGDialog::NamedItemMaker numericBoxMaker = CDLOGDialog::FindNamedItem("NumericBox");
    CDLOGDialog::RegisterNamedItem("NumericBox", nullptr);
    CDLOGDialog* dialog = director->GetGenericDialog();
    // The same item list with and without a maker for its named pane.
    UDialogItems::Item item;
    item.kind = UDialogResource::kStaticTextItem;
    const std::vector<unsigned char> overloaded = tqtest::MakeP("NumericBox");
    const DialogItemPlace place = {60, 20, 30, 120, dialog->GetPanorama()};
    CPane* framed = dialog->AddOverloadedItem(overloaded.data(), place, item);
    ASSERT_NE(framed, nullptr);
    EXPECT_EQ(UInspectorViews::ClassName(framed), "CPane");
    ASSERT_NE(framed->GetBorder(), nullptr);
    EXPECT_EQ(framed->GetBorder()->GetBorderFlags(), 15);
    CDLOGDialog::RegisterNamedItem("NumericBox", GenericMadeByMaker);
    CPane* made = dialog->AddOverloadedItem(overloaded.data(), place, item);
    CDLOGDialog::RegisterNamedItem("NumericBox", numericBoxMaker);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(UInspectorViews::ClassName(made), "CStaticText");
}

// A page whose field holds a wrong number stays when another page is
// asked for: the field keeps the keyboard and its alert says why, and the
// page's items are the same panes as before.
TEST_F(GenericDialogs, APageWithAnInvalidFieldStaysWhenAnotherIsAskedFor) {
    director = Make(2011);
    director->GetWindow()->Select();
    auto* page = static_cast<CGenericDLOGPane*>(director->FindViewByID(3));
    ASSERT_TRUE(page->SpecifyDITLItems(2013, 10));
    CPane* port = director->FindViewByID(12);
    ASSERT_NE(dynamic_cast<CIntegerText*>(port), nullptr);
    director->SelectTextField(12);
    ASSERT_EQ(gGopher, port);
    director->SetItemText(12, SInt32(70000));  // above 65535
    std::vector<std::string> alerts;
    static std::vector<std::string>* recorded = nullptr;
    recorded = &alerts;
    UStandardAlert::SetRecorder([](SInt16, const unsigned char* const texts[4]) {
        recorded->push_back(tqtest::P(texts[0]));
    });
    EXPECT_FALSE(page->SpecifyDITLItems(2012, 10));
    EXPECT_EQ(alerts.size(), 1u);
    EXPECT_EQ(page->GetDITLid(), 2013);
    EXPECT_EQ(director->FindViewByID(12), port);
    EXPECT_EQ(gGopher, port);
    // Put right, the page changes and its first field takes the keyboard.
    director->SetItemText(12, SInt32(161));
    EXPECT_TRUE(page->SpecifyDITLItems(2012, 10));
    EXPECT_EQ(page->GetDITLid(), 2012);
    EXPECT_EQ(UInspectorViews::ClassName(director->FindViewByID(12)), "CDialogText");
    EXPECT_EQ(guitest::ModalScenario::GopherID(), 12);
}

namespace {

// An edit that counts what is done to it.
struct GenericTaskCounts {
    int undos = 0;
    int disposals = 0;
};
class GenericCountingTask : public CTask {
public:
    void IGenericCountingTask(GenericTaskCounts* counts) {
        ITask(1);
        itsCounts = counts;
    }
    void Undo() override {
        ++itsCounts->undos;
        CTask::Undo();
    }
    void Dispose() override {
        ++itsCounts->disposals;
        CTask::Dispose();
    }

protected:
    ~GenericCountingTask() override = default;
    GenericTaskCounts* itsCounts = nullptr;
};

std::string GenericUndoText() {
    Str255 text;
    gBartender->GetCmdText(CGenericDLOGDirector::cmdUndo, text);
    return tqtest::P(text);
}

}  // namespace

// A dialog the application owns keeps its last edit: Undo undoes and
// redoes it, naming it in the Undo item; a new edit replaces it and the
// director's end disposes the last.
TEST_F(GenericDialogs, ADialogOfTheApplicationUndoesAndRedoesItsLastEdit) {
    director = Make(2010);
    director->GetWindow()->Select();
    ASSERT_TRUE(director->IsActive());
    GenericTaskCounts first, second;
    director->Notify(New<GenericCountingTask>(&GenericCountingTask::IGenericCountingTask, &first));
    director->DoCommand(CGenericDLOGDirector::cmdUndo);
    EXPECT_EQ(first.undos, 1);
    EXPECT_EQ(GenericUndoText(), "Redo Typing");
    director->DoCommand(CGenericDLOGDirector::cmdUndo);
    EXPECT_EQ(first.undos, 2);
    EXPECT_EQ(GenericUndoText(), "Undo Typing");
    director->NotifyClean(New<GenericCountingTask>(&GenericCountingTask::IGenericCountingTask, &second));
    EXPECT_EQ(first.disposals, 1);
    CObject::ForgetCObject(&director);
    EXPECT_EQ(second.disposals, 1);
    EXPECT_EQ(second.undos, 0);
}

namespace {

// Draws the dialog's window on its own surface and reads it back.
std::unique_ptr<XQtPort> DrawnDialog(CWindow* window, const tqtest::TempDir& dir, const char* name) {
    auto* canvas = static_cast<XCanvasWindow*>(window->GetWindowPtr());
    XGraphics* port = canvas->GetPort();
    port->SetOrigin(0, 0);
    Rect all = {0, 0, canvas->GetHeight(), canvas->GetWidth()};
    port->ClipRect(&all);
    if (!window->IsVisible()) window->Select();
    window->InvalRect(&all);
    CView::ForceNextPrepare();
    window->Update();
    CView::ForceNextPrepare();
    EXPECT_TRUE(XQtGraphics::PortOf(port)->WritePNG(dir.File(name)));
    return std::unique_ptr<XQtPort>(XQtPort::NewFromFile(dir.File(name).c_str()));
}

}  // namespace

// The generic dialog's look: the group border broken where its bold title
// crosses it, the default ring on OK and a disabled check box, as the
// golden picture holds it. The gap and the ring are checked by themselves
// too, so a golden written from a faulty drawing shows.
TEST_F(GenericDialogs, AGroupUnderABoldTitleWithDefaultAndDisabledItemsMatchesItsGolden) {
    director = Make(2010);
    CGenericDialog* dialog = director->GetGenericDialog();
    director->SetItemNumericText(5, 60);
    dialog->SetDefaultCmd(100);
    director->SetItemEnable(7, FALSE);
    tqtest::TempDir dir;
    const std::unique_ptr<XQtPort> drawn = DrawnDialog(dialog, dir, "drawn.png");
    ASSERT_TRUE(drawn);
    auto* border = static_cast<CGenericDlogBorder*>(director->FindViewByID(3));
    // The title (20 to 90 across) breaks the border's top edge (row 20)
    // from 18 to 92: the edge shows beside the gap and not inside it.
    EXPECT_EQ(border->GetTitleLeft(), 8);
    EXPECT_EQ(border->GetTitleRight(), 82);
    const Rect inGap = {20, 40, 21, 60}, beside = {20, 100, 21, 260};
    RGBColor background;
    drawn->GetCPixel(150, 10, &background);
    auto differentFromBackground = [&](const Rect& r) {
        int n = 0;
        for (SInt16 h = r.left; h < r.right; ++h) {
            RGBColor c;
            drawn->GetCPixel(h, r.top, &c);
            n += c.red != background.red || c.green != background.green || c.blue != background.blue;
        }
        return n;
    };
    EXPECT_EQ(differentFromBackground(beside), beside.right - beside.left) << "the border's top edge";
    EXPECT_LT(differentFromBackground(inGap), inGap.right - inGap.left) << "the gap under the title";
    // Without the default ring OK draws otherwise.
    dialog->SetDefaultButton(nullptr);
    const std::unique_ptr<XQtPort> noRing = DrawnDialog(dialog, dir, "noring.png");
    ASSERT_TRUE(noRing);
    EXPECT_GT(guitest::CountDifferentPixels(*drawn, *noRing, Rect{110, 185, 140, 265}), 0) << "no default ring";

    TQ_EXPECT_MATCHES_GOLDEN(dir.File("drawn.png"), *drawn, "generic_dialog.png");
}

// A paged dialog run modally: choosing the second tab sends 102, which
// loads the second page's items in place of the first's, numbered after
// the offset; the new page's first field takes the keyboard.
TEST_F(GenericDialogs, APagedDialogSwitchesPagesThroughCommand102) {
    guitest::ModalScenario run;
    run.Window = [this]() -> CWindow* { return director ? director->GetWindow() : nullptr; };
    run.onTimeout = [this] {
        if (director && director->GetWindow()) director->DoCommand(CDialogDirector::cmdCancel);
    };
    SInt32 result = -1;
    std::vector<std::string> firstPage, secondPage;
    SInt32 gopherOnSecond = -1;
    auto itemsOf = [this] {
        std::vector<std::string> names;
        auto* page = static_cast<CGenericDLOGPane*>(director->FindViewByID(3));
        for (CView* view : page->GetSubviews())
            names.push_back(std::to_string(view->GetID()) + " " + UInspectorViews::ClassName(view));
        return names;
    };
    Point secondTab = {0, 0};
    run.Run(app,
            [&] {
                director = Make(2011);
                auto* page = static_cast<CGenericDLOGPane*>(director->FindViewByID(3));
                page->SpecifyDITLItems(2012, 10);
                const Rect tab = static_cast<CTabControl*>(director->FindViewByID(2))->GetTabRect(2);
                secondTab = Point{SInt16((tab.top + tab.bottom) / 2), SInt16((tab.left + tab.right) / 2)};
                result = director->DoModalDialog(100);
            },
            {{run.ShownFor(1),
              [&] {
                  firstPage = itemsOf();
                  qttest::Click(run.Canvas(), qttest::kLeft, 0, secondTab.h, secondTab.v);
              }},
             {[&] { return static_cast<CGenericDLOGPane*>(director->FindViewByID(3))->GetDITLid() == 2013; },
              [&] {
                  secondPage = itemsOf();
                  gopherOnSecond = guitest::ModalScenario::GopherID();
                  director->SetItemNumericText(12, 161);
                  qttest::KeyClick(run.Canvas(), qttest::kKeyReturn, 0);
              }}});
    EXPECT_EQ(firstPage, (std::vector<std::string>{"11 CStaticText", "12 CDialogText"}));
    EXPECT_EQ(secondPage, (std::vector<std::string>{"11 CStaticText", "12 CIntegerText", "13 CCheckBox"}));
    EXPECT_EQ(gopherOnSecond, 12);
    EXPECT_EQ(director->commands, (std::vector<SInt32>{CTabControl::kPageChangedCmd, 100}));
    EXPECT_EQ(result, 100);
    EXPECT_EQ(director->GetItemNumericText(12), 161);
}

// Path fields told to choose on a click (dialog 2050's frames, filled as a
// dialog fills them): a click opens the open dialog, plain or with
// preview, or the save dialog, titled with the field's prompt, and the
// file chosen becomes the field's; a cancelled dialog leaves the field as
// it was.
TEST_F(GenericDialogs, PathFieldsChooseTheirFileOnAClick) {
    tqtest::TempDir dir;
    const std::string watched = dir.File("watched.txt"), picture = dir.File("floor.png"), fresh = dir.File("new.log");
    tqtest::WriteFileBytes(watched, "x");
    tqtest::WriteFileBytes(picture, "y");
    guitest::ModalScenario run;
    run.Window = [this]() -> CWindow* { return director ? director->GetWindow() : nullptr; };
    run.onTimeout = [this] {
        if (director && director->GetWindow()) director->DoCommand(CDialogDirector::cmdCancel);
    };
    std::string titles[4];
    auto clickField = [&](SInt16 item) {
        auto* field = static_cast<CPane*>(director->FindViewByID(item));
        LongRect frame;
        field->GetFrame(&frame);
        Rect r;
        field->FrameToWindR(&frame, &r);
        qttest::Click(run.Canvas(), qttest::kLeft, 0, SInt16((r.left + r.right) / 2), SInt16((r.top + r.bottom) / 2));
    };
    auto path = [&](SInt16 item) {
        XFile file;
        if (!director->GetItemFile(item, &file)) return std::string("(none)");
        XString full(256);
        file.GetFullPath(&full);
        return std::string(full.GetCStr());
    };
    std::string cancelled;
    SInt32 result = -1;
    // A few idle turns with nothing left to dispatch since the last
    // chooser went: the next click is one of its own.
    SInt32 quiet = 0;
    auto settled = [&] {
        quiet = guitest::ModalScenario::Settled()() ? quiet + 1 : 0;
        return quiet > 3;
    };
    run.Run(app,
            [&] {
                director = Make(2050);
                for (SInt16 item = 3; item <= 5; ++item) {
                    CPane* frame = static_cast<CPane*>(director->FindViewByID(item));
                    LongRect interior;
                    frame->GetInterior(&interior);
                    auto* field = New<CPathNameText>([&](CPathNameText* t) {
                        t->IPathNameText(frame, director->GetGenericDialog(),
                                         SInt16(interior.right - interior.left - 4),
                                         SInt16(interior.bottom - interior.top - 4), 2, 2, sizingElastic,
                                         sizingElastic);
                    });
                    frame->SetID(0);
                    field->SetID(item);
                }
                director->SetItemFileChooseFile(3, "Choose a file to watch:"_p);
                director->SetItemFileChooseFilePreview(4, "Choose a picture:"_p);
                director->SetItemFileChooseNewFile(5);
                result = director->DoModalDialog(100);
            },
            {{run.ShownFor(1),
              [&] {
                  qttest::AnswerNextFileDialog(nullptr, 0, &titles[0]);
                  clickField(3);
              }},
             {[&] { return !titles[0].empty() && settled(); },
              [&] {
                  cancelled = path(3);
                  qttest::AnswerNextFileDialog(watched.c_str(), 0, &titles[1]);
                  clickField(3);
              }},
             {[&] { return path(3) != "(none)" && settled(); },
              [&] {
                  qttest::AnswerNextFileDialog(picture.c_str(), 0, &titles[2]);
                  clickField(4);
              }},
             {[&] { return path(4) != "(none)" && settled(); },
              [&] {
                  qttest::AnswerNextFileDialog(fresh.c_str(), 0, &titles[3]);
                  clickField(5);
              }},
             {[&] { return path(5) != "(none)" && settled(); }, [&] { qttest::KeyClick(run.Canvas(), qttest::kKeyReturn, 0); }}});
    EXPECT_EQ(result, 100);
    EXPECT_EQ(cancelled, "(none)");
    EXPECT_EQ(titles[0], "Choose a file to watch:");
    EXPECT_EQ(titles[1], "Choose a file to watch:");
    EXPECT_EQ(titles[2], "Choose a picture:");
    EXPECT_EQ(path(3), watched);
    EXPECT_EQ(path(4), picture);
    EXPECT_EQ(path(5), fresh);
    struct stat info;
    EXPECT_NE(stat(fresh.c_str(), &info), 0) << "a new file's name is chosen, not the file made";
    EXPECT_EQ(static_cast<CPathNameText*>(director->FindViewByID(5))->GetClickChooser(),
              CPathNameText::kClickChoosesNewFile);
}

// A colour swatch and a two-state icon come from their named items, an
// icon item is an icon pane (a frame when the icon is missing), and the
// colour is read and set by item number; another kind of item fails the
// colour accessors' assertion.
TEST_F(GenericDialogs, SwatchesAndIconsAreItemsOfTheirOwnClasses) {
    director = Make(2040);
    ASSERT_NE(dynamic_cast<CColorChoicePane*>(director->FindViewByID(2)), nullptr);
    ASSERT_NE(dynamic_cast<CGenericICONPane*>(director->FindViewByID(3)), nullptr);
    auto* icon = dynamic_cast<CIconPane*>(director->FindViewByID(4));
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->GetIconID(), 2040);
    CView* missing = director->FindViewByID(6);
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(dynamic_cast<CIconPane*>(missing), nullptr);
    EXPECT_NE(static_cast<CPane*>(missing)->GetBorder(), nullptr) << "a frame where the icon goes";

    const RGBColor green = {0x1000, 0xC0C0, 0x2000};
    director->SetItemColor(2, &green);
    RGBColor color = {0, 0, 0};
    director->GetItemColor(2, &color);
    EXPECT_EQ(color.red, green.red);
    EXPECT_EQ(color.green, green.green);
    EXPECT_EQ(color.blue, green.blue);
    EXPECT_ASSERTION(director->GetItemColor(5, &color), "(colorPane) && INSTANCEOF(colorPane, CColorChoicePane)");
    EXPECT_ASSERTION(director->SetItemColor(40, &green), "(colorPane) && INSTANCEOF(colorPane, CColorChoicePane)");
}
