// Apple events inside one process: a descriptor is a typed value (bytes),
// a list of descriptors, or an event whose parameters and attributes are
// keyed descriptors. The GUI posts them to itself (start-up's open
// application and open documents, the quit that SIGTERM becomes) and the
// framework reads them with the Apple Event Manager's calls below, which
// answer the Manager's error codes.
//
// Coercion: a descriptor converts to its own type or to typeWildCard as
// is; text and 32-bit integers convert to each other (text holding a
// decimal number only); anything else fails with errAECoercionFail.
// Lists and events are values: copying one copies everything in it.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "XTypes.h"

struct XAEDesc {
    OSType descriptorType;
    std::vector<UInt8> data;
    std::vector<XAEDesc> items;
    std::vector<std::pair<OSType, XAEDesc>> parameters;
    std::vector<std::pair<OSType, XAEDesc>> attributes;

    XAEDesc();
};
typedef XAEDesc AEDesc;
typedef XAEDesc AEDescList;
typedef XAEDesc AppleEvent;
typedef OSType DescType;
typedef OSType AEKeyword;
typedef OSType AEEventClass;
typedef OSType AEEventID;

enum : OSType {
    typeNull = FourCC("null"),
    typeWildCard = FourCC("****"),
    typeChar = FourCC("TEXT"),
    typeSInt32 = FourCC("long"),
    typeType = FourCC("type"),
    typeAEList = FourCC("list"),
    typeAppleEvent = FourCC("aevt"),
    // A file by its path (UTF-8 bytes): the open and print events' items.
    typeFilePath = FourCC("fpth"),
    keyDirectObject = FourCC("----"),
    keyEventClassAttr = FourCC("evcl"),
    keyEventIDAttr = FourCC("evid"),
    keyMissedKeywordAttr = FourCC("miss"),
    kCoreEventClass = FourCC("aevt"),
    kAEOpenApplication = FourCC("oapp"),
    kAEOpenDocuments = FourCC("odoc"),
    kAEPrintDocuments = FourCC("pdoc"),
    kAEQuitApplication = FourCC("quit"),
    kAEShowPreferences = FourCC("pref")
};

enum : OSErr {
    errAECoercionFail = -1700,
    errAEDescNotFound = -1701,
    errAEWrongDataType = -1703,
    errAEEventNotHandled = -1708,
    errAEIllegalIndex = -1719
};

// Makers.
XAEDesc XAEMakeText(const std::string& text);
XAEDesc XAEMakeSInt32(SInt32 value);
XAEDesc XAEMakeFilePath(const std::string& path);
XAEDesc XAEMakeList(std::vector<XAEDesc> items);
AppleEvent XAEMakeEvent(AEEventClass eventClass, AEEventID eventID);
void XAEPutParam(AppleEvent* event, AEKeyword keyword, XAEDesc value);

// The Manager's calls.
OSErr AECoerceDesc(const AEDesc* desc, DescType toType, AEDesc* result);
OSErr AEGetParamDesc(const AppleEvent* event, AEKeyword keyword, DescType desiredType, AEDesc* result);
// Copies at most maximumSize bytes; actualSize is the whole size.
OSErr AEGetParamPtr(const AppleEvent* event, AEKeyword keyword, DescType desiredType, DescType* typeCode,
                    void* dataPtr, SInt32 maximumSize, SInt32* actualSize);
OSErr AEGetAttributePtr(const AppleEvent* event, AEKeyword keyword, DescType desiredType, DescType* typeCode,
                        void* dataPtr, SInt32 maximumSize, SInt32* actualSize);
OSErr AEPutParamPtr(AppleEvent* event, AEKeyword keyword, DescType type, const void* dataPtr, SInt32 size);
OSErr AECountItems(const AEDescList* list, SInt32* count);
// index from 1.
OSErr AEGetNthPtr(const AEDescList* list, SInt32 index, DescType desiredType, AEKeyword* keyword,
                  DescType* typeCode, void* dataPtr, SInt32 maximumSize, SInt32* actualSize);
OSErr AEDisposeDesc(AEDesc* desc);
