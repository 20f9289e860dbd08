// Reading a dialog's items before any pane exists: the item list from the
// program's resources (data/DialogResources, in the packer's text form)
// and from damaged bytes, overloaded item texts, placed view templates and
// title markers; and the framework's own dialogs, whose texts must fit
// their items in the fonts this system draws with.
#include "UDialogItems.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "CGenericApp.h"
#include "CPane.h"
#include "TestSupport.h"
#include "UDialogResource.h"
#include "UResource.h"
#include "XGraphics.h"
#include "XMemory.h"
#include "XQtTextMetrics.h"
#include "XTextEngine.h"
#include "support/QtTestInput.h"

namespace {

// The error code a call throws, 0 when it returns.
SInt32 ThrownBy(const std::function<void()>& call) {
    // Catching XPlatform_Exception alone lets another exception type escape to the test and fail
    // it. Since 0 means that the call returned, a thrown code of 0 would look like success.
    try {
        call();
    } catch (const XPlatform_Exception& e) {
        return e.code;
    }
    return 0;
}

// Takes ints so that values such as 0xFF can be written plainly, and appends them one at a time. A
// string built from a C literal would end at the first zero byte.
std::string Bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) s.push_back(char(v));
    return s;
}

// The handle is exactly as long as the bytes given, so a cut list ends where its handle ends. The
// caller disposes of it.
Handle HandleOf(const std::string& bytes) {
    Handle h = XNewHandle(SInt32(bytes.size()));
    memcpy(*h, bytes.data(), bytes.size());
    return h;
}

TEST(DialogItems, AnItemListGivesItsItemsNumberedAfterTheOffset) {
    // The second argument is added to an item's one-based place in the list, so with 200 the five
    // items get the pane IDs 201 to 205.
    std::vector<UDialogItems::Item> items = UDialogItems::ReadItemList(128, 200);
    ASSERT_EQ(items.size(), 5u);
    struct Want {
        SInt32 id;
        UInt8 kind;
        Boolean clicks;
        const char* text;
        Boolean overloaded;
    } want[] = {{201, 4, TRUE, "OK#100", FALSE},
                {202, 8, FALSE, "Name&_", FALSE},
                {203, 16, TRUE, "@!!20", TRUE},
                {204, 32, TRUE, "", FALSE},
                {205, 0, TRUE, "", FALSE}};
    // Items that carry no text, here kinds 32 and 0, must still give an empty Pascal string.
    // "Name&_" ends in style markers, but those do not make an item overloaded, while the leading
    // "@" does.
    for (size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i].paneID, want[i].id) << i;
        EXPECT_EQ(items[i].kind, want[i].kind) << i;
        EXPECT_EQ(items[i].wantsClicks, want[i].clicks) << i;
        EXPECT_EQ(tqtest::P(items[i].text), want[i].text) << i;
        EXPECT_EQ(items[i].IsOverloaded(), want[i].overloaded) << i;
    }
    // After the odd "@!!20" and its pad byte the icon item is read whole.
    EXPECT_EQ(items[3].resourceID, 1);
    EXPECT_EQ(items[3].bounds.left, 20);
    EXPECT_EQ(items[3].Width(), 32);
    EXPECT_EQ(items[4].Height(), 95);
    // A list that does not exist throws the same code as the damaged lists in the next test.
    EXPECT_EQ(ThrownBy([] { UDialogItems::ReadItemList(129, 0); }), kErrResNotFound);
}

