// The fields of a dialog in a window of the offscreen window system, driven
// through Qt as a user drives them: the dialog keys, a field that keeps the
// focus while its text is invalid (its alert answered as a user would),
// integer and password fields, a file dropped on a path field, and the
// address field's network numbers and their alerts.
#include "CDialogText.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "CAddressText.h"
#include "CApplication.h"
#include "CClipboard.h"
#include "CDesktop.h"
#include "CDocument.h"
#include "CGenericApp.h"
#include "CIntegerText.h"
#include "CMultiAddressText.h"
#include "CMultiLineDialogText.h"
#include "CNetworkID.h"
#include "CNodeAddr.h"
#include "CPasswordText.h"
#include "CPathNameText.h"
#include "CStaticText.h"
#include "CSwitchboard.h"
#include "CWindow.h"
#include "TestSupport.h"
#include "UCarbon.h"
#include "UStandardAlert.h"
#include "UString.h"
#include "UTextFieldRules.h"
#include "ViewTemplates.h"
#include "XCanvasWindow.h"
#include "XEventSource.h"
#include "XMemory.h"
#include "support/QtTestInput.h"

namespace {

using tqtest::MakeP;
using tqtest::P;

enum : SInt32 {
    kFieldQtKeyA = 0x41,
    kFieldQtKeyC = 0x43,
    kFieldQtKeyV = 0x56,
    kFieldQtKey0 = 0x30,
    kFieldQtEscape = 0x01000000,
    kFieldQtTab = 0x01000001,
    kFieldQtBackspace = 0x01000003,
    kFieldQtReturn = 0x01000004,
    kFieldQtEnter = 0x01000005,
    kFieldQtClear = 0x0100000B
};
enum : UInt32 { kFieldQtKeypad = 0x20000000 };

// Stands for the dialog (its director): records the keys the fields hand
// up, and moves the focus to the next field on Tab, as a dialog does.
class FieldDialog : public CDocument {
public:
    void SetWindow(CWindow* window) { itsWindow = window; }
    void DoKeyDown(char theChar, UInt8 keyCode, EventRecord*) override {
        keys.push_back({UInt8(theChar), keyCode});
        if (theChar == 9 && !fields.empty()) {
            size_t i = 0;
            while (i < fields.size() && fields[i] != gGopher) ++i;
            fields[(i + 1) % fields.size()]->BecomeGopher(TRUE);
        }
    }
    void ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) override {
        if (reason == CDialogText::kDialogTextChanged) changes.push_back(*static_cast<SInt16*>(info));
        CDocument::ProviderChanged(provider, reason, info);
    }
    std::vector<std::pair<UInt8, UInt8>> keys;
    std::vector<SInt16> changes;
    std::vector<CDialogText*> fields;

protected:
    ~FieldDialog() override = default;
};

std::vector<std::string>& RecordedAlerts() {
    static std::vector<std::string> alerts;
    return alerts;
}
void RecordFieldAlert(SInt16, const unsigned char* const texts[4]) { RecordedAlerts().push_back(P(texts[0])); }

std::string FieldMessage(SInt16 list, SInt16 item, const char* p1 = nullptr, const char* p2 = nullptr) {
    Str255 message;
    UTextFieldRules::GetMessage(list, item, p1 ? MakeP(p1).data() : nullptr, p2 ? MakeP(p2).data() : nullptr,
                                message);
    return P(message);
}

std::string FieldUtf8(const std::string& macRoman) {
    Str255 p;
    UString::CopyPString(MakeP(macRoman).data(), p);
    char out[UString::kMaxUTF8OfPString];
    return std::string(out, size_t(UString::MacRomanToUTF8(p, out)));
}

// The system clipboard's text, as the program reads it (Mac Roman).
std::string FieldClipboardText() {
    Handle h = nullptr;
    if (!gClipboard || !gClipboard->GetData(FourCC("TEXT"), &h) || !h) return "";
    std::string text(*h, size_t(XGetHandleSize(h)));
    XDisposeHandle(h);
    return text;
}

