// The probe parameter dialog and its parameter table, run by the dialog
// kit as a user would, over a probe type with a port and parameters
// (support/ParameterProbe.h): a value typed in place and kept by a click
// elsewhere, the choice pop-up of the first row, the divider dragged to
// either side in one batch of mouse events, and "Default" with what OK and
// Cancel then hand back. The copy the dialog works on is released once on
// every way out (the sanitizer's leak and double-free checks watch it).
#include "CTCPProbeDialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CApplication.h"
#include "CDesktop.h"
#include "CEditText.h"
#include "CProbeType.h"
#include "CProbeTypeDatabase.h"
#include "CRouterInfoDialog.h"
#include "CTCPProbeInfo.h"
#include "CTCPStringMap.h"
#include "CTCPStringMapTable.h"
#include "CWindow.h"
#include "RProbeTypeMenu.h"
#include "SKForgetHandle.h"
#include "TestSupport.h"
#include "support/DialogKit.h"
#include "support/MapWithDevices.h"
#include "support/ParameterProbe.h"
#include "support/QtTestInput.h"

namespace {

CTCPProbeDialog* FrontProbeDialog() {
    CWindow* window = gDesktop ? gDesktop->GetTopWindow() : nullptr;
    return window ? dynamic_cast<CTCPProbeDialog*>(window->GetSupervisor()) : nullptr;
}

CTCPStringMapTable* ParameterTable() {
    CTCPProbeDialog* d = FrontProbeDialog();
    return d ? d->GetTable() : nullptr;
}

std::string ShownProbePort() {
    Str255 text;
    FrontProbeDialog()->GetItemText(CTCPProbeDialog::kPortItem, text);
    return tqtest::P(text);
}

// A device's info window over the map fixture's probe types, with the
// parameter probe type loaded beside them and the program's probe
// parameter editor installed (the earlier one back afterwards).
class ProbeParametersOfADevice : public guitest::MapWithDevices {
protected:
    void SetUp() override {
        MapWithDevices::SetUp();
        itsPreviousEditor = CRouterInfoDialog::SetProbeParameterEditor(CTCPProbeDialog::EditProbeParameters);
        // The fake database answers the names and kinds; the definition
        // loaded into it answers port, parameters and description.
        itsProbes->IProbeTypeDatabaseEmpty();
        ASSERT_TRUE(guitest::ParameterProbe::Load(itsProbes));
        itsProbes->DoForProbeTypes1(
            [](CObject* o, void* id) { *static_cast<SInt32*>(id) = static_cast<CProbeType*>(o)->GetID(); }, &itsType);
        itsProbes->itsTypes[itsType] = {"Test Parameters", "com.quillbay.test.params", kIPTransport, false, true};
    }
    void TearDown() override {
        CRouterInfoDialog::SetProbeParameterEditor(itsPreviousEditor);
        MapWithDevices::TearDown();
    }
    SInt32 ProbeCommand() const {
        RProbeTypeMenu menu;
        SInt32 command = 0;
        menu.ProbeTypeToMenuCommand(RProbeTypeID(itsType), &command);
        return command;
    }
    // What the device holds after the info window's probe type pop-up
    // chose the parameter type, "8080" was typed and the dialog ended.
    struct Chosen {
        std::string title, shownPort, parameters;
        RProbeTypeID type;
        UInt16 port = 0;
    };
    Chosen ChooseInInfoWindow(SInt16 ending) {
        Chosen chosen;
        Open({"Rtr1"});
        CRouterInfoDialog::GetRouterInfo(devices[0]->GetRouter());
        CRouterInfoDialog* info = doc->FindRouterInfo(devices[0]->GetRouter());
        if (!info) {
            ADD_FAILURE() << "no info window";
            return chosen;
        }
        guitest::DialogScript script([] { return static_cast<CDialogDirector*>(FrontProbeDialog()); });
        script.Run(app,
                   [&] {
                       info->DoCommand(ProbeCommand());
                       CRouter* device = info->GetRouter();
                       chosen.type = device->GetProbeTypeID();
                       if (CTCPProbeInfo* probe = device->FindTCPProbeInfo()) {
                           chosen.port = probe->GetTCPPort();
                           chosen.parameters = guitest::ParameterProbe::Pairs(probe->GetTCPData());
                       }
                       // The program's quit at the end asks nothing.
                       doc->SetChanged(FALSE);
                   },
                   {[&] {
                        Str255 text;
                        FrontProbeDialog()->GetWindow()->GetTitle(text);
                        chosen.title = tqtest::P(text);
                        chosen.shownPort = ShownProbePort();
                    },
                    script.Type(CTCPProbeDialog::kPortItem, "8080"), script.Click(ending)});
        return chosen;
    }

