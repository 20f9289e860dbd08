#include "CTQPrefs.h"

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "CResFile.h"
#include "RTQDaemonConfig.h"
#include "TestPeers.h"
#include "TestSupport.h"
#include "UStandardAlert.h"
#include "XFileHandle.h"
#include "XMemory.h"

namespace {

using tqtest::P;

std::string Hex(const void* data, size_t len) {
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < len; ++i) {
        UInt8 b = static_cast<const UInt8*>(data)[i];
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
    }
    return out;
}

std::string HandleHex(Handle h) {
    if (!h) return "none";
    std::string hex = Hex(*h, size_t(XGetHandleSize(h)));
    XDisposeHandle(h);
    return hex;
}

// A resource file holding the given resources of one type.
void WriteResources(const std::string& path, ResType type, const std::map<SInt16, std::string>& resources,
                    const std::map<SInt16, std::string>& names = {}) {
    XFile file(path.c_str());
    CResFile* res = CResFile::OpenOutputFile(&file, FourCC("????"), FourCC("rsrc"));
    for (const auto& [id, bytes] : resources) {
        std::vector<unsigned char> name;
        auto n = names.find(id);
        if (n != names.end()) name = tqtest::MakeP(n->second);
        res->PutResourcePtr(type, id, bytes.data(), SInt32(bytes.size()), name.empty() ? nullptr : name.data());
    }
    res->Update();
    res->Dispose();
}

// The resources of a type as an independent reader of the layout sees them.
std::string ReadResources(const std::string& path, const char* type) {
    return tqtest::RunOracle("/usr/bin/python3 " TQ_TEST_DATA_DIR "/read_resources.py '" + path + "' '" + type + "'");
}

struct FileMode {
    unsigned mode;
    gid_t group;
};

FileMode ModeOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
    return {unsigned(info.st_mode & 07777), info.st_gid};
}

// A group this process may give its files, other than its own when it can.
std::string SharedGroup() {
    if (geteuid() == 0 && getgrnam("daemon")) return "daemon";
    gid_t groups[64];
    int n = getgroups(64, groups);
    for (int i = 0; i < n; ++i)
        if (groups[i] != getegid() && getgrgid(groups[i])) return getgrgid(groups[i])->gr_name;
    return getgrgid(getegid())->gr_name;
}

gid_t GroupID(const std::string& name) { return getgrnam(name.c_str())->gr_gid; }

// A Python program that holds fcntl.lockf on a file until stopped.
struct PythonLock {
    explicit PythonLock(const std::string& path)
        : peer({"/usr/bin/python3", "-c",
                "import fcntl, sys, time\n"
                "f = open(sys.argv[1], 'r+')\n"
                "fcntl.lockf(f, fcntl.LOCK_EX)\n"
                "print('locked', flush=True)\n"
                "time.sleep(60)\n",
                path}) {
        EXPECT_TRUE(peer.WaitForOutput("locked", 30000)) << peer.Output();
    }
    tqtest::PeerProcess peer;
};

// Whether Python's lockf, not waiting, finds the file locked.
bool PythonFindsLocked(const std::string& path) {
    return tqtest::OracleLine("/usr/bin/python3 -c \"import fcntl, sys\nf = open(sys.argv[1], 'r+')\ntry:\n"
                              "    fcntl.lockf(f, fcntl.LOCK_EX | fcntl.LOCK_NB)\n    print('free')\n"
                              "except OSError:\n    print('held')\" '" + path + "'") == "held";
}

void PrintAlert(SInt16 number, const unsigned char* const texts[4]) {
    fprintf(stderr, "alert %d %s\n", number, P(texts[0]).c_str());
}

