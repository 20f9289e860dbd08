// Sounds through an outside player: a recorder script stands in for it,
// writing down its arguments and a copy of the file it was given, then
// playing on (sleeping) while a "hold" file is in its folder.
#include "USound.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "CResFile.h"
#include "TestSupport.h"
#include "XByteOrder.h"
#include "XLauncher.h"
#include "XMemory.h"
#include "XSoundFormat.h"

namespace {

class RecordingPlayer {
public:
    RecordingPlayer() {
        tqtest::WriteFileBytes(
            Program(), "#!/bin/sh\ncd '" + itsDir.Path() +
                           "' || exit 9\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > arguments.new\n"
                           "cat \"$2\" > played\nmv arguments.new arguments\n"
                           "if [ -e hold ]; then exec sleep 60; fi\n");
        chmod(Program().c_str(), 0700);
        UMovies::SetPlayer(Program());
    }
    ~RecordingPlayer() {
        USound::StopPlaying();
        UMovies::Destroy();
        UMovies::SetPlayer("");
    }
    std::string Program() const { return itsDir.File("player"); }
    void Hold(bool on) {
        if (on)
            tqtest::WriteFileBytes(itsDir.File("hold"), "");
        else
            unlink(itsDir.File("hold").c_str());
    }
    // Waits until the player has written down its arguments, then takes
    // them (so the next run's can be waited for).
    std::vector<std::string> TakeArguments() {
        std::string path = itsDir.File("arguments");
        // The bound only ends a failing wait: a loaded machine may take long.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (access(path.c_str(), F_OK) != 0 && std::chrono::steady_clock::now() < end) usleep(5000);
        std::vector<std::string> args;
        std::string bytes = tqtest::ReadFileBytes(path);
        size_t start = 0;
        for (size_t end; (end = bytes.find('\0', start)) != std::string::npos; start = end + 1)
            args.push_back(bytes.substr(start, end - start));
        unlink(path.c_str());
        return args;
    }
    std::string Played() const { return tqtest::ReadFileBytes(itsDir.File("played")); }
    const tqtest::TempDir& Folder() const { return itsDir; }

private:
    tqtest::TempDir itsDir;
};

bool Alive(pid_t pid) { return pid > 0 && XLauncher::IsRunning(pid); }

Handle SoundBytes(const std::string& bytes) {
    Handle h = XNewHandle(SInt32(bytes.size()));
    memcpy(*h, bytes.data(), bytes.size());
    return h;
}

// A sound file plays as the movie: the player gets the volume and the path
// as two arguments (no shell sees the name); a sound resource stops it by
// its process id; Poll leaves a playing movie alone and disposes of one
// whose player has ended, clearing the holder.
TEST(Sound, AFilePlaysThroughThePlayerAndStopsOrEndsByItsProcess) {
    RecordingPlayer player;
    player.Hold(true);
    ASSERT_TRUE(UMovies::Initialize());
    std::string name = player.Folder().File("alarm; touch x.au");
    tqtest::WriteFileBytes(name, "au bytes");
    XFile file(name.c_str());
    ASSERT_EQ(USound::PlaySoundFile(&file, 128), 0);
    EXPECT_EQ(player.TakeArguments(), (std::vector<std::string>{"--volume=32768", name}));
    Movie movie = USound::GetPlayingMovie();
    ASSERT_TRUE(movie);
    pid_t filePlayer = movie->player;
    UMovies::Poll();
    EXPECT_EQ(USound::GetPlayingMovie(), movie);
    EXPECT_TRUE(Alive(filePlayer));
    EXPECT_NE(access(player.Folder().File("x.au").c_str(), F_OK), 0);

    // A sound resource: the file's player is stopped, the resource's bytes
    // reach the player through a file of our own.
    Handle sound = SoundBytes("snd bytes");
    ASSERT_EQ(USound::PlaySoundResource(sound, 600), 0);
    EXPECT_EQ(USound::GetPlayingMovie(), nullptr);
    std::vector<std::string> args = player.TakeArguments();
    ASSERT_EQ(args.size(), 2u);
    EXPECT_EQ(args[0], "--volume=131072");  // louder than full, at most 512
    EXPECT_EQ(player.Played(), "snd bytes");
    XLauncher::Wait(filePlayer);  // it was asked to end: this returns
    EXPECT_FALSE(Alive(filePlayer));
    // The same sound again restarts it and keeps the handle.
    pid_t first = USound::GetSoundChannel()->player;
    ASSERT_EQ(USound::PlaySoundResource(sound, 256), 0);
    EXPECT_EQ(USound::GetPlayingSound(), sound);
    EXPECT_EQ(player.TakeArguments()[0], "--volume=65536");
    EXPECT_NE(USound::GetSoundChannel()->player, first);
    // Id 0 stops it: the channel is gone, its file removed, the handle
    // (not a resource) disposed.
    std::string played = USound::GetSoundChannel()->ownFile;
    EXPECT_EQ(USound::PlaySoundResourceID(0, 256), 0);
    EXPECT_EQ(USound::GetSoundChannel(), nullptr);
    EXPECT_EQ(USound::GetPlayingSound(), nullptr);
    EXPECT_NE(access(played.c_str(), F_OK), 0);

    // A player that ends by itself: Poll disposes of the movie.
    player.Hold(false);
    ASSERT_EQ(USound::PlaySoundFile(&file, 0), 0);
    player.TakeArguments();
    pid_t quick = USound::GetPlayingMovie()->player;
    XLauncher::Wait(quick);
    UMovies::Poll();
    EXPECT_EQ(USound::GetPlayingMovie(), nullptr);
    EXPECT_EQ(UMovies::GetPlayingHolder(), nullptr);
}

// Without a player nothing plays and nothing throws: an error code. A
// missing resource is -192. Misuse fails its assertion.
TEST(Sound, WithoutAPlayerOrResourceTheAnswerIsAnErrorCode) {
    UMovies::SetPlayer("/nonexistent/player");
    EXPECT_FALSE(UMovies::Initialize());
    tqtest::TempDir dir;
    tqtest::WriteFileBytes(dir.File("a.au"), "x");
    XFile file(dir.File("a.au").c_str());
    EXPECT_EQ(USound::PlaySoundFile(&file, 256), kErrFileNotFound);
    EXPECT_EQ(USound::GetPlayingMovie(), nullptr);
    EXPECT_EQ(USound::PlaySoundResource(SoundBytes("x"), 256), kErrFileNotFound);
    EXPECT_EQ(USound::GetSoundChannel(), nullptr);
    EXPECT_EQ(USound::GetPlayingSound(), nullptr);
    EXPECT_EQ(USound::PlaySoundResourceID(31000, 256), kErrResNotFound);
    EXPECT_ASSERTION(USound::PlaySoundFile(&file, 257), "volume >= 0 && volume <= kSoundMaxVolume");
    EXPECT_ASSERTION(USound::PlaySoundFile(nullptr, 1), "file");
    UMovies::SetPlayer("");
}

// One movie at a time: naming another while one plays fails.
TEST(Movies, ASecondMovieWhileOnePlaysFailsItsAssertion) {
    RecordingPlayer player;
    player.Hold(true);
    Movie one = nullptr, two = nullptr;
    ASSERT_EQ(UMovies::NewMovie("/dev/null", 256, &one), 0);
    ASSERT_EQ(UMovies::NewMovie("/dev/null", 256, &two), 0);
    UMovies::SetPlayingMovie(&one);
    UMovies::SetPlayingMovie(&one);  // the same one again is fine
    EXPECT_ASSERTION(UMovies::SetPlayingMovie(&two), "_IMPOSSIBLE_");
    EXPECT_ASSERTION(UMovies::SetPlayingMovie(nullptr), "moviePtr");
    pid_t pids[] = {one->player, two->player};
    UMovies::DisposeMovie(two);
    UMovies::Destroy();  // disposes of the playing one, clears its holder
    EXPECT_EQ(one, nullptr);
    for (pid_t pid : pids) XLauncher::Wait(pid);
}

// An .au header: magic, data offset, data size, encoding, rate, channels,
// then `extra` bytes of samples.
std::string AuBytes(UInt32 offset, UInt32 size, UInt32 encoding, UInt32 rate, UInt32 channels, size_t extra,
                    UInt32 magic = FourCC(".snd")) {
    std::string bytes(24 + extra, '\0');
    unsigned char* p = reinterpret_cast<unsigned char*>(bytes.data());
    for (UInt32 v : {magic, offset, size, encoding, rate, channels}) {
        PutBE32(p, v);
        p += 4;
    }
    return bytes;
}

// A sound's header gives its format code and where its samples start; a
// header whose lengths leave the bytes given, or that is no usable sound,
// is refused. The named sounds are the program's resources.
TEST(Sound, AHeaderGivesFormatAndSampleOffsetAndBadOnesAreRefused) {
    const SInt16 bad = XSoundFormat::kErrBadFormat;
    struct Case {
        const char* what;
        std::string bytes;
        SInt16 err;
        OSType format;
        SInt32 offset;
    } cases[] = {
        {"mu-law", AuBytes(24, 8, 1, 8000, 1, 8), 0, FourCC("ulaw"), 24},
        {"16-bit with a note", AuBytes(40, 16, 3, 44100, 2, 32), 0, FourCC("twos"), 40},
        {"size unknown", AuBytes(24, 0xFFFFFFFF, 6, 8000, 1, 4), 0, FourCC("fl32"), 24},
        {"no samples", AuBytes(24, 0, 27, 8000, 1, 0), 0, FourCC("alaw"), 24},
        {"short header", AuBytes(24, 0, 1, 8000, 1, 0).substr(0, 23), bad, 0, 0},
        {"other magic", AuBytes(24, 8, 1, 8000, 1, 8, FourCC("RIFF")), bad, 0, 0},
        {"offset inside the header", AuBytes(20, 8, 1, 8000, 1, 8), bad, 0, 0},
        {"offset past the end", AuBytes(33, 0, 1, 8000, 1, 8), bad, 0, 0},
        {"size past the end", AuBytes(24, 9, 1, 8000, 1, 8), bad, 0, 0},
        {"size wrapping round", AuBytes(24, 0xFFFFFFF0, 1, 8000, 1, 8), bad, 0, 0},
        {"unknown encoding", AuBytes(24, 8, 23, 8000, 1, 8), bad, 0, 0},
        {"no channel", AuBytes(24, 8, 1, 8000, 0, 8), bad, 0, 0},
        {"no rate", AuBytes(24, 8, 1, 0, 1, 8), bad, 0, 0},
    };
    for (const Case& c : cases) {
        Handle sound = SoundBytes(c.bytes);
        OSType format = 1;
        SInt32 offset = 1;
        EXPECT_EQ(USound::ParseSoundResource(sound, &format, &offset), c.err) << c.what;
        EXPECT_EQ(format, c.format) << c.what;
        EXPECT_EQ(offset, c.offset) << c.what;
        XDisposeHandle(sound);
    }
    EXPECT_ASSERTION(USound::ParseSoundResource(nullptr, nullptr, nullptr), "sndResource");

    OSType format;
    SInt32 offset;
    EXPECT_EQ(USound::ParseSoundResourceName("Chirp"_p, &format, &offset), 0);
    EXPECT_EQ(format, FourCC("ulaw"));
    EXPECT_EQ(offset, 32);
    EXPECT_EQ(USound::ParseSoundResourceName("Broken"_p, &format, &offset), bad);
    EXPECT_EQ(USound::ParseSoundResourceName("Quiet"_p, &format, &offset), kErrResNotFound);
    EXPECT_EQ(USound::ParseSoundResourceName(""_p, &format, &offset), kErrParam);
    EXPECT_EQ(USound::GetSoundManagerVersion(), 0x0320);
}

// The system's volume is the sound server's report of its first channel,
// on the 0-to-256 scale; whatever keeps it from being read (no server
// program, a failure, no volume in the report) answers 256.
TEST(Sound, TheDefaultVolumeIsTheServersFirstChannelElse256) {
    tqtest::TempDir dir;
    const std::string pactl = dir.File("pactl");
    struct Case {
        const char* report;
        int status;
        SInt32 volume;
    } cases[] = {
        {"Volume: front-left: 32768 /  50% / -18.06 dB,   front-right: 65536 / 100% / 0.00 dB\n"
         "        balance 0.00\n",
         0, 128},
        {"Volume: mono: 65536 / 100% / 0.00 dB\n", 0, 256},
        {"Volume: mono: 0 /   0% / -inf dB\n", 0, 0},
        {"Volume: front-left: 98304 / 150% / 10.57 dB\n", 0, 256},
        {"Volume: front-left: 32768 /  50% / -18.06 dB\n", 1, 256},
        {"Volume: front-left: loud\n", 0, 256},
        {"Volume: front-left\n: 32768\n", 0, 256},
        {"", 0, 256},
    };
    XLauncher::SetProgramPath("pactl", pactl);
    for (const Case& c : cases) {
        // It answers only when asked for the default output's volume.
        tqtest::WriteFileBytes(pactl, "#!/bin/sh\n[ \"$1 $2\" = 'get-sink-volume @DEFAULT_SINK@' ] || exit 2\n"
                                      "printf '%s' '" + std::string(c.report) + "'\nexit " +
                                          std::to_string(c.status) + "\n");
        chmod(pactl.c_str(), 0700);
        EXPECT_EQ(USound::GetDefaultSoundVolume(), c.volume) << c.report;
    }
    unlink(pactl.c_str());
    EXPECT_EQ(USound::GetDefaultSoundVolume(), 256);
    XLauncher::SetProgramPath("pactl", "");
}

// A sound resource file plays its first sound resource; one without a
// sound plays nothing and answers 0; a file that is no resource file gives
// its error as the answer, not as an exception.
TEST(Sound, AResourceFilePlaysItsFirstSound) {
    RecordingPlayer player;
    player.Hold(true);
    const std::string path = player.Folder().File("Bells");
    XFile file(path.c_str());
    CResFile* out = CResFile::OpenOutputFile(&file, FourCC("TQdm"), FourCC("sfil"));
    out->PutResourcePtr(FourCC("TEXT"), 128, "not a sound", 11, nullptr);
    out->Update();
    out->Dispose();
    EXPECT_EQ(USound::PlaySoundResourceFile(&file, 256), 0);
    EXPECT_EQ(USound::GetSoundChannel(), nullptr);

    out = CResFile::OpenOutputFile(&file, FourCC("TQdm"), FourCC("sfil"));
    out->PutResourcePtr(USound::kSoundType, 200, "first", 5, nullptr);
    out->PutResourcePtr(USound::kSoundType, 300, "second", 6, nullptr);
    out->Update();
    out->Dispose();
    ASSERT_EQ(USound::PlaySoundResourceFile(&file, 64), 0);
    EXPECT_EQ(player.TakeArguments()[0], "--volume=16384");
    EXPECT_EQ(player.Played(), "first");
    ASSERT_NE(USound::GetPlayingSound(), nullptr);  // the caller's copy, freed when it stops
    USound::StopPlaying();

    const std::string junk = player.Folder().File("junk");
    tqtest::WriteFileBytes(junk, "no resource file here at all");
    XFile junkFile(junk.c_str());
    EXPECT_NE(USound::PlaySoundResourceFile(&junkFile, 256), 0);
    EXPECT_EQ(USound::GetSoundChannel(), nullptr);
}

}  // namespace