TEST(DialogItems, DamagedItemListsThrowInsteadOfReadingOn) {
    // One static text "Odd" with its pad byte; count word 0 is one item.
    const std::string one = Bytes({0, 0, 0, 0, 0, 0, 0, 1, 0, 2, 0, 3, 0, 4, 0x88, 3, 'O', 'd', 'd', 0});
    // The 20 bytes are the count word, four bytes skipped here, a rectangle of four words, the
    // kind byte, the length byte, three letters and the pad byte. Kind 0x88 is static text (8)
    // with the high bit set, which is why wantsClicks comes out false.
    Handle h = HandleOf(one);
    std::vector<UDialogItems::Item> items = UDialogItems::ReadItemList(h, 0);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].paneID, 1);
    EXPECT_FALSE(items[0].wantsClicks);
    EXPECT_EQ(tqtest::P(items[0].text), "Odd");
    XDisposeHandle(h);

    // The count word holds the number of items less one: 1 asks for two items though the bytes
    // hold one, and 0xFFFE is -2, giving a count of -1. Rectangles run top, left, bottom, right,
    // so "upside down" has top 10 and bottom 5, and the wide one runs from -32768 to 32767, a
    // width of 65535. The bytes are a std::string because they contain zeros.
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"no count word", Bytes({0})},
        {"cut in the item's 14 bytes", one.substr(0, 12)},
        {"cut in its data", one.substr(0, 18)},
        {"no pad byte after odd data", one.substr(0, 19)},
        {"a count of two with one item", Bytes({0, 1}) + one.substr(2)},
        {"a count below none", Bytes({0xFF, 0xFE}) + one.substr(2)},
        {"upside down", Bytes({0, 0, 0, 0, 0, 0, 0, 10, 0, 0, 0, 5, 0, 0, 0, 0})},
        {"wider than 32767", Bytes({0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0, 0, 1, 0x7F, 0xFF, 0, 0})},
        {"an icon without its id", Bytes({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 32, 0})},
    };
    for (const Case& c : cases) {
        h = HandleOf(c.bytes);
        EXPECT_EQ(ThrownBy([h] { UDialogItems::ReadItemList(h, 0); }), kErrResNotFound) << c.what;
        // XLockHandle returns the state from before its own lock, so the mask shows whether
        // ReadItemList left the handle locked when it threw. XRestoreHandle then undoes the lock
        // made here.
        const XHandleState state = XLockHandle(h);  // unlocked on the way out
        EXPECT_EQ(state & kHandleLockedMask, 0) << c.what;
        XRestoreHandle(h, state);
        XDisposeHandle(h);
    }
}