// Death tests that fork without running the test again from its start, so
// that a Python program holding a lock is not started a second time by the
// child (and left holding the death test's pipe).
class ForkedDeathTests {
public:
    ForkedDeathTests() : itsSaved(GTEST_FLAG_GET(death_test_style)) { GTEST_FLAG_SET(death_test_style, "fast"); }
    ~ForkedDeathTests() { GTEST_FLAG_SET(death_test_style, itsSaved); }

private:
    std::string itsSaved;
};

// The daemon's world: the program in <tmp>/bin, its configuration naming
// <tmp>/settings and a group, and a resource file of shipped defaults.
class PrefsTest : public testing::Test {
protected:
    void SetUp() override {
        savedProgram = XGetApplicationName(FALSE);
        mkdir(dir.File("bin").c_str(), 0755);
        SetProgram(dir.File("bin/topowatcherd"));
        group = SharedGroup();
        config.SetSettingsFolder(Settings().c_str());
        config.SetGroup(group.c_str());
        RTQDaemonConfig::Install(&config);
        WriteResources(dir.File("defaults"), CTQPrefs::kPrefType,
                       {{1001, "\x06public"},
                        {2000, std::string("\x12\x34", 2)},
                        {2001, "\x07" "default"},
                        {2002, "\xff"},
                        {2003, "shipped block"}});
        defaults.SpecifyFile(dir.File("defaults").c_str());
    }
    void TearDown() override {
        Close();
        RTQDaemonConfig::Install(nullptr);
        SetProgram(savedProgram);
    }
    static void SetProgram(const std::string& path) {
        const char* argv[] = {path.c_str(), nullptr};
        XPlatformParseArguments(1, argv);
    }
    std::string Settings() const { return dir.File("settings"); }
    std::string PrefFile() const { return dir.File("settings/Topowatcher Prefs"); }
    void Open() {
        Close();
        prefs = New<CTQPrefs>(&CTQPrefs::ITQPrefs, &defaults);
        gPrefs = prefs;
    }
    void Close() {
        gPrefs = nullptr;
        CObject::ForgetCObject(&prefs);
    }
    // The start shows its alert and ends the process with text that
    // matches `pattern`.
    void ExpectStartEnds(const std::string& pattern) {
        ForkedDeathTests forked;
        UStandardAlert::Recorder saved = UStandardAlert::SetRecorder(PrintAlert);
        EXPECT_EXIT(Open(), testing::ExitedWithCode(1), pattern);
        UStandardAlert::SetRecorder(saved);
    }
    // The failure line, as a pattern: the file named, then the reason and
    // the code.
    std::string Failure(const std::string& file, const std::string& reason, SInt32 code) const {
        std::string quoted;
        for (char c : "XExitProcess: Preference file \"" + file + "\" can't be opened or created: " + reason + ". (error " +
                          std::to_string(code) + ")") {
            if (strchr(".[]{}()\\*+?^$|", c) != nullptr) quoted += '\\';
            quoted += c;
        }
        return quoted;
    }

    tqtest::TempDir dir;
    RTQDaemonConfig config;
    std::string savedProgram, group;
    XFile defaults;
    CTQPrefs* prefs = nullptr;
};

TEST_F(PrefsTest, FirstStartMakesTheSettingsForTheGroupOnly) {
    Open();
    EXPECT_TRUE(prefs->IsFirstTime());
    EXPECT_TRUE(prefs->IsLockedBySelf());
    EXPECT_FALSE(prefs->IsOverrideSharedPrefs());
    EXPECT_FALSE(prefs->IsCreatedSharedPrefs());
    EXPECT_EQ(gPrefsReader, static_cast<XPrefsReader*>(prefs));
    FileMode folder = ModeOf(Settings()), file = ModeOf(PrefFile());
    EXPECT_EQ(folder.mode, 0770u);
    EXPECT_EQ(file.mode, 0660u);
    EXPECT_EQ(folder.group, GroupID(group));
    EXPECT_EQ(file.group, GroupID(group));

    XFile item;
    XString path(256);
    prefs->GetPrefFolderItem("Maps"_p, &item);
    item.GetFullPath(&path);
    EXPECT_EQ(std::string(path.GetCStr()), dir.File("settings/Maps"));
    prefs->GetApplFolderItem("Topowatcher Install Cache"_p, &item);
    item.GetFullPath(&path);
    EXPECT_EQ(std::string(path.GetCStr()), dir.File("bin/Topowatcher Install Cache"));

    Close();
    EXPECT_EQ(gPrefsReader, nullptr);
    Open();
    EXPECT_FALSE(prefs->IsFirstTime());
}