class GUIFields : public testing::Test {
protected:
    void SetUp() override {
        qttest::Source();
        RecordedAlerts().clear();
        app = New<CApplication>(&CApplication::IApplication, FourCC("TQfd"));
        dialog = New<FieldDialog>([&](FieldDialog* d) { d->IDocument(app, FALSE); });
        window = New<CWindow>([&](CWindow* w) { w->IWindow(1, FALSE, gDesktop, dialog); });
        dialog->SetWindow(window);
        number = New<CIntegerText>(&CIntegerText::IIntegerText, Encl(), Super(), SInt16(100), SInt16(20), SInt32(10),
                                   SInt32(10), sizingFollowLeft, sizingFollowTop, SInt16(0));
        number->SpecifyRange(1, 10);
        text = New<CDialogText>(&CDialogText::IDialogText, Encl(), Super(), SInt16(100), SInt16(20), SInt32(10),
                                SInt32(40), sizingFollowLeft, sizingFollowTop, SInt16(0));
        dialog->fields = {number, text};
        window->Select();
        ASSERT_TRUE(qttest::WaitExposed(Canvas()));
        Pump([&] { return window->IsActive(); });
        ASSERT_TRUE(window->IsActive());
    }
    void TearDown() override {
        UStandardAlert::SetRecorder(nullptr);
        CObject::ForgetCObject(&dialog);  // the window and the fields with it
        CObject::ForgetCObject(&app);
        CView::ForceNextPrepare();
    }
    CView* Encl() { return window; }
    CBureaucrat* Super() { return dialog; }
    XCanvasWindow* Canvas() { return static_cast<XCanvasWindow*>(window->GetWindowPtr()); }
    void Pump(const std::function<bool()>& until, int turns = 400) {
        for (int i = 0; i < turns && !until(); ++i) gSwitchboard->ProcessEvent();
    }
    void PumpTurns(int turns) {
        for (int i = 0; i < turns; ++i) gSwitchboard->ProcessEvent();
    }
    // A key, and the loop's turns until the framework has handled it.
    void Key(SInt32 qtKey, UInt32 modifiers = 0) {
        qttest::KeyClick(Canvas(), qtKey, modifiers);
        Pump([] { return GetEventSource()->Queue().IsEmpty(); });
        PumpTurns(2);
    }
    static std::string Text(CEditText* field) {
        Handle h = field->GetTextHandle();
        return std::string(*h, size_t(XGetHandleSize(h)));
    }
    static void SetText(CEditText* field, const std::string& t) { field->SetTextPtr(t.data(), SInt32(t.size())); }
    void Record() { UStandardAlert::SetRecorder(RecordFieldAlert); }

    CApplication* app = nullptr;
    FieldDialog* dialog = nullptr;
    CWindow* window = nullptr;
    CIntegerText* number = nullptr;
    CDialogText* text = nullptr;
};

// Tab out of a field whose number lies outside its range shows the range
// alert (answered here as a user would) and leaves the focus in the field;
// once the number is right, Tab moves on.
TEST_F(GUIFields, AnInvalidFieldKeepsTheFocusOnTab) {
    ASSERT_TRUE(number->BecomeGopher(TRUE));
    Key(kFieldQtKey0 + 1);
    Key(kFieldQtKey0 + 1);  // "11"
    Pump([&] { return Text(number) == "11"; });
    ASSERT_EQ(Text(number), "11");
    qttest::AnswerNextAlert(1);
    Key(kFieldQtTab);
    Pump([&] { return !qttest::AnsweredAlertText().empty(); });
    EXPECT_EQ(qttest::AnsweredAlertText(),
              FieldUtf8(FieldMessage(UTextFieldRules::kFieldStrings, UTextFieldRules::kOutOfRangeItem, "1", "10")));
    // The box took the window system's focus for a while; with the window
    // in front again, the keyboard is the field's.
    EXPECT_EQ(dialog->GetGopher(), number);
    window->Select();
    Pump([&] { return window->IsActive() && gGopher == number; });
    EXPECT_EQ(gGopher, number);
    SInt32 start, end;
    number->GetSelection(&start, &end);
    EXPECT_EQ(std::make_pair(start, end), std::make_pair(SInt32(0), SInt32(2)));  // all selected

    Key(kFieldQtBackspace);  // "" ...
    Key(kFieldQtKey0 + 7);   // "7"
    Pump([&] { return Text(number) == "7"; });
    Key(kFieldQtTab);
    Pump([&] { return gGopher == text; });
    EXPECT_EQ(gGopher, text);
    EXPECT_EQ(number->GetIntValue(), 7);
}

