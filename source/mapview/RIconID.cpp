// Icon identifiers (see RIconID.h).
#include "RIconID.h"

#include "CIconDatabase.h"
#include "UString.h"
#include "XPlatform.h"

// Without an icon database the constructors leave itsNumber at its initial value, so an icon can
// be made before the database exists, but it is not looked up later.
RIconID::RIconID(const unsigned char* name) {
    if (gIconDatabase) itsNumber = gIconDatabase->FindIconIDByName(name);
}

RIconID::RIconID(const unsigned char* set, SInt16 resourceID) {
    if (gIconDatabase) itsNumber = gIconDatabase->RegisterOriginalIcon(set, resourceID);
}

RIconID::RIconID(const unsigned char* set, const unsigned char* fileName, SInt16 kind) {
    if (gIconDatabase) itsNumber = gIconDatabase->RegisterImageFileIcon(set, fileName, kind);
}

// Writes a name in either case, so the caller need not check for the database.
void RIconID::GetName(unsigned char* text) const {
    if (gIconDatabase)
        gIconDatabase->GetIconName(itsNumber, text);
    else
        UString::CopyPString("0.png"_p, text);
}

void RIconID::GetFileName(unsigned char* text) const {
    // Emptied first, so the caller gets an empty string, not leftover bytes, when there is no
    // database.
    text[0] = 0;
    if (gIconDatabase) gIconDatabase->GetFileName(itsNumber, text);
}

SInt16 RIconID::GetFileID() const { return gIconDatabase ? gIconDatabase->GetIconFileID(itsNumber) : 0; }

SInt16 RIconID::GetImageFileID() const { return gIconDatabase ? gIconDatabase->GetImageFileID(itsNumber) : 0; }

SInt16 RIconID::GetResID() const { return gIconDatabase ? gIconDatabase->GetIconResID(itsNumber) : 0; }

Boolean RIconID::GetImageFile(XFile* file) const {
    return gIconDatabase && gIconDatabase->GetIconImageFile(itsNumber, file);
}

// Switches this object to the number the database returns for the file; other RIconID objects keep
// theirs.
void RIconID::SetImageFile(const XFile* file) {
    if (gIconDatabase) itsNumber = gIconDatabase->SetIconImageFile(file);
}

// Without a database, width and height are not written, so the caller should set them beforehand.
void RIconID::CalcSize(SInt16* width, SInt16* height) const {
    if (gIconDatabase) gIconDatabase->CalcIconSize(itsNumber, width, height);
}

void RIconID::DrawIcon(Point where, SInt16 width, SInt16 height, Boolean dimmed) const {
    if (gIconDatabase) gIconDatabase->DrawIcon(itsNumber, where, width, height, dimmed);
}

Handle RIconID::SaveIconAsPNG() const { return gIconDatabase ? gIconDatabase->SaveIconAsPNG(itsNumber) : nullptr; }

SInt32 RIconID::ConvertOldIconID(SInt16 shape) {
    if (shape <= 0) return 0;
    // A shape the database does not convert keeps its own number: 12 stays 12 when the lookup
    // gives 0. Zero and negative shapes give 0 without a lookup.
    SInt32 number = gIconDatabase ? gIconDatabase->ConvertOldIconID(shape) : 0;
    return number ? number : shape;
}

CCodeNameMap* RIconID::GetIconFileMapHandle() {
    // From here on the database is required and asserted, where the methods above do without it.
    XAssert(gIconDatabase);
    CCodeNameMap* map = gIconDatabase->GetIconFileMap();
    XAssertText(map, "map");
    return map;
}

CCodeNameMap* RIconID::GetImageFileMapHandle() {
    XAssert(gIconDatabase);
    CCodeNameMap* map = gIconDatabase->GetImageFileMap();
    XAssertText(map, "map");
    return map;
}

Boolean RIconID::HasIconSetName(const unsigned char* name) {
    XAssert(gIconDatabase);
    return gIconDatabase->HasIconSet(name);
}

Boolean RIconID::SaveIconSetXML(CStream* stream, const unsigned char* set) {
    XAssert(gIconDatabase);
    // Has to come before the save, so that the database has looked for new icons by the time the
    // set is written.
    gIconDatabase->CheckForNewIcons();
    return gIconDatabase->SaveIconSetXML(stream, set);
}

void RIconID::SaveIconSetList(CStream* stream) {
    XAssert(gIconDatabase);
    gIconDatabase->CheckForNewIcons();
    gIconDatabase->SaveIconSetList(stream);
}
