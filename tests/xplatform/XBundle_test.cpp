// Resource files: images compared byte for byte with ones built by Python's
// struct from the layout, lookups, changes, corrupt files, the write lock
// and the program's own resources.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "TestSupport.h"
#include "XBundle.h"
#include "XByteOrder.h"
#include "XMemory.h"

namespace fs = std::filesystem;

namespace {

std::string ImageOracle(const std::string& args) {
    std::string hex = tqtest::RunOracle("python3 " TQ_TEST_DATA_DIR "/XBundle_oracle.py " + args);
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size() && hex[i] != '\n'; i += 2)
        bytes.push_back(char(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

std::string Contents(Handle h) {
    if (!h) return "<none>";
    return std::string(*h, size_t(XGetHandleSize(h)));
}

Handle NewData(const std::string& bytes) {
    Handle h = XNewHandle(SInt32(bytes.size()));
    if (!bytes.empty()) memcpy(*h, bytes.data(), bytes.size());
    return h;
}

// Where a byte of the two images first differs, for readable failures.
std::string FirstDifference(const std::string& a, const std::string& b) {
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    return "lengths " + std::to_string(a.size()) + "/" + std::to_string(b.size()) + ", first difference at " +
           std::to_string(i);
}

#define EXPECT_IMAGE(path, scenario)                                      \
    do {                                                                  \
        std::string actual_ = tqtest::ReadFileBytes(path), expected_ = ImageOracle(scenario); \
        EXPECT_TRUE(actual_ == expected_) << scenario << ": " << FirstDifference(actual_, expected_); \
    } while (0)

// Standard error of the statements, as text.
class StderrCapture {
public:
    StderrCapture() : itsFile(std::tmpfile()) {
        fflush(stderr);
        itsSaved = dup(2);
        dup2(fileno(itsFile), 2);
    }
    ~StderrCapture() { Restore(); }
    std::string Text() {
        Restore();
        std::string text;
        rewind(itsFile);
        char buf[512];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, itsFile)) > 0) text.append(buf, n);
        return text;
    }

private:
    void Restore() {
        if (itsSaved < 0) return;
        fflush(stderr);
        dup2(itsSaved, 2);
        close(itsSaved);
        itsSaved = -1;
    }
    FILE* itsFile;
    int itsSaved = -1;
};

constexpr ResType kTest = FourCC("TEST");

// A Python command that prints "busy" when another process holds a lock on
// the file at `path`, "free" otherwise.
std::string LockProbe(const std::string& path) {
    return "python3 -c \"import fcntl, sys\nf = open(sys.argv[1], 'r+')\n"
           "try:\n    fcntl.lockf(f, fcntl.LOCK_EX | fcntl.LOCK_NB)\n    print('free')\n"
           "except OSError:\n    print('busy')\" '" + path + "'";
}

}  // namespace

TEST(XBundle, AnEmptyFileBecomesTheNewImageAndReopensWithoutTypes) {
    tqtest::TempDir dir;
    XFile file(dir.File("new.rsrc").c_str());
    {
        XBundle bundle(&file);  // missing: created
        EXPECT_EQ(bundle.CountResources(kTest), 0);
    }
    EXPECT_IMAGE(dir.File("new.rsrc"), "new");
    // An existing empty file is made the same way.
    tqtest::WriteFileBytes(dir.File("empty.rsrc"), "");
    XFile empty(dir.File("empty.rsrc").c_str());
    { XBundle bundle(&empty, "RW"); }
    EXPECT_IMAGE(dir.File("empty.rsrc"), "new");

    XBundle reopened(&file, "R");
    for (ResType type : {kTest, FourCC("STR#"), FourCC("\0\0\0\0")}) EXPECT_EQ(reopened.CountResources(type), 0);
    EXPECT_EQ(reopened.ResErrorResult(), 0);
    EXPECT_EQ(reopened.GetIndResource(kTest, 1), nullptr);
    EXPECT_EQ(reopened.ResErrorResult(), XBundle::kErrResNotFound);
}

