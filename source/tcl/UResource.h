// Services over the program's own resources (XBundle::ApplicationResFile):
// resources by type and number or name, texts, indexed strings, the tables
// that map menu items to command values, mutable copies of templates, and
// the packing of a folder of files into a resource file and back.
//
// Resource layouts read here:
//   STR#  16-bit count, then that many length-prefixed strings
//   STRi  8-byte pairs: 32-bit key, 32-bit value
//   MENu  32-bit values, the n-th being the value of menu item n
// All numbers high byte first.
#pragma once

#include "CArray.h"
#include "XBundle.h"
#include "XFile.h"

struct MutableResourceItem {
    Handle h;
    ResType type;
    SInt16 id;
};

class UResource {
public:
    typedef void (*ResourceProc)(Handle h, void* refCon);
    typedef Boolean (*ResourceTest)(Handle h, void* refCon);

    // NULL when absent. The handles stay the resource file's.
    static Handle GetResource(ResType type, SInt16 id);
    static Handle GetResourceByName(ResType type, const unsigned char* name);
    static Handle GetTEXTResource(SInt16 id);
    static Handle GetSTYLResource(SInt16 id);
    static Handle GetDLOGResource(SInt16 id);
    static Handle GetDITLResource(SInt16 id);
    // The resource's name (empty when none); returns the resource error.
    static SInt16 LookupResourceName(Handle h, unsigned char* name);
    static void DetachResource(Handle h);
    static void ReleaseResource(Handle h);

    static void DoForAppResources1(ResType type, ResourceProc proc, void* refCon);
    static void DoForAllResources1(ResType type, ResourceProc proc, void* refCon);
    // The first resource passing the test; the ones rejected are released.
    static Handle FindAppResource1(ResType type, ResourceTest test, void* refCon);

    static SInt16 GetIndStringCount(SInt16 id);
    static void GetIndString(unsigned char* string, SInt16 id, SInt16 index);
    static Boolean TCLGetIndMapping(SInt32* value, SInt16 id, SInt32 key);
    static Boolean TCLMenuItemToValue(SInt16 menuID, SInt16 item, SInt32* value);
    static Boolean TCLMenuValueToItem(SInt16 menuID, SInt32 value, SInt16* item);
    // No menus exist in this program: the text is always empty (false).
    static Boolean TCLMenuItemToText(SInt16 menuID, SInt16 item, unsigned char* text);
    static Boolean TCLMenuValueToText(SInt16 menuID, SInt32 value, unsigned char* text);

    // A detached copy the caller may change, the same handle for the same
    // type and number until released; error -192 when there is no such
    // resource.
    static Handle GetMutableResource(ResType type, SInt16 id);
    static Handle GetMutableWindowResource(SInt16 id);
    static Handle GetMutableControlResource(SInt16 id);
    static void ReleaseMutableResource(Handle theResource);

    // Every visible file directly in the folder becomes a resource of
    // `resType` named after it, numbered from 128 in the order the folder
    // lists them.
    static void FlattenDirectory(XFile* folderSpec, ResType resType, XFile* fileSpec, OSType creator,
                                 OSType fileType);
    // Every named resource of `resType` becomes a new file of that name in
    // the folder, under that name only once it is whole; existing files are
    // never overwritten, and names that cannot be file names ("", ".",
    // "..", or holding "/") are refused.
    static void ExpandIntoDirectory(XFile* resFile, ResType resType, XFile* folder);
    // The same from the program's own resources; never throws (errors are
    // logged).
    static void ExpandIntoDirectory(ResType resType, XFile* folder);
    // The same into the new folder `folder`, which appears only once every
    // file is in it: a failure (a full disk, say) leaves no folder of that
    // name, and throws.
    static void ExpandIntoNewDirectory(XFile* resFile, ResType resType, XFile* folder);
    static void ExpandIntoNewDirectory(ResType resType, XFile* folder);

    static CArray* cMutableResources;
};
