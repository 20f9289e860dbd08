// Sounds through an outside player: a recorder script stands in for it,
// writing down its arguments and a copy of the file it was given, then
// playing on (sleeping) while a "hold" file is in its folder.
#include "USound.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "XLauncher.h"
#include "XMemory.h"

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
        for (int i = 0; i < 2000 && access(path.c_str(), F_OK) != 0; ++i) usleep(5000);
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

}  // namespace