TEST(XBundle, AddingShrinkingAndGrowingPlaceDataAndMapAtTheseOffsets) {
    tqtest::TempDir dir;
    std::string path = dir.File("r");
    XFile file(path.c_str());
    const std::string ten = "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a";
    {
        XBundle bundle(&file);
        Handle data = NewData(ten);
        bundle.AddResource(data, kTest, 128, "abc"_p);
        EXPECT_EQ(bundle.ResErrorResult(), 0);
        EXPECT_EQ(bundle.GetResAttrs(data), XBundle::kResChanged);
        // Nothing reaches the file before the update.
        EXPECT_IMAGE(path, "new");
        bundle.UpdateResFile();
        EXPECT_EQ(bundle.ResErrorResult(), 0);
        EXPECT_EQ(bundle.GetResAttrs(data), 0);
        // Data 272..286, map moved from 272 to 286, 8 + 12 + 4 bytes longer.
        EXPECT_IMAGE(path, "add10");

        // Five bytes fit into the old place.
        ASSERT_EQ(XResizeHandle(data, 5), 0);
        memcpy(*data, "fives", 5);
        bundle.ChangedResource(data);
        EXPECT_EQ(bundle.ResErrorResult(), 0);
        bundle.UpdateResFile();
        EXPECT_IMAGE(path, "shrink5");
    }
    {
        // Twenty bytes: each update writes the whole file anew.
        XBundle bundle(&file);
        Handle data = bundle.GetResource(kTest, 128);
        EXPECT_EQ(Contents(data), "fives");
        ASSERT_EQ(XResizeHandle(data, 20), 0);
        for (int i = 0; i < 20; ++i) (*data)[i] = char(100 + i);
        bundle.ChangedResource(data);
    }  // the destructor updates
    EXPECT_IMAGE(path, "grow20");
    XBundle bundle(&file, "R");
    Handle data = bundle.GetNamedResource(kTest, "abc"_p);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(XGetHandleSize(data), 20);
    EXPECT_EQ((*data)[19], char(119));
}

TEST(XBundle, UnnamedEmptyAndNewTypeResourcesGiveThisMap) {
    tqtest::TempDir dir;
    std::string path = dir.File("r");
    XFile file(path.c_str());
    {
        XBundle bundle(&file);
        bundle.AddResource(NewData("AAAA"), FourCC("Aaaa"), 1, ""_p);
        bundle.AddResource(NewData("BB"), FourCC("Aaaa"), 2, "x"_p);
        bundle.AddResource(NewData("C"), FourCC("Cccc"), 3, "yz"_p);
        bundle.AddResource(NewData(""), FourCC("Aaaa"), 4, nullptr);
        EXPECT_EQ(bundle.ResErrorResult(), 0);
    }
    EXPECT_IMAGE(path, "names");
    XBundle bundle(&file, "R");
    EXPECT_EQ(bundle.CountResources(FourCC("Aaaa")), 3);
    EXPECT_EQ(Contents(bundle.GetNamedResource(FourCC("Aaaa"), "x"_p)), "BB");
    EXPECT_EQ(Contents(bundle.GetNamedResource(FourCC("Cccc"), "yz"_p)), "C");
    // An empty resource is an empty handle, not a missing one.
    Handle empty = bundle.GetResource(FourCC("Aaaa"), 4);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(XGetHandleSize(empty), 0);
    EXPECT_EQ(bundle.ResErrorResult(), 0);
}

