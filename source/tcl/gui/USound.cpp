/*
 * Keeps two playback slots: cSoundChannel with its handle cPlayingSound for a sound resource, and
 * cPlayingMovie for a file on disk. The calls by ID, name and resource file find a handle and pass
 * it to PlaySoundResource, which stops both slots, writes the bytes to a temporary file and starts
 * a player on it. PlaySoundFile plays the file in place and registers its movie, so UMovies::Poll
 * empties that slot when the player ends. The resource slot is not registered and stays filled
 * until the next stop.
 */
#include "USound.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "CResFile.h"
#include "SKHandleLock.h"
#include "UResource.h"
#include "XBundle.h"
#include "XLauncher.h"
#include "XMemory.h"
#include "XPlatform.h"
#include "XSoundFormat.h"
#include "XString.h"

namespace {

// The sound's bytes in a new file of our own; "" when it cannot be written.
std::string WriteSoundFile(Handle sound) {
    const char* folder = getenv("TMPDIR");
    // TMPDIR counts only when it is an absolute path.
    std::string path = std::string(folder && *folder == '/' ? folder : "/tmp") + "/tq-sound-XXXXXX.au";
    // The 3 is the length of ".au", which mkstemps keeps while it replaces the X's before it.
    int fd = mkstemps(path.data(), 3);
    if (fd < 0) return "";
    // The lock must outlast the loop, since bytes points straight into the handle's block.
    SKHandleLock lock(sound);
    const char* bytes = *sound;
    SInt32 left = XGetHandleSize(sound);
    while (left > 0) {
        // write may take only part: if 65536 of 70000 bytes go out, the next round writes the
        // other 4464.
        ssize_t n = write(fd, bytes, size_t(left));
        if (n <= 0) break;
        bytes += n;
        left -= SInt32(n);
    }
    close(fd);
    if (left > 0) {
        unlink(path.c_str());
        return "";
    }
    return path;
}

enum : SInt32 { kSoundManager32 = 0x0320, kSoundManager30 = 0x0300 };

// A program built without resources (a test's) has no sound resources.
Boolean IsResource(Handle h) {
    Str255 name;
    return XBundle::ProgramHasResources() && UResource::LookupResourceName(h, name) == 0;
}

}  // namespace

// Stops the player before the sound is given up. keep protects a handle that is about to be played
// again from being freed here; the slot is emptied either way.
SInt16 USound::StopPlayingSoundResource(Handle keep) {
    if (cSoundChannel) {
        UMovies::DisposeMovie(cSoundChannel);
        cSoundChannel = nullptr;
    }
    if (cPlayingSound && cPlayingSound != keep) {
        if (cPlayingIsResource)
            UResource::ReleaseResource(cPlayingSound);
        else
            XDisposeHandle(cPlayingSound);
    }
    cPlayingSound = nullptr;
    cPlayingIsResource = FALSE;
    return 0;
}

// Takes over the handle, even on failure: the slot holds it from here on, and a later stop or the
// error path below releases or disposes of it.
SInt16 USound::PlaySoundResource(Handle sound, SInt32 volume) {
    StopPlayingSoundFile();
    if (SInt16 err = StopPlayingSoundResource(sound)) return err;
    if (!sound) return 0;
    cPlayingSound = sound;
    cPlayingIsResource = IsResource(sound);
    std::string file = WriteSoundFile(sound);
    // The file is passed a second time as ownFile, so DisposeMovie deletes it together with the
    // movie.
    SInt32 err = file.empty() ? SInt32(kErrIO) : UMovies::NewMovie(file, std::min<SInt32>(volume, 512), &cSoundChannel, file);
    if (err != 0) {
        // Without a movie no record owns the temporary file, so it is removed here.
        if (!file.empty() && !cSoundChannel) unlink(file.c_str());
        StopPlayingSoundResource(nullptr);
        return SInt16(err);
    }
    return 0;
}

SInt16 USound::PlaySoundResourceID(SInt16 id, SInt32 volume) {
    if (id == 0) return PlaySoundResource(nullptr, volume);
    Handle sound = XBundle::ProgramHasResources() ? UResource::GetResource(kSoundType, id) : nullptr;
    if (!sound) return SInt16(kErrResNotFound);
    return PlaySoundResource(sound, volume);
}

