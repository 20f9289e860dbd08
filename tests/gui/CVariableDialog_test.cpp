// The editor of texts with variables: the program's variable lists, the
// two forms of a text in its field, and the dialog run through its string
// and handle entries (double clicks on the list, Return, Enter, Ctrl+Return,
// Escape, the hidden check box, where the window opens again).
#include "CVariableDialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CApplication.h"
#include "CDesktop.h"
#include "CDocument.h"
#include "CGraphEditPane.h"
#include "CGenericApp.h"
#include "CVariableList.h"
#include "CVariableTable.h"
#include "CVariableText.h"
#include "TestSupport.h"
#include "UResource.h"
#include "XMemory.h"
#include "XPointRect.h"
#include "support/DialogKit.h"
#include "support/MapWithDevices.h"
#include "support/PaneWindow.h"
#include "support/QtTestInput.h"

namespace {

const char kInstructions[] =
    "Double-click a variable name at the left to add it to the text above. Select a variable name for more "
    "information about it.";

std::string HandleText(Handle h) { return std::string(*h, size_t(XGetHandleSize(h))); }

std::string FieldText(CVariableText* field) { return HandleText(field->GetTextHandle()); }

struct ListOwner {
    explicit ListOwner(SInt16 id) : list(New<CVariableList>(&CVariableList::IVariableList, id)) {}
    ~ListOwner() { CObject::ForgetCObject(&list); }
    CVariableList* list;
};

struct FieldWindow : guitest::PaneWindow {
    FieldWindow() : PaneWindow(300, 120) {
        field = New<CVariableText>([&](CVariableText* t) {
            t->IVariableText(top, nullptr, 300, 120, 0, 0, sizingFollowLeft, sizingFollowTop);
        });
    }
    ~FieldWindow() { field->Dispose(); }
    void Type(const std::string& text) { field->SetTextPtr(text.data(), SInt32(text.size())); }
    CVariableText* field = nullptr;
};

}  // namespace

// Every list is a title, the instructions and whole triples of names of 1
// to 32 characters; the pager and e-mail messages offer the same
// variables.
TEST(VariableLists, ListsHoldTheTitleTheInstructionsAndWholeTriples) {
    struct Case {
        SInt16 id;
        const char* title;
        SInt32 variables;
        const char* first;
        const char* last;
    } cases[] = {
        {601, "Edit Device Label", 13, "Smart Name=${NICKNAME}", "TCP Port=${TCPPORT}"},
        {602, "Edit Network Label", 10, "Subnet List=${NETID}", "Interface Alias=${IFALIAS}"},
        {603, "Edit Pager Message", 20, "Event=${EVENT}", "Max-Mesg-Count=${MAXSENDCOUNT}"},
        {604, "Edit Email Message", 20, "Event=${EVENT}", "Max-Mesg-Count=${MAXSENDCOUNT}"},
    };
    std::vector<std::string> messageVariables[2];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(UResource::GetIndStringCount(c.id), 2 + 3 * c.variables);
        ListOwner owner(c.id);
        CVariableList* list = owner.list;
        ASSERT_EQ(list->GetNumItems(), c.variables);
        Str255 text;
        list->GetTitle(text);
        EXPECT_EQ(tqtest::P(text), c.title);
        list->GetInstructions(text);
        EXPECT_EQ(tqtest::P(text), kInstructions);
        std::vector<std::string> variables;
        for (SInt32 n = 1; n <= list->GetNumItems(); ++n) {
            Str255 human, machine, description;
            list->GetHumanString(human, n);
            list->GetMachineString(machine, n);
            list->GetDescription(description, n);
            const std::string token = tqtest::P(machine);
            EXPECT_TRUE(human[0] >= 1 && human[0] <= 32) << n;
            EXPECT_TRUE(token.size() > 3 && token.rfind("${", 0) == 0 && token.back() == '}') << token;
            EXPECT_GT(description[0], 20) << tqtest::P(human);
            variables.push_back(tqtest::P(human) + "=" + token);
        }
        EXPECT_EQ(variables.front(), c.first);
        EXPECT_EQ(variables.back(), c.last);
        if (c.id >= 603) messageVariables[c.id - 603] = variables;
    }
    EXPECT_EQ(messageVariables[0], messageVariables[1]);
}

