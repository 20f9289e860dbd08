/*
 * Checks the document handle RTQDoc against a fake application that holds a short list of fake
 * documents. Searches, assertions on broken preconditions, forwarded calls and the result codes of
 * file operations are each tested by comparing what the handle answers with the fake's own
 * pointers and values. The fakes also note the calls and the remote flag they see, and the tests
 * read those notes afterwards. A successful close disposes a document, so its notes have to be
 * read before that.
 */
#include "RTQDoc.h"

#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/FakeDaemon.h"
#include "TestSupport.h"
#include "XFile.h"

namespace {

using tqtest::FakeDaemonApp;
using tqtest::FakeDoc;

std::string Name(const RTQDoc& doc) {
    Str255 name;
    doc.GetName(name);
    return tqtest::P(name);
}

// The documents belong to app, which disposes those still open when it is destroyed. The pointers
// first, second and third are only borrowed and dangle once their document has been closed.
class RTQDocTest : public testing::Test {
protected:
    // The order of the AddDoc calls is the order in which searches meet the documents. South gets
    // no file path on purpose.
    void SetUp() override {
        first = app.AddDoc("North", 0x10, dir.File("north.map"));
        second = app.AddDoc("South", 0x20);
        third = app.AddDoc("East", 0x30, dir.File("east.map"));
        tqtest::WriteFileBytes(dir.File("north.map"), "map");
        tqtest::WriteFileBytes(dir.File("east.map"), "map");
    }
    tqtest::TempDir dir;
    FakeDaemonApp app;
    FakeDoc* first = nullptr;
    FakeDoc* second = nullptr;
    FakeDoc* third = nullptr;
};

TEST_F(RTQDocTest, SearchesFindTheFirstMatchingOpenMapOrNone) {
    EXPECT_EQ(RTQDoc("South"_p).AsTQDoc(), second);
    EXPECT_FALSE(RTQDoc("West"_p).Exists());
    EXPECT_EQ(RTQDoc(UInt32(0x30)).AsTQDoc(), third);
    EXPECT_FALSE(RTQDoc(UInt32(0x40)).Exists());

    XFile east(dir.File("east.map").c_str());
    EXPECT_EQ(RTQDoc(&east).AsTQDoc(), third);
    // The same file under another path is the same file.
    XFile viaDots((dir.Path() + "/./east.map").c_str());
    EXPECT_EQ(RTQDoc(&viaDots).AsTQDoc(), third);
    XFile elsewhere(dir.File("west.map").c_str());
    EXPECT_FALSE(RTQDoc(&elsewhere).Exists());

    // The predicate sees handles, in document order, and the first true wins.
    std::vector<std::string> seen;
    // North has 0x10 and fails the test, South has 0x20 and passes, so the search stops there and
    // East never reaches seen.
    RTQDoc found(
        [](RTQDoc doc, void* data) -> Boolean {
            static_cast<std::vector<std::string>*>(data)->push_back(Name(doc));
            return doc.GetUniqueGraphID() >= 0x20;
        },
        &seen);
    EXPECT_EQ(found.AsTQDoc(), second);
    EXPECT_EQ(seen, (std::vector<std::string>{"North", "South"}));

    seen.clear();
    RTQDoc::DoForDocuments1([](RTQDoc doc, void* data) { static_cast<std::vector<std::string>*>(data)->push_back(Name(doc)); },
                            &seen);
    EXPECT_EQ(seen, (std::vector<std::string>{"North", "South", "East"}));
}

TEST_F(RTQDocTest, BrokenPreconditionsAreAssertions) {
    RTQDoc empty("West"_p);
    EXPECT_ASSERTION(empty.GetInternet(), "itsDoc");
    EXPECT_ASSERTION(empty.AssignUniqueID(), "itsDoc");
    EXPECT_ASSERTION(empty.SaveFile(), "itsDoc");
    Str255 text;
    EXPECT_ASSERTION(empty.GetGraphID(text), "itsDoc");
    // The casts choose the constructor: a bare nullptr would fit both the name and the file
    // pointer.
    EXPECT_ASSERTION(RTQDoc(static_cast<const unsigned char*>(nullptr)), "name");
    EXPECT_ASSERTION(RTQDoc(static_cast<const XFile*>(nullptr)), "file");
    EXPECT_ASSERTION(RTQDoc::OpenFile(nullptr, nullptr), "file");

    // A map without a main graph never matches a search by graph ID; asking
    // it for its graph ID is still an assertion.
    app.AddDoc("Sketch", 0, "", false);
    EXPECT_EQ(RTQDoc(UInt32(0x30)).AsTQDoc(), third);
    EXPECT_FALSE(RTQDoc(UInt32(0x99)).Exists());
    // Sketch was added with graph ID 0, so a search that compared IDs without first looking for a
    // main graph would find it here.
    EXPECT_FALSE(RTQDoc(UInt32(0)).Exists());
    EXPECT_ASSERTION(RTQDoc("Sketch"_p).GetUniqueGraphID(), "graph");

    FakeDaemonApp* saved = &app;
    gDaemon = nullptr;
    EXPECT_ASSERTION(RTQDoc("North"_p), "gDaemon");
    EXPECT_ASSERTION(RTQDoc::NewFile(nullptr), "gDaemon");
    gDaemon = saved;
}

TEST_F(RTQDocTest, ForwardsToTheDocumentAndAnswersNoneForWindowOnlySettings) {
    RTQDoc doc("North"_p);
    RTQDoc copy = doc;  // a copy names the same document
    EXPECT_EQ(copy.AsDirectorOwner(), static_cast<CDirectorOwner*>(first));
    EXPECT_EQ(copy.GetInternet(), first->GetInternet());
    EXPECT_EQ(copy.GetMainGraph(), first->GetMainGraph());
    EXPECT_EQ(copy.GetWebAccessList(), first->GetWebAccessList());
    EXPECT_EQ(copy.GetTarnAccessList(), first->GetTarnAccessList());
    EXPECT_NE(copy.GetWebAccessList(), copy.GetTarnAccessList());
    EXPECT_EQ(copy.GetUniqueGraphID(), 0x10u);

    // Values are set through doc and read through copy, which shows that they live in the
    // document, not the handle.
    doc.SetWebFolderName("Web North"_p);
    Str255 text;
    copy.GetWebFolderName(text);
    EXPECT_EQ(tqtest::P(text), "Web North");
    EXPECT_FALSE(copy.GetDirtyBit());
    doc.SetDirtyBit();
    EXPECT_TRUE(copy.GetDirtyBit());
    doc.ApplyBackgroundColor(TRUE);
    EXPECT_TRUE(copy.IsUsingColorDefinitions());
    EXPECT_TRUE(doc.HasFile());
    XFile file;
    doc.GetFile(&file);
    XString path(256);
    file.GetFullPath(&path);
    EXPECT_STREQ(path.GetCStr(), dir.File("north.map").c_str());
    EXPECT_FALSE(RTQDoc("South"_p).HasFile());

    // Unique IDs count up from the last one, each call by one.
    doc.SetLastUniqueID(41);
    // 41 becomes 42 through doc and 43 through copy, because both handles advance the document's
    // one counter.
    UInt32 a = doc.AssignUniqueID();
    UInt32 b = copy.AssignUniqueID();
    EXPECT_EQ(a, 42u);
    EXPECT_EQ(b, 43u);
    EXPECT_EQ(doc.GetLastUniqueID(), 43u);
    doc.SetLastUniqueID(0xFFFFFFFF);  // 32-bit, unsigned
    EXPECT_EQ(doc.AssignUniqueID(), 0u);

    // Look-ups pass the text through and hand back the document's answer.
    EXPECT_EQ(doc.FindVertexPtrInstance("v1f"_p), first->FindVertexPtrInstance("v1f"_p));
    EXPECT_EQ(doc.FindEdgePtrInstance("e2"_p), first->FindEdgePtrInstance("e2"_p));
    EXPECT_EQ(doc.FindRouterPtrInstance("v3"_p), first->FindRouterPtrInstance("v3"_p));
    EXPECT_EQ(doc.FindLinkPtrInstance("e4"_p), first->FindLinkPtrInstance("e4"_p));
    EXPECT_EQ(doc.FindNetworkPtrInstance("v5"_p), first->FindNetworkPtrInstance("v5"_p));
    EXPECT_EQ(doc.FindRouterInstance("10.0.0.1"_p), first->FindRouterInstance("10.0.0.1"_p));
    EXPECT_EQ(doc.FindLinkInstance("10.0.0.1:2"_p), first->FindLinkInstance("10.0.0.1:2"_p));
    EXPECT_EQ(doc.FindNetworkInstance("lan"_p), first->FindNetworkInstance("lan"_p));
    EXPECT_EQ(doc.FindChartByTitle("Load"_p), first->FindChartByTitle("Load"_p));
    EXPECT_EQ(doc.FindChartByID(7), first->FindChartByID(7));
    EXPECT_TRUE(doc.DoHTMLMethod(nullptr, "map.png"_p));
    int charts = 0;
    doc.DoForChartWindows1([](CObject*, void* data) { ++*static_cast<int*>(data); }, &charts);
    EXPECT_EQ(charts, 1);
    std::vector<std::string> expected;
    // Each look-up above ran twice, once through the handle and once on the document itself, so
    // each entry is expected twice in a row. Which ran first does not matter, since both leave the
    // same text. The finished list has 22 entries.
    for (const char* call : {"FindVertexPtrInstance v1f", "FindEdgePtrInstance e2", "FindRouterPtrInstance v3",
                             "FindLinkPtrInstance e4", "FindNetworkPtrInstance v5", "FindRouterInstance 10.0.0.1",
                             "FindLinkInstance 10.0.0.1:2", "FindNetworkInstance lan", "FindChartByTitle Load",
                             "FindChartByID 7"}) {
        expected.push_back(call);
        expected.push_back(call);
    }
    expected.push_back("DoHTMLMethod map.png");
    expected.push_back("DoForChartWindows1");
    EXPECT_EQ(first->itsCalls, expected);

    // What exists only with windows.
    memcpy(text, "\x03g10", 4);
    // The buffer holds a string of length 3 beforehand, so a length of 0 shows it was cleared.
    doc.GetGraphID(text);
    EXPECT_EQ(text[0], 0);
    EXPECT_EQ(doc.GetNthChartWindow(1), nullptr);
    Rect rect{1, 2, 3, 4};
    doc.SetWindowRectanglePref(&rect);
    doc.GetWindowRectanglePref(&rect);
    // The OR of the four fields is 0 only if each is 0, so none of the values 1 to 4 was kept.
    EXPECT_EQ(rect.top | rect.left | rect.bottom | rect.right, 0);
    LongPt position{5, 6};
    doc.SetGraphPositionPref(&position);
    doc.GetGraphPositionPref(&position);
    EXPECT_EQ(position.v | position.h, 0);
    doc.SetPrinterRecord(nullptr);
    EXPECT_EQ(doc.GetPrinterRecord(), nullptr);
    doc.DoEditUsers(nullptr);
    doc.DoGetRouterInfo(nullptr);
    doc.DoGetNetworkInfo(nullptr);
    doc.ConsoleLockReleased();
    EXPECT_EQ(first->itsCalls.size(), expected.size());
}

// Each file operation: its code, and the remote-request flag set while it
// runs and as before once it has ended, also when it ended by an exception.
TEST_F(RTQDocTest, FileOperationsReturnCodesAndRestoreTheRemoteFlag) {
    tqtest::CapturingDebug debug;
    XFile target(dir.File("copy.map").c_str());
    auto throwing = [](SInt32 code) { return [code] { XThrow(code); }; };
    // Both starting values are needed: code that simply cleared the flag afterwards would pass the
    // round with FALSE and fail the one with TRUE.
    for (Boolean before : {FALSE, TRUE}) {
        RTQDoc::gInRemoteEventHandler = before;
        RTQDoc north("North"_p), south("South"_p);
        EXPECT_EQ(north.SaveFile(), 0);
        EXPECT_EQ(south.SaveFile(), -1);  // no file: nothing to save to
        EXPECT_EQ(north.SaveFileAs(&target), 0);
        EXPECT_EQ(north.RenameFile("Up"_p), -48);
        first->itsFailure = throwing(28);
        EXPECT_EQ(north.SaveFile(), 28);
        EXPECT_EQ(north.SaveFileAs(&target), 28);
        EXPECT_EQ(north.RenameFile("Up"_p), 28);
        // A code too wide for 16 bits never turns into success.
        first->itsFailure = [] { throw std::runtime_error("foreign"); };
        EXPECT_EQ(north.SaveFile(), 32767);
        first->itsFailure = throwing(-70000);
        // -70000 lies below the 16-bit range and is held at -32768; cutting off the upper bits
        // would have given -4464.
        EXPECT_EQ(north.SaveFile(), -32768);
        // A close that throws keeps the handle; one that works empties it.
        first->itsFailure = throwing(-36);
        EXPECT_EQ(north.CloseFile(), -36);
        EXPECT_TRUE(north.Exists());
        first->itsFailure = nullptr;
        // Nine operations reached North: three that worked, three that threw 28, two saves with
        // unusual failures and the failed close. South's save is not among them, as each document
        // keeps its own notes.
        EXPECT_EQ(first->itsRemoteFlags, std::vector<bool>(9, true));
        EXPECT_EQ(first->itsCalls.back(), "Close");
        EXPECT_EQ(first->itsCalls[1], "SaveMapAs " + dir.File("copy.map") + " tQdd");
        EXPECT_EQ(RTQDoc::gInRemoteEventHandler, before);
        // With itsFailure cleared the close goes through, so first dangles from here until it is
        // assigned again below.
        EXPECT_EQ(north.CloseFile(), 0);
        EXPECT_FALSE(north.Exists());
        EXPECT_FALSE(RTQDoc("North"_p).Exists());
        EXPECT_EQ(RTQDoc::gInRemoteEventHandler, before);

        // New and open: the application's document, none, or its exception.
        RTQDoc made;
        EXPECT_EQ(RTQDoc::NewFile(&made), 0);
        EXPECT_EQ(made.AsTQDoc(), app.itsDocs.back());
        XFile mapFile(dir.File("east.map").c_str());
        RTQDoc opened;
        EXPECT_EQ(RTQDoc::OpenFile(&mapFile, &opened), 0);
        // Two documents now have east.map as their file, and third stands earlier in the list than
        // the one just opened.
        EXPECT_EQ(RTQDoc(&mapFile).AsTQDoc(), third);  // the first open map of that file
        EXPECT_EQ(opened.AsTQDoc(), app.itsDocs.back());
        app.itsMakeFailure = [] { return nullptr; };
        RTQDoc none;
        EXPECT_EQ(RTQDoc::NewFile(&none), kErrParam);
        EXPECT_EQ(RTQDoc::OpenFile(&mapFile, &none), kErrFileNotFound);
        EXPECT_FALSE(none.Exists());
        // The return type is spelled out because a body that only throws would be deduced as
        // returning void and would not fit itsMakeFailure.
        app.itsMakeFailure = []() -> CTQMapDoc* { XThrow(kErrMemFull); };
        EXPECT_EQ(RTQDoc::NewFile(&none), kErrMemFull);
        EXPECT_EQ(RTQDoc::OpenFile(&mapFile, &none), kErrMemFull);
        EXPECT_FALSE(none.Exists());
        app.itsMakeFailure = nullptr;
        // Six requests reached the application: a new and an open for each of success, null and
        // exception.
        EXPECT_EQ(app.itsRemoteFlags, std::vector<bool>(6, true));
        EXPECT_EQ(RTQDoc::gInRemoteEventHandler, before);

        // Put the set back as it was for the second round.
        app.itsRemoteFlags.clear();
        made.CloseFile();
        opened.CloseFile();
        // North now stands last in the list, which the checks in the loop do not depend on. The
        // new document starts without notes, so nine flags are right again.
        first = app.AddDoc("North", 0x10, dir.File("north.map"));
    }
    // The flag is static and the last round leaves it TRUE, so it is cleared for the tests that
    // follow.
    RTQDoc::gInRemoteEventHandler = FALSE;
    // Caught exceptions are logged before their code is returned.
    EXPECT_NE(debug.itsText.find("source/document/RTQDoc"), std::string::npos) << debug.itsText;
}

}  // namespace