TEST(DialogItems, OverloadedItemTextsNameTheirPane) {
    // 2147483648 does not fit in a 32-bit int, so the least value is reached by a subtraction
    // instead of being written as one literal.
    const SInt32 least = -2147483647 - 1, most = 2147483647;
    // The first character chooses the form: "$" for class, type and template ID, "#" for an
    // integer range, "!" for a text length. A template ID keeps its low 16 bits, so 65666 - 65536
    // gives 130. A bound or length left out becomes the widest value: "##7" has no minimum and
    // runs from least to 7. Plain names match whatever their case but must match whole, so
    // "ProgressBars" gives no pane.
    struct Case {
        const char* text;
        UDialogItems::OverloadedKind kind;
        const char* name;  // class or named pane
        SInt32 a, b;       // template id / min, max / maxLength
        Boolean required;
    } cases[] = {
        {"$CIntegerText$Pane$130", UDialogItems::kClassPane, "CIntegerText", 130, 0, FALSE},
        {"$CPane$Pane$65666 rest", UDialogItems::kClassPane, "CPane", 130, 0, FALSE},  // low 16 bits
        {"$$Pane$130", UDialogItems::kNoPane, "", 0, 0, FALSE},
        {"$CPane$Pan$130", UDialogItems::kNoPane, "", 0, 0, FALSE},
        {"$CPane$Panes$130", UDialogItems::kNoPane, "", 0, 0, FALSE},
        {"#1#10", UDialogItems::kIntegerField, "", 1, 10, FALSE},
        {"#-5", UDialogItems::kIntegerField, "", -5, most, FALSE},
        {"##7", UDialogItems::kIntegerField, "", least, 7, FALSE},
        {"#", UDialogItems::kIntegerField, "", least, most, FALSE},
        {"!!20", UDialogItems::kTextField, "", 20, 0, TRUE},
        {"!31", UDialogItems::kTextField, "", 31, 0, FALSE},
        {"!", UDialogItems::kTextField, "", most, 0, FALSE},
        {"radiogrouppane", UDialogItems::kNamedPane, "RadioGroupPane", 0, 0, FALSE},
        {"ProgressBar", UDialogItems::kNamedPane, "ProgressBar", 0, 0, FALSE},
        {"ProgressBars", UDialogItems::kNoPane, "", 0, 0, FALSE},
        {"", UDialogItems::kNoPane, "", 0, 0, FALSE},
        {"Something", UDialogItems::kNoPane, "", 0, 0, FALSE},
    };
    for (const Case& c : cases) {
        // MakeP's result is a temporary that ends with this statement, while o is read on the
        // lines after it.
        UDialogItems::Overloaded o = UDialogItems::ParseOverloaded(tqtest::MakeP(c.text).data());
        EXPECT_EQ(o.kind, c.kind) << c.text;
        // Each kind is checked on the fields that belong to it; for kNoPane the kind itself is the
        // whole answer.
        switch (c.kind) {
            case UDialogItems::kClassPane:
                EXPECT_EQ(o.className, c.name) << c.text;
                EXPECT_EQ(o.templateType, FourCC("Pane")) << c.text;
                EXPECT_EQ(o.templateID, c.a) << c.text;
                break;
            case UDialogItems::kIntegerField:
                EXPECT_EQ(o.min, c.a) << c.text;
                EXPECT_EQ(o.max, c.b) << c.text;
                break;
            case UDialogItems::kTextField:
                EXPECT_EQ(o.maxLength, c.a) << c.text;
                EXPECT_EQ(o.required, c.required) << c.text;
                break;
            case UDialogItems::kNamedPane:
                EXPECT_EQ(o.name, c.name) << c.text;
                break;
            case UDialogItems::kNoPane:
                break;
        }
    }
    // A bevel button takes its title and command from the item text; the named
    // panes say how they follow their enclosure.
    UDialogItems::Overloaded bevel = UDialogItems::ParseOverloaded(tqtest::MakeP("bevelbutton#Add…#2051").data());
    // The name comes back in its own spelling, not as the item text wrote it. The text between the
    // two "#" is the title, and the digits after the second are the command.
    EXPECT_EQ(bevel.name, "BevelButton");
    EXPECT_EQ(tqtest::P(bevel.title), "Add…");
    EXPECT_EQ(bevel.command, 2051);
    EXPECT_TRUE(bevel.followsTopLeft);
    EXPECT_FALSE(UDialogItems::ParseOverloaded(tqtest::MakeP("DLOGPane").data()).followsTopLeft);
    // A dialog that is not a generic one knows only the base forms.
    EXPECT_EQ(UDialogItems::ParseBaseOverloaded(tqtest::MakeP("ProgressBar").data()).kind, UDialogItems::kNoPane);
    // The same two names both give a named pane in ParseOverloaded, so this pair shows where the
    // base forms stop.
    EXPECT_EQ(UDialogItems::ParseBaseOverloaded(tqtest::MakeP("RadioGroupPane").data()).kind,
              UDialogItems::kNamedPane);

    Str255 field;
    // Positions count from 1, as in a Pascal string: in "$ab$c" the "a" is at 2 and the second "$"
    // at 4. Collecting from 2 gives "ab" and leaves pos on the delimiter, so the caller must step
    // past it before the next field.
    SInt16 pos = 2;
    UDialogItems::CollectUntil('$', tqtest::MakeP("$ab$c").data(), &pos, field);
    EXPECT_EQ(tqtest::P(field), "ab");
    EXPECT_EQ(pos, 4);
    pos = 5;
    UDialogItems::CollectUntil('$', tqtest::MakeP("$ab$c").data(), &pos, field);
    EXPECT_EQ(tqtest::P(field), "c");
    EXPECT_EQ(pos, 5);  // the string's length
}