// Each stored form, read in the run that wrote it, by an outside reader of
// the file, and in the next run; then the defaults behind the values.
TEST_F(PrefsTest, TypedFormsRoundTripWithTheDefaultsBehind) {
    Open();
    prefs->SetPrefBoolean(3000, TRUE);
    prefs->SetPrefBoolean(3001, FALSE);
    prefs->SetPref(3002, "\x01", 1);  // any non-zero byte is true
    prefs->SetPrefShort(3003, -2);
    prefs->SetPrefLong(3004, -100000);
    prefs->SetPrefString(3005, "hello"_p);
    Rect rect{-1, 2, 300, -400};
    prefs->SetPrefRect(3006, &rect);
    Handle block = XNewHandle("\x00\x01\x02\x03", 4);
    prefs->SetPrefHandle(3007, block);
    XDisposeHandle(block);
    std::string tooLong(300, 'x');
    tooLong[0] = char(255);
    prefs->SetPref(3008, tooLong.data(), 300);
    prefs->SetPref(3009, "\xc8" "abc", 4);  // claims 200 characters, holds 3
    prefs->SetPref(2000, nullptr, 0);        // stored with no bytes

    struct Read {
        const char* what;
        std::function<std::string()> read;
        std::string expected;
    };
    std::vector<Read> reads = {
        {"boolean true", [&] { return std::to_string(prefs->GetPrefBoolean(3000)); }, "1"},
        {"boolean false", [&] { return std::to_string(prefs->GetPrefBoolean(3001)); }, "0"},
        {"boolean 0x01", [&] { return std::to_string(prefs->GetPrefBoolean(3002)); }, "1"},
        {"short", [&] { return std::to_string(prefs->GetPrefShort(3003)); }, "-2"},
        {"long", [&] { return std::to_string(prefs->GetPrefLong(3004)); }, "-100000"},
        {"string", [&] { Str255 s; prefs->GetPrefString(3005, s); return P(s); }, "hello"},
        {"rectangle", [&] { Rect r; prefs->GetPrefRect(3006, &r);
              return std::to_string(r.top) + "," + std::to_string(r.left) + "," + std::to_string(r.bottom) + "," +
                     std::to_string(r.right); }, "-1,2,300,-400"},
        {"block", [&] { return HandleHex(prefs->GetPrefHandle(3007)); }, "00010203"},
        {"string cut", [&] { Str255 s; prefs->GetPrefString(3008, s); return P(s); }, std::string(255, 'x')},
        {"string clamped", [&] { Str255 s; prefs->GetPrefString(3009, s); return P(s); }, "abc"},
        {"empty value shows the default", [&] { return std::to_string(prefs->GetPrefShort(2000)); }, "4660"},
        {"default string", [&] { Str255 s; prefs->GetPrefString(2001, s); return P(s); }, "default"},
        {"default boolean", [&] { return std::to_string(prefs->GetPrefBoolean(2002)); }, "1"},
        {"missing short", [&] { return std::to_string(prefs->GetPrefShort(4000)); }, "0"},
        {"missing long", [&] { return std::to_string(prefs->GetPrefLong(4000)); }, "0"},
        {"missing boolean", [&] { return std::to_string(prefs->GetPrefBoolean(4000)); }, "0"},
        {"missing string", [&] { Str255 s; memcpy(s, "\x03old", 4); prefs->GetPrefString(4000, s); return P(s); }, ""},
        {"missing rectangle", [&] { Rect r{1, 1, 1, 1}; prefs->GetPrefRect(4000, &r);
              return std::to_string(r.top | r.left | r.bottom | r.right); }, "0"},
        {"missing block", [&] { return HandleHex(prefs->GetPrefHandle(4000)); }, "none"},
        {"part of a long", [&] { unsigned char b[4] = {}; SInt32 len = 2;
              SInt32 n = prefs->GetPref(3004, b, &len); return std::to_string(n) + ":" + Hex(b, 4) + ":" + std::to_string(len); },
         "2:fffe0000:2"},
        {"nothing found", [&] { unsigned char b[4] = {}; SInt32 len = 4; prefs->GetPref(4000, b, &len);
              return std::to_string(len); }, "0"},
    };
    auto check = [&](const char* when) {
        for (const Read& r : reads) EXPECT_EQ(r.read(), r.expected) << r.what << ", " << when;
    };
    check("as written");

    prefs->WritePrefsToDisk();
    std::string cut = "ff";
    for (int i = 0; i < 299; ++i) cut += "78";
    EXPECT_EQ(ReadResources(PrefFile(), "PREF"),
              "2000 \n"
              "3000 ff\n3001 00\n3002 01\n3003 fffe\n3004 fffe7960\n3005 0568656c6c6f\n"
              "3006 ffff0002012cfe70\n3007 00010203\n3008 " + cut + "\n3009 c8616263\n");
    Close();
    Open();
    check("in the next run");

    // A block set to none brings the default back.
    block = XNewHandle("mine", 4);
    prefs->SetPrefHandle(2003, block);
    XDisposeHandle(block);
    EXPECT_EQ(HandleHex(prefs->GetPrefHandle(2003)), Hex("mine", 4));
    prefs->SetPrefHandle(2003, nullptr);
    EXPECT_EQ(HandleHex(prefs->GetPrefHandle(2003)), Hex("shipped block", 13));
}

