/*
 * Fills string arrays from Pascal strings, counted characters and delimited text, then checks the
 * strings, the handles behind them and the changes reported to a listener. Strings reads the array
 * through its own calls, while ItemHandle fetches the stored handle, which shows the layout: a
 * length byte, the characters and, once set, two bytes of icon number. A ChangeLog records what
 * happens after it is attached, so tests that look at later edits fill the array first. Locking
 * the array is used to make its edits fail.
 */
#include <string>

#include "CStringArray.h"
#include "TestSupport.h"
#include "XMemory.h"
#include "support/TestCollab.h"

namespace {

using tqtest::Change;
using tqtest::ChangeLog;
using tqtest::MakeP;
using tqtest::P;

CStringArray* MakeStrings() { return New<CStringArray>(&CStringArray::IStringArray); }

std::vector<std::string> Strings(CStringArray* array) {
    std::vector<std::string> strings;
    // Items count from 1, while the vector returned counts from 0: item 3 is found at [2].
    for (SInt32 i = 1; i <= array->GetNumItems(); ++i) {
        Str255 s;
        array->GetString(s, i);
        strings.push_back(P(s));
    }
    return strings;
}

// The handle still belongs to the array; callers look at it and must not dispose of it.
Handle ItemHandle(CStringArray* array, SInt32 index) {
    Handle h;
    array->GetArrayItem(&h, index);
    return h;
}

Handle TextHandle(const std::string& text) { return XNewHandle(text.data(), SInt32(text.size())); }

TEST(CStringArray, SplitsTextAtTheDelimiter) {
    struct Case {
        std::string text;
        std::vector<std::string> pieces;
    };
    // A delimiter ends a piece instead of separating two: "a,,b," gives three pieces, not four,
    // and a lone comma gives one empty piece. Empty text gives none.
    const Case cases[] = {
        {"a,,b,", {"a", "", "b"}},
        {"abc", {"abc"}},
        {"", {}},
        {",", {""}},
        {",x", {"", "x"}},
        {"one,two,three", {"one", "two", "three"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        CStringArray* array = MakeStrings();
        ChangeLog log(array);
        Handle text = TextHandle(k.text);
        array->AddTextHandle(text, ',');
        // The text is gone before the strings are read, so the pieces must not depend on its
        // handle.
        XForgetHandle(&text);
        EXPECT_EQ(Strings(array), k.pieces);
        std::vector<Change> expected;
        // One change with code 1 is expected for each piece, in order and with the index the piece
        // received.
        for (size_t i = 1; i <= k.pieces.size(); ++i) expected.push_back({array, 1, SInt32(i), 0});
        EXPECT_EQ(log.Take(), expected);
        CObject::ForgetCObject(&array);
    }
}

TEST(CStringArray, KeepsEmptyStringsAsNullAndCutsLongPieces) {
    CStringArray* array = MakeStrings();
    std::string longText(300, 'z');
    Handle text = TextHandle("x;;" + longText);
    array->AddTextHandle(text, ';');
    XForgetHandle(&text);
    ASSERT_EQ(array->GetNumItems(), 3);
    // The empty piece between the two semicolons still takes an index, though its handle is null.
    EXPECT_EQ(ItemHandle(array, 2), nullptr);
    // The 300 characters are cut to 255, the most a length byte can count. The item count of 3
    // above shows that the other 45 do not become a further string.
    EXPECT_EQ(Strings(array)[2], std::string(255, 'z'));
    // One length byte and the x.
    EXPECT_EQ(XGetHandleSize(ItemHandle(array, 1)), 2);

    array->AddStringPtr("hello", 5);
    array->InsertStringAt(MakeP("first").data(), 1);
    EXPECT_EQ(Strings(array), (std::vector<std::string>{"first", "x", "", std::string(255, 'z'), "hello"}));

    EXPECT_ASSERTION(array->AddTextHandle(nullptr, ','), "someText");
    CObject::ForgetCObject(&array);
}

TEST(CStringArray, AFailureWhileSplittingIsLoggedAndTheRestDropped) {
    CStringArray* array = MakeStrings();
    // The lock makes the insertion of a piece fail inside AddTextHandle, which catches the failure
    // itself, so the call returns normally.
    array->SetLockChanges(TRUE);
    Handle text = TextHandle("a,b,c");
    tqtest::CapturingDebug debug;
    array->AddTextHandle(text, ',');
    XForgetHandle(&text);
    EXPECT_NE(debug.itsText.find("XPlatform_CatchException"), std::string::npos);
    // The expected text contains a line number and must agree with what the array's code reports.
    EXPECT_NE(debug.itsText.find("file=source/tcl/CStringArray, line=105"), std::string::npos);
    array->SetLockChanges(FALSE);
    EXPECT_EQ(array->GetNumItems(), 0);
    CObject::ForgetCObject(&array);
}

TEST(CStringArray, FindsIgnoringCaseButNeverTheEmptyString) {
    CStringArray* array = MakeStrings();
    for (const char* s : {"Alpha", "", "beta", "ALPHA"}) array->AddString(MakeP(s).data());
    // Items 1 and 4 both match; the lowest index is returned.
    EXPECT_EQ(array->FindIndexCaseInsens(MakeP("alpha").data()), 1);
    EXPECT_EQ(array->FindIndexCaseInsens(MakeP("BETA").data()), 3);
    EXPECT_EQ(array->FindIndexCaseInsens(MakeP("gamma").data()), -1);
    // Item 2 is empty, yet searching for an empty string does not find it.
    EXPECT_EQ(array->FindIndexCaseInsens(MakeP("").data()), -1);
    CObject::ForgetCObject(&array);
}

TEST(CStringArray, IconNumbersFollowTheString) {
    CStringArray* array = MakeStrings();
    for (const char* s : {"disk", "", "net"}) array->AddString(MakeP(s).data());
    ChangeLog log(array);
    EXPECT_EQ(array->GetIconID(1), 0);
    // An empty string has no handle to hold a number and reports 0, like a string whose number was
    // not set.
    EXPECT_EQ(array->GetIconID(2), 0);

    array->SetIconID(1, SInt16(-2));
    array->SetIconID(3, 0x1234);
    EXPECT_EQ(array->GetIconID(1), -2);
    EXPECT_EQ(array->GetIconID(3), 0x1234);
    Handle h = ItemHandle(array, 3);
    // One length byte, three characters and two bytes for the number. The length byte stays 3, so
    // the number does not show up in the string.
    ASSERT_EQ(XGetHandleSize(h), 6);
    EXPECT_EQ(UInt8((*h)[4]), 0x12);  // high byte first
    EXPECT_EQ(UInt8((*h)[5]), 0x34);
    EXPECT_EQ(Strings(array), (std::vector<std::string>{"disk", "", "net"}));
    // Setting an icon number reports no change, whereas the SetStringAt calls below each report
    // code 4.
    EXPECT_TRUE(log.Take().empty());

    array->SetStringAt(MakeP("network").data(), 3);
    // A new string replaces the handle's content along with its number, so the icon must be set
    // again afterwards.
    EXPECT_EQ(array->GetIconID(3), 0);
    EXPECT_EQ(Strings(array)[2], "network");
    array->SetStringAt(MakeP("").data(), 1);
    EXPECT_EQ(ItemHandle(array, 1), nullptr);
    array->SetStringAt(MakeP("back").data(), 2);
    EXPECT_EQ(Strings(array), (std::vector<std::string>{"", "back", "network"}));
    EXPECT_EQ(log.Take(), (std::vector<Change>{{array, 4, 3, 0}, {array, 4, 1, 0}, {array, 4, 2, 0}}));

    // Item 1 was emptied above, so it has no handle to take the number.
    EXPECT_ASSERTION(array->SetIconID(1, 5), "str");
    EXPECT_ASSERTION(array->SetIconID(4, 5), "index > 0 && index <= GetNumItems()");
    EXPECT_ASSERTION(array->SetIconID(0, 5), "index > 0 && index <= GetNumItems()");
    EXPECT_ASSERTION(array->SetStringAt(nullptr, 1), "aString");
    EXPECT_ASSERTION(array->GetIconID(4), "( index > 0)&&( index <= numItems)");
    CObject::ForgetCObject(&array);
}

TEST(CStringArray, RemovesStringsWithTheirHandles) {
    CStringArray* array = MakeStrings();
    for (const char* s : {"a", "b", "", "d"}) array->AddString(MakeP(s).data());
    ChangeLog log(array);
    array->RemoveString(2);
    EXPECT_EQ(Strings(array), (std::vector<std::string>{"a", "", "d"}));
    array->RemoveAll();
    EXPECT_EQ(array->GetNumItems(), 0);
    // Code 2 is a removal. The first entry is RemoveString(2); the other three show RemoveAll
    // working from the last item down to the first, so the indexes still to come stay valid.
    EXPECT_EQ(log.Take(), (std::vector<Change>{{array, 2, 2, 0}, {array, 2, 3, 0}, {array, 2, 2, 0}, {array, 2, 1, 0}}));

    // A locked array refuses, and the string stays whole.
    array->AddString(MakeP("kept").data());
    // The refusal must come before the string's handle is let go, or the item would remain in the
    // array without its text.
    array->SetLockChanges(TRUE);
    EXPECT_ASSERTION(array->RemoveString(1), "lockChanges == FALSE");
    array->SetLockChanges(FALSE);
    EXPECT_EQ(Strings(array), std::vector<std::string>{"kept"});
    CObject::ForgetCObject(&array);
}

}  // namespace