// A CObject that is no CPane, so creating it by name succeeds and the check for a pane has
// something to refuse. Its protected destructor rules out a local variable or a plain delete from
// outside.
class DialogItemsNotAPane : public CObject {
protected:
    ~DialogItemsNotAPane() override = default;
};

TEST(DialogItems, AClassNameThatMakesNoPaneIsMinus50) {
    // Must exist before the failing call, since the message is read from it afterwards.
    tqtest::CapturingDebug debug;
    EXPECT_EQ(ThrownBy([] { UDialogItems::NewPaneByName("CNoSuchPane"); }), kErrParam);
    // 34 is the length of the expected text with its closing CR; whatever follows it in the
    // message is left open.
    EXPECT_EQ(debug.itsText.substr(0, 34), "new_by_name( CNoSuchPane) failed!\r");
    // The registered name has a leading "C" that the C++ class lacks: the lookup goes by this
    // string. The test does not take the registration back.
    CGenericApp::RegisterClass("CDialogItemsNotAPane", []() -> CObject* { return new DialogItemsNotAPane; });
    EXPECT_EQ(ThrownBy([] { UDialogItems::NewPaneByName("CDialogItemsNotAPane"); }), kErrParam);
    // The pane is created but never initialised here, and the caller owns it, hence the
    // ForgetCObject below.
    CPane* pane = UDialogItems::NewPaneByName("CScrollPane");
    EXPECT_NE(pane, nullptr);
    CObject::ForgetCObject(&pane);
}

TEST(DialogItems, APlacedTemplateSaysTheItemsPlaceAndIsPutBackOnEveryPath) {
    const ResType kPane = FourCC("Pane");
    // This handle is kept through the whole test: WithPlacedTemplate changes the bytes behind it
    // for the length of the call, and the later checks read them through it again.
    Handle copy = UResource::GetMutableResource(kPane, 130);
    const std::string original(*copy, size_t(XGetHandleSize(copy)));
    std::string during;
    UDialogItems::WithPlacedTemplate(kPane, 130, 300, 20, -4, 515, [&] {
        // Taken inside the initialiser, the one moment at which the placed values can be seen. The
        // length is passed because a template contains zero bytes.
        during = std::string(*UResource::GetMutableResource(kPane, 130), original.size());
    });
    EXPECT_EQ(during.substr(0, 6), original.substr(0, 6));
    // The four numbers land as big-endian words in bytes 6 to 13: 300 is 0x012C, -4 is 0xFFFC and
    // 515 is 0x0203. The bytes before and after stay as they were.
    EXPECT_EQ(during.substr(6, 8), Bytes({0x01, 0x2C, 0, 20, 0xFF, 0xFC, 0x02, 0x03}));
    EXPECT_EQ(during.substr(14), original.substr(14));
    EXPECT_EQ(std::string(*copy, original.size()), original);

    // A failing initialiser passes its error on; the template is put back.
    EXPECT_EQ(ThrownBy([&] { UDialogItems::WithPlacedTemplate(kPane, 130, 1, 1, 1, 1, [] { XThrow(-108); }); }), -108);
    EXPECT_EQ(std::string(*copy, original.size()), original);
    // The resource itself never changed.
    Handle stored = UResource::GetResource(kPane, 130);
    EXPECT_EQ(std::string(*stored, original.size()), original);

    // Shared by the two calls below: both must throw before the initialiser runs, so that no pane
    // is set up from a template that could not be placed.
    Boolean ran = FALSE;
    EXPECT_EQ(ThrownBy([&] { UDialogItems::WithPlacedTemplate(kPane, 131, 1, 1, 1, 1, [&] { ran = TRUE; }); }),
              kErrResNotFound);
    EXPECT_EQ(ThrownBy([&] { UDialogItems::WithPlacedTemplate(kPane, 132, 1, 1, 1, 1, [&] { ran = TRUE; }); }),
              kErrResNotFound);
    EXPECT_FALSE(ran);
}

