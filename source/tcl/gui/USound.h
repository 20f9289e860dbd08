// Sounds of the GUI: at most one sound resource and one sound file play at
// a time, and starting either stops both. Both play through the outside
// player of UMovies (a sound file as a movie; a sound resource's bytes
// written to a file of our own first), so without a player or audio the
// answer is an error code (kErrFileNotFound: no player) and nothing throws.
//
// The program's sounds are .au files, kept as resources of type 'Snds';
// a sound resource file is a resource file holding them (the first one
// plays). Volumes are 0 to 256 (full); a resource plays louder values up
// to 512. The player stands in for a Sound Manager 3.2 (0x0320): it has a
// volume per channel, and sound headers are read here. The system's
// volume is the sound server's ("pactl", found through the launcher).
// Main thread only.
#pragma once

#include "UMovies.h"
#include "XFile.h"

class USound {
public:
    static constexpr ResType kSoundType = FourCC("Snds");
    enum : SInt32 { kSoundMaxVolume = 256 };
    // The sound could not be written to a file for the player.
    enum : SInt16 { kErrIO = -36 };

    // sound NULL only stops what is playing. 0 when started.
    static SInt16 PlaySoundResource(Handle sound, SInt32 volume);
    // id 0 / an empty name stops; -192 when there is no such resource.
    static SInt16 PlaySoundResourceID(SInt16 id, SInt32 volume);
    static SInt16 PlaySoundResourceName(const unsigned char* name, SInt32 volume);
    // Ends the resource's player at once; the playing sound is released
    // (as a resource when it is one, else disposed) unless it is keep.
    static SInt16 StopPlayingSoundResource(Handle keep);

    // file given, volume 0 to 256 (assertions).
    static SInt16 PlaySoundFile(XFile* file, SInt32 volume);
    static void StopPlayingSoundFile();
    static void StopPlaying();

    // Plays the first sound resource of the resource file (none: 0 and
    // nothing plays); the file is closed again. An exception is logged
    // and its code returned.
    static SInt16 PlaySoundResourceFile(XFile* file, SInt32 volume);

    // The sound's format code and the byte offset of its samples: 0, or
    // the error of the header (see XSoundFormat). sound must be given.
    static SInt16 ParseSoundResource(Handle sound, OSType* format, SInt32* offset);
    // -50 for an empty name, -192 when there is no such sound resource.
    static SInt16 ParseSoundResourceName(const unsigned char* name, OSType* format, SInt32* offset);

    // major * 256 + the minor-revision byte; asked once.
    static SInt32 GetSoundManagerVersion();
    // The system's output volume (its first channel) on the 0-to-256
    // scale; 256 when it cannot be read.
    static SInt32 GetDefaultSoundVolume();

    static Handle GetPlayingSound() { return cPlayingSound; }
    static Movie GetSoundChannel() { return cSoundChannel; }
    static Movie GetPlayingMovie() { return cPlayingMovie; }

private:
    static inline Movie cSoundChannel = nullptr;
    static inline Handle cPlayingSound = nullptr;
    static inline Boolean cPlayingIsResource = FALSE;
    static inline Movie cPlayingMovie = nullptr;
    static inline SInt32 cSndMgrVersion = -1;
};