    SInt32 itsType = 0;
    CRouterInfoDialog::ProbeParameterEditor itsPreviousEditor = nullptr;
};

// Where a row's name (value: its value) shows, in window coordinates.
Point ParameterCellPoint(SInt32 row, Boolean value) {
    CTCPStringMapTable* table = ParameterTable();
    if (!table) return Point{0, 0};
    LongRect rect;
    const LongPt cell = {row, 0};
    table->GetCellRect(&cell, &rect);
    const LongPt at = {(rect.top + rect.bottom) / 2,
                       value ? table->GetVerticalDividerPos() + 20 : rect.left + 10};
    Point p;
    table->FrameToWind(&at, &p);
    return p;
}


class ProbeParameterDialog : public testing::Test {
protected:
    void SetUp() override {
        qttest::Source();
        ASSERT_TRUE(probe.loaded);
    }
    void TearDown() override {
        CObject::ForgetCObject(&app);
        CView::ForceNextPrepare();
    }
    // Runs the dialog on the list and port under a script, in an
    // application of its own.
    void Run(Handle list, UInt16* port,
             std::function<std::vector<guitest::DialogScript::Action>(guitest::DialogScript&)> actions) {
        CObject::ForgetCObject(&app);
        app = New<CApplication>(&CApplication::IApplication, FourCC("TQpp"));
        guitest::DialogScript script([] { return static_cast<CDialogDirector*>(FrontProbeDialog()); });
        script.Run(app, [&] { result = CTCPProbeDialog::ChooseTCPProbe(probe.type, list, port); }, actions(script));
    }
    guitest::ParameterProbe probe;
    CApplication* app = nullptr;
    Boolean result = FALSE;
};

}  // namespace

// A double click on a value without a choice list opens a field on it
// with the value selected; what is typed there is the value once a click
// elsewhere in the table closes the field, before that click does
// anything else; OK hands it back with the port shown (23 for none).
// Cancel after the same edit leaves the list alone.
TEST_F(ProbeParameterDialog, AValueTypedInPlaceIsKeptByAClickElsewhere) {
    for (SInt32 ending : {SInt32(CTCPProbeDialog::kOKItem), SInt32(CTCPProbeDialog::kCancelItem)}) {
        SCOPED_TRACE(ending);
        SKForgetHandle list(guitest::ParameterProbe::NewList({{"Mode[fast,slow]", "fast"}, {"Path", "/"}}));
        UInt16 port = 0;
        std::string shownPort, selectedText, mapAfterClick;
        Boolean editorOpen = FALSE, editorClosed = FALSE;
        Run(list.Get(), &port, [&](guitest::DialogScript& s) -> std::vector<guitest::DialogScript::Action> {
            return {[&] {
                        shownPort = ShownProbePort();
                        const Point p = ParameterCellPoint(1, TRUE);
                        qttest::DoubleClick(s.scenario.Canvas(), p.h, p.v);
                    },
                    [&] {
                        CEditText* editor = ParameterTable()->GetCellEditor();
                        editorOpen = editor && gGopher == editor && ParameterTable()->GetEditedPair() == 2;
                        if (editor) {
                            Handle selected = editor->CopyTextRange(0, editor->GetLength());
                            selectedText.assign(*selected, size_t(XGetHandleSize(selected)));
                            XDisposeHandle(selected);
                        }
                        qttest::Commit(s.scenario.Canvas(), "/status");
                    },
                    [&] {
                        const Point p = ParameterCellPoint(0, FALSE);
                        qttest::Click(s.scenario.Canvas(), qttest::kLeft, 0, p.h, p.v);
                    },
                    [&] {
                        editorClosed = ParameterTable()->GetCellEditor() == nullptr;
                        mapAfterClick = guitest::ParameterProbe::Pairs(FrontProbeDialog()->GetWorkingCopy());
                    },
                    s.Click(SInt16(ending))};
        });
        EXPECT_EQ(shownPort, "23");
        EXPECT_TRUE(editorOpen);
        EXPECT_EQ(selectedText, "/");
        EXPECT_TRUE(editorClosed);
        EXPECT_EQ(mapAfterClick, "Mode[fast,slow]=fast;Path=/status;");
        if (ending == CTCPProbeDialog::kOKItem) {
            EXPECT_TRUE(result);
            EXPECT_EQ(port, 23);
            EXPECT_EQ(guitest::ParameterProbe::Pairs(list.Get()), "Mode[fast,slow]=fast;Path=/status;");
        } else {
            EXPECT_FALSE(result);
            EXPECT_EQ(port, 0);
            EXPECT_EQ(guitest::ParameterProbe::Pairs(list.Get()), "Mode[fast,slow]=fast;Path=/;");
        }
    }
}

