// The one store of every icon a map vertex can show (gIconDatabase): the
// built-in black-and-white icons of the program's resources ('pIC#' 128
// lists their 'ICN#' ids), and the PNG and JFIF JPEG files of the settings
// folder's "Custom Icons" folder, which form the icon set "Custom Icons".
//
// Each entry has a number (1-based, its position after the last sort; 0 is
// no icon), the index of its icon set (0: the built-in set "", else 1-based
// into the set names), and a resource id or kind: an 'ICN#' id (0 or
// more), kPictureIcon or kImageFileIcon. Numbers change whenever the store
// is sorted again (CheckForNewIcons); maps and clients name icons by set
// and file name (GetIconName, FindIconIDByName), and map files keep the
// set and image file names through the two code-to-name maps.
//
// Set and image file names compare ignoring case and white space, except
// HasFileName(set) (case only) and the file names of image icons (exact).
//
// Outside input: names from map files, clients and web addresses reach the
// store only through RegisterOriginalIcon and RegisterImageFileIcon (and
// the look-ups, which add nothing). A name holding "/" or NUL, or that is
// "." or "..", is refused there, and at most kMaxOutsideIcons entries are
// ever added that way (entries are never removed while the program runs).
// An image file is read through its descriptor, never through a link,
// only when it is a regular file of at most kMaxImageFileBytes and its
// header names at most kMaxImagePixels pixels, kMaxImageSide on each side
// (sizes are 16-bit); any other is measured as
// 10 x 10 and draws nothing, with one debug line each time.
//
// The remote and web layers use the store through RIconID's static
// operations (the icon set XML, the set list) and RIconID(name) with
// SaveIconAsPNG.
//
// Main thread only.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "CObject.h"
#include "XFile.h"
#include "XGeometry.h"

class CCodeNameMap;
class CStream;
class XGraphics;

class CIconDatabase : public CObject {
public:
    static constexpr SInt16 kPictureIcon = SInt16(0xF001);    // -4095
    static constexpr SInt16 kImageFileIcon = SInt16(0xF002);  // -4094
    static constexpr SInt16 kBuiltInListID = 128;            // 'pIC#'
    static constexpr SInt16 kFallbackIconID = 1000;          // 'ICN#'
    static constexpr SInt32 kMaxOutsideIcons = 4096;
    static constexpr SInt32 kMaxImageFileBytes = 8 * 1024 * 1024;
    static constexpr SInt32 kMaxImageSide = 1024;
    static constexpr SInt64 kMaxImagePixels = SInt64(kMaxImageSide) * kMaxImageSide;

    // Loads the built-in icons (-192 when 'pIC#' 128 is missing) and the
    // custom icons, then sorts and numbers them.
    void IIconDatabase();
    void Dispose() override;

    // Scans the custom icon folder again; when it added icons, sorts and
    // renumbers. True when icons were added.
    Boolean CheckForNewIcons();

    // --- Building
    SInt32 AddOriginalIcon(const unsigned char* set, SInt16 resID, Handle data);
    SInt32 AddPictureIcon(const unsigned char* set, Handle picture);
    // The file is copied; no check that it decodes.
    SInt32 AddImageFileIcon(const unsigned char* set, const XFile* file);
    // The file of that name in the custom icon folder; 0 when the name is
    // refused (see above) or there is no such folder.
    SInt32 AddImageFileIcon(const unsigned char* set, const unsigned char* fileName);
    // The image icon of that file (by path), else a new one whose set is
    // named after the file.
    SInt32 SetIconImageFile(const XFile* file);
    // The registering forms for names from outside: the existing icon, else
    // a new one, else 0 (name refused, or the cap reached).
    SInt32 RegisterOriginalIcon(const unsigned char* set, SInt16 resID);
    SInt32 RegisterImageFileIcon(const unsigned char* set, const unsigned char* fileName, SInt16 kind);
    // No "/", NUL, "." or "..".
    static Boolean IsAcceptableName(const unsigned char* name);
    // A regular file (read without following a link) that begins as a PNG
    // or a JFIF JPEG does: the image files the custom icon folder takes.
    static Boolean IsImageFile(const XFile* file);

    void BuildIconFileMap();
    CCodeNameMap* GetIconFileMap() const { return itsIconFileMap; }
    CCodeNameMap* GetImageFileMap() const { return itsImageFileMap; }
    void SortIcons();
    void AssignIconIDs();