// The dialog keys go to the dialog, the Escape key too; the keypad's Clear
// (the same character, another key code) stays with the field. Letters do
// not reach an integer field. A multi-line field types Return, an address
// list Shift-Return.
TEST_F(GUIFields, TheDialogKeysReachTheDialogAndClearEdits) {
    ASSERT_TRUE(text->BecomeGopher(TRUE));
    Key(kFieldQtReturn);
    Key(kFieldQtEnter);
    Key(kFieldQtEscape);
    Pump([&] { return dialog->keys.size() >= 3; });
    EXPECT_EQ(dialog->keys, (std::vector<std::pair<UInt8, UInt8>>{{13, 0x24}, {3, 0x4C}, {27, 0x35}}));
    Key(kFieldQtClear, kFieldQtKeypad);
    PumpTurns(10);
    EXPECT_EQ(dialog->keys.size(), 3u);
    EXPECT_EQ(gGopher, text);
    EXPECT_NE(text->GetTypingTask(), nullptr);  // the key went into the field's typing

    // Each typed key is announced with the field's identifier.
    dialog->changes.clear();
    Key(kFieldQtKeyA);
    Pump([&] { return Text(text) == "a"; });
    EXPECT_EQ(Text(text), "a");
    EXPECT_EQ(dialog->changes, std::vector<SInt16>{SInt16(text->GetID())});

    ASSERT_TRUE(number->BecomeGopher(TRUE));
    Key(kFieldQtKeyA);
    Key(kFieldQtKey0 + 3);
    Pump([&] { return Text(number) == "3"; });
    EXPECT_EQ(Text(number), "3");

    CMultiLineDialogText* lines = New<CMultiLineDialogText>([&](CMultiLineDialogText* f) {
        f->IDialogText(Encl(), Super(), 200, 40, 10, 150, sizingFollowLeft, sizingFollowTop, 0);
    });
    ASSERT_TRUE(lines->BecomeGopher(TRUE));
    dialog->keys.clear();
    Key(kFieldQtKeyA);
    Key(kFieldQtReturn);
    Key(kFieldQtKeyA + 1);
    Key(kFieldQtEnter);
    Pump([&] { return Text(lines) == "a\rb"; });
    EXPECT_EQ(Text(lines), "a\rb");
    EXPECT_EQ(dialog->keys, (std::vector<std::pair<UInt8, UInt8>>{{3, 0x4C}}));

    // An address list types Return only with Shift; the line break is
    // announced as typing.
    CMultiAddressText* addresses = New<CMultiAddressText>([&](CMultiAddressText* f) {
        f->IDialogText(Encl(), Super(), 200, 40, 10, 200, sizingFollowLeft, sizingFollowTop, 0);
    });
    ASSERT_TRUE(addresses->BecomeGopher(TRUE));
    dialog->keys.clear();
    Key(kFieldQtKeyA);
    dialog->changes.clear();
    Key(kFieldQtReturn, qttest::kShift);
    Pump([&] { return Text(addresses) == "a\r"; });
    EXPECT_EQ(dialog->changes, std::vector<SInt16>{SInt16(addresses->GetID())});
    Key(kFieldQtKeyA + 1);
    Key(kFieldQtReturn);
    Pump([&] { return !dialog->keys.empty(); });
    EXPECT_EQ(Text(addresses), "a\rb");
    EXPECT_EQ(dialog->keys, (std::vector<std::pair<UInt8, UInt8>>{{13, 0x24}}));
}