TEST_F(PrefsTest, DefaultsAreReadAndWrittenApart) {
    Open();
    prefs->SetPrefString(1001, "private"_p);
    Str255 s;
    prefs->GetPrefString(1001, s);
    EXPECT_EQ(P(s), "private");
    prefs->GetDefaultPrefString(1001, s);
    EXPECT_EQ(P(s), "public");
    unsigned char b[2] = {};
    SInt32 len = 2;
    EXPECT_EQ(prefs->GetDefaultPref(2000, b, &len), 2);
    EXPECT_EQ(Hex(b, 2), "1234");
    EXPECT_EQ(HandleHex(prefs->GetDefaultPrefHandle(2003)), Hex("shipped block", 13));
    EXPECT_EQ(HandleHex(prefs->GetDefaultPrefHandle(1001 + 1)), "none");

    prefs->SetDefaultPrefString(2500, "tool"_p);
    prefs->SetDefaultPref(2501, "\x7f", 1);
    Handle block = XNewHandle("blk", 3);
    prefs->SetDefaultPrefHandle(2502, block);
    XDisposeHandle(block);
    prefs->GetPrefString(2500, s);  // a default shows through the store
    EXPECT_EQ(P(s), "tool");
    prefs->SetDefaultPrefHandle(2003, nullptr);
    EXPECT_EQ(HandleHex(prefs->GetPrefHandle(2003)), "none");

    EXPECT_ASSERTION(prefs->SetPrefString(1, nullptr), "str");
    EXPECT_ASSERTION(prefs->GetPrefString(1, nullptr), "str");
    EXPECT_ASSERTION(prefs->SetDefaultPrefString(1, nullptr), "str");
    EXPECT_ASSERTION(prefs->SetDefaultPref(1, nullptr, 1), "ptr");
    Close();
    EXPECT_EQ(ReadResources(dir.File("defaults"), "PREF"),
              "1001 067075626c6963\n2000 1234\n2001 0764656661756c74\n2002 ff\n2003 \n"
              "2500 04746f6f6c\n2501 7f\n2502 626c6b\n");
}

