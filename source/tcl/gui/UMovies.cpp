/*
 * Runs an outside player process for each movie and tracks at most one as the playing one.
 * NewMovie launches the player, SetPlayingMovie remembers the address of the caller's variable,
 * and Poll disposes of the movie once its process has ended and sets that variable to null. Poll
 * does not see a movie that was not registered this way, so its owner must call DisposeMovie.
 */
#include "UMovies.h"

#include <unistd.h>

#include <algorithm>

#include "XLauncher.h"
#include "XPlatform.h"

namespace {

const char kDefaultPlayer[] = "paplay";

std::string& Player() {
    static std::string player = kDefaultPlayer;
    return player;
}

}  // namespace

Boolean UMovies::Initialize() {
    if (!cInitialized) {
        cAvailable = !XLauncher::FindProgram(Player()).empty();
        cInitialized = TRUE;
    }
    return cAvailable;
}

void UMovies::Destroy() {
    // DisposeMovie clears cPlayingHolder, so the address is saved first; otherwise the caller's
    // variable would still point to the freed record.
    Movie* holder = cPlayingHolder;
    DisposeMovie(cPlayingMovie);
    if (holder) *holder = nullptr;
    cPlayingHolder = nullptr;
    cPlayingMovie = nullptr;
    cInitialized = FALSE;
    cAvailable = FALSE;
}

void UMovies::SetPlayer(const std::string& program) {
    Player() = program.empty() ? kDefaultPlayer : program;
    cInitialized = FALSE;
}

SInt32 UMovies::NewMovie(const std::string& file, SInt32 volume, Movie* movie, const std::string& ownFile) {
    XAssertText(movie, "movie");
    *movie = nullptr;
    // 256 becomes 65536, the player's full volume; the upper limit of 512 becomes 131072, twice
    // that.
    SInt32 level = std::clamp<SInt32>(volume, 0, 512) * 256;
    pid_t pid = 0;
    SInt32 err = XLauncher::Launch({Player(), "--volume=" + std::to_string(level), file}, &pid);
    if (err != 0) return err;
    *movie = new XMovieRecord{pid, ownFile};
    return 0;
}

void UMovies::DisposeMovie(Movie movie) {
    if (!movie) return;
    XLauncher::Stop(movie->player);
    if (!movie->ownFile.empty()) unlink(movie->ownFile.c_str());
    if (cPlayingMovie == movie) {
        cPlayingMovie = nullptr;
        cPlayingHolder = nullptr;
    }
    delete movie;
}

Boolean UMovies::IsMovieDone(Movie movie) { return !movie || !XLauncher::IsRunning(movie->player); }

void UMovies::SetPlayingMovie(Movie* holder) {
    XAssertText(holder, "moviePtr");
    if (cPlayingMovie && cPlayingMovie != *holder) XImpossible();
    cPlayingHolder = *holder ? holder : nullptr;
    cPlayingMovie = *holder;
}

void UMovies::Poll() {
    if (!cPlayingMovie || !IsMovieDone(cPlayingMovie)) return;
    Movie* holder = cPlayingHolder;
    DisposeMovie(cPlayingMovie);
    if (holder) *holder = nullptr;
}