// One name to the other form: the first variable of that name, ignoring
// case; a name the list lacks finds nothing and leaves the output.
TEST(VariableLists, ANameFindsTheOtherFormOfTheFirstVariable) {
    struct Case {
        bool fromHuman;
        const char* name;
        const char* found;  // NULL: none
    } cases[] = {{true, "nbp NAME", "${PERSISTNAME}"}, {false, "${persistname}", "DNS Name"},
                 {true, "Smart Name", "${NICKNAME}"},   {false, "${TCPPORT}", "TCP Port"},
                 {true, "Nonsense", nullptr},            {false, "NICKNAME", nullptr}};
    ListOwner owner(601);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Str255 other = {3, 'o', 'l', 'd'};
        const Boolean found = c.fromHuman ? owner.list->HumanToMachineString(tqtest::MakeP(c.name).data(), other)
                                          : owner.list->MachineToHumanString(tqtest::MakeP(c.name).data(), other);
        EXPECT_EQ(bool(found), c.found != nullptr);
        EXPECT_EQ(tqtest::P(other), c.found ? c.found : "old");
    }
}

// A stored text shows with the list's human names and comes back from
// what is typed; both ways ignore case, the first variable of a shared
// token names it, and brackets that name no variable of that list stay.
TEST(VariableText, StoredAndShownFormsConvertByTheList) {
    struct Row {
        SInt16 list;
        const char* stored;
        const char* shown;
        const char* shownStored;  // what the shown text stores
        const char* typed;
        const char* typedStored;
    } rows[] = {
        {601, "${NICKNAME} (${ADDRESS})", "<Smart Name> (<Address>)", "${NICKNAME} (${ADDRESS})",
         "<Smart Name> (<Address>)", "${NICKNAME} (${ADDRESS})"},
        {601, "${nickname}", "<Smart Name>", "${NICKNAME}", "<smart name> <SMART NAME>", "${NICKNAME} ${NICKNAME}"},
        {601, "<Nonsense> ${SYSNAME", "<Nonsense> ${SYSNAME", "<Nonsense> ${SYSNAME", "<Nonsense> <Address <>",
         "<Nonsense> <Address <>"},
        {601, "${PERSISTNAME}", "<DNS Name>", "${PERSISTNAME}", "<NBP Name>", "${PERSISTNAME}"},
        {601, "${SHORTNICKNAME}${SHORTNAME}", "<Short, Smart Name><Short DNS Name>", "${SHORTNICKNAME}${SHORTNAME}",
         "<Short DNS Name>\r<Comment>", "${SHORTNAME}\r${COMMENT}"},
        {602, "${IP3RDOCTET}\r${IFNAME}", "<IP 3rd Octet>\r<Interface Name>", "${IP3RDOCTET}\r${IFNAME}",
         "<Port Number>", "${PORTNUM}"},
        // The messages name the address otherwise.
        {603, "${EVENT}: ${ADDRESS}", "<Event>: <Device Address>", "${EVENT}: ${ADDRESS}",
         "<Address> <Device Address>", "<Address> ${ADDRESS}"},
    };
    FieldWindow w;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.stored);
        ListOwner owner(r.list);
        w.field->SetMachineString(tqtest::MakeP(r.stored).data(), owner.list);
        EXPECT_EQ(FieldText(w.field), r.shown);
        Str255 back;
        w.field->GetMachineString(back, owner.list);
        EXPECT_EQ(tqtest::P(back), r.shownStored);
        w.Type(r.typed);
        w.field->GetMachineString(back, owner.list);
        EXPECT_EQ(tqtest::P(back), r.typedStored);
    }
}

// The handle takes the whole machine text; only the string form is cut to
// 255 characters.
TEST(VariableText, OnlyTheStringFormIsCutTo255) {
    FieldWindow w;
    ListOwner owner(601);
    w.Type("<Smart Name>" + std::string(290, 'x'));
    const std::string whole = "${NICKNAME}" + std::string(290, 'x');
    Handle h = XNewHandle(SInt32(3));
    ASSERT_NE(h, nullptr);
    w.field->GetMachineText(h, owner.list);
    EXPECT_EQ(HandleText(h), whole);
    XDisposeHandle(h);
    Str255 cut;
    w.field->GetMachineString(cut, owner.list);
    EXPECT_EQ(tqtest::P(cut), whole.substr(0, 255));
}