// The lock is how the daemon learns that another program runs on the same
// settings; it must survive this process looking at the file again.
TEST_F(PrefsTest, TheWriteLockKeepsOtherProgramsOutAndIsSeenInTheirs) {
    Open();
    EXPECT_FALSE(prefs->IsPrefFileStillLocked());  // only our own lock
    {
        XFile file(PrefFile().c_str());
        XFileHandle second;
        second.Open(&file, "r");
        second.Close();
        CResFile* copy = CResFile::OpenInputFile(&file);
        copy->Dispose();
    }
    EXPECT_TRUE(PythonFindsLocked(PrefFile()));

    // Settings of another installation, held by another program.
    config.SetSettingsFolder(dir.File("other").c_str());
    EXPECT_FALSE(prefs->IsPrefFileStillLocked());  // no folder
    mkdir(dir.File("other").c_str(), 0700);
    EXPECT_FALSE(prefs->IsPrefFileStillLocked());  // no file
    tqtest::WriteFileBytes(dir.File("other/Topowatcher Prefs"), "");
    EXPECT_FALSE(prefs->IsPrefFileStillLocked());
    {
        PythonLock other(dir.File("other/Topowatcher Prefs"));
        EXPECT_TRUE(prefs->IsPrefFileStillLocked());
    }
    EXPECT_FALSE(prefs->IsPrefFileStillLocked());
    config.SetSettingsFolder(Settings().c_str());

    // A start on settings another program holds fails with -49, naming
    // that program.
    Close();
    PythonLock holder(PrefFile());
    ExpectStartEnds("alert 1020 (.|\n)*" +
                    Failure(PrefFile(),
                            "another program (python3, pid " + std::to_string(holder.peer.Pid()) +
                                ") holds these settings",
                            -49));
}

// A kill during a whole-file write leaves its temporary file behind. The
// start that holds the lock removes exactly those, in the settings folder,
// among the maps and among the sounds, each named on the debug log; while another program
// holds the lock its writes may be under way, and nothing is touched.
TEST_F(PrefsTest, TheStartHoldingTheLockRemovesWhatInterruptedWritesLeft) {
    Open();
    Close();
    const std::string maps = dir.File("settings/Maps"), otherMaps = dir.File("other-maps");
    const std::string sounds = dir.File("settings/Sounds");
    ASSERT_EQ(mkdir(maps.c_str(), 0770), 0);
    ASSERT_EQ(mkdir(otherMaps.c_str(), 0770), 0);
    ASSERT_EQ(mkdir(sounds.c_str(), 0770), 0);
    tqtest::WriteFileBytes(dir.File("outside"), "kept");
    const std::vector<std::string> leftovers = {dir.File("settings/TQtmp38uZDh"), maps + "/TQtmp000000",
                                                sounds + "/TQtmpjuP2nX"};
    for (const std::string& path : leftovers) tqtest::WriteFileBytes(path, "partial");
    const std::vector<std::string> kept = {
        dir.File("settings/TQtmpLink00"),   // a link, to a file outside
        dir.File("settings/TQtmpDir000"),   // a folder
        dir.File("settings/TQtmp38uZDh2"),  // longer
        dir.File("settings/TQtmp38uZD"),    // shorter
        dir.File("settings/TQtmp38u-Dh"),   // not only letters and digits
        dir.File("settings/tqtmp38uZDh"),   // another prefix
        maps + "/Sample Map",
        otherMaps + "/TQtmpAAAAAA",  // behind a linked maps folder, below
    };
    ASSERT_EQ(symlink(dir.File("outside").c_str(), kept[0].c_str()), 0);
    ASSERT_EQ(mkdir(kept[1].c_str(), 0700), 0);
    for (size_t i = 2; i < kept.size(); ++i) tqtest::WriteFileBytes(kept[i], "x");

    {
        PythonLock holder(PrefFile());
        ExpectStartEnds("\\(error -49\\)");
    }
    for (const std::string& path : leftovers) EXPECT_TRUE(tqtest::PathExists(path)) << path;

    tqtest::CapturingDebug debug;
    Open();
    Close();
    for (const std::string& path : leftovers) {
        EXPECT_FALSE(tqtest::PathExists(path)) << path;
        EXPECT_NE(debug.itsText.find("Removed \"" + path + "\""), std::string::npos) << debug.itsText;
    }
    for (const std::string& path : kept) EXPECT_TRUE(tqtest::PathExists(path)) << path;
    EXPECT_EQ(tqtest::ReadFileBytes(dir.File("outside")), "kept");
    size_t removals = 0;
    for (size_t at = 0; (at = debug.itsText.find("Removed \"", at)) != std::string::npos; ++at) ++removals;
    EXPECT_EQ(removals, leftovers.size()) << debug.itsText;

    // A maps folder that is a link may be another installation's.
    ASSERT_EQ(rename(maps.c_str(), dir.File("maps-aside").c_str()), 0);
    ASSERT_EQ(symlink(otherMaps.c_str(), maps.c_str()), 0);
    Open();
    EXPECT_TRUE(tqtest::PathExists(otherMaps + "/TQtmpAAAAAA"));
}