TEST(XBundle, LookupsByTypeAndNumberNameAndIndex) {
    tqtest::TempDir dir;
    tqtest::WriteFileBytes(dir.File("r"), ImageOracle("lookup"));
    XFile file(dir.File("r").c_str());
    XBundle bundle(&file, "R");
    EXPECT_FALSE(bundle.HasWriteLock());  // reading takes no lock

    // Each lookup's error is read right after it (a braced list runs in order).
    struct Case {
        const char* what;
        Handle found;
        SInt16 error;
        std::string contents;
    };
    auto look = [&](const char* what, Handle h, std::string contents) {
        return Case{what, h, bundle.ResErrorResult(), std::move(contents)};
    };
    const SInt16 kMissing = XBundle::kErrResNotFound;
    const Case cases[] = {
        look("TEXT 1", bundle.GetResource(FourCC("TEXT"), 1), "Hello"),
        look("TEXT 3", bundle.GetResource(FourCC("TEXT"), 3), "<none>"),
        look("NONE 1", bundle.GetResource(FourCC("NONE"), 1), "<none>"),
        look("DATA -5", bundle.GetResource(FourCC("DATA"), -5), std::string("\xff\x00\x10", 3)),
        look("named Greeting", bundle.GetNamedResource(FourCC("TEXT"), "Greeting"_p), "Hello"),
        look("named greeting", bundle.GetNamedResource(FourCC("TEXT"), "greeting"_p), "<none>"),
        look("named abc, wrong type", bundle.GetNamedResource(FourCC("TEXT"), "abc"_p), "<none>"),
        look("index 2", bundle.GetIndResource(FourCC("TEXT"), 2), ""),
        look("index 0", bundle.GetIndResource(FourCC("TEXT"), 0), "<none>"),
        look("index 3", bundle.GetIndResource(FourCC("TEXT"), 3), "<none>"),
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Contents(c.found), c.contents) << c.what;
        EXPECT_EQ(c.error, c.contents == "<none>" ? kMissing : 0) << c.what;
    }
    EXPECT_EQ(bundle.GetIndResource(FourCC("TEXT"), 1), cases[0].found);  // the same loaded handle
    EXPECT_EQ(bundle.CountResources(FourCC("TEXT")), 2);
    EXPECT_EQ(bundle.CountResources(FourCC("NONE")), 0);
    EXPECT_EQ(bundle.ResErrorResult(), 0);

    Str255 text;
    const std::pair<SInt16, const char*> strings[] = {{1, "one"}, {2, "two"}, {3, ""}, {0, ""}, {-1, ""}};
    for (const auto& [index, expected] : strings) {
        bundle.GetIndString(text, 128, index);
        EXPECT_EQ(tqtest::P(text), expected) << index;
    }
    bundle.GetIndString(text, 129, 1);  // no such list
    EXPECT_EQ(tqtest::P(text), "");
    EXPECT_EQ(bundle.ResErrorResult(), 0);

    // Entry information; the changed bit read from the file means nothing.
    SInt16 id = 0;
    ResType type = 0;
    Str255 name;
    bundle.GetResInfo(cases[3].found, &id, &type, name);
    EXPECT_EQ(id, -5);
    EXPECT_EQ(type, FourCC("DATA"));
    EXPECT_EQ(tqtest::P(name), "abc");
    EXPECT_EQ(bundle.GetResAttrs(cases[3].found), 0);
    bundle.GetResInfo(cases[7].found, &id, &type, name);
    EXPECT_EQ(id, 2);
    EXPECT_EQ(tqtest::P(name), "");
    EXPECT_EQ(bundle.GetResAttrs(cases[7].found), XBundle::kResProtected);
    EXPECT_EQ(bundle.ResErrorResult(), 0);

    // A handle no entry holds.
    Handle stranger = NewData("x");
    id = 77;
    type = 77;
    bundle.GetResInfo(stranger, &id, &type, name);
    EXPECT_EQ(bundle.ResErrorResult(), XBundle::kErrResNotFound);
    EXPECT_EQ(tqtest::P(name), "");
    EXPECT_EQ(id, 77);
    EXPECT_EQ(type, 77u);
    EXPECT_EQ(bundle.GetResAttrs(stranger), 0);
    EXPECT_EQ(bundle.ResErrorResult(), XBundle::kErrResNotFound);
    bundle.GetResInfo(nullptr, &id, &type, name);
    EXPECT_EQ(bundle.ResErrorResult(), XBundle::kErrResNotFound);
    XDisposeHandle(stranger);

    // No menus here: a placeholder that is not none, and no item texts.
    EXPECT_NE(bundle.GetMenuHandle(128), nullptr);
    EXPECT_NE(bundle.GetMenu(128), nullptr);
    text[0] = 3;
    bundle.GetMenuItemText(bundle.GetMenu(128), 1, text);
    EXPECT_EQ(text[0], 3);
}