// Integer fields: an empty field stands for its default value once one is
// given; a paste of letters shows the alert and puts the number back; a
// value set that the field refuses leaves the earlier text.
TEST_F(GUIFields, IntegerFieldsKeepTheirNumber) {
    Record();
    EXPECT_FALSE(number->Validate());  // empty and required
    EXPECT_EQ(RecordedAlerts().back(), FieldMessage(UTextFieldRules::kFieldStrings, UTextFieldRules::kRequiredItem));
    number->SpecifyDefaultValue(4);
    EXPECT_TRUE(number->Validate());
    EXPECT_EQ(number->GetIntValue(), 4);

    number->SetIntValue(6);
    EXPECT_EQ(Text(number), "6");
    number->SetIntValue(12);
    EXPECT_EQ(Text(number), "6");
    EXPECT_EQ(RecordedAlerts().back(),
              FieldMessage(UTextFieldRules::kFieldStrings, UTextFieldRules::kOutOfRangeItem, "1", "10"));

    ASSERT_TRUE(number->BecomeGopher(TRUE));
    qttest::PutForeignClipboardText("abc");
    number->SetSelection(1, 1, FALSE);
    number->DoCommand(CAbstractText::cmdPaste);
    EXPECT_EQ(Text(number), "6");
    EXPECT_EQ(RecordedAlerts().back(), FieldMessage(UTextFieldRules::kFieldStrings, UTextFieldRules::kNotIntegerItem));
    qttest::PutForeignClipboardText("0");
    number->SetSelection(1, 1, FALSE);
    number->DoCommand(CAbstractText::cmdPaste);  // 60: out of range
    EXPECT_EQ(Text(number), "6");
    number->SetSelection(0, 1, FALSE);
    qttest::PutForeignClipboardText("9");
    number->DoCommand(CAbstractText::cmdPaste);
    EXPECT_EQ(Text(number), "9");

    // Unsigned input.
    CIntegerText* big = New<CIntegerText>(&CIntegerText::IIntegerText, Encl(), Super(), SInt16(100), SInt16(20),
                                          SInt32(120), SInt32(10), sizingFollowLeft, sizingFollowTop, SInt16(0));
    big->SpecifyRange(0, -1);
    big->SetIntValue(-1);
    EXPECT_EQ(Text(big), "4294967295");
    SetText(big, "-4294967295");
    EXPECT_EQ(big->GetIntValue(), 1);
    EXPECT_ASSERTION(big->SpecifyRange(5, 5), "(aMaximum > aMinimum) || (aMaximum == -1)");

    // A field that goes away while its text is wrong and it holds the
    // focus lets go without an alert.
    SetText(big, "x");
    ASSERT_TRUE(big->BecomeGopher(TRUE));
    RecordedAlerts().clear();
    CObject::ForgetCObject(&big);
    EXPECT_EQ(RecordedAlerts(), std::vector<std::string>{});
    EXPECT_NE(gGopher, nullptr);
}

// A password shows bullets and keeps its characters; backspace at the
// start changes nothing; Copy and Cut never reach the clipboard; Paste
// goes into the password; the inspector sees the bullets.
TEST_F(GUIFields, PasswordsKeepTheirCharactersAndShowBullets) {
    CPasswordText* secret = New<CPasswordText>(&CPasswordText::IPasswordText, Encl(), Super(), SInt16(120),
                                               SInt16(20), SInt32(10), SInt32(70), sizingFollowLeft, sizingFollowTop);
    ASSERT_TRUE(secret->BecomeGopher(TRUE));
    for (char c : std::string("sex")) Key(kFieldQtKeyA + (c - 'a'));
    Key(kFieldQtBackspace);
    Key(kFieldQtKeyA + ('c' - 'a'));
    Pump([&] { return Text(secret).size() == 3; });
    Str255 real;
    secret->GetTextString(real);
    EXPECT_EQ(P(real), "sec");
    EXPECT_EQ(Text(secret), std::string(3, '\xA5'));
    EXPECT_EQ(secret->GetInspectedText(), std::string(3, '\xA5'));

    secret->SetSelection(0, 0, FALSE);
    Key(kFieldQtBackspace);
    secret->GetTextString(real);
    EXPECT_EQ(P(real), "sec");

    qttest::PutForeignClipboardText("theirs");
    secret->SetSelection(0, 3, FALSE);
    Key(kFieldQtKeyC, qttest::kCtrl);
    secret->DoCommand(CAbstractText::cmdCopy);
    secret->DoCommand(CAbstractText::cmdCut);
    PumpTurns(10);
    EXPECT_EQ(FieldClipboardText(), "theirs");
    secret->GetTextString(real);
    EXPECT_EQ(P(real), "sec");

    qttest::PutForeignClipboardText("r\xC3\xA9t");  // "rét"
    secret->SetSelection(1, 2, FALSE);
    secret->DoCommand(CAbstractText::cmdPaste);
    secret->GetTextString(real);
    EXPECT_EQ(P(real), "sr\x8Et" "c");
    EXPECT_EQ(Text(secret), std::string(5, '\xA5'));
    SInt32 start, end;
    secret->GetSelection(&start, &end);
    EXPECT_EQ(start, 4);
    secret->SetTextString(MakeP("new").data());
    secret->GetTextString(real);
    EXPECT_EQ(P(real), "new");
    EXPECT_EQ(Text(secret), std::string(3, '\xA5'));
    EXPECT_ASSERTION(secret->GetTextString(nullptr), "str");
}