TEST(VariableText, ADialogItemMakesItByName) {
    CVariableText::RegisterClass();
    CObject* made = CGenericApp::new_by_name("CVariableText");
    ASSERT_NE(dynamic_cast<CVariableText*>(made), nullptr);
    CObject::ForgetCObject(&made);
}

namespace {

class VariableDialogs : public testing::Test {
protected:
    void SetUp() override {
        qttest::Source();
        CVariableDialog::cPreferredPos = Rect{0, 0, 0, 0};
        app = New<CApplication>(&CApplication::IApplication, FourCC("TQvd"));
    }
    void TearDown() override {
        CObject::ForgetCObject(&app);
        CView::ForceNextPrepare();
        CVariableDialog::cPreferredPos = Rect{0, 0, 0, 0};
    }
    // An application runs its loop once: each dialog run needs a new one.
    void Renew() {
        CObject::ForgetCObject(&app);
        app = New<CApplication>(&CApplication::IApplication, FourCC("TQvd"));
    }
    // The editor the entry points made, while it is the top window.
    static CVariableDialog* Shown() {
        CWindow* top = gDesktop ? gDesktop->GetTopWindow() : nullptr;
        return top ? dynamic_cast<CVariableDialog*>(top->GetDirector()) : nullptr;
    }
    static std::string Description() {
        Str255 text;
        Shown()->GetItemText(CVariableDialog::kDescriptionItem, text);
        return tqtest::P(text);
    }
    // A click (twice: a double click) on the list's row of that variable.
    std::function<void()> ClickVariable(guitest::DialogScript& script, SInt32 n, bool twice) {
        return [&script, n, twice] {
            CVariableTable* table = Shown()->GetVariableTable();
            LongPt cell = {n - 1, 0};
            LongRect frame;
            Rect r;
            table->GetCellRect(&cell, &frame);
            table->FrameToWindR(&frame, &r);
            const SInt16 h = SInt16((r.left + r.right) / 2), v = SInt16((r.top + r.bottom) / 2);
            if (twice)
                qttest::DoubleClick(script.scenario.Canvas(), h, v);
            else
                qttest::Click(script.scenario.Canvas(), qttest::kLeft, 0, h, v);
        };
    }
    CApplication* app = nullptr;
};

}  // namespace

// The stored label shows in its human form under the list's title with the
// instructions; a click on Address describes it, a double click puts it in
// place of the selected "abc", Return types a line break and keypad Enter
// confirms with the check box's state.
TEST_F(VariableDialogs, ADoubleClickReplacesTheSelectionReturnBreaksTheLineEnterConfirms) {
    constexpr SInt32 kAddress = 10;
    guitest::DialogScript script([]() -> CDialogDirector* { return Shown(); });
    std::vector<unsigned char> label = tqtest::MakeP("${NICKNAME} (${ADDRESS})");
    label.resize(256);
    Boolean hide = FALSE, answer = FALSE;
    std::string shown, title, opening, described, afterDoubleClick, afterReturn;
    SInt16 width = 0, height = 0;
    Boolean boxShown = FALSE;
    script.Run(app, [&] { answer = CVariableDialog::ChooseVariableStr(label.data(), 601, TRUE, &hide); },
               {[&] {
                    shown = FieldText(Shown()->GetVariableText());
                    Str255 t;
                    Shown()->GetWindow()->GetTitle(t);
                    title = tqtest::P(t);
                    opening = Description();
                    Rect content;
                    Shown()->GetWindow()->GetContentRect(&content);
                    width = SInt16(content.right - content.left);
                    height = SInt16(content.bottom - content.top);
                    boxShown = script.Item(CVariableDialog::kHideItem)->ReallyVisible();
                },
                script.Type(CVariableDialog::kTextItem, "abc"), [&] { Shown()->GetVariableText()->SelectAll(TRUE); },
                ClickVariable(script, kAddress, false), [&] { described = Description(); },
                ClickVariable(script, kAddress, true),
                [&] { afterDoubleClick = FieldText(Shown()->GetVariableText()); },
                script.Key(qttest::kKeyReturn), [&] { afterReturn = FieldText(Shown()->GetVariableText()); },
                script.Click(CVariableDialog::kHideItem), script.Key(qttest::kKeyEnter)});
    EXPECT_EQ(shown, "<Smart Name> (<Address>)");
    EXPECT_EQ(title, "Edit Device Label");
    EXPECT_EQ(opening, kInstructions);
    EXPECT_TRUE(boxShown);
    EXPECT_GE(width, CVariableDialog::kMinWidth);
    EXPECT_GE(height, CVariableDialog::kMinHeight);
    EXPECT_EQ(described, "The network address of the device.");
    EXPECT_EQ(afterDoubleClick, "<Address>");
    EXPECT_EQ(afterReturn, "<Address>\r");
    EXPECT_TRUE(answer);
    EXPECT_EQ(tqtest::P(label.data()), "${ADDRESS}\r");
    EXPECT_TRUE(hide);
}