TEST(XBundle, LoadingReleasingAndDetaching) {
    tqtest::TempDir dir;
    tqtest::WriteFileBytes(dir.File("r"), ImageOracle("lookup"));
    XFile file(dir.File("r").c_str());
    tqtest::CapturingDebug debug;
    XBundle bundle(&file, "RW");
    EXPECT_TRUE(bundle.HasWriteLock());

    bundle.SetResLoad(false);
    EXPECT_EQ(bundle.GetResource(FourCC("TEXT"), 1), nullptr);
    EXPECT_EQ(bundle.ResErrorResult(), 0);  // found, only not loaded
    bundle.SetResLoad(true);
    Handle hello = bundle.GetResource(FourCC("TEXT"), 1);
    ASSERT_NE(hello, nullptr);
    bundle.SetResLoad(false);
    EXPECT_EQ(bundle.GetResource(FourCC("TEXT"), 1), hello);  // already loaded
    bundle.SetResLoad(true);

    EXPECT_TRUE(bundle.ReleaseResource(hello));
    EXPECT_EQ(bundle.ResErrorResult(), 0);
    Handle again = bundle.GetResource(FourCC("TEXT"), 1);
    EXPECT_EQ(Contents(again), "Hello");

    // Detached, the block is the caller's and the bundle forgets it.
    EXPECT_TRUE(bundle.DetachResource(again));
    EXPECT_EQ(bundle.ResErrorResult(), 0);
    EXPECT_EQ(bundle.GetResAttrs(again), 0);
    EXPECT_EQ(bundle.ResErrorResult(), XBundle::kErrResNotFound);
    Handle fresh = bundle.GetResource(FourCC("TEXT"), 1);
    EXPECT_NE(fresh, again);
    XDisposeHandle(again);

    // Failures with a code other than -198 are logged.
    Handle stranger = NewData("x");
    EXPECT_FALSE(bundle.ReleaseResource(stranger));
    EXPECT_EQ(bundle.ResErrorResult(), XBundle::kErrResNotFound);
    EXPECT_FALSE(bundle.DetachResource(stranger));
    EXPECT_EQ(bundle.ResErrorResult(), XBundle::kErrResNotFound);
    EXPECT_NE(debug.itsText.find("XBundle::ReleaseResource error = -192\r"), std::string::npos);
    EXPECT_NE(debug.itsText.find("XBundle::DetachResource error = -192\r"), std::string::npos);

    // A changed resource stays until written.
    debug.itsText.clear();
    bundle.ChangedResource(fresh);
    EXPECT_EQ(bundle.ResErrorResult(), 0);
    EXPECT_FALSE(bundle.ReleaseResource(fresh));
    EXPECT_EQ(bundle.ResErrorResult(), 0);
    EXPECT_FALSE(bundle.DetachResource(fresh));
    EXPECT_EQ(bundle.ResErrorResult(), XBundle::kErrResAttr);
    EXPECT_EQ(debug.itsText.find("XBundle::"), std::string::npos);
    bundle.UpdateResFile();
    EXPECT_TRUE(bundle.ReleaseResource(fresh));

    // Protected resources cannot be marked changed.
    Handle prot = bundle.GetResource(FourCC("TEXT"), 2);
    bundle.ChangedResource(prot);
    EXPECT_EQ(bundle.ResErrorResult(), XBundle::kErrResAttr);
    bundle.ChangedResource(stranger);
    EXPECT_EQ(bundle.ResErrorResult(), XBundle::kErrResNotFound);

    // No data, or data that already is a resource, cannot be added.
    bundle.AddResource(nullptr, kTest, 1, "n"_p);
    EXPECT_EQ(bundle.ResErrorResult(), XBundle::kErrAddResFailed);
    bundle.AddResource(prot, kTest, 1, "n"_p);
    EXPECT_EQ(bundle.ResErrorResult(), XBundle::kErrAddResFailed);
    EXPECT_EQ(bundle.CountResources(kTest), 0);
    XDisposeHandle(stranger);
}

