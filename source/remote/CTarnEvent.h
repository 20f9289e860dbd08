// One remote-access message as it is read: its id, its event code and up
// to ten parameters, each a handle of bytes. The reader (RTarnXmlHandler)
// owns one event per connection and reuses it: handles are kept between
// messages and only resized, so a handler that wants parameters beyond its
// call copies them. Updates (CTarnUpdate) are events too.
//
// Parameters come from outside, so the bounds are ordinary errors, never
// assertions: an eleventh parameter throws kErrTooManyParams, which the
// connection turns into its "too many parameters" goodbye; running out of
// memory throws -108. Asking for a parameter that does not exist is a
// programming error and asserts.
//
// A message that carried a file (an upload) holds the path of the
// anonymous file it was written to; the file is deleted when the event is
// reset or disposed unless a command took it (TakeUpload) first.
#pragma once

#include <string>

#include "CObject.h"
#include "UTarnTables.h"

class CTarnConnection;

class CTarnEvent : public CObject {
public:
    static constexpr SInt32 kMaxParams = 10;
    enum : SInt32 { kErrTooManyParams = 2101 };

    void ITarnEvent(CTarnConnection* connection);
    void Dispose() override;
    // Id 0, code 0, no parameters (the handles stay, at size 0), any upload
    // deleted.
    virtual void Reset();
    // The event as debug lines: "[id] name (code) --" and one line per
    // parameter.
    virtual void Print();

    UInt32 GetEventID() const { return itsEventID; }
    void SetEventID(UInt32 id) { itsEventID = id; }
    TarnEventCode GetEventCode() const { return itsEventCode; }
    void SetEventCode(TarnEventCode code) { itsEventCode = code; }
    TarnEventType GetEventType() const { return TarnEventType(itsEventCode & 0xFFFF0000u); }
    SInt32 GetParamCount() const { return itsParamCount; }
    CTarnConnection* GetConnection() const { return itsConnection; }
    void SetConnection(CTarnConnection* connection) { itsConnection = connection; }

    // A new parameter of len bytes (contents undefined), returned.
    Handle AddParam(SInt32 len);
    void AddParam(const unsigned char* text);
    void AddParamC(const char* text);
    void AddParam(const void* bytes, SInt32 len);
    void AddParamHandle(Handle data);
    // The decimal text; empty when emptyIfZero and the value is 0.
    void AddParamNumber(SInt32 value, Boolean emptyIfZero);
    void AppendDataToLastParam(const void* bytes, SInt32 len);
    // Appends to, or replaces the bytes of, parameter n (1-based).
    void AppendDataToParam(SInt32 n, const void* bytes, SInt32 len);
    void ReplaceParam(SInt32 n, const void* bytes, SInt32 len);
    // The last parameter; NULL when there is none.
    Handle GetLastParam() const;
    // Appends copies of other's parameters from `first` (1-based) on.
    void CopyParams(const CTarnEvent* other, SInt32 first);

    // 1-based; asserts that the parameter exists. The handle's size is the
    // parameter's (room kept for appending is given back first).
    Handle GetNthParam(SInt32 n) const;
    // At most 255 bytes.
    void GetNthParam(SInt32 n, unsigned char* text) const;
    // The parameter read as a signed decimal number; false when it is not one.
    Boolean GetNthParamNumber(SInt32 n, SInt32* value) const;
    Boolean IsNthParamNonEmpty(SInt32 n) const;
    SInt32 GetNthParamSize(SInt32 n) const;

    // The connection's protocol version is above 0.4.
    Boolean IsProtocolVersion5() const;

    // Structured content the readers refused: the command is answered 406
    // with this text and not carried out. Cleared by Reset.
    void SetMalformed(const char* text) {
        if (itsMalformed.empty()) itsMalformed = text;
    }
    const std::string& GetMalformed() const { return itsMalformed; }

    void SetUpload(const std::string& path) { itsUpload = path; }
    const std::string& GetUpload() const { return itsUpload; }
    // The command keeps the file: the event no longer deletes it.
    std::string TakeUpload();
    void DiscardUpload();

protected:
    ~CTarnEvent() override = default;

    UInt32 itsEventID = 0;
    TarnEventCode itsEventCode = 0;
    SInt32 itsParamCount = 0;
    // Text arrives in small pieces: a parameter's handle grows by doubling,
    // and its length is kept here until the handle is asked for.
    mutable Handle itsParams[kMaxParams] = {};
    SInt32 itsLengths[kMaxParams] = {};
    CTarnConnection* itsConnection = nullptr;
    std::string itsUpload;
    std::string itsMalformed;
};