// A file dropped on a path field from another program fills it; a drop
// without a local file, or with a path that is too long, changes nothing.
TEST_F(GUIFields, AFileDropFillsAPathField) {
    CPathNameText* path = New<CPathNameText>(&CPathNameText::IPathNameText, Encl(), Super(), SInt16(300),
                                             SInt16(40), SInt32(10), SInt32(100), sizingFollowLeft, sizingFollowTop);
    EXPECT_EQ(Text(path), "(none selected)");
    tqtest::TempDir dir;
    tqtest::WriteFileBytes(dir.File("my map.tqm"), "x");
    const std::string uri = "file://" + dir.Path() + "/my%20map.tqm\r\n";

    struct Drop {
        std::string uriList;
        Boolean taken;
    } drops[] = {
        {"http://example.com/map.tqm\r\n", FALSE},
        {"file:///" + std::string(5000, 'a') + "\r\n", FALSE},
        {uri, TRUE},
    };
    for (const Drop& d : drops) {
        void* data = qttest::NewDragData({{"text/uri-list", d.uriList}});
        EXPECT_TRUE(qttest::DragEnter(Canvas(), data, 50, 110)) << d.uriList.size();
        EXPECT_EQ(qttest::Drop(Canvas(), data, 50, 110), d.taken) << d.uriList.size();
        qttest::DeleteDragData(data);
    }
    EXPECT_EQ(Text(path), dir.File("my map.tqm"));
    XFile file;
    ASSERT_TRUE(path->GetFileLocation(&file));
    EXPECT_TRUE(file.Exists());

    // Another type than '****' takes no file: files here carry no type.
    path->ClearFileLocation();
    path->SetFileType(FourCC("TEXT"));
    void* data = qttest::NewDragData({{"text/uri-list", uri}});
    EXPECT_FALSE(qttest::Drop(Canvas(), data, 50, 110));
    qttest::DeleteDragData(data);
    EXPECT_EQ(Text(path), "(none selected)");
}

// Address fields: network numbers in their three forms and the alerts of
// string list 5555; addresses; what a failed validation leaves.
TEST_F(GUIFields, AddressFieldsTakeNetworkNumbersAndAddresses) {
    Record();
    CAddressText* addr = New<CAddressText>(&CAddressText::IDialogText, Encl(), Super(), SInt16(150), SInt16(20),
                                           SInt32(10), SInt32(160), sizingFollowLeft, sizingFollowTop, SInt16(0));
    addr->SetAllowNetid(TRUE);
    const SInt16 S = UTextFieldRules::kAddressStrings;
    struct Case {
        const char* text;
        Boolean ok;
        const char* netid;  // the accepted network number's text, or the alert
        std::string alert;
    } cases[] = {
        {"1-5", TRUE, "1 - 5", ""},
        {" 7 - 9 ", TRUE, "7 - 9", ""},
        {"12", TRUE, "12", ""},
        {"10.1.2.3/8", TRUE, "10.0.0.0/8", ""},
        {"65536", FALSE, "10.0.0.0/8", FieldMessage(S, 15, "65536")},
        {"3-70000", FALSE, "10.0.0.0/8", FieldMessage(S, 15, "70000")},
        {"10.0.0.0/33", FALSE, "10.0.0.0/8", FieldMessage(S, 16, "33")},
        {"9-3", FALSE, "10.0.0.0/8", FieldMessage(S, 18, "9", "3")},
    };
    for (const Case& c : cases) {
        RecordedAlerts().clear();
        SetText(addr, c.text);
        EXPECT_EQ(addr->Validate(), c.ok) << c.text;
        ASSERT_NE(addr->GetNetworkID(), nullptr) << c.text;
        Str255 shown;
        addr->GetNetworkID()->GetString(shown);
        EXPECT_EQ(P(shown), c.netid) << c.text;
        EXPECT_EQ(RecordedAlerts(), c.alert.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.alert})
            << c.text;
    }

    // Not a network number: an address, when addresses are allowed; the
    // network number is gone.
    SetText(addr, "192.168.1.7");
    EXPECT_TRUE(addr->Validate());
    EXPECT_EQ(addr->GetNetworkID(), nullptr);
    CNodeAddr* copy = New<CNodeAddr>([](CNodeAddr* a) { a->INodeAddr(); });
    addr->CopyNodeAddr(copy);
    EXPECT_TRUE(copy->IsIP());
    EXPECT_EQ(copy->GetAddress(), 0xC0A80107u);
    CNetworkID* netid = New<CNetworkID>([](CNetworkID* n) { n->SetNetworkAT(1, 1); });
    addr->CopyNetworkID(netid);
    Str255 shown;
    netid->GetString(shown);
    EXPECT_EQ(P(shown), "0.0.0.0/0");

    // "12/34" is an AppleTalk address, not a subnet; an address out of
    // range is reported with the lookup's item, the address kept.
    SetText(addr, "12/34");
    EXPECT_TRUE(addr->Validate());
    addr->CopyNodeAddr(copy);
    EXPECT_TRUE(copy->IsAppleTalk());
    RecordedAlerts().clear();
    SetText(addr, "70000/3");
    EXPECT_FALSE(addr->Validate());
    EXPECT_EQ(RecordedAlerts(), std::vector<std::string>{FieldMessage(S, kSpecifyATOutOfRange, "70000/3")});
    addr->CopyNodeAddr(copy);
    EXPECT_EQ(copy->GetAddress(), 12u << 16 | 34u << 8);

    // Where only network numbers are allowed, anything else is item 17.
    addr->SetAllowNodeAddr(FALSE);
    RecordedAlerts().clear();
    SetText(addr, "gateway.example");
    EXPECT_FALSE(addr->Validate());
    EXPECT_EQ(RecordedAlerts(), std::vector<std::string>{FieldMessage(S, 17, "gateway.example")});

    // Empty: the empty address.
    SetText(addr, "");
    EXPECT_TRUE(addr->Validate());
    addr->CopyNodeAddr(copy);
    EXPECT_EQ(copy->GetTransport(), kNoTransport);
    EXPECT_EQ(copy->GetAddress(), 0u);
    EXPECT_ASSERTION(addr->CopyNodeAddr(nullptr), "addr");
    EXPECT_ASSERTION(addr->CopyNetworkID(nullptr), "netid");
    CObject::ForgetCObject(&copy);
    CObject::ForgetCObject(&netid);
}