TEST(XBundle, WritingKeepsWhatTheMapCarriesAndTheResourceBytes) {
    tqtest::TempDir dir;
    const std::string before = ImageOracle("lookup");
    tqtest::WriteFileBytes(dir.File("r"), before);
    XFile file(dir.File("r").c_str());
    {
        XBundle bundle(&file);
        bundle.AddResource(NewData("new"), kTest, 5, "added"_p);
        Handle hello = bundle.GetResource(FourCC("TEXT"), 1);
        memcpy(*hello, "HELLO", 5);
        bundle.ChangedResource(hello);
    }
    const std::string after = tqtest::ReadFileBytes(dir.File("r"));
    const auto* a = reinterpret_cast<const unsigned char*>(after.data());
    const auto* b = reinterpret_cast<const unsigned char*>(before.data());
    // Header copy, reserved fields and attributes of the map are kept.
    UInt32 oldMap = GetBE32(b + 4), newMap = GetBE32(a + 4);
    EXPECT_EQ(after.substr(newMap, 24), before.substr(oldMap, 24));
    // The data area is written anew where it began, in the map's order:
    // the string list, Hello changed, the empty one, DATA, the added one.
    const std::string data("\0\0\0\x0a\0\x02\x03one\x03two"
                           "\0\0\0\x05HELLO"
                           "\0\0\0\0"
                           "\0\0\0\x03\xff\x00\x10"
                           "\0\0\0\x03new",
                           41);
    EXPECT_EQ(GetBE32(a), 256u);
    EXPECT_EQ(GetBE32(a + 8), data.size());
    EXPECT_EQ(after.substr(256, data.size()), data);
    EXPECT_EQ(newMap, 256 + data.size());

    XBundle bundle(&file, "R");
    EXPECT_EQ(Contents(bundle.GetNamedResource(kTest, "added"_p)), "new");
    EXPECT_EQ(Contents(bundle.GetNamedResource(FourCC("TEXT"), "Greeting"_p)), "HELLO");
    EXPECT_EQ(Contents(bundle.GetResource(FourCC("DATA"), -5)), std::string("\xff\x00\x10", 3));
    Str255 text;
    bundle.GetIndString(text, 128, 2);
    EXPECT_EQ(tqtest::P(text), "two");
}

// A file may name the same bytes from two entries: changing the resource
// of one changes no other.
TEST(XBundle, AResourceSharingItsBytesIsNotRewrittenInPlace) {
    const std::string ten = "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a";
    const std::string outer("\0\0\0\x02xyzz", 8);
    const std::map<SInt16, std::string> original = {{1, ten}, {2, ten}, {3, outer}, {4, "xy"}};
    const std::vector<std::map<SInt16, std::string>> cases = {
        {{1, "short"}}, {{2, "x"}}, {{1, "one"}, {2, "two"}},
        {{3, "ab"}}, {{4, "q"}}, {{3, "abc"}, {4, "r"}},
    };
    for (const auto& changes : cases) {
        SCOPED_TRACE(changes.begin()->second);
        tqtest::TempDir dir;
        tqtest::WriteFileBytes(dir.File("r"), ImageOracle("shared"));
        XFile file(dir.File("r").c_str());
        {
            XBundle bundle(&file);
            for (const auto& [id, text] : changes) {
                Handle h = bundle.GetResource(kTest, id);
                ASSERT_NE(h, nullptr);
                ASSERT_EQ(XResizeHandle(h, SInt32(text.size())), 0);
                memcpy(*h, text.data(), text.size());
                bundle.ChangedResource(h);
            }
            bundle.UpdateResFile();
            EXPECT_EQ(bundle.ResErrorResult(), 0);
        }
        XBundle bundle(&file, "R");
        for (auto [id, text] : original) {
            if (changes.count(id)) text = changes.at(id);
            EXPECT_EQ(Contents(bundle.GetResource(kTest, id)), text) << "resource " << id;
        }
    }
}

