// Fixtures shared by the unit tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "XPlatform.h"

class CHandleStream;

namespace tqtest {

// Whether `text` holds `part` anywhere.
inline bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The texts end to end, each appended to one string. (g++ 12 at -O3 warns,
// wrongly, that a text put in front of a temporary string, as in
// "e" + std::to_string(n), may copy overlapping bytes.)
template <typename... Texts>
std::string Cat(const Texts&... texts) {
    std::string all;
    (all += ... += texts);
    return all;
}

// Every bug report handed to XBugReport during the run, as text.
std::vector<std::string>& RecordedBugReports();

// The expression field of an "ASSERT#..." report.
std::string AssertedExpression(const std::string& report);

// A debug sink that keeps everything written to it (carriage returns
// unchanged), installed as gDebug for the life of the object.
class CapturingDebug : public XDebugBase {
public:
    CapturingDebug();
    ~CapturingDebug() override;
    void PrintPtr(const void* ptr, SInt32 len) override;
    void Flush() override {}
    std::string itsText;

private:
    XDebugBase* itsPrevious;
};

// A length-prefixed string as std::string, and back.
std::string P(const unsigned char* pstr);
std::vector<unsigned char> MakeP(const std::string& text);

// Bytes as lower-case hexadecimal, two digits each.
std::string Hex(const std::string& bytes);

// What a memory stream holds, taken out of it (the stream is left empty).
std::string TakeStreamText(CHandleStream* stream);

// A fresh empty folder under the system's temporary folder, removed with
// its contents when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::string& Path() const { return itsPath; }
    std::string File(const std::string& name) const { return itsPath + "/" + name; }

private:
    std::string itsPath;
};

// A program that stands in for an outside one (an opener, a terminal):
// run with any arguments, it changes to its own folder and writes each
// argument, NUL after each, to a file there. Anything a shell would have
// run (a "touch x" among the arguments) would leave its file in Folder().
class ArgumentRecorder {
public:
    ArgumentRecorder();
    const std::string& Program() const { return itsProgram; }
    const TempDir& Folder() const { return itsDir; }
    // Empty before it ran.
    std::vector<std::string> Arguments() const;
    bool Ran() const;

private:
    TempDir itsDir;
    std::string itsProgram;
    std::string itsOutput;
};

// A whole file's bytes (empty when it cannot be read), and a file made to
// hold exactly these bytes.
std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);
// The lines of a text such as a log file, broken at a carriage return, a
// line feed or the pair of both, so that files of every writer read alike;
// an unfinished last line counts.
std::vector<std::string> SplitLines(const std::string& text);
// True when something exists at the path (a dangling link included).
bool PathExists(const std::string& path);
// The file's number (its inode; 0 when nothing is there): a file replaced
// under its name has a new one.
unsigned long FileInode(const std::string& path);
// The names in the folder, sorted, without "." and "..".
std::vector<std::string> FolderNames(const std::string& folder);

// Runs a shell command for a test's oracle (python3, stat, ...) and returns
// its standard output; fails the test when it exits non-zero.
std::string RunOracle(const std::string& command);
// The same, without the trailing line feeds.
std::string OracleLine(const std::string& command);

}  // namespace tqtest

// The statement fails the assertion whose expression text is `expr`, and
// unwinds as error code 1.
#define EXPECT_ASSERTION(stmt, expr)                                                        \
    do {                                                                                    \
        size_t before_ = tqtest::RecordedBugReports().size();                               \
        try {                                                                               \
            stmt;                                                                           \
            ADD_FAILURE() << "no assertion from: " #stmt;                                   \
        } catch (const XPlatform_Exception& e_) {                                           \
            EXPECT_EQ(e_.code, 1);                                                          \
            if (tqtest::RecordedBugReports().size() > before_)                              \
                EXPECT_EQ(tqtest::AssertedExpression(tqtest::RecordedBugReports().back()),  \
                          std::string(expr));                                               \
            else                                                                            \
                ADD_FAILURE() << "no bug report from: " #stmt;                              \
        }                                                                                   \
    } while (0)

// The statement throws an XPlatform_Exception with this code.
#define EXPECT_XTHROW(stmt, expected)                               \
    do {                                                            \
        try {                                                       \
            stmt;                                                   \
            ADD_FAILURE() << "no exception from: " #stmt;           \
        } catch (const XPlatform_Exception& e_) {                   \
            EXPECT_EQ(e_.code, SInt32(expected)) << #stmt;          \
        }                                                           \
    } while (0)
