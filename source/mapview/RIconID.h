// The value by which the rest of the system names an icon: its number in
// the icon store (gIconDatabase), 0 for none. Every question is forwarded
// to the store. Numbers change when the store is sorted again, so maps and
// clients name icons by GetName and RIconID(name), never by number.
//
// The name and set constructors take outside input: a name the store
// refuses ("/", "." or "..", or past the cap of new icons) gives the
// invalid icon 0, never an assertion. Without a store every icon is 0 and
// every question answers as for an unknown icon.
//
// The remote layer's icon commands use only this class: SaveIconSetXML
// and SaveIconSetList (each looks for new custom icons first), and
// RIconID(name).SaveIconAsPNG().
#pragma once

#include "XFile.h"
#include "XGeometry.h"
#include "XTypes.h"

class CCodeNameMap;
class CStream;

class RIconID {
public:
    RIconID() = default;
    explicit RIconID(SInt32 number) : itsNumber(number) {}
    // By name (CIconDatabase::FindIconIDByName); adds nothing.
    explicit RIconID(const unsigned char* name);
    // The icon of that id in the named set, registered when new.
    RIconID(const unsigned char* set, SInt16 resourceID);
    // The image icon of that set and file name, registered (as the custom
    // icon folder's file of that name) when new.
    RIconID(const unsigned char* set, const unsigned char* fileName, SInt16 kind);

    SInt32 GetNumber() const { return itsNumber; }
    Boolean IsValid() const { return itsNumber != 0; }
    bool operator==(const RIconID& other) const = default;

    void GetName(unsigned char* text) const;
    void GetFileName(unsigned char* text) const;
    SInt16 GetFileID() const;
    SInt16 GetImageFileID() const;
    SInt16 GetResID() const;
    Boolean GetImageFile(XFile* file) const;
    void SetImageFile(const XFile* file);
    void CalcSize(SInt16* width, SInt16* height) const;
    void DrawIcon(Point where, SInt16 width, SInt16 height, Boolean dimmed) const;
    // A new handle of PNG bytes (the caller's), or NULL without a store.
    Handle SaveIconAsPNG() const;

    // An old numeric shape: its icon's number, else the shape itself; 0
    // or less is no icon (0).
    static SInt32 ConvertOldIconID(SInt16 shape);
    static CCodeNameMap* GetIconFileMapHandle();
    static CCodeNameMap* GetImageFileMapHandle();
    static Boolean HasIconSetName(const unsigned char* name);
    static Boolean SaveIconSetXML(CStream* stream, const unsigned char* set);
    static void SaveIconSetList(CStream* stream);

private:
    SInt32 itsNumber = 0;
};
