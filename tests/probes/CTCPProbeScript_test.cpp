// The TCP script language on a connection without a socket: the argument
// forms, the variables, and the interpreter's commands and events.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "CList.h"
#include "CNetworkServices.h"
#include "CTCPStringMap.h"
#include "UTCPScriptArgs.h"
#include "XApplicationFlags.h"
#include "XDateClock.h"
#include "TestSupport.h"
#include "support/FakeTCPProbeConnection.h"

namespace {

using tqtest::FakeTCPProbeConnection;
using tqtest::MakeP;
using tqtest::P;
using Params = std::vector<std::pair<std::string, std::string>>;

// --- argument forms

TEST(TCPScriptArgs, NumbersFailureArgumentsAndStrings) {
    // Mirrors the reader's number with a real bool and a defaulted comparison, so that expected
    // values can be written in braces and compared whole.
    struct Number {
        SInt32 value;
        bool relative;
        bool operator==(const Number&) const = default;
    };
    struct Case {
        const char* line;
        // A sign after the # makes a number relative: #5 is absolute 5, #-3 is relative -3. Quotes
        // don't hide a #, so "y#3" yields 3, and a # without digits yields 0. A number too large
        // for 32 bits stops at 0x7FFFFFFF instead of wrapping.
        std::vector<Number> numbers;  // then 0: the search stops
        bool hasFailure;
        // The last # on the line is the failure argument, so in "NBGT #5 #-3 #+2" it is relative
        // 2. A # without digits counts as relative 0 here, the line itself, though NextNumber
        // gives the same text as absolute 0.
        Number failure;
    } const cases[] = {
        {"NBGT #5 #-3 #+2", {{5, false}, {-3, true}, {2, true}}, true, {2, true}},
        {"GOTO #", {{0, false}}, true, {0, true}},
        {"MTCH \"a#b\"", {{0, false}}, true, {0, true}},
        {"MTCH \"x\" #7 \"y#3\"", {{7, false}, {3, false}}, true, {3, false}},
        {"WAIT #99999999999999999999999999999999", {{0x7FFFFFFF, false}}, true, {0x7FFFFFFF, false}},
        {"SEND \"no number\"", {}, false, {0, false}},
    };
    for (const Case& c : cases) {
        auto line = MakeP(c.line);
        UTCPScriptArgs::Reader reader(line.data());
        for (const Number& n : c.numbers) {
            UTCPScriptArgs::Number got = reader.NextNumber();
            EXPECT_EQ((Number{got.value, bool(got.relative)}), n) << c.line;
        }
        // Asked twice, because a reader that has run out must stay at the end and not start over.
        EXPECT_EQ(reader.NextNumber().value, 0) << c.line;
        EXPECT_EQ(reader.NextNumber().value, 0) << c.line;
        Boolean found;
        // Looks at the whole line by itself, so it doesn't matter how far the reader above has
        // got.
        UTCPScriptArgs::Number f = UTCPScriptArgs::FailureArgument(line.data(), &found);
        EXPECT_EQ(bool(found), c.hasFailure) << c.line;
        EXPECT_EQ((Number{f.value, bool(f.relative)}), c.failure) << c.line;
    }
}

TEST(TCPScriptArgs, StringFlagsAndEscapes) {
    struct Case {
        const char* line;
        // An escaped \x takes up to two hex digits: \X4g is byte 4 and then g, and \x without
        // digits is a zero byte. Other digits are octal, so \101 is A. \P puts the length in
        // front, 4 for abcd, and an unknown escape such as \q keeps its letter. The expected text
        // with a zero byte needs its explicit length of 8, or it would end there. Without a
        // closing quote the last character is lost.
        std::string text;
        // Set by an m before the opening quote or an r right after the closing one, in either
        // case. Several letters may follow the quote, as in "ok"Ri, and x is passed over without
        // effect.
        bool regex;
        bool ignoreCase;
    } const cases[] = {
        {"EXPT \"plain\"", "plain", false, false},
        {"EXPT m\"a+\"", "a+", true, false},
        {"EXPT M\"a+\"", "a+", true, false},
        {"EXPT \"a+\"r", "a+", true, false},
        {"EXPT \"ok\"i", "ok", false, true},
        {"EXPT \"ok\"Ri", "ok", true, true},
        {"EXPT \"ok\"xI", "ok", false, true},
        {"EXPT \"ok\" i", "ok", false, false},  // a blank first: no flags
        {"SEND \"a\\\"b\"", "a\"b", false, false},
        {"SEND \"\\a\\B\\t\\N\\v\\F\\r\\\\\"", std::string("\x07\x08\x09\x0A\x0B\x0C\x0D\\"), false, false},
        {"SEND \"\\x41\\X4g\\x\\101\\7z\\q\"", std::string("A\x04g\0A\x07zq", 8), false, false},
        {"SEND \"\\Pabcd\"", "\x04" "abcd", false, false},
        {"SEND \"unclosed", "unclose", false, false},
        {"STAT OKAY", "", false, false},
    };
    for (const Case& c : cases) {
        auto line = MakeP(c.line);
        UTCPScriptArgs::Reader reader(line.data());
        UTCPScriptArgs::String s = reader.NextString();
        EXPECT_EQ(P(s.text), c.text) << c.line;
        EXPECT_EQ(bool(s.regex), c.regex) << c.line;
        EXPECT_EQ(bool(s.ignoreCase), c.ignoreCase) << c.line;
    }
    // Words: the status word counts only at four letters.
    Str255 word;
    UTCPScriptArgs::StatusWord("DONE OKAYS \"r\""_p, word);
    EXPECT_EQ(P(word), "");
    UTCPScriptArgs::StatusWord("STAT  WARN"_p, word);
    EXPECT_EQ(P(word), "WARN");
    // Several blanks before the word are skipped and the next blank ends it, so "more" is left
    // out.
    UTCPScriptArgs::WordArgument("LINE   BER more"_p, word);
    EXPECT_EQ(P(word), "BER");
}

// --- variables

class ScriptFixture : public testing::Test {
protected:
    void TearDown() override { itsConn.Stop(); }
    // Fills a line from the variables of the script now loaded in itsConn, so a test has to call
    // Start first.
    std::string Fill(const std::string& line) {
        Str255 filled;
        itsConn.itsScript->FillLine(MakeP(line).data(), filled, FALSE);
        return P(filled);
    }
    FakeTCPProbeConnection itsConn;
};

// A fixed time in seconds since 1970, so that the date variable has one known right answer.
UInt32 FixedDate() { return 1700000000; }

TEST_F(ScriptFixture, VariablesFillTheLine) {
    // The clock is shared by the whole program; the previous one is kept and put back at the end
    // of the test, or later tests would run at the fixed time.
    XDateClock previous = XSetDateClock(&FixedDate);
    itsConn.Start("EXPT \"x\"", {{"user", "ann"}, {"pass", "s3cr:t"}, {"which", "user"}, {"path", "C:\\dir"},
                                 {"slashes", std::string(200, '\\')}});
    // Becomes the text of _LINE. It has no x in it, so the EXPT goes on waiting and the script is
    // still running while the lines are filled.
    itsConn.Line("hello");
    // Inner variables are filled first: ${${which}} turns into ${user} and then ann, and _LENGTH
    // counts "abann" as 5. Names of parameters are case-sensitive, those of built-in variables are
    // not. Backslashes in a value are doubled, so that reading the escapes later gives the value
    // back. The 200 slashes would become 400; they are cut at 254 and not at 255, which would
    // split a pair.
    struct Case {
        const char* line;
        std::string filled;
    } const cases[] = {
        {"${user}", "ann"},
        {"${USER}", "(NOT FOUND: USER)"},
        {"${${which}}", "ann"},
        {"${path}", "C:\\\\dir"},
        {"${slashes}", std::string(254, '\\')},
        {"${_remoteaddress}:${_REMOTEPORT}", "127.0.0.1:25"},
        {"${_LocalAddress}:${_localport}", "127.0.0.1:40000"},
        {"${_LINE:20}|${_LINE:3}|${_LINE}|${_LINE:0}", "hello|hel||"},
        {"${_IDLETIMEOUT} ${_IDLELINE} ${_SECSCONNECTED}", "60 0 0"},
        {"${_STRINGTOMATCH}", "<No idle line!>"},
        {"${_LENGTH:ab${user}}", "5"},
        {"${_FLOAT:2.50}|${_FLOAT:abc}", "2.5|abc"},
        {"${_CVSPASSWORD:a r$~}", "Ay "},
    };
    for (const Case& c : cases) EXPECT_EQ(Fill(c.line), c.filled) << c.line;

    // Only the first colon ends the variable's name. The rest is the argument, including the colon
    // inside the password. Python's encoder serves as an independent reference.
    EXPECT_EQ(Fill("${_BASE64:${user}:${pass}}"),
              tqtest::OracleLine("python3 -c 'import base64; print(base64.b64encode(b\"ann:s3cr:t\").decode())'"));
    // The date parses back to the clock's time.
    const std::string date = Fill("${_GMTTIME}");
    // Python's mail date parser checks both the form and the time, without tying the test to one
    // exact spelling.
    EXPECT_EQ(tqtest::OracleLine("python3 -c 'import email.utils, sys; "
                                 "print(int(email.utils.parsedate_to_datetime(sys.argv[1]).timestamp()))' '" +
                                 date + "'"),
              "1700000000")
        << date;
    XSetDateClock(previous);
}

TEST_F(ScriptFixture, PasswordValuesAreMaskedInDebugLines) {
    tqtest::CapturingDebug debug;
    // The flags are global, so they are saved here and restored as soon as the script has run.
    const UInt32 flags = gDebugFlags;
    gDebugFlags |= CTCPProbeScript::kDebugScript;
    // The password reaches the debug text by two routes: a SEND that is carried out, and an IDLE
    // that is skipped but still logged with its variables. Both must be masked, also for a name
    // that merely contains "password".
    itsConn.Start("SEND \"USER ${User}\\r\\n\"\rSEND \"PASS ${Password}\\r\\n\"\rIDLE ${SNMP password}",
                  {{"User", "ann"}, {"Password", "hunter2"}, {"SNMP password", "c0mmun1ty"}});
    itsConn.Connected();
    gDebugFlags = flags;
    // Masking concerns the debug text alone; the peer must get the real password.
    EXPECT_EQ(itsConn.itsOutput, "USER ann\r\nPASS hunter2\r\n");
    EXPECT_NE(debug.itsText.find("PASS ****"), std::string::npos) << debug.itsText;
    EXPECT_NE(debug.itsText.find("Skipped TCP script line (3) = \"IDLE ****\""), std::string::npos) << debug.itsText;
    EXPECT_EQ(debug.itsText.find("hunter2"), std::string::npos) << debug.itsText;
    EXPECT_EQ(debug.itsText.find("c0mmun1ty"), std::string::npos) << debug.itsText;
}

// --- the interpreter

using Events = std::vector<std::string>;

// "C" connected, "L:" a line, "D:" a data block, "I" idle, "X"
// disconnected, "F" connect failure.
void Feed(FakeTCPProbeConnection& conn, const Events& events) {
    // Events are delivered strictly in order. Single letters are compared whole and the prefixes
    // only at the start, so "D:..." can't be taken for another event, and the text after the
    // prefix may hold anything.
    for (const std::string& e : events) {
        if (e == "C") conn.Connected();
        if (e == "I") conn.Idle();
        if (e == "X") conn.Disconnected();
        if (e == "F") conn.ConnectFailure();
        if (e.rfind("L:", 0) == 0) conn.Line(e.substr(2));
        if (e.rfind("D:", 0) == 0) conn.Data(e.substr(2));
    }
}

constexpr SInt16 kOkay = 0, kWarn = 1, kAlarm = 2, kDown = 3;

TEST(TCPProbeScriptTest, CommandsAndEvents) {
    // A common tail for the programs: the failure label and a DOWN result. It begins with a return
    // because that is what separates script lines.
    const std::string fails = "\r@bad\rDONE DOWN \"bad\"";
    struct Case {
        const char* what;
        std::string program;
        Params params;
        Events events;
        // Zero means the script is still waiting after the events; status and reason are then
        // those it has so far.
        SInt32 done;  // results reported
        SInt16 status;
        std::string reason;
        // Runs after the common checks on the same connection, so it may feed more input and look
        // at the result of that.
        std::function<void(FakeTCPProbeConnection&)> more;
    } const cases[] = {
        {"MTCH waits, then passes", "MTCH \"220\" @bad\rDONE OKAY \"ok\"" + fails, {}, {"C", "L:220 hi"}, 1, kOkay,
         "ok", nullptr},
        {"MTCH fails to its line", "MTCH \"220\" @bad\rDONE OKAY \"ok\"" + fails, {}, {"C", "L:500 no"}, 1, kDown,
         "bad", nullptr},
        {"MTCH waits for a line", "MTCH \"220\" @bad\rDONE OKAY \"ok\"" + fails, {}, {"C"}, 0, kOkay, "", nullptr},
        {"two MTCH test one line", "MTCH \"a\" @bad\rMTCH \"b\" @bad\rDONE OKAY \"ok\"" + fails, {}, {"L:ab"}, 1,
         kOkay, "ok", nullptr},
        {"NEXT makes the second MTCH wait", "MTCH \"a\" @bad\rNEXT\rMTCH \"b\" @bad\rDONE OKAY \"ok\"" + fails, {},
         {"L:ab"}, 0, kOkay, "", [](FakeTCPProbeConnection& c) {
             // NEXT has given up "ab", though it contains the b the second MTCH wants, so only a
             // new line lets the script finish.
             c.Line("b");
             EXPECT_EQ(c.itsDone, 1);
             EXPECT_EQ(c.itsReason, "ok");
         }},
        {"EXPT reads on until its pattern", "EXPT \"250\" @bad\rDONE OKAY \"ok\"" + fails, {},
         {"L:1", "L:2", "L:250 x"}, 1, kOkay, "ok", nullptr},
        {"a disconnection goes to the DISC line", "DISC @d\rEXPT \"250\" @bad\rDONE OKAY \"ok\"\r@d\rDONE WARN \"d\"" +
                                                      fails,
         {}, {"L:1", "X"}, 1, kWarn, "d", nullptr},
        {"else to the EXPT's failure line", "EXPT \"250\" @bad\rDONE OKAY \"ok\"" + fails, {}, {"L:1", "X"}, 1,
         kDown, "bad", nullptr},
        {"else DOWN with the reason as it stands", "STAT WARN \"waiting\"\rEXPT \"250\"\rDONE OKAY \"ok\"", {},
         {"L:1", "X"}, 1, kDown, "waiting", nullptr},
        {"SKIP swallows matching lines", "SKIP \"-\"\rMTCH \"end\" @bad\rDONE OKAY \"ok\"" + fails, {},
         {"L:-a", "L:-b", "L:end"}, 1, kOkay, "ok", nullptr},
        {"SKIP hands the first other line on", "SKIP \"-\"\rMTCH \"end\" @bad\rDONE OKAY \"ok\"" + fails, {},
         {"L:-a", "L:x"}, 1, kDown, "bad", nullptr},
        {"a # in the pattern fails to the line itself", "MTCH \"a#b\"\rDONE OKAY \"ok\"", {}, {"L:zz"}, 0, kOkay, "",
         [](FakeTCPProbeConnection& c) {
             EXPECT_EQ(c.itsScript->GetCurrentLine(), 1);
             c.Line("xa#bx");
             EXPECT_EQ(c.itsDone, 1);
         }},
        {"DONE with a five-letter word keeps the status", "STAT WARN \"w\"\rDONE OKAYS \"why\"", {}, {"C"}, 1, kWarn,
         "why", nullptr},
        {"running off the end is OKAY", "STAT WARN \"slow\"", {}, {"C"}, 1, kOkay, "", nullptr},
        {"WAIT with EXPT pauses", "WAIT #5\rEXPT \"never\" #+1\rDONE OKAY \"after\"", {}, {"C"}, 0, kOkay, "",
         [](FakeTCPProbeConnection& c) {
             // Five seconds at 60 ticks each. When they pass, the EXPT fails to #+1, the line
             // after it, which turns the wait into a plain pause.
             EXPECT_EQ(c.itsIdleTicks, 300u);
             c.Idle();
             EXPECT_EQ(c.itsDone, 1);
             EXPECT_EQ(c.itsReason, "after");
         }},
        {"an idle time-out without an idle line fails", "WAIT #5\rEXPT \"never\"\rDONE OKAY", {}, {"C", "I"}, 1, kDown,
         "", nullptr},
        {"the idle line and _STRINGTOMATCH", "WAIT #5 @idle\rEXPT \"never\"\rDONE OKAY\r@idle\rDONE ALRM \"${_STRINGTOMATCH} ${_IDLELINE}\"",
         {}, {"C", "I"}, 1, kAlarm, "never 2", nullptr},
        {"SCAT past 230 bytes keeps the variable", "SCAT \"v\" \"" + std::string(40, 'b') + "\"\rDONE OKAY \"${v}\"",
         {{"v", std::string(200, 'a')}}, {"C"}, 1, kOkay, std::string(200, 'a'), nullptr},
        {"SCAT past 230 bytes fails when armed", "SCAT \"v\" \"" + std::string(40, 'b') + "\" @bad\rDONE OKAY" + fails,
         {{"v", std::string(200, 'a')}}, {"C"}, 1, kDown, "bad", nullptr},
        {"SCAT appends", "SCAT \"v\" \"b\"\rSCAT \"w\" \"c\"\rDONE OKAY \"${v}${w}\"", {{"v", "a"}}, {"C"}, 1, kOkay,
         "abc", nullptr},
        {"NADD to an absent variable", "NADD \"n\" #-5\rNADD \"m\" #2\rNADD \"m\" #3\rDONE OKAY \"${n} ${m}\"", {},
         {"C"}, 1, kOkay, "-5 5", nullptr},
        {"IDLE is skipped", "IDLE #30\rDONE OKAY \"fine\"", {}, {"C"}, 1, kOkay, "fine", nullptr},
        {"CONN as line 1 acts before connecting", "CONN #30 \"SECURE\" \"telnet\"\rDONE OKAY", {}, {}, 0, kOkay, "",
         [](FakeTCPProbeConnection& c) {
             EXPECT_EQ(c.itsConnectTicks, 1800u);
             EXPECT_TRUE(c.itsSecure);
             EXPECT_TRUE(c.itsRejectTelnet);
             EXPECT_EQ(c.itsScript->GetCurrentLine(), 2);
         }},
        {"CONN elsewhere changes nothing", "STAT OKAY\rCONN #30 \"SECURE\"\rDONE OKAY", {}, {"C"}, 1, kOkay, "",
         [](FakeTCPProbeConnection& c) {
             EXPECT_EQ(c.itsConnectTicks, 3600u);
             EXPECT_FALSE(c.itsSecure);
         }},
        {"a plain pattern split across data blocks", "LINE OFF\rEXPT \"HELLO WORLD\" @bad\rDONE OKAY \"ok\"" + fails,
         {}, {"C", "D:xxHEL", "D:LO W", "D:ORLDyy"}, 1, kOkay, "ok",
         [](FakeTCPProbeConnection& c) { EXPECT_EQ(c.itsLineMode, 0); }},
        {"a split that does not continue", "EXPT \"HELLO\" @bad\rDONE OKAY \"ok\"" + fails, {},
         {"D:xxHEL", "D:XLO", "D:HELL"}, 0, kOkay, "", [](FakeTCPProbeConnection& c) {
             // "HEL" followed by "XLO" breaks the first partial match, and it must be dropped.
             // "HELL" starts a new one, which this "O" completes.
             c.Data("O!");
             EXPECT_EQ(c.itsReason, "ok");
         }},
        {"regular expressions store their groups", "MTCH m\"^([a-z]+) ([0-9]+)\" @bad\rDONE OKAY \"${2}/${1}\"" + fails,
         {}, {"L:abc 42 x"}, 1, kOkay, "42/abc", nullptr},
        {"case-insensitive plain and SBNE", "MTCH \"ok\"i @bad\rSBNE \"${user}\" \"^A\"ri @bad\rDONE OKAY \"ok\"" + fails,
         {{"user", "ann"}}, {"L:OK"}, 1, kOkay, "ok", nullptr},
        {"NBGT and NBNE", "NBGT #3 #5 @bad\rNBNE #4 #4 @bad\rNBGT #6 #5 @six\rDONE OKAY" + fails +
                              "\r@six\rDONE ALRM \"six\"",
         {}, {"C"}, 1, kAlarm, "six", nullptr},
        {"CHCK", "CHCK \"${x}\" @bad\rCHCK \"\" @empty\rDONE OKAY\r@empty\rDONE WARN \"empty\"" + fails, {{"x", "1"}},
         {"C"}, 1, kWarn, "empty", nullptr},
        {"SEND, STOR, LINE and UPDT", "SEND \"HELO ${_remoteaddress}\\r\\n\"\rSTOR \"k\" \"v\\\\w\"\rLINE #99999\rLINE BER\r"
                                      "LINE bogus\rSTAT WARN \"mid\"\rUPDT\rDONE OKAY \"${k}\"",
         {}, {"C"}, 1, kOkay, "v\\w", [](FakeTCPProbeConnection& c) {
             EXPECT_EQ(c.itsOutput, "HELO 127.0.0.1\r\n");
             // The 99999 asked for is held down to 16384.
             EXPECT_EQ(c.itsChunks, std::vector<SInt32>{16384});
             // The unknown word after LINE BER is ignored and leaves the mode as it was.
             EXPECT_EQ(c.itsLineMode, 2);
             // UPDT reports the status so far without ending the script, so this is counted apart
             // from the one final result.
             EXPECT_EQ(c.itsUpdates, (std::vector<FakeTCPProbeConnection::Result>{{kWarn, "mid"}}));
             EXPECT_EQ(c.Var("_connect"), "12");
             EXPECT_EQ(c.Var("_active"), "340");
             // No WAIT in the script asks for these 10 seconds; a script that is still waiting has
             // 60, as _IDLETIMEOUT shows above.
             EXPECT_EQ(c.itsIdleTicks, 600u);
         }},
        {"STRT and TIME", "TIME \"before\"\rSTRT\rTIME \"t\"\rDONE OKAY \"${before}\"", {}, {"C"}, 1, kOkay, "0",
         [](FakeTCPProbeConnection& c) { EXPECT_LT(UString::ParseNumber(MakeP(c.Var("t")).data()), 60000); }},
        {"a refused connection", "EXPT \"x\"", {}, {"F"}, 1, kDown, "Gave up connecting to port 25 after 0 seconds.",
         nullptr},
        {"a jump beyond the end ends OKAY", "GOTO #32000\rDONE DOWN", {}, {"C"}, 1, kOkay, "", nullptr},
        {"a jump below line 1 fails", "STAT WARN \"w\"\rGOTO #-5", {}, {"C"}, 1, kDown, "w", nullptr},
        {"a peer's number filled into a jump", "MTCH m\"(.+)\"\rGOTO #${1}\rDONE DOWN \"in range\"", {},
         {"L:99999999999999999999"}, 1, kOkay, "", nullptr},
        {"a peer's sign filled into a jump", "MTCH m\"(.+)\"\rGOTO #${1}\rDONE OKAY \"in range\"", {}, {"L:-9"}, 1,
         kDown, "", nullptr},
        {"BRCV on a line fails", "BRCV {#1} @bad\rDONE OKAY" + fails, {}, {"L:text"}, 1, kDown, "bad", nullptr},
        {"a BER decoding error fails", "BRCV {#1 \"x\"} @bad\rDONE OKAY" + fails, {},
         {std::string("D:\x30\x05\x02\x01\x01\x04\x09", 7)}, 1, kDown, "bad", nullptr},
        {"BSND of more than 512 bytes fails the script",
         "BSND " + std::string(250, '#') + "\rDONE OKAY", {}, {"C"},
         1, kDown, "BER message longer than 512 bytes.", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new connection for each case, so that variables, counters and a stopped script don't
        // carry over.
        FakeTCPProbeConnection conn;
        conn.Start(c.program, c.params);
        Feed(conn, c.events);
        EXPECT_EQ(conn.itsDone, c.done);
        EXPECT_EQ(conn.itsStatus, c.status);
        EXPECT_EQ(conn.itsReason, c.reason);
        if (c.more) c.more(conn);
        conn.Stop();
    }
}

TEST(TCPProbeScriptTest, AStoppedScriptIgnoresInputAndAbortsWhenIdle) {
    FakeTCPProbeConnection conn;
    conn.Start("DONE ALRM \"x\"");
    conn.Connected();
    // The rest of the test makes sense only with a finished script, hence the assertion that ends
    // the test.
    ASSERT_TRUE(conn.Stopped());
    conn.Line("more");
    // In a running script a disconnection can report DOWN. Here the count stays at 1 and the
    // status at alarm, so the first result stands.
    conn.Disconnected();
    EXPECT_EQ(conn.itsDone, 1);
    EXPECT_EQ(conn.itsStatus, kAlarm);
    // With the script finished, the idle event no longer looks for a failure line but aborts the
    // connection.
    conn.Idle();
    EXPECT_EQ(conn.itsAborts, 1);
    conn.Stop();
}

TEST(TCPProbeScriptTest, AnEndlessLoopEndsAtTheBudgetAndTheNextEventRuns) {
    FakeTCPProbeConnection conn;
    // Neither command ever waits for input, so without a limit Connected would not return. No
    // failure line is armed either, so reaching the limit is reported as DOWN.
    conn.Start("@L\rNADD \"n\" #1\rGOTO @L");
    conn.Connected();
    EXPECT_EQ(conn.itsDone, 1);
    EXPECT_EQ(conn.itsStatus, kDown);
    EXPECT_EQ(conn.itsReason, "Script ran 10000 commands without waiting for input.");
    conn.Stop();

    // With a failure line armed (SCAT leaves it so), the loop's end jumps
    // there, and the next event goes on from it.
    FakeTCPProbeConnection armed;
    // The SCAT appends nothing and succeeds, so the script goes on into the loop, but its @out
    // stays armed as the failure line.
    armed.Start("SCAT \"v\" \"\" @out\r@L\rNADD \"n\" #1\rGOTO @L\r@out\rEXPT \"go\"\rDONE OKAY \"out\"");
    armed.Connected();
    EXPECT_EQ(armed.itsDone, 0);
    // Labels don't count as lines: SCAT is 1, NADD 2, GOTO 3, and the EXPT after @out is 4.
    EXPECT_EQ(armed.itsScript->GetCurrentLine(), 4);
    // The limit applies to one event at a time. The script has used it up once and still finishes
    // on this line.
    armed.Line("go");
    EXPECT_EQ(armed.itsDone, 1);
    EXPECT_EQ(armed.itsReason, "out");
    armed.Stop();
}

TEST(TCPProbeScriptTest, UDPSocketsAreOpenedForTheScriptAndCloseWithIt) {
    // The network services must be up before the script opens sockets, and are taken down only
    // after Stop has closed them.
    CNetworkServices::Initialize();
    FakeTCPProbeConnection conn;
    // Port 0 leaves the choice to the system. 70000 is beyond the highest port, 65535, so that
    // socket isn't opened. The EXPT keeps the script waiting, and with it the sockets open, while
    // they are counted.
    conn.Start("UDPO \"u\" #0\rRTPO \"r\" #0\rUDPO \"x\" #70000\rEXPT \"never\"");
    conn.Connected();
    const std::string u = conn.Var("u"), r = conn.Var("r");
    // The variable holds a range such as "5000-5001"; parsing stops at the dash and gives the
    // first port.
    const SInt32 first = UString::ParseNumber(MakeP(r).data());
    EXPECT_GT(UString::ParseNumber(MakeP(u).data()), 0) << u;
    EXPECT_GT(first, 0) << r;
    EXPECT_EQ(r, std::to_string(first) + "-" + std::to_string(first + 1));
    EXPECT_EQ(conn.Var("x"), "");
    // One socket for UDPO and two for RTPO, which takes a pair of neighbouring ports; the refused
    // 70000 adds none.
    EXPECT_EQ(CNetworkServices::GetCustomListeners()->GetNumItems(), 3);
    conn.Stop();
    // The script never closed its sockets itself, so stopping it has to remove them all.
    EXPECT_EQ(CNetworkServices::GetCustomListeners()->GetNumItems(), 0);
    CNetworkServices::Destroy();
}

}  // namespace