TEST_F(PrefsTest, AFileThatIsNoResourceFileEndsTheStartWithItsError) {
    mkdir(Settings().c_str(), 0700);
    tqtest::WriteFileBytes(PrefFile(), std::string("\x00\x00\x10\x00\x7f\x00\x00\x00", 8) + std::string(24, 'x'));
    ExpectStartEnds("alert 1038 -192\n(.|\n)*" +
                    Failure(PrefFile(), "it is not a preferences file (damaged, or a file of another kind)", -192));
}

// Whoever can write the settings folder plants a link to another file, or
// a FIFO, as the preferences file: the start is refused with the file's
// name in the logs, without waiting on the FIFO, and what the link leads
// to is left as it was.
TEST_F(PrefsTest, ALinkOrFifoPlantedAsThePreferencesFileEndsTheStart) {
    std::string target = dir.File("root-only");
    tqtest::WriteFileBytes(target, "secret");
    chmod(target.c_str(), 0600);
    mkdir(Settings().c_str(), 0770);
    struct Case {
        std::function<void()> plant;
        std::string pattern;
    } cases[] = {
        {[&] { symlink(target.c_str(), PrefFile().c_str()); },
         "a link stands where the file belongs(.|\n)*" + Failure(PrefFile(), strerror(ELOOP), ELOOP)},
        {[&] { symlink(dir.File("gone").c_str(), PrefFile().c_str()); },
         Failure(PrefFile(), "something already stands at its path", -1421)},
        {[&] { mkfifo(PrefFile().c_str(), 0666); },
         "not a plain file(.|\n)*" + Failure(PrefFile(), "something other than a plain file stands at its path", -1302)},
    };
    for (const Case& c : cases) {
        unlink(PrefFile().c_str());
        c.plant();
        ExpectStartEnds(c.pattern);
    }
    EXPECT_EQ(tqtest::ReadFileBytes(target), "secret");
    EXPECT_EQ(ModeOf(target).mode, 0600u);
    EXPECT_FALSE(tqtest::PathExists(dir.File("gone")));
}

