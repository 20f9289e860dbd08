/*
 * Reads an incoming event's parameters with the Apple Event Manager's calls and puts text into its
 * reply. IAppleEvent has to run first: it stores the two descriptor pointers, without copying,
 * that the other methods work on. The single-value readers turn a Manager error into FALSE or a
 * throw, as the caller asks, while the list readers throw on an error. Both list extractors fetch
 * the list through GetDescList and then walk it by index, from 1.
 */
#include "CAppleEvent.h"

#include <cstring>

#include "CArray.h"
#include "XFile.h"
#include "XMemory.h"
#include "XPlatform.h"

void CAppleEvent::IAppleEvent(const AppleEvent* event, AppleEvent* reply, SInt32 refcon, AEEventClass eventClass,
                              AEEventID eventID) {
    itsEvent = event;
    itsReply = reply;
    itsRefCon = refcon;
    itsClass = eventClass;
    itsID = eventID;
    interacted = FALSE;
    itsErrorResult = 0;
}

// The missed-keyword attribute exists while some required parameter is still unread, so failing to
// find it is the good answer. Call this after the reads; asked earlier, it answers FALSE for an
// event that has required parameters.
Boolean CAppleEvent::GotRequiredParams() {
    DescType type;
    SInt32 size;
    return AEGetAttributePtr(itsEvent, keyMissedKeywordAttr, typeWildCard, &type, nullptr, 0, &size) ==
           errAEDescNotFound;
}

Boolean CAppleEvent::GetStringParam(AEKeyword keyword, unsigned char* string, Boolean required) {
    SInt32 size = 0;
    OSErr err = AEGetParamPtr(itsEvent, keyword, typeChar, nullptr, string + 1, 255, &size);
    if (err != 0) {
        string[0] = 0;
        if (required) XThrow(err);
        return FALSE;
    }
    // The Manager reports the parameter's full length even when it copied less: a text of 300
    // bytes arrives cut to 255, and the length byte must say 255.
    string[0] = UInt8(std::min<SInt32>(size, 255));
    return TRUE;
}

Boolean CAppleEvent::GetIntegerParam(AEKeyword keyword, SInt32* value, Boolean required) {
    *value = 0;
    SInt32 size = 0;
    OSErr err = AEGetParamPtr(itsEvent, keyword, typeSInt32, nullptr, value, sizeof *value, &size);
    if (err != 0) {
        *value = 0;
        if (required) XThrow(err);
        return FALSE;
    }
    return TRUE;
}

Boolean CAppleEvent::GetTextParam(AEKeyword keyword, void* buffer, SInt32* length, Boolean required) {
    SInt32 size = 0;
    OSErr err = AEGetParamPtr(itsEvent, keyword, typeChar, nullptr, buffer, *length, &size);
    if (err != 0) {
        *length = 0;
        if (required) XThrow(err);
        return FALSE;
    }
    *length = std::min(size, *length);
    return TRUE;
}

SInt32 CAppleEvent::GetTextLength(AEKeyword keyword) {
    SInt32 size = 0;
    // With no buffer the call only measures, so a caller can size the buffer for GetTextParam.
    if (AEGetParamPtr(itsEvent, keyword, typeChar, nullptr, nullptr, 0, &size) != 0) return 0;
    return size;
}

void CAppleEvent::PutStringReply(AEKeyword keyword, const unsigned char* string) {
    if (!itsReply || itsReply->descriptorType == typeNull) return;
    XThrowIfError(AEPutParamPtr(itsReply, keyword, typeChar, string + 1, string[0]));
}

void CAppleEvent::GetDescList(AEKeyword keyword, AEDescList* list) {
    XThrowIfError(AEGetParamDesc(itsEvent, keyword, typeAEList, list));
}

CArray* CAppleEvent::ExtractFromDescList(AEKeyword keyword, DescType type, SInt32 itemSize) {
    AEDescList list;
    CArray* array = nullptr;
    Ptr scratch = nullptr;
    try {
        GetDescList(keyword, &list);
        scratch = XNewPtr(itemSize);
        XThrowIfNULL(scratch);
        SInt32 count = 0;
        XThrowIfError(AECountItems(&list, &count));
        array = New<CArray>(&CArray::IArray, itemSize);
        for (SInt32 i = 1; i <= count; ++i) {
            // An item shorter than itemSize would otherwise keep the tail of the one before it.
            memset(scratch, 0, size_t(itemSize));
            XThrowIfError(AEGetNthPtr(&list, i, type, nullptr, nullptr, scratch, itemSize, nullptr));
            array->InsertAtEnd(scratch);
        }
    } catch (...) {
        AEDisposeDesc(&list);
        XDisposePtr(scratch);
        CObject::ForgetCObject(&array);
        throw;
    }
    AEDisposeDesc(&list);
    XDisposePtr(scratch);
    return array;
}

std::vector<std::unique_ptr<XFile>> CAppleEvent::ExtractFileList(AEKeyword keyword) {
    AEDescList list;
    GetDescList(keyword, &list);
    SInt32 count = 0;
    XThrowIfError(AECountItems(&list, &count));
    std::vector<std::unique_ptr<XFile>> files;
    for (SInt32 i = 1; i <= count; ++i) {
        SInt32 size = 0;
        // The first call only asks for the length, so that the second can fill a string of exactly
        // that size.
        XThrowIfError(AEGetNthPtr(&list, i, typeFilePath, nullptr, nullptr, nullptr, 0, &size));
        std::string path(size_t(size), '\0');
        XThrowIfError(AEGetNthPtr(&list, i, typeFilePath, nullptr, nullptr, path.data(), size, &size));
        files.push_back(std::make_unique<XFile>(path.c_str()));
    }
    return files;
}

OSErr CAppleEvent::RequestInteraction(SInt32) {
    if (interacted) return 0;
    // Later calls return above, so this counts the grant and not the calls.
    ++itsInteractionRequests;
    // The program is its own sender: the user is already at hand.
    interacted = TRUE;
    return 0;
}
