// The telnet server's line handling (telnet commands, words, the command
// table) and its texts as the program's resources give them.
#include <gtest/gtest.h>

#include <string>

#include "CHandleStream.h"
#include "CTelnetConnection.h"
#include "CTelnetServer.h"
#include "TestSupport.h"
#include "XMemory.h"
#include "XPlatform.h"

namespace {

// Runs WriteText against a memory stream and returns the bytes it left there. The length comes
// from the handle size, so the result does not depend on a terminator. The string is copied before
// ForgetCObject, because the handle was obtained from the stream and must not be read once the
// stream is let go.
std::string Text(SInt16 id) {
    CHandleStream* stream = CHandleStream::OpenOutputStream(nullptr, 1024);
    CTelnetConnection::WriteText(id, stream);
    Handle h = stream->GetStreamHandle();
    std::string text(*h, size_t(XGetHandleSize(h)));
    CObject::ForgetCObject(&stream);
    return text;
}

// Splits at CR LF pairs and drops the pairs. A final line end adds no empty entry, so "a\r\nb\r\n"
// gives two lines, while a blank line at the end does count: "a\r\n\r\n" gives "a" and "". The
// line counts in the table of texts below rest on this.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t at = 0;
    for (size_t end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2) lines.push_back(text.substr(at, end - at));
    if (at < text.size()) lines.push_back(text.substr(at));
    return lines;
}

// The literals are split after a hex escape on purpose: F and b are hex digits, so "\x01FULL"
// written as one literal would take the F into the escape. Input is passed as a C string, so a
// command cut off at the end of the line has to stop at the terminator instead of taking it for
// the missing option byte.
TEST(CTelnetServer, TelnetCommandsAreRemovedWithoutReadingPastTheLine) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"\xff\xfd\x01" "FULL", "FULL"},           // IAC DO ECHO before the word
        {"a\xff\xff" "b", "a\xff" "b"},            // IAC IAC is one 255
        {"a\xff\xf1" "b", "ab"},                   // IAC NOP: both dropped
        {"ab\xff", "ab"},                          // IAC last
        {"ab\xff\xfb", "ab"},                      // WILL without its option
        {"ab\xff\xfe\x03" "c", "abc"},             // DONT with its option
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(CTelnetServer::StripTelnetCommands(c.in.c_str()), c.out) << c.in;
}

TEST(CTelnetServer, FirstWordSkipsBlanksAndKeepsTheRest) {
    std::string word;
    // The return value points just behind the word, with the blanks before the next word still in
    // place. It can therefore be passed straight back in to get the following word, as the second
    // call does.
    const char* rest = CTelnetServer::GetFirstWord("  \tnode  rout x", word);
    EXPECT_EQ(word, "node");
    EXPECT_STREQ(rest, "  rout x");
    rest = CTelnetServer::GetFirstWord(rest, word);
    EXPECT_EQ(word, "rout");
    rest = CTelnetServer::GetFirstWord(" ", word);
    EXPECT_EQ(word, "");
    // The word is cut to 63 characters, but the returned pointer moves past all 100. The other 37
    // must not turn up as the next word.
    std::string longLine = std::string(100, 'x') + " tail";
    rest = CTelnetServer::GetFirstWord(longLine.c_str(), word);
    EXPECT_EQ(word, std::string(63, 'x'));
    EXPECT_STREQ(rest, " tail");
}

// LookupCommand gives a row index or -1, and GetCommand turns an index into its row. An index is
// therefore checked with ASSERT_GE before it is used, which ends the test early on -1.
TEST(CTelnetServer, CommandTableIsSearchedWithoutRegardToCase) {
    SInt32 full = CTelnetServer::LookupCommand("FULL");
    ASSERT_GE(full, 0);
    // Handlers are compared and not indices, so the short form may have a table row of its own as
    // long as it runs the same command.
    for (const char* name : {"f", "F", "Full", "full"})
        EXPECT_EQ(CTelnetServer::GetCommand(CTelnetServer::LookupCommand(name)).handler,
                  CTelnetServer::GetCommand(full).handler)
            << name;
    EXPECT_EQ(CTelnetServer::GetCommand(full).helpID, 5010);
    EXPECT_EQ(CTelnetServer::GetCommand(CTelnetServer::LookupCommand("quit")).helpID, 0);
    EXPECT_EQ(CTelnetServer::LookupCommand("stop"), -1);
    EXPECT_EQ(CTelnetServer::LookupCommand(""), -1);
    // RELOAD belongs to a program that can reload its maps.
    CTelnetServer::InstallReload(nullptr);
    // With no reload function installed the name must not be found at all, as if the row did not
    // exist.
    EXPECT_EQ(CTelnetServer::LookupCommand("reload"), -1);
    CTelnetServer::InstallReload([] {});
    SInt32 reload = CTelnetServer::LookupCommand("reload");
    ASSERT_GE(reload, 0);
    EXPECT_EQ(CTelnetServer::GetCommand(reload).helpID, 5019);
    // The installed row appears directly between B and PAGE, so its index is one above the first
    // and one below the second.
    EXPECT_EQ(reload, CTelnetServer::LookupCommand("B") + 1);
    EXPECT_EQ(reload, CTelnetServer::LookupCommand("PAGE") - 1);
    // The installed function outlives the test, so it is taken out again to keep RELOAD from
    // showing up in tests that run later in the same process.
    CTelnetServer::InstallReload(nullptr);
}