TEST(XBundle, AMapThatWouldOutgrowItsOffsetsRefusesTheAddition) {
    tqtest::TempDir dir;
    XFile file(dir.File("r").c_str());
    std::string longName(255, 'n');
    int added = 0;
    {
        XBundle bundle(&file);
        for (;; ++added) {
            std::string name = longName;
            name.replace(0, 4, std::to_string(1000 + added));
            Handle data = NewData(name.substr(0, 4));
            bundle.AddResource(data, kTest, SInt16(added), tqtest::MakeP(name).data());
            if (bundle.ResErrorResult() != 0) {
                EXPECT_EQ(bundle.ResErrorResult(), XBundle::kErrAddResFailed);
                XDisposeHandle(data);
                break;
            }
        }
        EXPECT_GT(added, 200);
        EXPECT_EQ(bundle.CountResources(kTest), added);
    }
    XBundle bundle(&file, "R");
    EXPECT_EQ(bundle.CountResources(kTest), added);
    for (int i = 0; i < added; ++i) {
        std::string name = longName;
        name.replace(0, 4, std::to_string(1000 + i));
        ASSERT_EQ(Contents(bundle.GetNamedResource(kTest, tqtest::MakeP(name).data())), std::to_string(1000 + i));
    }
}

TEST(XBundle, ACorruptFileIsAnErrorNeverAnAssertion) {
    tqtest::TempDir dir;
    // A map past the end of the file: the six values are logged.
    {
        tqtest::WriteFileBytes(dir.File("r"), ImageOracle("corrupt:map-past-end"));
        XFile file(dir.File("r").c_str());
        tqtest::CapturingDebug debug;
        EXPECT_XTHROW(XBundle bundle(&file, "R"), XBundle::kErrResNotFound);
        EXPECT_NE(debug.itsText.find("Corrupt or invalid resource file:\r"
                                     "  ResDataLength: 14\r"
                                     "  ResDataOffset: 272\r"
                                     "  ResMapLength:  54\r"
                                     "  ResMapOffset:  287\r"
                                     "  Start Offset:  0\r"
                                     "  File length:   340\r"),
                  std::string::npos)
            << debug.itsText;
    }
    size_t reports = tqtest::RecordedBugReports().size();
    for (const char* kind : {"data-past-end", "short", "header-overlap", "map-too-small", "type-count",
                             "negative-type-count", "ref-list", "ref-count", "name-offset", "name-length",
                             "name-list", "ref-list-in-type-list", "ref-list-in-names", "ref-lists-overlap"}) {
        tqtest::WriteFileBytes(dir.File("r"), ImageOracle(std::string("corrupt:") + kind));
        XFile file(dir.File("r").c_str());
        tqtest::CapturingDebug debug;
        EXPECT_XTHROW(XBundle bundle(&file, "RW"), XBundle::kErrResNotFound);
        EXPECT_NE(debug.itsText.find("Corrupt or invalid resource file:\r"), std::string::npos) << kind;
    }
    // A header that sends the map past what this platform can read (a
    // sparse file makes that cheap) is corrupt too, not an allocation of a
    // negative size.
    {
        std::string header(16, '\0');
        PutBE32(reinterpret_cast<unsigned char*>(header.data()), 272);
        PutBE32(reinterpret_cast<unsigned char*>(header.data()) + 4, 16);
        PutBE32(reinterpret_cast<unsigned char*>(header.data()) + 12, 0x80000000u);
        tqtest::WriteFileBytes(dir.File("r"), header);
        ASSERT_EQ(truncate(dir.File("r").c_str(), off_t(0x90000000u)), 0);
        XFile file(dir.File("r").c_str());
        tqtest::CapturingDebug debug;
        EXPECT_XTHROW(XBundle bundle(&file, "R"), XBundle::kErrResNotFound);
        EXPECT_NE(debug.itsText.find("Corrupt or invalid resource file:\r"), std::string::npos);
    }
    // An entry whose data lies outside the data area is simply not found.
    for (const char* kind : {"entry-offset", "entry-length", "entry-not-written"}) {
        tqtest::WriteFileBytes(dir.File("r"), ImageOracle(std::string("corrupt:") + kind));
        XFile file(dir.File("r").c_str());
        XBundle bundle(&file, "RW");
        EXPECT_EQ(bundle.GetResource(kTest, 128), nullptr) << kind;
        EXPECT_EQ(bundle.ResErrorResult(), XBundle::kErrResNotFound) << kind;
        EXPECT_EQ(bundle.CountResources(kTest), 1);
    }
    EXPECT_EQ(tqtest::RecordedBugReports().size(), reports);
}