// Without a usable configured folder, the search in the program's folder:
// an older installation's folder, else a new settings folder there.
TEST_F(PrefsTest, WithoutAUsableSettingsFolderTheProgramsFolderIsSearched) {
    struct Case {
        const char* what;
        std::function<void()> prepare;
        std::string expectedFile;
        bool firstTime, createdShared;
    };
    std::vector<Case> cases = {
        {"no configuration, an old folder",
         [&] {
             RTQDaemonConfig::Install(nullptr);
             mkdir(dir.File("bin/Topowatcher Folder").c_str(), 0700);
             tqtest::WriteFileBytes(dir.File("bin/Topowatcher Folder/Topowatcher Prefs"), "");
         },
         "bin/Topowatcher Folder/Topowatcher Prefs", false, false},
        {"a folder that cannot be made",
         [&] { config.SetSettingsFolder(dir.File("missing/settings").c_str()); },
         "bin/Topowatcher Settings/Topowatcher Prefs", true, true},
        {"a file in the folder's place",
         [&] {
             tqtest::WriteFileBytes(dir.File("plain"), "x");
             config.SetSettingsFolder(dir.File("plain").c_str());
         },
         "bin/Topowatcher Settings/Topowatcher Prefs", true, true},
    };
    for (const Case& c : cases) {
        tqtest::CapturingDebug debug;
        c.prepare();
        Open();
        XFile item;
        XString path(256);
        prefs->GetPrefFolderItem("Topowatcher Prefs"_p, &item);
        item.GetFullPath(&path);
        EXPECT_EQ(std::string(path.GetCStr()), dir.File(c.expectedFile)) << c.what;
        EXPECT_EQ(bool(prefs->IsFirstTime()), c.firstTime) << c.what;
        EXPECT_EQ(bool(prefs->IsCreatedSharedPrefs()), c.createdShared) << c.what;
        EXPECT_FALSE(prefs->IsOverrideSharedPrefs()) << c.what;
        Close();
        RTQDaemonConfig::Install(&config);
        if (c.createdShared) {
            EXPECT_EQ(ModeOf(dir.File("bin/Topowatcher Settings")).mode, 0770u) << c.what;
        }
        tqtest::RunOracle("rm -rf '" + dir.File("bin/Topowatcher Folder") + "' '" +
                          dir.File("bin/Topowatcher Settings") + "'");
    }
    config.SetSettingsFolder(dir.File("missing/settings").c_str());
    // Even the program's folder refuses a new folder: nothing is found.
    chmod(dir.File("bin").c_str(), 0500);
    if (geteuid() != 0) {
        ExpectStartEnds("Failed to create 'Topowatcher Settings' folder!(.|\n)*alert 1038 -43\n(.|\n)*" +
                        Failure(dir.File("missing/settings/Topowatcher Prefs"),
                                "its folder could not be found or made", -43));
    }
    chmod(dir.File("bin").c_str(), 0755);
}

// A group that cannot be had shares nothing: the new items stay private.
TEST_F(PrefsTest, AGroupThatCannotBeGivenLeavesTheFilePrivate) {
    config.SetGroup("tq-no-such-group");
    Open();
    EXPECT_EQ(ModeOf(PrefFile()).mode, 0600u);
    EXPECT_EQ(ModeOf(Settings()).mode, 0700u);
    tqtest::CapturingDebug debug;
    XFile settings(Settings().c_str());
    prefs->SetSharedFilePerms(&settings, "rwxrwx---"_p);
    EXPECT_NE(debug.itsText.find("file = settings, group = tq-no-such-group, perms = rwxrwx---\r"), std::string::npos);
    EXPECT_EQ(ModeOf(Settings()).mode, 0700u);

    // Nothing changes for an item of another owner.
    if (geteuid() == 0) {
        tqtest::WriteFileBytes(dir.File("theirs"), "x");
        chmod(dir.File("theirs").c_str(), 0644);
        ASSERT_EQ(chown(dir.File("theirs").c_str(), 65534, 65534), 0);
        config.SetGroup(group.c_str());
        XFile theirs(dir.File("theirs").c_str());
        prefs->SetSharedFilePerms(&theirs, "rw-rw----"_p);
        EXPECT_EQ(ModeOf(dir.File("theirs")).mode, 0644u);
        EXPECT_EQ(ModeOf(dir.File("theirs")).group, gid_t(65534));
    }
}

