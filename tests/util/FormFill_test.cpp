/*
 * Checks how ${name:argument} placeholders in a template are replaced by the output of functions
 * found in a table, for templates given as pointer, handle or Pascal string. Most tests call Fill,
 * which runs the template into a memory stream and returns the bytes. The small fill functions
 * print what they were given, write awkward values or throw, so the output shows which row ran. A
 * Log passed as the data pointer records the order of function and callback calls. Tests of limits
 * also compare the count of recorded bug reports, since odd template text must pass through
 * without raising one.
 */
#include <random>
#include <string>
#include <vector>

#include "CHandleStream.h"
#include "FormFill.h"
#include "TestSupport.h"
#include "XMemory.h"

namespace {

using tqtest::MakeP;
using tqtest::P;

// What the fill functions and the callback saw, in order.
struct Log {
    // Echo adds "f(name)", Around adds "B" before a value and "A" after it, so one value filled
    // with a callback reads "Bf(Name)A".
    std::string events;
};

// Writes "[name|argument]" so the test sees both exactly as parsed.
void Echo(CStream* s, const unsigned char* name, void* data, const unsigned char* argument) {
    s->Printf("[%#s|%#s]", name, argument);
    // Many tests pass no Log, as Fill's default for data is null, so the pointer is tested first.
    if (data) static_cast<Log*>(data)->events += "f(" + P(name) + ")";
}

// The star sets this output apart from Echo's, which shows whether a named row or the wildcard row
// was chosen.
void Wild(CStream* s, const unsigned char* name, void*, const unsigned char* argument) {
    s->Printf("[*%#s|%#s]", name, argument);
}

// A value that looks like a placeholder: it must come out as it is.
void Dollar(CStream* s, const unsigned char*, void*, const unsigned char*) { s->Put("${Name}", 7); }

// The y is the 255th byte of 300, so a result cut to 255 bytes must end in exactly that letter; a
// cut one byte short would end in x.
void Long(CStream* s, const unsigned char*, void*, const unsigned char*) {
    std::string text(300, 'x');
    text[254] = 'y';
    s->Put(text.data(), SInt32(text.size()));
}

void Throws(CStream*, const unsigned char*, void*, const unsigned char*) { XThrow(-50); }

// Casts data without a test, so a Log must be passed whenever this callback is used.
void Around(CStream* s, void* data, Boolean after) {
    s->Put(after ? ">" : "<", 1);
    static_cast<Log*>(data)->events += after ? "A" : "B";
}

// The names with braces are there for the scanner: one holds a balanced pair, the other an opening
// brace that is closed only in the argument.
const FormFillEntry kTable[] = {
    {"name"_p, Echo}, {"Date"_p, Echo}, {"a{b}c"_p, Echo}, {"x{"_p, Echo},
    {"Loop"_p, Dollar}, {"Long"_p, Long}, {"Fail"_p, Throws},
};
const SInt32 kRows = SInt32(sizeof kTable / sizeof kTable[0]);

// A null name is the wildcard: it matches whatever name reaches its row.
const FormFillEntry kWildTable[] = {{"name"_p, Echo}, {nullptr, Wild}};

std::string Fill(const std::string& form, const FormFillEntry* table = kTable, SInt32 count = kRows,
                 void* data = nullptr, FormFillCallback callback = nullptr) {
    CHandleStream* out = CHandleStream::OpenOutputStream(nullptr, 64);
    try {
        // The template goes in with its length, so its end is set by the count and not by a
        // terminator.
        FormFillPtr(form.data(), SInt32(form.size()), out, table, count, data, callback);
    } catch (...) {
        // The stream is released on this path too before the exception goes on to the caller; what
        // had been written is dropped with it.
        CObject::ForgetCObject(&out);
        throw;
    }
    Handle h = out->GetStreamHandle();
    std::string text(*h, size_t(XGetHandleSize(h)));
    CObject::ForgetCObject(&out);
    return text;
}

struct Case {
    const char* form;
    const char* filled;
};

TEST(FormFill, PlaceholdersAndPlainText) {
    const Case cases[] = {
        {"", ""},
        {"plain text", "plain text"},
        {"Cost: $5", "Cost: $5"},
        {"$$5", "$$5"},
        {"$", "$"},
        {"$$", "$$"},
        {"${Name}", "[Name|]"},                      // the row "name" in any case
        {"${NAME} and ${name}", "[NAME|] and [name|]"},
        {"${Missing}", "(NOT_FOUND: Missing)"},
        {"${ Name }", "(NOT_FOUND:  Name )"},         // not trimmed
        {"${}", "(NOT_FOUND: )"},
        {"${Date:%H:%M}", "[Date|%H:%M]"},           // later colons are argument
        {"${Name:}", "[Name|]"},
        {"${a{b}c}", "[a{b}c|]"},                     // nested braces belong to the name
        {"${a{b}", "${a{b}"},                         // no matching close: text
        {"${x{:y}z}", "[x{|y}z]"},                    // the first colon at any depth
        {"${Name:{a}:{b}}", "[Name|{a}:{b}]"},
        {"abc${Name}", "abc[Name|]"},
        {"abc${", "abc${"},
        {"abc$", "abc$"},
        {"${Name}${Name}", "[Name|][Name|]"},
        {"}x{${Name}}", "}x{[Name|]}"},
        {"$x${Name}$", "$x[Name|]$"},
        {"${Na${Name}", "${Na[Name|]"},              // the outer one never closes
        {"${Loop}", "${Name}"},                       // filled output is not rescanned
        {"$${Name:x}", "${Name:x}"},                  // escaped with an argument: unchanged
        {"$${Name}", "${Name}"},                      // escaped: the name text filled
        {"$${${Name}}", "${[Name|]}"},
        {"$${Name:}", "${Name}"},
        {"$${Missing:a:b}", "${Missing:a:b}"},
        {"$$${Name}", "$${Name}"},
        {"$${", "$${"},
        {"$${Name", "$${Name"},
    };
    for (const Case& c : cases) EXPECT_EQ(Fill(c.form), c.filled) << "template: " << c.form;
}

TEST(FormFill, WildcardRowTakesWhatEarlierRowsLeave) {
    // "Name" matches the first row without regard to case and never reaches the wildcard, while
    // "other" does, together with its argument.
    EXPECT_EQ(Fill("${Name} ${other:arg}", kWildTable, 2), "[Name|] [*other|arg]");
    // Rows are tried in order: a leading wildcard takes everything.
    const FormFillEntry first[] = {{nullptr, Wild}, {"name"_p, Echo}};
    EXPECT_EQ(Fill("${Name}", first, 2), "[*Name|]");
    // With a count of 0 no row is looked at, so even a name that is in the table comes out as not
    // found.
    EXPECT_EQ(Fill("${Name}", kTable, 0), "(NOT_FOUND: Name)");
}

TEST(FormFill, CallbackAroundEachFilledValueOnly) {
    Log log;
    // Only the first placeholder gets the callback. The missing name and the escaped one with an
    // argument run no function, and the nested one adds just its "f(Name)" to the log.
    std::string out = Fill("${Name} ${Missing} $${Name:x} $${${Name}}", kTable, kRows, &log, Around);
    EXPECT_EQ(out, "<[Name|]> (NOT_FOUND: Missing) ${Name:x} ${[Name|]}");
    // Inside the escaped placeholder the function runs without the callback.
    EXPECT_EQ(log.events, "Bf(Name)Af(Name)");
}

TEST(FormFill, OverlongNameOrArgumentIsText) {
    const size_t before = tqtest::RecordedBugReports().size();
    // 253 characters are the most that a name or an argument may have, each counted by itself:
    // "Name" with an argument of 253 still fills. One more and the whole placeholder comes out
    // unchanged, including both dollar signs of an escaped one.
    const std::string n253(253, 'n'), n254(254, 'n');
    EXPECT_EQ(Fill("${" + n253 + "}", kWildTable, 2), "[*" + n253 + "|]");
    // Uses the table without a wildcard: a name taken as valid would give a NOT_FOUND text here,
    // so getting the input back shows that it was not taken as a placeholder.
    EXPECT_EQ(Fill("${" + n254 + "}"), "${" + n254 + "}");
    EXPECT_EQ(Fill("${Name:" + n253 + "}"), "[Name|" + n253 + "]");
    EXPECT_EQ(Fill("${Name:" + n254 + "}"), "${Name:" + n254 + "}");
    EXPECT_EQ(Fill("$${Name:" + n254 + "}"), "$${Name:" + n254 + "}");
    // The too-long outer placeholder is text; the one inside it still fills.
    const std::string pad(300, 'p');
    EXPECT_EQ(Fill("${" + pad + "${Name}}"), "${" + pad + "[Name|]}");
    EXPECT_EQ(tqtest::RecordedBugReports().size(), before);
}

TEST(FormFill, HostileTemplatesNeverStopTheFill) {
    const size_t before = tqtest::RecordedBugReports().size();
    // Deeply nested escaped placeholders: only the innermost ones fit, and
    // the recursion they cause is bounded by the name length.
    std::string nested;
    for (int i = 0; i < 2000; ++i) nested += "$${";
    nested += "${Name}";
    for (int i = 0; i < 2000; ++i) nested += "}";
    std::string out = Fill(nested, kWildTable, 2);
    // Each escaped level that fits loses one dollar sign, so two of them around the name give
    // "${${[Name|]}}".
    EXPECT_NE(out.find("${${[Name|]}}"), std::string::npos);
    // A 64 KB reply of unterminated placeholders.
    std::string open;
    while (open.size() < 65536) open += "${a{";
    // This makes 16384 openings and not one closing brace, so no placeholder is complete and the
    // output must equal the input.
    EXPECT_EQ(Fill(open, kWildTable, 2), open);
    // Random mixes of the template's special characters.
    std::mt19937 rng(11);
    // Nine characters, picked by index 0 to 8, so the terminator is left out. The dollar sign is
    // there three times and the opening brace twice, which makes placeholder starts more frequent.
    const char alphabet[] = "${}:$${ab";
    for (int round = 0; round < 300; ++round) {
        std::string form(std::uniform_int_distribution<size_t>(0, 1500)(rng), ' ');
        for (char& c : form) c = alphabet[std::uniform_int_distribution<int>(0, 8)(rng)];
        // The output is not compared; the rounds only require that nothing is thrown, and neither
        // function in this table throws by itself.
        EXPECT_NO_THROW(Fill(form, kWildTable, 2)) << form;
    }
    EXPECT_EQ(tqtest::RecordedBugReports().size(), before);
}

TEST(FormFill, ScanVarReportsEndAndParts) {
    unsigned char name[256], arg[256];
    // Starts out TRUE so that the check below proves scan_var clears it for a plain placeholder.
    Boolean escaped = TRUE;
    std::string form = "x${Date:%H}y";
    // The result is the position just behind the closing brace. The dollar sign is at 1 and the
    // brace at 10, which gives 11; the escaped form below has its brace at 4 and gives 5.
    EXPECT_EQ(scan_var(form.data(), SInt32(form.size()), 1, name, arg, &escaped), 11);
    EXPECT_EQ(P(name), "Date");
    EXPECT_EQ(P(arg), "%H");
    EXPECT_FALSE(escaped);
    form = "$${N}";
    EXPECT_EQ(scan_var(form.data(), SInt32(form.size()), 0, name, arg, &escaped), 5);
    EXPECT_TRUE(escaped);
    EXPECT_EQ(P(name), "N");
    form = "$(N)";
    // A dollar sign without a brace is no placeholder and gives -1. Starting on a character other
    // than a dollar sign is a caller's error and raises the assertion instead.
    EXPECT_EQ(scan_var(form.data(), SInt32(form.size()), 0, name, arg, &escaped), -1);
    EXPECT_ASSERTION(scan_var(form.data(), SInt32(form.size()), 1, name, arg, &escaped),
                     "formPtr[pos] == '$'");
    EXPECT_NE(tqtest::RecordedBugReports().back().find("#source/server/FormFill#"), std::string::npos);
}

TEST(FormFill, HandleFormAndFailures) {
    Log log;
    Handle form = XNewHandle("a${Name}b", 9);
    CHandleStream* out = CHandleStream::OpenOutputStream(nullptr, 64);
    // Data is passed without a callback, so the function still logs its call but no "B" or "A"
    // appears.
    FormFill(form, out, kTable, kRows, &log, nullptr);
    EXPECT_EQ(log.events, "f(Name)");
    // A fill function's exception passes through; what was written stays
    // and the template is unlocked again.
    Handle failing = XNewHandle("x${Fail}y", 9);
    EXPECT_XTHROW(FormFill(failing, out, kTable, kRows, nullptr, nullptr), -50);
    // The value returned by XLockHandle describes the state before this call, so a clear 0x80 bit
    // means that FormFill left the handle unlocked despite the exception.
    EXPECT_EQ(XLockHandle(failing) & 0x80, 0);
    Handle empty = XNewHandle(SInt32(0));
    FormFill(empty, out, kTable, kRows, nullptr, nullptr);
    EXPECT_ASSERTION(FormFill(nullptr, out, kTable, kRows, nullptr, nullptr), "form");
    Handle h = out->GetStreamHandle();
    // All the fills wrote to this one stream: "a[Name|]b" from the first, "x" from the one that
    // threw, and nothing from the empty handle or the null one.
    EXPECT_EQ(std::string(*h, size_t(XGetHandleSize(h))), "a[Name|]bx");
    CObject::ForgetCObject(&out);
    XDisposeHandle(form);
    XDisposeHandle(failing);
    XDisposeHandle(empty);
}

TEST(FormFill, StringFormCutsAt255AndMayReuseItsBuffer) {
    std::vector<unsigned char> s = MakeP("<${Name:arg}>");
    // Source and destination are the same buffer. The result has 12 characters and the template
    // 13, so it fits where the template was.
    FormFillStr(s.data(), s.data(), kTable, kRows, nullptr, nullptr);
    EXPECT_EQ(P(s.data()), "<[Name|arg]>");
    // A 300-byte result delivers its first 255 bytes.
    std::vector<unsigned char> src = MakeP("${Long}"), dest(256, 0xEE);
    FormFillStr(src.data(), dest.data(), kTable, kRows, nullptr, nullptr);
    EXPECT_EQ(P(dest.data()), std::string(254, 'x') + "y");
    std::vector<unsigned char> empty = MakeP("");
    FormFillStr(empty.data(), dest.data(), kTable, kRows, nullptr, nullptr);
    // An empty template must set the length byte to 0, since dest still holds the 255 bytes of the
    // fill before.
    EXPECT_EQ(dest[0], 0);
    std::vector<unsigned char> failing = MakeP("${Fail}");
    EXPECT_XTHROW(FormFillStr(failing.data(), dest.data(), kTable, kRows, nullptr, nullptr), -50);
}

TEST(FormFill, StringFormWithoutADollarSignComesOutAsItIs) {
    Log log;
    // The texts are braces and colons without a dollar sign, the longest possible Pascal string,
    // and the empty one.
    for (const std::string& text : {std::string("{name} {Date:x} }{ \\ \""), std::string(255, '{'), std::string()}) {
        std::vector<unsigned char> src = MakeP(text), dest(260, 0xEE);
        FormFillStr(src.data(), dest.data(), kTable, kRows, &log, Around);
        EXPECT_EQ(P(dest.data()), text);
        // The length byte is at 0 and the text at 1 to n, so n + 1 is the first byte that must
        // keep its 0xEE. For 255 characters that is index 256, which is why dest has 260 bytes.
        EXPECT_EQ(dest[size_t(text.size()) + 1], 0xEE) << "nothing written behind the text";
        FormFillStr(src.data(), src.data(), kTable, kRows, &log, Around);
        EXPECT_EQ(P(src.data()), text);
    }
    EXPECT_EQ(log.events, "") << "no fill function and no callback";
}

}  // namespace
