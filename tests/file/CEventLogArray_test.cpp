/*
 * Checks how an index of lines follows a log file, both when it scans a file that already exists
 * and when the log grows under it. A helper struct pairs a log with its index: tests append
 * through the log and ask the index for counts, starts and text. The expected lines come from a
 * separate Python process or are written out by hand. Writers whose file is opened again sit in a
 * scope of their own, so that they have let go of the log first.
 */
#include "CEventLogArray.h"

#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "CLogFile.h"
#include "LogPieces.h"
#include "TestSupport.h"
#include "XMemory.h"

namespace {

using tqtest::TempDir;

struct IndexedLog {
    CLogFile* log = nullptr;
    CEventLogArray* index = nullptr;
    IndexedLog(const std::string& path, SInt32 page) {
        XFile file(path.c_str());
        log = New<CLogFile>(&CLogFile::ILogFile, page, &file, XFileHandle::kDefaultAccess);
        index = New<CEventLogArray>(&CEventLogArray::IEventLogArray, log, "log"_p);
    }
    // The index was built on the log and goes first; the other order would leave it with a log
    // that is gone.
    ~IndexedLog() {
        CObject::ForgetCObject(&index);
        CObject::ForgetCObject(&log);
    }
    std::string Line(SInt32 n) { return tqtest::ReadLogLine(index, n); }
    // Line numbers run from 1 to the count, both included.
    std::vector<std::string> Lines() {
        std::vector<std::string> out;
        for (SInt32 n = 1; n <= index->GetLineCount(); ++n) out.push_back(Line(n));
        return out;
    }
};

// Python's bytes.splitlines takes exactly CR, LF and CR LF as breaks; an
// unfinished last line is a line to it but not yet to the index.
std::vector<std::string> PythonLines(const std::string& bytes) {
    // The bytes travel as hex both ways, so that breaks and quotes in them survive the shell. The
    // x before each line keeps an empty line visible: it comes back as "x" alone and decodes to
    // "".
    std::string out = tqtest::RunOracle(
        "/usr/bin/python3 -c \"import sys; d=bytes.fromhex(sys.argv[1]); "
        "ls=d.splitlines(keepends=True); "
        "ls=ls if not ls or ls[-1][-1:] in (b'\\\\r', b'\\\\n') else ls[:-1]; "
        "print(''.join('x'+l.rstrip(b'\\\\r\\\\n').hex()+'\\\\n' for l in ls), end='')\" '" +
        tqtest::Hex(bytes) + "'");
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < out.size()) {
        size_t nl = out.find('\n', pos);
        // Skips the x and stops before the newline.
        std::string hex = out.substr(pos + 1, nl - pos - 1);
        std::string bytesOut;
        for (size_t i = 0; i + 1 < hex.size(); i += 2) bytesOut += char(std::stoi(hex.substr(i, 2), nullptr, 16));
        lines.push_back(bytesOut);
        pos = nl + 1;
    }
    return lines;
}

TEST(CEventLogArrayTest, BreaksAgreeWithPythonSplitlinesWhenOpenedAndWhenAppended) {
    // A fixed seed gives the same texts in every run. The fixed cases cover the edges: "x" has no
    // finished line, CR LF twice is two empty lines, and LF LF CR CR is four.
    std::mt19937 rng(7);
    const char* pieces[] = {"\r", "\n", "\r\n", "ab", "c", "\n\r", "\r\r"};
    std::vector<std::string> cases = {"", "x", "a\rb\nc\r\nd\n", "\r\n\r\n", "\n\n\r\r", "tail\r"};
    for (int i = 0; i < 12; ++i) {
        std::string text;
        for (int j = 0; j < 60; ++j) text += pieces[rng() % 7];
        cases.push_back(text + "\n");
    }
    for (const std::string& text : cases) {
        TempDir dir;
        std::string path = dir.File("log.txt");
        tqtest::WriteFileBytes(path, text);
        std::vector<std::string> expected = PythonLines(text);
        {
            // Page 16: the scan sees many chunks, CR LF pairs across them.
            IndexedLog opened(path, 16);
            EXPECT_EQ(opened.Lines(), expected) << tqtest::Hex(text);
        }
        // An empty text has nothing to append; the opening above has already covered it.
        if (text.empty()) continue;
        // Appended in one go: the same lines.
        TempDir dir2;
        IndexedLog live(dir2.File("live.txt"), 16);
        live.log->Append(text.data(), SInt32(text.size()));
        EXPECT_EQ(live.Lines(), expected) << tqtest::Hex(text);
    }
}