// OK with the field still open keeps what was typed in it; the pairs a
// script run added (the "_!" names) are not handed back.
TEST_F(ProbeParameterDialog, OKKeepsAnEditStillOpen) {
    SKForgetHandle list(
        guitest::ParameterProbe::NewList({{"Mode[fast,slow]", "fast"}, {"Path", "/"}, {"_!run", "3"}}));
    UInt16 port = 80;
    Boolean editorOpen = FALSE;
    Run(list.Get(), &port, [&](guitest::DialogScript& s) -> std::vector<guitest::DialogScript::Action> {
        return {[&] {
                    const Point p = ParameterCellPoint(1, TRUE);
                    qttest::DoubleClick(s.scenario.Canvas(), p.h, p.v);
                },
                [&] {
                    editorOpen = ParameterTable()->GetCellEditor() != nullptr;
                    qttest::Commit(s.scenario.Canvas(), "/health");
                },
                s.Click(CTCPProbeDialog::kOKItem)};
    });
    EXPECT_TRUE(editorOpen);
    EXPECT_TRUE(result);
    EXPECT_EQ(guitest::ParameterProbe::Pairs(list.Get()), "Mode[fast,slow]=fast;Path=/health;");
}

// A click on the value of a name with a choice list, in the first row,
// pops the choices up in the table's font with the current value active;
// the one chosen is the value. A double click on such a row's name opens
// the list too, never a text field.
TEST_F(ProbeParameterDialog, TheFirstRowsChoicesPopUpWithTheCurrentOneMarked) {
    SKForgetHandle list(guitest::ParameterProbe::NewList({{"Mode[fast,slow]", "fast"}, {"Path", "/"}}));
    UInt16 port = 80;
    std::vector<std::string> offered;
    std::string current, afterChoice;
    Boolean noEditor = FALSE;
    Run(list.Get(), &port, [&](guitest::DialogScript& s) -> std::vector<guitest::DialogScript::Action> {
        return {[&] {
                    qttest::AnswerNextMenuByKeys({qttest::kKeyDown, qttest::kKeyReturn});
                    const Point p = ParameterCellPoint(0, TRUE);
                    qttest::Click(s.scenario.Canvas(), qttest::kLeft, 0, p.h, p.v);
                },
                [&] {
                    offered = qttest::AnsweredMenuItems();
                    current = qttest::AnsweredMenuCurrent();
                    afterChoice = guitest::ParameterProbe::Pairs(FrontProbeDialog()->GetWorkingCopy());
                    // Escape leaves the value as it is.
                    qttest::AnswerNextMenuByKeys({qttest::kKeyEscape});
                    const Point p = ParameterCellPoint(0, FALSE);
                    qttest::DoubleClick(s.scenario.Canvas(), p.h, p.v);
                },
                [&] { noEditor = ParameterTable()->GetCellEditor() == nullptr; }, s.Click(CTCPProbeDialog::kOKItem)};
    });
    EXPECT_EQ(offered, (std::vector<std::string>{"fast", "slow"}));
    EXPECT_EQ(current, "fast");
    EXPECT_EQ(afterChoice, "Mode[fast,slow]=slow;Path=/;");
    EXPECT_TRUE(noEditor);
    EXPECT_TRUE(result);
    EXPECT_EQ(port, 80);
    EXPECT_EQ(guitest::ParameterProbe::Pairs(list.Get()), "Mode[fast,slow]=slow;Path=/;");
}

