// The one movie (a sound file) that plays at a time. A movie here is an
// outside player program run by the launcher (XLauncher) on a file: the
// player is the channel, stopping a movie ends the player by its process
// id, and Poll collects a player that has ended, disposing of its movie
// and clearing the holder that named it.
//
// The player is "paplay" (PulseAudio's; its volume scale is 65536 for
// full) unless SetPlayer names another program taking the same arguments:
// "--volume=<0..65536>" and the file's path. Main thread only.
#pragma once

#include <sys/types.h>

#include <string>

#include "XTypes.h"

// A movie playing, or NULL.
typedef struct XMovieRecord* Movie;

struct XMovieRecord {
    pid_t player = 0;
    // A file of our own to remove when the movie is disposed ("" none).
    std::string ownFile;
};

class UMovies {
public:
    // Whether movies can play: a player program is found. Asked once
    // (until Destroy).
    static Boolean Initialize();
    static void Destroy();

    // The player program's name or path ("" puts back paplay).
    static void SetPlayer(const std::string& program);
    // A new movie playing file at volume (0 to 256): 0 and the movie, or
    // an error code (kErrFileNotFound without a player) and NULL.
    static SInt32 NewMovie(const std::string& file, SInt32 volume, Movie* movie, const std::string& ownFile = "");
    // Ends the movie's player and frees the record (and its own file).
    static void DisposeMovie(Movie movie);
    static Boolean IsMovieDone(Movie movie);

    // holder must be given; a different movie may not be playing already.
    // holder's movie becomes the playing one (none when it is NULL).
    static void SetPlayingMovie(Movie* holder);
    // The application's poll: a playing movie whose player ended is
    // disposed of, its holder cleared.
    static void Poll();
    static Movie* GetPlayingHolder() { return cPlayingHolder; }

private:
    static inline Boolean cInitialized = FALSE;
    static inline Boolean cAvailable = FALSE;
    static inline Movie* cPlayingHolder = nullptr;
    static inline Movie cPlayingMovie = nullptr;
};