// Start-up maps: packed for shipping, then unpacked by a new installation.
TEST_F(PrefsTest, StartUpMapsPackAndExpandWithoutReplacingAnything) {
    Open();
    mkdir(dir.File("settings/Maps").c_str(), 0700);
    tqtest::WriteFileBytes(dir.File("settings/Maps/Office"), "office map");
    tqtest::WriteFileBytes(dir.File("settings/Maps/Lab"), "lab map");
    tqtest::WriteFileBytes(dir.File("settings/Maps/.hidden"), "not a map");
    prefs->CompressMapFiles();
    std::string cache = dir.File("bin/Topowatcher Install Cache");
    std::string packed = ReadResources(cache, "Maps");
    EXPECT_NE(packed.find(Hex("office map", 10)), std::string::npos) << packed;
    EXPECT_NE(packed.find(Hex("lab map", 7)), std::string::npos) << packed;
    EXPECT_EQ(packed.find(Hex("not a map", 9)), std::string::npos) << packed;
    Close();

    // Resources whose names are no file names, and a second "Office".
    {
        XFile file(cache.c_str());
        CResFile* res = CResFile::OpenOutputFile(&file, FourCC("tQ!r"), FourCC("tQic"));
        res->PutResourcePtr(CTQPrefs::kMapsType, 200, "evil", 4, ".."_p);
        res->PutResourcePtr(CTQPrefs::kMapsType, 201, "evil", 4, "a/b"_p);
        res->PutResourcePtr(CTQPrefs::kMapsType, 202, "second", 6, "Office"_p);
        res->Update();
        res->Dispose();
    }
    // A new installation whose settings folder has a file called "Maps".
    config.SetSettingsFolder(dir.File("fresh").c_str());
    defaults.SpecifyFile(cache.c_str());
    Open();
    tqtest::WriteFileBytes(dir.File("fresh/Maps"), "in the way");
    tqtest::CapturingDebug debug;
    prefs->ExpandMapFiles();
    EXPECT_EQ(tqtest::ReadFileBytes(dir.File("fresh/Maps.1")), "in the way");
    EXPECT_EQ(tqtest::ReadFileBytes(dir.File("fresh/Maps/Office")), "office map");
    EXPECT_EQ(tqtest::ReadFileBytes(dir.File("fresh/Maps/Lab")), "lab map");
    EXPECT_EQ(tqtest::OracleLine("ls -A '" + dir.File("fresh/Maps") + "' | tr '\\n' ' '"), "Lab Office ");
    EXPECT_EQ(tqtest::OracleLine("ls -A '" + dir.File("fresh") + "' | tr '\\n' ' '"), "Maps Maps.1 Topowatcher Prefs ");
    EXPECT_NE(debug.itsText.find("map 200 has no usable file name"), std::string::npos) << debug.itsText;
    EXPECT_NE(debug.itsText.find("map 201 has no usable file name"), std::string::npos);

    // Once there, the folder is left alone.
    tqtest::WriteFileBytes(dir.File("fresh/Maps/Office"), "edited");
    unlink(dir.File("fresh/Maps/Lab").c_str());
    prefs->ExpandMapFiles();
    EXPECT_EQ(tqtest::ReadFileBytes(dir.File("fresh/Maps/Office")), "edited");
    EXPECT_FALSE(tqtest::PathExists(dir.File("fresh/Maps/Lab")));

    // A cache that cannot be replaced is reported.
    unlink(cache.c_str());
    mkdir(cache.c_str(), 0700);
    tqtest::WriteFileBytes(cache + "/keep", "x");
    prefs->CompressMapFiles();
    EXPECT_NE(debug.itsText.find("FlattenDirectory failed: err = 39\r"), std::string::npos) << debug.itsText;
}

}  // namespace
