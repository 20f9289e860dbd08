// The script program as preprocessing leaves it (labels, comments, line
// ends), the script output filled from a device's last run, and the chart
// titles and values of script variables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CTCPProbeInfo.h"
#include "CTCPScriptHandle.h"
#include "CTCPStringMap.h"
#include "SKForgetObject.h"
#include "XDateTime.h"
#include "XMemory.h"
#include "support/MapFixture.h"
#include "support/StreamText.h"

namespace {

using tqtest::MakeP;
using tqtest::P;

std::vector<std::string> Program(const std::string& text) {
    CTCPScriptHandle* script = New<CTCPScriptHandle>(&CTCPScriptHandle::ITCPScriptHandle);
    SKForgetObject<CTCPScriptHandle> keeper(script);
    Handle h = XNewHandle(text.data(), SInt32(text.size()));
    script->PreprocessScriptHandle(h);
    XDisposeHandle(h);
    std::vector<std::string> lines;
    for (SInt32 n = 1; n <= script->GetCommandCount(); ++n) {
        Str255 line;
        script->GetCommandLine(n, line);
        lines.push_back(P(line));
    }
    return lines;
}

using Lines = std::vector<std::string>;

TEST(CTCPScriptHandleTest, PreprocessingResolvesLabelsAndDropsComments) {
    const std::string nine = "SEND \"1\"\rSEND \"2\"\rGOTO @END\rSEND \"4\"\rSEND \"5\"\rSEND \"6\"\r"
                             "SEND \"7\"\rSEND \"8\"\rSEND \"9\"\r@END\rDONE OKAY \"end\"";
    struct Case {
        const char* what;
        std::string text;
        Lines program;
    } const cases[] = {
        {"a label between two commands", "CONN #10\r@L\rGOTO @L", {"CONN #10", "GOTO #2"}},
        {"a forward reference after the ninth command", nine,
         {"SEND \"1\"", "SEND \"2\"", "GOTO #10", "SEND \"4\"", "SEND \"5\"", "SEND \"6\"", "SEND \"7\"", "SEND \"8\"",
          "SEND \"9\"", "DONE OKAY \"end\""}},
        {"a label after the last command", "SEND \"a\"\rGOTO @X\r@X:", {"SEND \"a\"", "GOTO #3"}},
        {"a label followed by text is a comment", "@L here\rGOTO @L", {"GOTO @L"}},
        {"comments", "-- a\r# b\r(c)\r\tSEND \"x\"\r SEND \"y\"\r\rSTAT OKAY", {"STAT OKAY"}},
        {"labels are names of exact case", "@Loop\rGOTO @LOOP\rGOTO @Loop", {"GOTO @LOOP", "GOTO #1"}},
        {"two references on a line, and a relative one", "@A\r@B\rMTCH \"x\" @A else @B or @+2",
         {"MTCH \"x\" #1 else #1 or #+2"}},
        {"the later of two definitions", "@A\rSEND \"1\"\r@A\rGOTO @A", {"SEND \"1\"", "GOTO #2"}},
    };
    for (const Case& c : cases) EXPECT_EQ(Program(c.text), c.program) << c.what;

    // Line ends: CR LF gives the program CR alone gives; LF alone too.
    const std::string cr = "CONN #10\r@L\rGOTO @L\rDONE OKAY";
    std::string crlf, lf;
    for (char ch : cr) {
        crlf += ch == '\r' ? std::string("\r\n") : std::string(1, ch);
        lf += ch == '\r' ? '\n' : ch;
    }
    EXPECT_EQ(Program(crlf), Program(cr));
    EXPECT_EQ(Program(lf), Program(cr));
}

TEST(CTCPScriptHandleTest, LinesBeyondTheProgramReadDoneOkay) {
    CTCPScriptHandle* script = New<CTCPScriptHandle>(&CTCPScriptHandle::ITCPScriptHandle);
    SKForgetObject<CTCPScriptHandle> keeper(script);
    script->AddCommandLine("SEND \"a\""_p);
    script->AddCommandLine(""_p);  // ignored
    Str255 line;
    script->GetCommandLine(2, line);
    EXPECT_EQ(script->GetCommandCount(), 1);
    EXPECT_EQ(P(line), "DONE OKAY");
    script->SetCommandCount(0);
    script->GetCommandLine(1, line);
    EXPECT_EQ(P(line), "DONE OKAY");
}

TEST(CTCPScriptHandleTest, LinesReadInAnyOrderAndAfterTheProgramIsEmptied) {
    CTCPScriptHandle* script = New<CTCPScriptHandle>(&CTCPScriptHandle::ITCPScriptHandle);
    SKForgetObject<CTCPScriptHandle> keeper(script);
    // Lines of many lengths (up to 249 bytes), so that where each one
    // stands depends on all the lengths before it.
    auto text = [](SInt32 n, char fill) {
        return "SEND \"" + std::to_string(n) + "\"" + std::string(size_t(n % 240), fill);
    };
    const SInt32 kLines = 600;
    for (SInt32 n = 1; n <= kLines; ++n) script->AddCommandLine(MakeP(text(n, 'a')).data());
    ASSERT_EQ(script->GetCommandCount(), kLines);
    Str255 line;
    for (SInt32 n : {1, 2, 2, 599, 3, 600, 300, 299, 301, 1, 600, 601}) {
        script->GetCommandLine(n, line);
        EXPECT_EQ(P(line), n <= kLines ? text(n, 'a') : "DONE OKAY") << n;
    }
    for (SInt32 n = kLines; n >= 1; --n) {
        script->GetCommandLine(n, line);
        ASSERT_EQ(P(line), text(n, 'a')) << n;
    }
    // Emptied and filled again: the new lines, not the old ones.
    script->SetCommandCount(0);
    for (SInt32 n = 1; n <= 5; ++n) script->AddCommandLine(MakeP(text(n + 10, 'b')).data());
    for (SInt32 n : {5, 1, 3, 6}) {
        script->GetCommandLine(n, line);
        EXPECT_EQ(P(line), n <= 5 ? text(n + 10, 'b') : "DONE OKAY") << n;
    }
}

// The output of a device of the script's probe type after a run that left
// "_connect" (pair 3) and the values below.
class ScriptOutputTest : public tqtest::MapFixture {
protected:
    void SetUp() override {
        MapFixture::SetUp();
        MakeMap();
        itsScript = New<CTCPScriptHandle>(&CTCPScriptHandle::ITCPScriptHandle);
        itsProbes->itsScripts[kHTTP] = itsScript;
        itsDevice = Add("10.1.2.4", kHTTP);
        itsDevice->SetUserDefinedName("Mail \xB2" "1\xB3" "Relay"_p);
        Handle list = CTCPStringMap::NewEmptyHandle();
        for (auto& [name, value] : std::vector<std::pair<std::string, std::string>>{
                 {"Host", "mail"},
                 {"_!_", ""},
                 {"_connect", "12"},
                 {"^greet", "Hi ${devicename} at ${deviceaddress}"},
                 {"^evil", "a\xB2" "1B\xB3" "b\xC7" "c\xC8"},
                 {"evil", "x\xB3"},
                 {"^loop", "x${^loop}"},
                 {"Rate", "250"},
                 {"^many", "${^many}${^many}${^many}${^many}"}})
            CTCPStringMap::AddToHandle(list, MakeP(name).data(), MakeP(value).data());
        itsDevice->GetTCPProbeInfo()->SetTCPData(list);
    }
    void TearDown() override {
        MapFixture::TearDown();
        CObject::ForgetCObject(&itsScript);
    }
    std::string Output(const std::string& text) {
        if (!itsScript->GetScriptOutput()) itsScript->SetScriptOutput(XNewHandle(text.data(), SInt32(text.size())));
        return tqtest::Printed([this](CStream* s) { itsScript->PrintRouterInfo(itsDevice, s); });
    }
    std::string Variable(const std::string& name) {
        return tqtest::Printed([&](CStream* s) { itsScript->PrintRouterVariable(itsDevice, MakeP(name).data(), s); });
    }