// The divider, pressed and dragged past either side of the table in one
// batch of mouse events (press, move, release), stops 31 pixels inside
// that side.
TEST_F(ProbeParameterDialog, TheDividerStaysThirtyOnePixelsFromEitherSide) {
    SKForgetHandle list(guitest::ParameterProbe::NewList({{"Mode[fast,slow]", "fast"}, {"Path", "/"}}));
    UInt16 port = 80;
    LongRect frame = {0, 0, 0, 0};
    SInt16 middle = 0, leftmost = 0, rightmost = 0;
    auto drag = [&](guitest::DialogScript& s, Boolean toLeft) {
        return [&, toLeft] {
            CTCPStringMapTable* table = ParameterTable();
            table->GetFrame(&frame);
            const LongPt from = {(frame.top + frame.bottom) / 2, table->GetVerticalDividerPos()};
            const LongPt to = {from.v, toLeft ? frame.left - 40 : frame.right + 40};
            Point a, b;
            table->FrameToWind(&from, &a);
            table->FrameToWind(&to, &b);
            qttest::PressMoveRelease(s.scenario.Canvas(), a.h, a.v, b.h, b.v);
        };
    };
    Run(list.Get(), &port, [&](guitest::DialogScript& s) -> std::vector<guitest::DialogScript::Action> {
        return {[&] { middle = ParameterTable()->GetVerticalDividerPos(); }, drag(s, TRUE),
                [&] { leftmost = ParameterTable()->GetVerticalDividerPos(); }, drag(s, FALSE),
                [&] { rightmost = ParameterTable()->GetVerticalDividerPos(); }, s.Click(CTCPProbeDialog::kCancelItem)};
    });
    EXPECT_EQ(middle, SInt16((frame.left + frame.right) / 2));
    EXPECT_EQ(leftmost, frame.left + 31);
    EXPECT_EQ(rightmost, frame.right - 31);
    EXPECT_FALSE(result);
}

// "Default" puts the probe type's port and parameters back, also over an
// open edit and a typed port; OK hands them back, Cancel nothing. A list
// that held no pairs when the dialog opened is not overwritten on OK,
// defaults loaded or not.
TEST_F(ProbeParameterDialog, DefaultRestoresThePortAndParameters) {
    const struct {
        const char* name;
        std::vector<std::pair<std::string, std::string>> pairs;
        SInt16 ending;
        Boolean result;
        const char* listAfter;
        UInt16 portAfter;
    } rows[] = {
        {"edited then OK", {{"Mode[fast,slow]", "slow"}, {"Path", "/x"}}, CTCPProbeDialog::kOKItem, TRUE,
         "Mode[fast,slow]=fast;Path=/;", 7000},
        {"edited then Cancel", {{"Mode[fast,slow]", "slow"}, {"Path", "/x"}}, CTCPProbeDialog::kCancelItem, FALSE,
         "Mode[fast,slow]=slow;Path=/x;", 80},
        {"empty list then OK", {}, CTCPProbeDialog::kOKItem, TRUE, "", 7000},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SKForgetHandle list(guitest::ParameterProbe::NewList(row.pairs));
        UInt16 port = 80;
        std::string shownPort, shownPairs;
        Run(list.Get(), &port, [&](guitest::DialogScript& s) -> std::vector<guitest::DialogScript::Action> {
            std::vector<guitest::DialogScript::Action> actions = {s.Type(CTCPProbeDialog::kPortItem, "81")};
            if (!row.pairs.empty())
                actions.push_back([&] {
                    const Point p = ParameterCellPoint(1, TRUE);
                    qttest::DoubleClick(s.scenario.Canvas(), p.h, p.v);
                });
            actions.push_back(s.Click(CTCPProbeDialog::kDefaultItem));
            actions.push_back([&] {
                shownPort = ShownProbePort();
                shownPairs = guitest::ParameterProbe::Pairs(FrontProbeDialog()->GetWorkingCopy());
            });
            actions.push_back(s.Click(row.ending));
            return actions;
        });
        EXPECT_EQ(shownPort, "7000");
        EXPECT_EQ(shownPairs, "Mode[fast,slow]=fast;Path=/;");
        EXPECT_EQ(result, row.result);
        EXPECT_EQ(guitest::ParameterProbe::Pairs(list.Get()), row.listAfter);
        EXPECT_EQ(port, row.portAfter);
    }
}

// Choosing a probe type with parameters in a device's info window opens
// the dialog, titled with the type's name and offering its default port;
// OK gives the device the type with the port typed and the parameters;
// Cancel leaves the device as it was.
TEST_F(ProbeParametersOfADevice, TheInfoWindowAsksForThePortAndParameters) {
    const Chosen chosen = ChooseInInfoWindow(CTCPProbeDialog::kOKItem);
    EXPECT_EQ(chosen.title, "Test Parameters");
    EXPECT_EQ(chosen.shownPort, "7000");
    EXPECT_EQ(chosen.type, RProbeTypeID(itsType));
    EXPECT_EQ(chosen.port, 8080);
    EXPECT_EQ(chosen.parameters, "Mode[fast,slow]=fast;Path=/;");
}

TEST_F(ProbeParametersOfADevice, CancelLeavesTheDeviceAsItWas) {
    const Chosen chosen = ChooseInInfoWindow(CTCPProbeDialog::kCancelItem);
    EXPECT_EQ(chosen.shownPort, "7000");
    EXPECT_EQ(chosen.type, RProbeTypeID(kPing));
}
