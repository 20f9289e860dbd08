// One incoming Apple event and its reply while the event climbs the chain
// of command from the gopher: typed access to its parameters, a text
// reply, the error result the switchboard answers, and the request to
// interact with the user.
//
// The descriptors are the switchboard's; this object does not own them and
// is disposed as soon as the gopher has handled the event. Parameter reads
// that are not required answer FALSE (and an empty value) on any failure;
// required ones throw the Manager's error instead.
#pragma once

#include <memory>
#include <vector>

#include "CObject.h"
#include "XAppleEvents.h"

class CArray;
class XFile;

class CAppleEvent : public CObject {
public:
    void IAppleEvent(const AppleEvent* event, AppleEvent* reply, SInt32 refcon, AEEventClass eventClass,
                     AEEventID eventID);

    AEEventClass GetEventClass() const { return itsClass; }
    AEEventID GetEventID() const { return itsID; }
    const AppleEvent* GetAEEvent() const { return itsEvent; }
    AppleEvent* GetAEReply() const { return itsReply; }
    SInt32 GetAERefCon() const { return itsRefCon; }
    OSErr GetErrorResult() const { return itsErrorResult; }
    void SetErrorResult(OSErr err) { itsErrorResult = err; }

    // No required parameter was missed.
    Boolean GotRequiredParams();
    // At most 255 bytes into a length-prefixed string.
    Boolean GetStringParam(AEKeyword keyword, unsigned char* string, Boolean required);
    Boolean GetIntegerParam(AEKeyword keyword, SInt32* value, Boolean required);
    // *length in: the buffer's size; out: the bytes given.
    Boolean GetTextParam(AEKeyword keyword, void* buffer, SInt32* length, Boolean required);
    SInt32 GetTextLength(AEKeyword keyword);
    // Dropped when the sender wants no reply.
    void PutStringReply(AEKeyword keyword, const unsigned char* string);
    void GetDescList(AEKeyword keyword, AEDescList* list);
    // Each item of the list parameter, coerced to type, copied into a new
    // array of itemSize-byte items (plain data only). A failure throws
    // after freeing the list, the scratch item and the array.
    CArray* ExtractFromDescList(AEKeyword keyword, DescType type, SInt32 itemSize);
    // The files of the list parameter (items of typeFilePath), in order.
    std::vector<std::unique_ptr<XFile>> ExtractFileList(AEKeyword keyword);
    // 0 at once when interaction was granted before; the stand-in grants
    // it at once the first time.
    OSErr RequestInteraction(SInt32 timeout);
    SInt32 CountInteractionRequests() const { return itsInteractionRequests; }

protected:
    ~CAppleEvent() override = default;

private:
    const AppleEvent* itsEvent = nullptr;
    AppleEvent* itsReply = nullptr;
    SInt32 itsRefCon = 0;
    AEEventClass itsClass = 0;
    AEEventID itsID = 0;
    Boolean interacted = FALSE;
    OSErr itsErrorResult = 0;
    SInt32 itsInteractionRequests = 0;
};