// Dialog fields' own constraints: required and a maximum length.
TEST_F(GUIFields, RequiredAndMaximumLength) {
    Record();
    EXPECT_TRUE(text->Validate());
    text->SetConstraints(TRUE, 4);
    EXPECT_FALSE(text->Validate());
    SetText(text, "abcde");
    EXPECT_FALSE(text->Validate());
    SetText(text, "abcd");
    EXPECT_TRUE(text->Validate());
    EXPECT_EQ(RecordedAlerts(),
              (std::vector<std::string>{FieldMessage(UTextFieldRules::kFieldStrings, 1),
                                        FieldMessage(UTextFieldRules::kFieldStrings, 2, "4")}));
    // A field that does not validate on leaving lets the focus go.
    SetText(text, "");
    text->SetValidateOnResign(FALSE);
    ASSERT_TRUE(text->BecomeGopher(TRUE));
    EXPECT_TRUE(number->BecomeGopher(TRUE));
}

// In a modal window the Edit menu is there while a field holds the focus,
// and goes with it.
TEST_F(GUIFields, AFieldOfAModalWindowBringsTheEditMenu) {
    ASSERT_NE(gBartender, nullptr);
    MenuHandle edit = gBartender->FindMacMenu(CDialogText::kEditMenuID);
    ASSERT_NE(edit, nullptr);
    window->SetModal(TRUE);
    gBartender->DisableMenu(CDialogText::kEditMenuID);
    ASSERT_TRUE(text->BecomeGopher(TRUE));
    EXPECT_TRUE(UCarbon::IsMenuItemEnabled(edit, 0));
    ASSERT_TRUE(dialog->BecomeGopher(TRUE));
    EXPECT_FALSE(UCarbon::IsMenuItemEnabled(edit, 0));
    // Not modal: the menu is left alone.
    window->SetModal(FALSE);
    ASSERT_TRUE(text->BecomeGopher(TRUE));
    EXPECT_FALSE(UCarbon::IsMenuItemEnabled(edit, 0));
    gBartender->EnableMenu(CDialogText::kEditMenuID);
}

// The dialog descriptions' classes are made by name.
TEST(GUIFieldsByName, TheFieldClassesAreMadeByName) {
    struct {
        const char* name;
        std::function<bool(CObject*)> is;
    } classes[] = {
        {"CAddressText", [](CObject* o) { return dynamic_cast<CAddressText*>(o) != nullptr; }},
        {"CPathNameText", [](CObject* o) { return dynamic_cast<CPathNameText*>(o) != nullptr; }},
        {"CMultiLineDialogText", [](CObject* o) { return dynamic_cast<CMultiLineDialogText*>(o) != nullptr; }},
    };
    for (const auto& c : classes) {
        CObject* made = CGenericApp::new_by_name(c.name);
        ASSERT_NE(made, nullptr) << c.name;
        EXPECT_TRUE(c.is(made)) << c.name;
        EXPECT_TRUE(CObject::IsCObject(made)) << c.name;
        // Made through its initialiser, it works as any field.
        auto* field = dynamic_cast<CDialogText*>(made);
        qttest::Source();
        field->IDialogText(nullptr, nullptr, 100, 20, 0, 0, sizingFollowLeft, sizingFollowTop, 0);
        field->SetTextPtr("x", 1);
        EXPECT_EQ(field->GetLength(), 1) << c.name;
        CObject::ForgetCObject(&made);
    }
}