    CTCPScriptHandle* itsScript = nullptr;
    CRouter* itsDevice = nullptr;
};

TEST_F(ScriptOutputTest, VariablesPrintAsChartableValuesWithBracketsNeutralised) {
    EXPECT_EQ(Output("Connect: ${_connect} ms\r"), "Connect: \xB2" "2U#s003\xB3" "12\xB2P0\xB3 ms\r");
    struct Case {
        const char* name;
        std::string printed;
    } const cases[] = {
        {"^greet", "Hi Mail <1>Relay at 10.1.2.4"},
        {"^evil", "a<1B>b<c>"},
        {"evil", "\xB2" "2U#s006\xB3x>\xB2P0\xB3"},
        {"Host", "(NOT FOUND: Host)"},
        {"absent", "(NOT FOUND: absent)"},
        // Filled eight levels deep, then printed as it stands.
        {"^loop", "xxxxxxxxx${^loop}"},
    };
    for (const Case& c : cases) EXPECT_EQ(Variable(c.name), c.printed) << c.name;
    // A value naming itself four times would take 4^8 fills: the printout
    // stops filling after 64; each of the other 1 + 3 * 64 places prints
    // the value as it stands.
    const std::string many = Variable("^many");
    size_t placeholders = 0;
    for (size_t at = 0; (at = many.find("${^many}", at)) != std::string::npos; at += 8) ++placeholders;
    EXPECT_EQ(placeholders, (1u + 3 * 64) * 4) << many.size();
}

// A device's page and pop-up show what its last run found: a line naming a
// value the run did not store is left out, and before the device's first
// run (no values after the marker) there is no output at all, never a
// placeholder.
TEST_F(ScriptOutputTest, TheOutputHoldsOnlyLinesWhoseValuesTheLastRunStored) {
    const std::string connect = "\xB2" "2U#s003\xB3" "12\xB2P0\xB3";
    EXPECT_EQ(Output("Web server status: ${HTTP Status}\rConnected in ${_connect} ms.\r${devicename}\r"
                     "Said ${^greet}\r${^gone} and ${_connect}\rNo end ${_connect}"),
              "Connected in " + connect + " ms.\rMail <1>Relay\rSaid Hi Mail <1>Relay at 10.1.2.4\rNo end " + connect);
    Handle never = CTCPStringMap::NewEmptyHandle();
    CTCPStringMap::AddToHandle(never, "Host"_p, "mail"_p);
    itsDevice->GetTCPProbeInfo()->SetTCPData(never);
    EXPECT_EQ(Output(""), "");
    itsDevice->GetTCPProbeInfo()->SetTCPData(nullptr);
    EXPECT_EQ(Output(""), "");
}

TEST_F(ScriptOutputTest, ChartCodesNameAndReadThePairs) {
    struct Case {
        const char* code;
        std::string title;
        bool hasValue;
        SInt32 value;
    } const cases[] = {
        {"s003", "Connect time for Mail \xB2" "1\xB3" "Relay", true, 12},
        {"s008", "Rate for Mail \xB2" "1\xB3" "Relay", true, 250},
        {"s001", "Host for Mail \xB2" "1\xB3" "Relay", true, 0},
        {"s010", "", false, 0},
        {"s00x", "", false, 0},
    };
    for (const Case& c : cases) {
        const char code[5] = {c.code[0], c.code[1], c.code[2], c.code[3], 0};
        const OSType os = FourCC(code);
        Str255 title;
        CTCPScriptHandle::GetRouterDataTitle(os, itsDevice, title);
        EXPECT_EQ(P(title), c.title) << c.code;
        SInt32 value = -1;
        XDateTime when;
        EXPECT_EQ(bool(CTCPScriptHandle::GetRouterDataValue(os, itsDevice, &value, &when)), c.hasValue) << c.code;
        if (c.hasValue) {
            EXPECT_EQ(value, c.value) << c.code;
            EXPECT_TRUE(when.IsValid());
        }
    }
    // "_active" by its own title; a device without a list has none.
    Handle list = CTCPStringMap::NewEmptyHandle();
    CTCPStringMap::AddToHandle(list, "_!_"_p, ""_p);
    CTCPStringMap::AddToHandle(list, "_active"_p, "900"_p);
    itsDevice->GetTCPProbeInfo()->SetTCPData(list);
    Str255 title;
    CTCPScriptHandle::GetRouterDataTitle(FourCC("s002"), itsDevice, title);
    EXPECT_EQ(P(title), "Time connected for Mail \xB2" "1\xB3" "Relay");
    itsDevice->GetTCPProbeInfo()->SetTCPData(nullptr);
    CTCPScriptHandle::GetRouterDataTitle(FourCC("s002"), itsDevice, title);
    EXPECT_EQ(P(title), "");
}

}  // namespace