SInt16 USound::PlaySoundResourceName(const unsigned char* name, SInt32 volume) {
    if (!name || name[0] == 0) return PlaySoundResource(nullptr, volume);
    Handle sound = XBundle::ProgramHasResources() ? UResource::GetResourceByName(kSoundType, name) : nullptr;
    if (!sound) return SInt16(kErrResNotFound);
    return PlaySoundResource(sound, volume);
}

SInt16 USound::PlaySoundFile(XFile* file, SInt32 volume) {
    XAssertText(file, "file");
    XAssertText(volume >= 0 && volume <= kSoundMaxVolume, "volume >= 0 && volume <= kSoundMaxVolume");
    StopPlayingSoundFile();
    if (SInt16 err = StopPlayingSoundResource(nullptr)) return err;
    XAssertText(cPlayingMovie == nullptr, "cPlayingMovie == NULL");
    XString path(256);
    file->GetFullPath(&path);
    // No ownFile is given, so disposing of the movie leaves the user's file on disk.
    SInt32 err = UMovies::NewMovie(path.GetCStr(), volume, &cPlayingMovie);
    if (err != 0) return SInt16(err);
    XAssertText(cPlayingMovie != nullptr, "cPlayingMovie != NULL");
    // The movie service disposes of it when it has ended.
    UMovies::SetPlayingMovie(&cPlayingMovie);
    return 0;
}

void USound::StopPlayingSoundFile() {
    if (!cPlayingMovie) return;
    UMovies::DisposeMovie(cPlayingMovie);
    // DisposeMovie gets a copy of the pointer and clears only the fields of UMovies, so this one
    // must be cleared here.
    cPlayingMovie = nullptr;
}

void USound::StopPlaying() {
    StopPlayingSoundResource(nullptr);
    StopPlayingSoundFile();
}

SInt16 USound::PlaySoundResourceFile(XFile* file, SInt32 volume) {
    try {
        CResFile* resFile = CResFile::OpenInputFile(file);
        Handle sound = nullptr;
        // The inner handler closes the file and rethrows; the outer one turns the exception into
        // the returned code.
        try {
            if (resFile->CountResources(kSoundType) > 0)
                sound = resFile->GetResource(kSoundType, resFile->GetIndResourceID(kSoundType, 1, nullptr));
        } catch (...) {
            resFile->Dispose();
            throw;
        }
        // The sound is the caller's copy: it outlives the file.
        resFile->Dispose();
        if (!sound) return 0;
        return PlaySoundResource(sound, volume);
    } catch (...) {
        SInt32 code = XCaughtException();
        XCatchLog();
        return SInt16(code);
    }
}

SInt16 USound::ParseSoundResource(Handle sound, OSType* format, SInt32* offset) {
    XAssertText(sound, "sndResource");
    if (GetSoundManagerVersion() < kSoundManager32) return -1;
    SKHandleLock lock(sound);
    return XSoundFormat::ParseAuHeader(*sound, XGetHandleSize(sound), format, offset);
}

SInt16 USound::ParseSoundResourceName(const unsigned char* name, OSType* format, SInt32* offset) {
    if (!name || name[0] == 0) return kErrParam;
    Handle sound = XBundle::ProgramHasResources() ? UResource::GetResourceByName(kSoundType, name) : nullptr;
    if (!sound) return SInt16(kErrResNotFound);
    SInt16 err = ParseSoundResource(sound, format, offset);
    UResource::ReleaseResource(sound);
    return err;
}

SInt32 USound::GetSoundManagerVersion() {
    // -1 means not asked yet. 0x0320 is 3 * 256 + 32, or 800.
    if (cSndMgrVersion < 0) cSndMgrVersion = kSoundManager32;
    return cSndMgrVersion;
}

SInt32 USound::GetDefaultSoundVolume() {
    if (GetSoundManagerVersion() < kSoundManager30) return kSoundMaxVolume;
    // A server that does not answer within the second must not hold the
    // program up.
    std::string report;
    if (XLauncher::RunForOutput({"pactl", "get-sink-volume", "@DEFAULT_SINK@"}, &report, 4096, 1000) != 0)
        return kSoundMaxVolume;
    SInt32 volume;
    // A report that cannot be parsed counts as full volume, like a failed command.
    return XSoundFormat::ParseVolumeReport(report, &volume) ? volume : SInt32(kSoundMaxVolume);
}