// How the dialog ends, with 300 characters typed and no check box offered:
// Escape and Cancel change nothing; Ctrl+Return confirms, the string entry
// cut to 255 characters and the handle entry whole, the hide flag false.
TEST_F(VariableDialogs, EscapeAndCancelChangeNothingCtrlReturnConfirms) {
    const std::string typed = "<Address>" + std::string(291, 'y');
    const std::string stored = "${ADDRESS}" + std::string(291, 'y');
    struct Case {
        const char* name;
        bool handle;
        bool confirmed;
    } cases[] = {{"Escape", false, false}, {"Cancel", true, false}, {"Ctrl+Return", false, true},
                 {"Ctrl+Return", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.handle ? " (handle)" : " (string)"));
        guitest::DialogScript script([]() -> CDialogDirector* { return Shown(); });
        guitest::DialogScript::Action ending = script.Key(qttest::kKeyReturn, qttest::kCtrl);
        if (std::string(c.name) == "Escape") ending = script.Key(qttest::kKeyEscape);
        if (std::string(c.name) == "Cancel") ending = script.Click(CVariableDialog::kCancelItem);
        Boolean hide = TRUE, answer = !c.confirmed, boxShown = TRUE;
        std::vector<unsigned char> label = tqtest::MakeP("${COMMENT}");
        label.resize(256);
        Handle h = XNewHandle("${COMMENT}", 10);
        ASSERT_NE(h, nullptr);
        script.Run(app,
                   [&] {
                       answer = c.handle ? CVariableDialog::ChooseVariableHndl(h, 601, FALSE, &hide)
                                         : CVariableDialog::ChooseVariableStr(label.data(), 601, FALSE, &hide);
                   },
                   {script.Type(CVariableDialog::kTextItem, typed),
                    [&] { boxShown = script.Item(CVariableDialog::kHideItem)->ReallyVisible(); }, ending});
        EXPECT_FALSE(boxShown);
        EXPECT_EQ(answer, c.confirmed);
        EXPECT_EQ(hide, !c.confirmed);
        if (c.handle)
            EXPECT_EQ(HandleText(h), c.confirmed ? stored : "${COMMENT}");
        else
            EXPECT_EQ(tqtest::P(label.data()), c.confirmed ? stored.substr(0, 255) : "${COMMENT}");
        XDisposeHandle(h);
        Renew();
    }
}

// The window opens where the last one closed, however it closed, but
// never smaller than 360 x 170.
TEST_F(VariableDialogs, TheWindowOpensWhereTheLastClosedAtLeast360By170) {
    const Rect moved = {90, 70, 420, 570};
    Rect seen[3] = {};
    for (int run = 0; run < 3; ++run) {
        // The third opens after one that closed below the least size.
        if (run == 2) CVariableDialog::cPreferredPos = Rect{100, 80, 160, 280};
        guitest::DialogScript script([]() -> CDialogDirector* { return Shown(); });
        std::vector<unsigned char> label = tqtest::MakeP("");
        label.resize(256);
        Boolean hide = FALSE;
        script.Run(app, [&] { CVariableDialog::ChooseVariableStr(label.data(), 602, FALSE, &hide); },
                   {[&] {
                        // The user moves and sizes the first one.
                        if (run == 0) Shown()->GetWindow()->SetContentRect(&moved);
                        Shown()->GetWindow()->GetContentRect(&seen[run]);
                    },
                    script.Key(qttest::kKeyEscape)});
        Renew();
    }
    auto text = [](const Rect& r) {
        return std::to_string(r.top) + " " + std::to_string(r.left) + " " + std::to_string(r.bottom) + " " +
               std::to_string(r.right);
    };
    EXPECT_EQ(text(seen[0]), text(moved));
    EXPECT_EQ(text(seen[1]), text(moved)) << "where the first closed";
    EXPECT_EQ(text(seen[2]), text(Rect{100, 80, 270, 440}));
}