TEST(CTelnetServer, TextsEndLinesInCrLfAndFillTheVersion) {
    // The version is asked for at run time, so the expected greeting follows the program's version
    // and needs no edit when that changes.
    Str255 version;
    XGetApplicationVersionStr(version);
    EXPECT_EQ(Text(5000), "Welcome to the Topowatcher " + tqtest::P(version) +
                              " operations interface.\r\nEnter 'help' for command list.\r\n");
    EXPECT_EQ(Text(5003), "\r\nTopowatcher is shutting down now.  Bye.");
    EXPECT_EQ(Text(5004), "Sorry, there are too many connections.\r\n");
    // Lines, the first and last line of text, and whether it ends in a
    // line end.
    struct Case {
        SInt16 id;
        // Counted as Lines counts, with blank lines inside the text included.
        size_t lines;
        const char* first;
        const char* last;
        bool endsWithLineEnd;
    } cases[] = {
        {5001, 68, "Commands", "-   End the telnet session and disconnect.", true},
        {5010, 66, "The ERROR, FULL, NODE, and BUS commands emit a report with three parts:", "report.", true},
        {5011, 12, "The DOWN command lists all devices which currently have the 'DOWN' or",
         "mm/dd hh:mm:ss  DOWN-ACK  <Device-Name>", true},
        {5012, 12, "The LDOWN command lists all interfaces which currently have the 'DOWN'",
         "and <ifDescr> is a description of the interface.", true},
        {5013, 7, "Displays the last <num-lines> entries from the event log window and continuously",
         "\"Event Log\" window of the Topowatcher program.", true},
        {5014, 32, "TARN [ <conn> [ \"compress\" | \"kill\" ] ]", "server.", true},
        {5015, 23, "TARND", "only shows the server state with one connection.", true},
        {5016, 16, "TELNET", "Note: The IN, OUT, and LOGIN@ stats are not implemented for the TELNET command.", true},
        {5017, 23, "WEB", "Note: The IN, OUT, and LOGIN@ stats are not implemented for the WEB command.", true},
        {5018, 26, "SERVER <server> < \"start\" | \"stop\" | \"status\" > [ <port> ] [ \"secure\" ]",
         "This command combines the output of the \"web\", \"telnet\" and \"tarn\" commands.", true},
        {5019, 8, "RELOAD", "away in future versions.", false},
    };
    for (const Case& c : cases) {
        std::string text = Text(c.id);
        // Checks both directions, so neither a lone CR nor a lone LF gets through. For a CR in
        // last place, text[i + 1] reads the string's own terminator, which is valid and fails the
        // comparison.
        for (size_t i = 0; i < text.size(); i++) {
            if (text[i] == '\r') {
                EXPECT_EQ(text[i + 1], '\n') << c.id << " at " << i;
            }
            if (text[i] == '\n') {
                EXPECT_EQ(text[i - 1], '\r') << c.id << " at " << i;
            }
        }
        // A "${" still in the output would be a placeholder that was not filled.
        EXPECT_EQ(text.find("${"), std::string::npos) << c.id;
        std::vector<std::string> lines = Lines(text);
        EXPECT_EQ(lines.size(), c.lines) << c.id;
        std::string first;
        for (const std::string& line : lines)
            if (!line.empty()) {
                first = line;
                break;
            }
        EXPECT_EQ(first, c.first) << c.id;
        std::string last = lines.empty() ? "" : lines.back();
        // The last entry is empty only when the text ends in a blank line; the line before it is
        // then the last line of text.
        if (last.empty() && lines.size() > 1) last = lines[lines.size() - 2];
        EXPECT_EQ(last, c.last) << c.id;
        EXPECT_EQ(text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0, c.endsWithLineEnd) << c.id;
    }
    // The help names PAGE's two subscribers.
    std::string help = Text(5001);
    EXPECT_NE(help.find("\"Telnet Page 1\" and \"Telnet Page 2\""), std::string::npos) << help;
    EXPECT_NE(help.find("RELOAD\r\n-  Closes all map files and reopens them."), std::string::npos) << help;
}

TEST(CTelnetServer, AMissingTextIsError192) {
    CHandleStream* stream = CHandleStream::OpenOutputStream(nullptr, 1024);
    // Stays 0 if nothing is thrown, so a WriteText that returns normally fails the comparison
    // below.
    SInt32 code = 0;
    try {
        CTelnetConnection::WriteText(5002, stream);
    } catch (...) {
        // Called inside the handler, while the exception is still the current one, to turn it into
        // its error number.
        code = XCaughtException();
    }
    CObject::ForgetCObject(&stream);
    EXPECT_EQ(code, -192);
}

}  // namespace