    // --- Look-ups
    SInt32 GetIconCount() const { return SInt32(itsIcons.size()); }
    SInt32 GetOutsideIconCount() const { return itsOutsideCount; }
    // The entry's position, 0 when unknown.
    SInt32 LookupIconID(SInt32 number) const;
    // 0 for the empty name, the set's index, or -1.
    SInt16 LookupFileName(const unsigned char* set) const;
    SInt16 LookupImageFileName(const unsigned char* name) const;
    Boolean HasIconSet(const unsigned char* set) const { return LookupFileName(set) >= 0; }
    Boolean HasFileName(const unsigned char* set) const;
    Boolean HasFileName(const unsigned char* set, const unsigned char* file) const;
    SInt16 GetFileNameCount() const { return SInt16(itsSetNames.size()); }
    void GetNthFileName(SInt16 n, unsigned char* name) const;
    SInt32 GetIconCount(const unsigned char* set) const;
    SInt32 GetNthIconID(SInt32 n, const unsigned char* set) const;
    SInt32 LookupIconIndex(SInt32 number, const unsigned char* set) const;
    SInt16 GetIconFileID(SInt32 number) const;
    SInt16 GetImageFileID(SInt32 number) const;
    SInt16 GetIconResID(SInt32 number) const;
    void GetFileName(SInt32 number, unsigned char* text) const;
    Boolean GetIconImageFile(SInt32 number, XFile* file) const;
    SInt32 FindIconID(const unsigned char* set, SInt16 resID) const;
    SInt32 FindIconID(const unsigned char* set, const unsigned char* fileName, SInt16 kind) const;
    // An old shape code (> 0; below 128 it is offset by 511): the built-in
    // icon of that id, else any icon of that id, else 0.
    SInt32 ConvertOldIconID(SInt16 shape) const;
    // The entry's 'ICN#' bits and kind; the fallback 'ICN#' 1000 with kind
    // 0 for an unknown number or an entry without data.
    Handle GetIconDataHandle(SInt32 number, SInt16* kind) const;

    // --- Names
    void GetIconName(SInt32 number, unsigned char* text) const;
    SInt32 FindIconIDByName(const unsigned char* name) const;

    // --- Drawing, on gXGraphics
    void CalcIconSize(SInt32 number, SInt16* width, SInt16* height) const;
    void DrawIcon(SInt32 number, Point where, SInt16 width, SInt16 height, Boolean highlighted,
                  Boolean standalone = FALSE) const;
    // A new handle of PNG bytes (the caller's); the current target is put
    // back on every path.
    Handle SaveIconAsPNG(SInt32 number) const;

    // --- Icon set XML (remote access)
    // False, and one empty element, for an unknown set.
    Boolean SaveIconSetXML(CStream* stream, const unsigned char* set) const;
    void SaveIconSetList(CStream* stream) const;

    // The custom icon folder ("Custom Icons" in the settings folder).
    static Boolean GetIconFolder(XFile* folder);

    // Makes gIconDatabase at the server core's start (which then fails
    // with -192 when the program has no built-in icon list) and disposes
    // it at the end.
    static void InstallInServerCore();

protected:
    ~CIconDatabase() override = default;

private:
    struct IconEntry {
        SInt32 iconID = 0;
        SInt16 fileIndex = 0;
        SInt16 resID = 0;
        Handle data = nullptr;                // 'ICN#' bits (owned)
        std::unique_ptr<XFile> imageFile;     // image icons
        SInt16 imageIndex = 0;
    };
    friend class MyIconLoader;

    void LoadBuiltInIcons();
    // The number of icons added.
    SInt32 LoadCustomIcons();
    SInt16 AddFileName(const unsigned char* set);
    SInt16 AddImageFileName(const unsigned char* name);
    const IconEntry* Entry(SInt32 number) const;
    void GetXMLName(const IconEntry& entry, unsigned char* text) const;
    // The image icon's picture; NULL when the file cannot be read or decoded.
    std::unique_ptr<XGraphics> LoadImage(const IconEntry& entry) const;
    static void DisposeIconEntry(IconEntry* entry);
    static UInt32 IconKey(SInt16 fileIndex, SInt16 resID) { return UInt32(UInt16(fileIndex)) << 16 | UInt16(resID); }
    // The first entry of each set and id, in array order.
    void RebuildIconIndex();

    std::vector<IconEntry> itsIcons;
    std::vector<std::string> itsSetNames;
    std::vector<std::string> itsImageFileNames;
    // Look-ups that maps of many vertices and outside names repeat: the
    // position (0-based) of the first entry by set and id, and the index of
    // each set and image file name by its folded form.
    std::unordered_map<UInt32, size_t> itsIconIndex;
    std::unordered_map<std::string, SInt16> itsSetIndex;
    std::unordered_map<std::string, SInt16> itsImageFileIndex;
    CCodeNameMap* itsIconFileMap = nullptr;
    CCodeNameMap* itsImageFileMap = nullptr;
    Handle itsFallback = nullptr;
    SInt32 itsOutsideCount = 0;
};

extern CIconDatabase* gIconDatabase;
