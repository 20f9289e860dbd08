// The graphics importer of the window system: a picture file or picture
// bytes (PNG, JPEG, GIF or another form the window system reads), opened
// without decoding, that answers its natural size and draws itself scaled
// into a rectangle of a port, inside the port's clip.
//
// The importer owns a copy of the bytes; a path is read when asked. Every
// failure is an error code, never an exception or an assertion: the bytes
// come from files of the settings folder. kImageImporterCannotRead: no
// such file, or not a picture; kImageImporterTooLarge: more pixels than
// the importer was made to accept (known before anything is decoded).
#pragma once

#include <string>

#include "XGeometry.h"
#include "XTypes.h"

class XGraphics;

class XImageImporter {
public:
    enum : OSErr { kImageImporterCannotRead = -8969, kImageImporterTooLarge = -8970 };
    // Pictures of up to 4096 x 4096 pixels by default.
    static constexpr SInt64 kDefaultMaxPixels = SInt64(4096) * 4096;

    static XImageImporter* NewFromFile(const std::string& path, SInt64 maxPixels = kDefaultMaxPixels);
    static XImageImporter* NewFromData(const void* data, SInt32 size, SInt64 maxPixels = kDefaultMaxPixels);
    ~XImageImporter() = default;
    XImageImporter(const XImageImporter&) = delete;
    XImageImporter& operator=(const XImageImporter&) = delete;

    // 0, 0, height, width; an error leaves bounds as they were.
    OSErr GetNaturalBounds(Rect* bounds) const;
    // Scaled into dest (local coordinates of the port); nothing drawn on
    // an error. Without a window system the picture is read and nothing
    // drawn.
    OSErr Draw(XGraphics* port, const Rect& dest) const;

private:
    XImageImporter() = default;

    std::string itsPath;
    std::string itsData;
    Boolean itsFromFile = FALSE;
    SInt64 itsMaxPixels = kDefaultMaxPixels;
};