TEST(CEventLogArrayTest, ACROfOneAppendAndALFOfTheNextAreOneBreakLiveAndAfterARescan) {
    TempDir dir;
    std::string path = dir.File("crlf.txt");
    {
        IndexedLog live(path, 64);
        live.log->Append("one\r", 4);
        EXPECT_EQ(live.Lines(), (std::vector<std::string>{"one"}));  // shown at once
        // The leading LF belongs to the CR already counted. Taken as a break of its own, it would
        // put an empty line between "one" and "two".
        live.log->Append("\ntwo\n", 5);
        live.log->Append("\r", 1);
        EXPECT_EQ(live.Lines(), (std::vector<std::string>{"one", "two", ""}));
    }
    IndexedLog rescanned(path, 64);
    EXPECT_EQ(rescanned.Lines(), (std::vector<std::string>{"one", "two", ""}));
}

TEST(CEventLogArrayTest, LinesAreCutAtAPageAndAnUnfinishedLineIsNotPartOfTheLastOne) {
    TempDir dir;
    IndexedLog log(dir.File("cut.txt"), 16);
    std::string longLine(40, 'L');
    std::string text = "short\r\n" + longLine + "\r\nunfinished";
    log.log->Append(text.data(), SInt32(text.size()));
    // Two breaks, two lines; the text after the last one waits until its own break arrives.
    EXPECT_EQ(log.index->GetLineCount(), 2);
    // The page is 16 bytes, so 16 of the 40 come back, without any mark of the cut.
    EXPECT_EQ(log.Line(2), std::string(16, 'L'));
    // A CR LF pair straddling the two pieces is dropped whole.
    EXPECT_EQ(log.Line(1), "short");
    EXPECT_EQ(log.Line(3), "");  // not a line the index holds
    EXPECT_EQ(log.Line(0), "");
}

TEST(CEventLogArrayTest, CopyGivesTheLastLinesEachWithTheSeparatorOrAllWhenThereAreFewer) {
    TempDir dir;
    IndexedLog log(dir.File("copy.txt"), 8192);
    std::string text = "a\nbb\r\nccc\n";
    log.log->Append(text.data(), SInt32(text.size()));
    struct Case {
        // The separator follows the last line as well, and a count of 0 gives an empty handle
        // rather than none, which the caller frees like the others.
        SInt32 count;
        std::string expected;
    } cases[] = {{2, "bb\rccc\r"}, {3, "a\rbb\rccc\r"}, {99, "a\rbb\rccc\r"}, {0, ""}};
    for (const Case& c : cases) {
        Handle h = log.index->CopyEventLogText(c.count, '\r');
        EXPECT_EQ(std::string(*h, size_t(XGetHandleSize(h))), c.expected) << c.count;
        XDisposeHandle(h);
    }
}

TEST(CEventLogArrayTest, TheOpeningScanCoversOnlyTheLastHundredMebibytes) {
    TempDir dir;
    std::string path = dir.File("big.txt");
    // Two lines, a sparse run of zeros, one more line: the scan starts
    // inside the zeros, so only the last line is indexed.
    tqtest::WriteFileBytes(path, "a\nb\n");
    // With 4 bytes in front and 2 at the end, the last kMaxScanBytes of the file begin at offset
    // 6, two bytes into the zeros and past both early lines.
    SInt64 total = SInt64(CEventLogArray::kMaxScanBytes) + 4 + 2;
    // Making the file longer this way fills it with zeros that take up no disk space.
    ASSERT_EQ(truncate(path.c_str(), total - 2), 0);
    {
        XFile file(path.c_str());
        CLogFile* log = New<CLogFile>(&CLogFile::ILogFile, 8192, &file, XFileHandle::kDefaultAccess);
        log->Append("c\n", 2);
        CObject::ForgetCObject(&log);
    }
    IndexedLog log(path, 8192);
    ASSERT_EQ(log.index->GetLineCount(), 1);
    // Zeros are no breaks, so the indexed line runs from where the scan began, offset 6, through
    // the zeros to the LF after "c".
    EXPECT_EQ(log.index->NthLineStart(1), 4 + 2);
}

}  // namespace
