// Sounds: the sound database over a settings folder of the test's own
// (the built-in .au files expanded into it, the user's files listed), and
// the sound notifier playing through a recording sound command.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "CHandleStream.h"
#include "CSoundDatabase.h"
#include "CSoundNotifier.h"
#include "TestSupport.h"
#include "XMemory.h"
#include "XSoundPlayer.h"
#include "support/FakeTicks.h"

using tqtest::P;

namespace {

std::string Bytes(Handle h) { return h ? std::string(*h, size_t(XGetHandleSize(h))) : std::string("(null)"); }

std::string Xml(CSoundNotifier* n) {
    CHandleStream* out = CHandleStream::OpenOutputStream(nullptr, 256);
    n->SaveXML(out);
    std::string text = Bytes(out->GetStreamHandle());
    out->Dispose();
    return text;
}

class SoundTest : public testing::Test {
protected:
    void SetUp() override {
        itsFolder = itsDir.File("Sounds");
        gSoundDatabase = New<CSoundDatabase>(&CSoundDatabase::ISoundDatabase, itsFolder);
        CSoundNotifier::SetSoundOn(TRUE);
        CSoundNotifier::ResetAsyncSoundTimer();
    }
    void TearDown() override {
        XSoundPlayer::Stop();
        XSoundPlayer::SetCommand("");
        CObject::ForgetCObject(&gSoundDatabase);
    }
    // A sound command that appends its two arguments to a file.
    void UseRecorder() {
        itsRecord = itsDir.File("played");
        const std::string script = itsDir.File("record.sh");
        tqtest::WriteFileBytes(script, "#!/bin/sh\necho \"$1 $2\" >> '" + itsRecord + "'\n");
        chmod(script.c_str(), 0755);
        XSoundPlayer::SetCommand(script);
    }
    // The recorded lines once there are `n` (waits at most 10 s).
    std::vector<std::string> Played(size_t n, int ms = 10000) {
        std::vector<std::string> lines;
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        do {
            lines.clear();
            std::string text = tqtest::ReadFileBytes(itsRecord);
            for (size_t at = 0, nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1)
                lines.push_back(text.substr(at, nl - at));
            if (lines.size() >= n) break;
            usleep(5000);
            XSoundPlayer::Reap();
        } while (std::chrono::steady_clock::now() < end);
        return lines;
    }