// A label keeps one handle; the same text again changes nothing; it draws
// its text inside its frame.
TEST_F(GUIFields, StaticTextDrawsItsText) {
    CStaticText* label = New<CStaticText>(&CStaticText::IEditText, Encl(), Super(), SInt16(200), SInt16(40),
                                          SInt32(150), SInt32(10), sizingFollowLeft, sizingFollowTop, SInt16(-1));
    EXPECT_EQ(label->GetLength(), 0);
    label->SetTextString(MakeP("Router name:").data());
    EXPECT_EQ(label->GetLength(), 12);
    Handle h = label->GetTextHandle();
    label->SetTextPtr("Router name:", 12);
    EXPECT_EQ(label->GetTextHandle(), h);
    EXPECT_ASSERTION(label->SetTextPtr(nullptr, 3), "data != NULL");
    EXPECT_ASSERTION(label->SetTextPtr("x", -1), "len >= 0");
    EXPECT_ASSERTION(label->SetTextHandle(nullptr), "dataH");
    CStaticText* wrong = nullptr;
    EXPECT_ASSERTION(wrong = New<CStaticText>(&CStaticText::IEditText, Encl(), Super(), SInt16(10), SInt16(10),
                                              SInt32(0), SInt32(0), sizingFollowLeft, sizingFollowTop, SInt16(0)),
                     "aLineWidth == -1");
    EXPECT_EQ(wrong, nullptr);

    // Dark pixels in the label's frame once drawn, none to its right.
    label->Refresh();
    auto darkIn = [&](SInt16 left, SInt16 right) {
        int dark = 0;
        for (SInt16 v = 10; v < 30; ++v)
            for (SInt16 h = left; h < right; ++h) {
                RGBColor c = qttest::ShownPixel(Canvas(), h, v);
                if (c.red < 0x8000 && c.green < 0x8000 && c.blue < 0x8000) ++dark;
            }
        return dark;
    };
    Pump([&] { return darkIn(150, 250) > 20; });
    EXPECT_GT(darkIn(150, 250), 20);
    EXPECT_EQ(darkIn(360, 400), 0);
}

}  // namespace

namespace {

constexpr ResType kFieldTemplateType = FourCC("Ftst");

// A field's template: visible, active and taking clicks, 100 x 20 at (10,
// 70), editable and not stylable, lines at the frame's width; then the
// given fields over these.
std::vector<unsigned char> FieldTemplate(SInt32 length, std::vector<tqtest::TemplateField> fields) {
    std::vector<tqtest::TemplateField> all = {{0, 2, 1},  {2, 2, 1},   {4, 2, 1},   {6, 2, 100}, {8, 2, 20},
                                              {10, 2, 10}, {12, 2, 70}, {26, 2, 20}, {28, 2, 100}, {30, 2, 1},
                                              {32, 2, 1},  {42, 2, 1},  {48, 2, 1}};
    all.insert(all.end(), fields.begin(), fields.end());
    return tqtest::MakeTemplate(length, all);
}

}  // namespace