namespace {

// A label chooser that answers as the test says and keeps what it was asked.
struct LabelChooser {
    struct Call {
        std::string format;
        SInt16 list;
        Boolean hasHide, hide;
    };
    static inline std::vector<Call> calls;
    static inline bool confirm = false;
    static inline std::string format;
    static inline Boolean hide = FALSE;
    static Boolean Choose(unsigned char* text, SInt16 listID, Boolean hasHide, Boolean* hideIO) {
        calls.push_back({tqtest::P(text), listID, hasHide, *hideIO});
        if (!confirm) return FALSE;
        const std::vector<unsigned char> p = tqtest::MakeP(format);
        std::copy(p.begin(), p.end(), text);
        *hideIO = hide;
        return TRUE;
    }
};

class MapLabels : public guitest::MapWithDevices {
protected:
    void SetUp() override {
        MapWithDevices::SetUp();
        LabelChooser::calls.clear();
        previous = CGraphEditPane::SetLabelFormatChooser(&LabelChooser::Choose);
    }
    void TearDown() override {
        CGraphEditPane::SetLabelFormatChooser(previous);
        MapWithDevices::TearDown();
    }
    std::string Label(int n) const {
        Str255 format;
        devices[size_t(n)]->GetLabelFormatString(format);
        return tqtest::P(format) + (devices[size_t(n)]->IsLabelVisible() ? "" : " (hidden)");
    }
    CGraphEditPane::LabelFormatChooser previous = nullptr;
};

}  // namespace

// The map's label command asks from the one selected device's format and
// visibility with the device variables, or from an empty shown label for
// several; a cancelled answer changes nothing, a confirmed one goes to
// every selected device as one change that Undo takes back.
TEST_F(MapLabels, TheLabelCommandEditsTheSelectedLabelsThroughTheChooser) {
    Open({"Alpha", "Rtr1"});
    pane->SelectVertex(devices[0], FALSE);
    LabelChooser::confirm = false;
    pane->DoCommand(CGraphEditPane::cmdLabel);
    EXPECT_EQ(Label(0), "Alpha");

    LabelChooser::confirm = true;
    LabelChooser::format = "${NICKNAME} (${ADDRESS})";
    LabelChooser::hide = TRUE;
    pane->DoCommand(CGraphEditPane::cmdLabel);
    EXPECT_EQ(Label(0), "${NICKNAME} (${ADDRESS}) (hidden)");
    EXPECT_EQ(Label(1), "Rtr1");

    pane->SelectVertex(devices[1], TRUE);
    LabelChooser::format = "${ADDRESS}";
    LabelChooser::hide = FALSE;
    pane->DoCommand(CGraphEditPane::cmdLabel);
    EXPECT_EQ(Label(0), "${ADDRESS}");
    EXPECT_EQ(Label(1), "${ADDRESS}");

    doc->DoCommand(CDocument::cmdUndo);
    EXPECT_EQ(Label(0), "${NICKNAME} (${ADDRESS}) (hidden)");
    EXPECT_EQ(Label(1), "Rtr1");

    ASSERT_EQ(LabelChooser::calls.size(), 3u);
    struct Asked {
        const char* format;
        Boolean hide;
    } asked[] = {{"Alpha", FALSE}, {"Alpha", FALSE}, {"", FALSE}};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(LabelChooser::calls[i].format, asked[i].format);
        EXPECT_EQ(LabelChooser::calls[i].hide, asked[i].hide);
        EXPECT_EQ(LabelChooser::calls[i].list, CVariableList::kDeviceLabelList);
        EXPECT_TRUE(LabelChooser::calls[i].hasHide);
    }
}