    tqtest::TempDir itsDir;
    std::string itsFolder;
    std::string itsRecord;
    tqtest::FakeTicks itsTicks{1000};
    UInt64 itsAt = 0;
};

TEST_F(SoundTest, ANewNotifierSavesItsTwoSoundsAndOldVolumesConvert) {
    CSoundNotifier* n = New<CSoundNotifier>(&CSoundNotifier::ISoundNotifier);
    EXPECT_EQ(Xml(n), "<audible down='Klaxon' up='Yahoo!'/>");
    struct Case {
        SInt32 stored;
        SInt16 volume;
    } cases[] = {{0, 1}, {-5, 1}, {1, 1}, {10, 10}, {11, 1}, {26, 1}, {27, 2}, {128, 5}, {256, 10}, {257, 10}};
    for (const Case& c : cases) EXPECT_EQ(CSoundNotifier::ConvertVolume(c.stored), c.volume) << c.stored;
    for (SInt32 v : {-1, 0, 1, 5, 10, 11}) {
        SInt32 want = v <= 0 ? 26 : v >= 10 ? 256 : SInt32(v * 25.6 + 0.5);
        EXPECT_EQ(CSoundNotifier::NormalizeVolume(v), want) << v;
    }
    n->Dispose();
}

// A missing folder is made as every folder of the settings folder is:
// without a group, the program's user alone may enter it (0700). It holds
// the shipped sounds.
TEST_F(SoundTest, AMissingFolderIsMadePrivateWithTheShippedSounds) {
    struct stat info;
    ASSERT_EQ(stat(itsFolder.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    for (const char* name : {"Klaxon.au", "Scream.au", "Yahoo!.au"})
        EXPECT_EQ(stat((itsFolder + "/" + name).c_str(), &info), 0) << name;
}

TEST_F(SoundTest, TheFolderHoldsTheShippedSoundsAndOnlyRegularVisibleFiles) {
    // The user's files, and what must be passed over.
    tqtest::WriteFileBytes(itsFolder + "/bell.wav", "RIFF");
    tqtest::WriteFileBytes(itsFolder + "/.hidden.au", "x");
    mkdir((itsFolder + "/folder").c_str(), 0755);
    ASSERT_EQ(symlink("/etc/passwd", (itsFolder + "/link.au").c_str()), 0);
    CObject::ForgetCObject(&gSoundDatabase);
    gSoundDatabase = New<CSoundDatabase>(&CSoundDatabase::ISoundDatabase, itsFolder);
    Handle list = gSoundDatabase->BuildSoundList();
    EXPECT_EQ(Bytes(list), "Klaxon\rYahoo!\rScream\rKlaxon.au\rScream.au\rYahoo!.au\rbell.wav\r");
    XDisposeHandle(list);
    EXPECT_EQ(gSoundDatabase->FindSoundByName("KLAXON"), 1);
    EXPECT_EQ(gSoundDatabase->FindSoundByName("nothing"), -1);

    // A shipped file goes to a client byte for byte, by its file name or
    // the built-in sound's; a link and an unknown name give nothing.
    for (const char* name : {"Klaxon", "Yahoo!", "Scream"}) {
        std::string built = tqtest::ReadFileBytes(std::string(TQ_BUILT_SOUNDS) + "/" +
                                                  (std::string(name) == "Klaxon" ? "128 " :
                                                   std::string(name) == "Yahoo!" ? "129 " : "130 ") +
                                                  name + ".au");
        ASSERT_GT(built.size(), 24u);
        EXPECT_EQ(built.substr(0, 4), ".snd");
        for (const std::string& asked : {std::string(name) + ".au", std::string(name)}) {
            Handle h = gSoundDatabase->SaveSound(tqtest::MakeP(asked).data());
            EXPECT_EQ(Bytes(h), built) << asked;
            XDisposeHandle(h);
        }
    }
    for (const char* name : {"link.au", "nothing"})
        EXPECT_EQ(gSoundDatabase->SaveSound(tqtest::MakeP(name).data()), nullptr) << name;

    // Files over 16 MB are not sent.
    std::string big(CSoundDatabase::kMaxSoundFile + 1, 'b');
    tqtest::WriteFileBytes(itsFolder + "/big.au", big);
    CObject::ForgetCObject(&gSoundDatabase);
    gSoundDatabase = New<CSoundDatabase>(&CSoundDatabase::ISoundDatabase, itsFolder);
    EXPECT_EQ(gSoundDatabase->SaveSound("big.au"_p), nullptr);
}

TEST_F(SoundTest, NotificationsPlayThroughTheSoundCommandOncePerThreeSeconds) {
    CSoundNotifier* n = New<CSoundNotifier>(&CSoundNotifier::ISoundNotifier);
    n->SetVolume(CSoundNotifier::kUp, 5);
    n->SetSound(CSoundNotifier::kAlarm, "no such sound"_p);
    // Without a command nothing runs and the delivery succeeds.
    EXPECT_EQ(n->TestSound(1), 0);
    CSoundNotifier::ResetAsyncSoundTimer();

    UseRecorder();
    const std::string klaxon = itsFolder + "/Klaxon.au 256", yahoo = itsFolder + "/Yahoo!.au 128";
    EXPECT_EQ(n->TestSound(1), 0);
    ASSERT_EQ(Played(1), std::vector<std::string>{klaxon});
    itsTicks.Set(itsAt += CSoundNotifier::kRepeatTicks - 1);
    EXPECT_EQ(n->TestSound(1), 0);                      // the same sound again: not played
    EXPECT_EQ(n->TestSound(32), 0);                     // acknowledged: no sound
    EXPECT_EQ(n->TestSound(4), CSoundDatabase::kErrNotFound);
    EXPECT_EQ(n->TestSound(2), 0);                      // another sound plays at once
    ASSERT_EQ(Played(2), (std::vector<std::string>{klaxon, yahoo}));
    EXPECT_EQ(n->TestSound(1), 0);                      // and the first one again
    ASSERT_EQ(Played(3), (std::vector<std::string>{klaxon, yahoo, klaxon}));
    itsTicks.Set(itsAt += CSoundNotifier::kRepeatTicks);
    EXPECT_EQ(n->TestSound(1), 0);
    ASSERT_EQ(Played(4).size(), 4u);

    // Sounds off: nothing, not even the scream.
    CSoundNotifier::SetSoundOn(FALSE);
    CSoundNotifier::ResetAsyncSoundTimer();
    EXPECT_EQ(n->TestSound(2), 0);
    CSoundNotifier::PlayScream();
    EXPECT_EQ(Played(5, 300).size(), 4u);
    CSoundNotifier::SetSoundOn(TRUE);
    CSoundNotifier::PlayScream();
    EXPECT_EQ(Played(5).back(), itsFolder + "/Scream.au 256");
    n->Dispose();
}

}  // namespace