// Fields from their templates, made by class name as dialogs make them:
// a dialog text's required flag and maximum length, an integer field's
// range, a path field's own line width, and templates too short for
// their class.
TEST_F(GUIFields, FieldsAreMadeFromTheirTemplates) {
    Record();
    tqtest::TemplateResource plain(kFieldTemplateType, 4001,
                                   FieldTemplate(CDialogText::kDialogTextTemplateLength,
                                                 {{46, 2, 1}, {48, 2, 0}, {52, 4, 4}}));
    auto* field = New<CDialogText>(&CView::IViewRes, kFieldTemplateType, SInt16(4001), Encl(), Super());
    EXPECT_TRUE(field->IsRequired());
    EXPECT_EQ(field->GetMaxLength(), 4);
    EXPECT_FALSE(field->IsStylable());
    ASSERT_NE(field->GetBorder(), nullptr);
    EXPECT_EQ(field->GetBorder()->GetBorderFlags(), 768);
    EXPECT_FALSE(field->Validate());
    ASSERT_TRUE(field->BecomeGopher(TRUE));  // no validation on leaving
    qttest::PutForeignClipboardText("abcde");
    field->DoCommand(CAbstractText::cmdPaste);
    EXPECT_EQ(Text(field), "abcde");
    EXPECT_FALSE(field->Validate());
    EXPECT_EQ(RecordedAlerts(), (std::vector<std::string>{FieldMessage(UTextFieldRules::kFieldStrings, 1),
                                                          FieldMessage(UTextFieldRules::kFieldStrings, 2, "4")}));
    EXPECT_TRUE(number->BecomeGopher(TRUE));

    const struct {
        SInt32 minimum, maximum;
        Boolean hasRange;
        SInt32 expectMinimum, expectMaximum;
    } ranges[] = {{1, 10, TRUE, 1, 10}, {7, 7, FALSE, -2147483647 - 1, 2147483647}};
    SInt16 id = 4002;
    for (const auto& r : ranges) {
        tqtest::TemplateResource integer(
            kFieldTemplateType, id,
            FieldTemplate(CIntegerText::kIntegerTextTemplateLength,
                          {{46, 2, 1}, {52, 4, CDialogText::kNoMaxLength}, {56, 4, r.minimum}, {60, 4, r.maximum},
                           {64, 4, 3}, {68, 2, r.hasRange}}));
        auto* n = New<CIntegerText>(&CView::IViewRes, kFieldTemplateType, id++, Encl(), Super());
        EXPECT_EQ(n->GetMinimum(), r.expectMinimum);
        EXPECT_EQ(n->GetMaximum(), r.expectMaximum);
        EXPECT_EQ(n->HasRange(), r.hasRange);
        EXPECT_EQ(n->GetIntValue(), 3);  // empty: the default, though required
        RecordedAlerts().clear();
        n->SetIntValue(11);
        EXPECT_EQ(Text(n), r.hasRange ? "" : "11");
        if (r.hasRange) {
            EXPECT_EQ(RecordedAlerts(), std::vector<std::string>{FieldMessage(UTextFieldRules::kFieldStrings,
                                                                              UTextFieldRules::kOutOfRangeItem, "1",
                                                                              "10")});
        }
        CObject::ForgetCObject(&n);
    }

    // A path field's lines are as wide as its frame, whatever its template
    // says, and it only shows its path; an address field starts empty.
    tqtest::TemplateResource path(kFieldTemplateType, 4010,
                                  FieldTemplate(CDialogText::kDialogTextTemplateLength, {{38, 2, 300}}));
    for (const char* name : {"CPathNameText", "CAddressText"}) {
        SCOPED_TRACE(name);
        CObject* made = CGenericApp::new_by_name(name);
        auto* pane = dynamic_cast<CDialogText*>(made);
        ASSERT_NE(pane, nullptr);
        pane->IViewRes(kFieldTemplateType, 4010, Encl(), Super());
        if (auto* p = dynamic_cast<CPathNameText*>(pane)) {
            EXPECT_EQ(p->GetLineWidth(), -1);
            EXPECT_FALSE(p->IsEditable());
            XFile file;
            EXPECT_FALSE(p->GetFileLocation(&file));
        } else {
            EXPECT_EQ(pane->GetLineWidth(), 300);
            EXPECT_TRUE(pane->IsEditable());
            EXPECT_EQ(static_cast<CAddressText*>(pane)->GetNodeAddr(), nullptr);
        }
        CObject::ForgetCObject(&made);
    }

    const std::vector<unsigned char> bytes(80, 0);
    const struct {
        const char* what;
        SInt32 length;
        std::function<void(const RViewTemplate&)> make;
    } shortOnes[] = {
        {"dialog text", CDialogText::kDialogTextTemplateLength,
         [&](const RViewTemplate& t) { New<CDialogText>(&CDialogText::IViewTemp, Encl(), Super(), t); }},
        {"path name", CDialogText::kDialogTextTemplateLength,
         [&](const RViewTemplate& t) { New<CPathNameText>(&CPathNameText::IViewTemp, Encl(), Super(), t); }},
        {"integer", CIntegerText::kIntegerTextTemplateLength,
         [&](const RViewTemplate& t) { New<CIntegerText>(&CIntegerText::IViewTemp, Encl(), Super(), t); }},
    };
    const SInt32 subviews = window->GetSubviewCount();
    for (const auto& c : shortOnes) {
        SCOPED_TRACE(c.what);
        EXPECT_XTHROW(c.make(RViewTemplate(bytes.data(), c.length - 1)), kErrParam);
        EXPECT_EQ(window->GetSubviewCount(), subviews);
    }
}