// Another process's write lock is reported with its process id and does
// not stop the opening; changes are then refused rather than written.
TEST(XBundle, AFileLockedByAnotherProcessOpensButIsNotWritten) {
    tqtest::TempDir dir;
    std::string path = dir.File("prefs");
    tqtest::WriteFileBytes(path, ImageOracle("add10"));
    std::string ready = dir.File("ready");
    std::string script = "import fcntl, time\n"
                         "f = open('" + path + "', 'r+')\n"
                         "fcntl.lockf(f, fcntl.LOCK_EX)\n"
                         "open('" + ready + "', 'w').close()\n"
                         "time.sleep(60)\n";
    fflush(nullptr);
    pid_t python = fork();
    if (python == 0) {
        execl("/usr/bin/python3", "python3", "-c", script.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    for (int i = 0; i < 500 && access(ready.c_str(), F_OK) != 0; ++i) usleep(10000);
    ASSERT_EQ(access(ready.c_str(), F_OK), 0) << "the Python program did not take its lock";

    XFile file(path.c_str());
    {
        StderrCapture err;
        XBundle bundle(&file, "RWL");
        EXPECT_EQ(err.Text(), "LockFileOnOSX: file is locked by pid " + std::to_string(python) + "\n");
        EXPECT_FALSE(bundle.HasWriteLock());
        EXPECT_EQ(Contents(bundle.GetResource(kTest, 128)), "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a");
        bundle.AddResource(NewData("mine"), kTest, 129, nullptr);
        tqtest::CapturingDebug debug;
        bundle.UpdateResFile();
        EXPECT_EQ(bundle.ResErrorResult(), XBundle::kErrResFileNotLocked);
        EXPECT_NE(debug.itsText.find("XBundle::UpdateResFile"), std::string::npos);
    }  // the destructor refuses too
    EXPECT_IMAGE(path, "add10");
    kill(python, SIGKILL);
    waitpid(python, nullptr, 0);

    // Without a competitor the lock is ours, and another process sees it;
    // reading takes none.
    const std::string probe = LockProbe(path);
    {
        StderrCapture err;
        XBundle bundle(&file, "RW");
        EXPECT_TRUE(bundle.HasWriteLock());
        EXPECT_EQ(tqtest::RunOracle(probe), "busy\n");
        EXPECT_EQ(err.Text(), "");
    }
    {
        XBundle bundle(&file, "R");
        EXPECT_FALSE(bundle.HasWriteLock());
        EXPECT_EQ(tqtest::RunOracle(probe), "free\n");
    }
}

// An update writes the whole file beside the old one and renames it over
// it. One that fails (here at a file size limit, as it would on a full
// disk) leaves the old file as it was, still locked and with nothing
// beside it; the next one succeeds, and the file that then has the name
// is locked and keeps the old one's permissions.
TEST(XBundle, AFailedUpdateLeavesTheOldFileWholeAndLocked) {
    tqtest::TempDir dir;
    const std::string path = dir.File("prefs");
    tqtest::WriteFileBytes(path, ImageOracle("add10"));
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    XFile file(path.c_str());
    const std::string big(400, 'x');
    {
        XBundle bundle(&file, "RW");
        bundle.AddResource(NewData(big), kTest, 129, nullptr);
        struct rlimit saved;
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
        struct rlimit small = {340, saved.rlim_max};
        // Past the limit a write fails with EFBIG instead of a signal.
        signal(SIGXFSZ, SIG_IGN);
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        EXPECT_XTHROW(bundle.UpdateResFile(), EFBIG);
        setrlimit(RLIMIT_FSIZE, &saved);
        signal(SIGXFSZ, SIG_DFL);
        EXPECT_IMAGE(path, "add10");
        EXPECT_EQ(tqtest::RunOracle(LockProbe(path)), "busy\n");
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);

        bundle.UpdateResFile();
        EXPECT_EQ(bundle.ResErrorResult(), 0);
        EXPECT_EQ(tqtest::RunOracle(LockProbe(path)), "busy\n");
        struct stat info;
        ASSERT_EQ(stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0640u);
        EXPECT_EQ(Contents(bundle.GetResource(kTest, 129)), big);
    }
    EXPECT_EQ(tqtest::RunOracle(LockProbe(path)), "free\n");
    XBundle reopened(&file, "R");
    EXPECT_EQ(Contents(reopened.GetResource(kTest, 128)), "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a");
    EXPECT_EQ(Contents(reopened.GetResource(kTest, 129)), big);
}

TEST(XBundle, TheProgramsResourcesLieBehindTheTrailer) {
    tqtest::TempDir dir;
    std::string copy = dir.File("program");
    tqtest::WriteFileBytes(copy, tqtest::ReadFileBytes("/proc/self/exe"));
    const size_t programLength = tqtest::ReadFileBytes(copy).size();
    tqtest::RunOracle("python3 " TQ_TEST_DATA_DIR "/XBundle_oracle.py program " + copy);

    std::string saved = XGetApplicationName(FALSE);
    const char* argv[] = {copy.c_str()};
    XPlatformParseArguments(1, argv);
    EXPECT_TRUE(XBundle::ProgramHasResources());
    {
        XBundle program;
        Handle vers = program.GetResource(FourCC("vers"), 1);
        ASSERT_NE(vers, nullptr);
        EXPECT_EQ(std::string(*vers + 6, 6), "\x05" "1.2.3");
        Str255 text;
        program.GetIndString(text, 200, 2);
        EXPECT_EQ(tqtest::P(text), "second");
        EXPECT_EQ(program.CountResources(FourCC("STR#")), 1);
        EXPECT_FALSE(program.HasWriteLock());
    }
    // The program was only read.
    EXPECT_EQ(tqtest::ReadFileBytes(copy).substr(0, programLength), tqtest::ReadFileBytes("/proc/self/exe"));
    // The answer follows the file: written again as the bare program, the
    // same file has no resources once the answer is looked at again (at
    // most a second later).
    tqtest::WriteFileBytes(copy, tqtest::ReadFileBytes("/proc/self/exe"));
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    EXPECT_FALSE(XBundle::ProgramHasResources());

    // This test program itself carries no resources.
    const char* self[] = {saved.c_str()};
    XPlatformParseArguments(1, self);
    EXPECT_FALSE(XBundle::ProgramHasResources());
    EXPECT_ASSERTION(XBundle program, "sanity == 'tQ!r'");
    EXPECT_STREQ(XGetApplicationName(FALSE), saved.c_str());
}

TEST(XBundle, ChangeEndianReadsTheFilesOrder) {
    unsigned char bytes[4] = {0x01, 0x02, 0x03, 0x04};
    UInt32 u32;
    memcpy(&u32, bytes, 4);
    XBundle::ChangeEndian(&u32);
    EXPECT_EQ(u32, 0x01020304u);
    XBundle::ChangeEndian(&u32);  // and back
    EXPECT_EQ(memcmp(&u32, bytes, 4), 0);
    SInt16 s16;
    const unsigned char minusTwo[2] = {0xFF, 0xFE};
    memcpy(&s16, minusTwo, 2);
    XBundle::ChangeEndian(&s16);
    EXPECT_EQ(s16, -2);
    unsigned char three[3] = {0x0A, 0x0B, 0x0C};
    EXPECT_EQ(XBundle::UInt24ToUInt32(three), 0x0A0B0Cu);
    XBundle::ChangeEndian(&three);
    EXPECT_EQ(three[0], 0x0C);
    EXPECT_EQ(three[2], 0x0A);
    XBundle::UInt32ToUInt24(0xFFFFFF, three);
    EXPECT_EQ(XBundle::UInt24ToUInt32(three), 0xFFFFFFu);
}