TEST(DialogItems, TitleMarkersAtTheEndSetTheStyleAndLeaveTheText) {
    // Markers are taken off from the end until a character is not one. "Name&_" loses "_" for
    // underline, then "&" for bold; "A&b" stops at once at "b". Without "]" the alignment command
    // stays 41, and a title made of markers alone ends up empty.
    struct Case {
        const char* title;
        const char* shown;
        SInt16 font, size, face;
        SInt32 align;
    } cases[] = {
        {"Name&_", "Name", 0, 12, bold | underline, 41},
        {"Total]", "Total", 0, 12, 0, 40},
        {"Small`", "Small", 3, 9, 0, 41},
        {"Big~&", "Big", 0, 12, bold, 41},
        {"A&b", "A&b", 0, 12, 0, 41},  // only markers at the end count
        {"&_]", "", 0, 12, bold | underline, 40},
        {"", "", 0, 12, 0, 41},
    };
    for (const Case& c : cases) {
        UDialogItems::TitleStyle s = UDialogItems::ParseTextStyle(tqtest::MakeP(c.title).data(), 0, 12);
        EXPECT_EQ(tqtest::P(s.text), c.shown) << c.title;
        EXPECT_EQ(s.font, c.font) << c.title;
        EXPECT_EQ(s.size, c.size) << c.title;
        EXPECT_EQ(s.face, c.face) << c.title;
        EXPECT_EQ(s.alignCmd, c.align) << c.title;
    }
    // The start values are the dialog's for the item's kind; "~" sets the
    // system font, and the leftmost of two font markers wins.
    UDialogItems::TitleStyle s = UDialogItems::ParseTextStyle(tqtest::MakeP("Port").data(), 4, 10);
    // The start values differ from 0 and 12 on purpose: with those, as in the table above, the
    // effect of "~" on font and size could not be seen.
    EXPECT_EQ(s.font, 4);
    EXPECT_EQ(s.size, 10);
    s = UDialogItems::ParseTextStyle(tqtest::MakeP("Port~").data(), 4, 10);
    EXPECT_EQ(s.font, 0);
    EXPECT_EQ(s.size, 12);
    s = UDialogItems::ParseTextStyle(tqtest::MakeP("Port`~").data(), 4, 10);
    // Reading from the end, "~" sets 0 and 12 first, then "`" overwrites them with 3 and 9, so the
    // marker handled last decides.
    EXPECT_EQ(s.font, 3);
    EXPECT_EQ(s.size, 9);
}

// The dialogs of the framework's resources, by their source files.
std::vector<SInt16> FrameworkDialogIDs() {
    // The ID is the number at the start of each file name: std::stoi stops at the first character
    // that is not a digit. It throws for a name without a leading number, so a stray file in the
    // folder stops the test. The order of the IDs is whatever the directory gives.
    std::vector<SInt16> ids;
    const std::filesystem::path folder = TQ_TEST_DATA_DIR "/../../../../source/tcl/gui/Resources/DLOG";
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        ids.push_back(SInt16(std::stoi(entry.path().filename().string())));
    return ids;
}

// Adds up the widths of a Pascal string's characters on one line, without wrapping. The bytes must
// be unsigned, since they index the width table and those above 127 would otherwise be negative.
SInt32 TextWidth(XTextMetrics* metrics, const unsigned char* text, SInt16 font, SInt16 size, SInt16 face) {
    const XTextFontMeasures* m = metrics->Measure(font, size, face);
    SInt32 width = 0;
    for (int i = 1; i <= text[0]; ++i) width += m->widths[text[i]];
    return width;
}

// The height a text takes wrapped at a width, as a text pane lays it out.
SInt32 WrappedHeight(XTextMetrics* metrics, const UDialogItems::TitleStyle& s, SInt32 width) {
    // The order is top, left, bottom, right. The width decides where lines break; 10000 is just
    // ample height, as the result comes from the lines and not from this rectangle.
    LongRect dest = {0, 0, 10000, width};
    XTextStyle style;
    style.font = s.font;
    style.size = s.size;
    style.face = s.face;
    XTextEngine engine(metrics, &dest, &dest, &style, FALSE);
    engine.SetText(s.text + 1, s.text[0]);
    return engine.GetHeight(0, engine.GetLineCount());
}

TEST(DialogItems, TheFrameworksDialogTextsFitTheirItems) {
    qttest::Source();
    XTextMetrics* metrics = XQtTextMetrics::Shared();
    const std::vector<SInt16> ids = FrameworkDialogIDs();
    // Without this an empty folder would let the loop run zero times and the test pass unchecked.
    ASSERT_GE(ids.size(), 4u);
    for (SInt16 id : ids) {
        Handle h = UResource::GetDLOGResource(id);
        ASSERT_NE(h, nullptr) << id;
        UDialogResource::Dialog dialog;
        // Must stop the test on failure, because the bounds, title and item list ID used below
        // come from the decoded dialog.
        ASSERT_TRUE(UDialogResource::DecodeDialog(*h, size_t(XGetHandleSize(h)), &dialog)) << id;
        const SInt32 windowWidth = dialog.bounds.right - dialog.bounds.left;
        // The title shares the title bar with its buttons.
        EXPECT_LE(TextWidth(metrics, tqtest::MakeP(dialog.title).data(), 0, 12, bold) + 80, windowWidth) << id;
        // With an offset of 0 the pane ID in a failure message is the item's number in its list.
        for (const UDialogItems::Item& item : UDialogItems::ReadItemList(dialog.itemListID, 0)) {
            const std::string where = "dialog " + std::to_string(id) + " item " + std::to_string(item.paneID);
            EXPECT_LE(item.bounds.right, windowWidth) << where;
            EXPECT_LE(item.bounds.bottom, dialog.bounds.bottom - dialog.bounds.top) << where;
            // The text of an overloaded item describes a pane and is not shown as a title, so
            // there is nothing to measure. The skip comes after the bounds checks, which hold for
            // these items too.
            if (item.IsOverloaded()) continue;
            Str255 title;
            // A copy is needed because the item is const and the length byte may be shortened
            // below.
            memcpy(title, item.text, sizeof title);
            UDialogItems::TitleStyle s;
            switch (item.kind) {
                case UDialogResource::kButtonItem:
                case UDialogResource::kCheckBoxItem:
                // The braces give hash, room and m a scope of their own; without them the later
                // case labels would jump past their initialisers, which C++ forbids.
                case UDialogResource::kRadioItem: {
                    // The title before its command number, then its markers;
                    // a button's bevel and a box's mark take room beside it.
                    const unsigned char* hash = static_cast<const unsigned char*>(memchr(title + 1, '#', title[0]));
                    // In "OK#100" the "#" is at index 3, so the new length is 2 and "OK" remains.
                    // The cut must come before ParseTextStyle, which finds markers at the end of
                    // the text: a number left behind them would hide them.
                    if (hash) title[0] = UInt8(hash - title - 1);
                    s = UDialogItems::ParseTextStyle(title, 0, 12);
                    const SInt32 room = item.kind == UDialogResource::kButtonItem ? 20 : 24;
                    EXPECT_LE(TextWidth(metrics, s.text, s.font, s.size, s.face) + room, item.Width()) << where;
                    const XTextFontMeasures* m = metrics->Measure(s.font, s.size, s.face);
                    // Titles of these kinds are measured as one line, so the height of a single
                    // line has to fit.
                    EXPECT_LE(m->ascent + m->descent, item.Height()) << where;
                    break;
                }
                case UDialogResource::kStaticTextItem:
                case UDialogResource::kEditTextItem:
                    // Nothing is cut at a "#" here: in these texts it is an ordinary character.
                    // The text may wrap, so its height at the item's width is what has to fit.
                    s = UDialogItems::ParseTextStyle(title, 0, 12);
                    EXPECT_LE(WrappedHeight(metrics, s, item.Width()), item.Height()) << where;
                    break;
                // Other kinds have no text checked here and are held to the bounds checks alone.
                default:
                    break;
            }
        }
    }
}

}  // namespace
