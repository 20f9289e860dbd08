// The base of a recipient's delivery methods (one notifier per method,
// all owned by the recipient, CUser).
//
// Notify(recipient name, message) fills the method's templates and hands
// the text to its channel; it answers 0 when the channel accepted it, else
// an error code (message NULL: a test notification with placeholder
// texts). Every notifier writes its own XML element (SaveXML) and reads
// its attributes back (LoadXML); texts of child elements reach it through
// the recipients' loader.
//
// Shared helpers: the message stream a notifier fills its templates into;
// the program's default templates (TEXT 8996 mail subject, 8997 pager
// message, 8998 mail message; -192 when one is missing); owned template
// handles; and the text form of an Apple-event descriptor ("null", or its
// four-character type followed by its data as upper-case hex pairs).
#pragma once

#include "CObject.h"

class CHandleStream;
class CStream;
class CUserMessage;
class RXMLAttrList;

// An Apple-event descriptor kept only as settings: a type and its bytes.
struct RAEDescText {
    UInt32 type = 0x6E756C6C;  // 'null'
    Handle data = nullptr;     // owned; NULL for none
};

class CUserNotifier : public CObject {
public:
    enum : SInt16 { kDefaultSubject = 8996, kDefaultPagerMessage = 8997, kDefaultMailMessage = 8998 };
    enum : UInt32 { kTypeNull = 0x6E756C6C, kTypeAlias = 0x616C6973 };

    virtual SInt16 Notify(const unsigned char* userName, CUserMessage* message) = 0;
    virtual void SaveXML(CStream* stream) = 0;

    // An open writable stream that grows by 2048 bytes.
    static CHandleStream* BeginMessageStream();
    static void EndMessageStream(CHandleStream* stream);
    // Fills form for message (the test texts when message is NULL) into a
    // message stream and returns its bytes.
    static Handle FillTemplate(Handle form, CUserMessage* message);

    // A new handle holding a copy of TEXT resource id; -192 when missing.
    static Handle NewDefaultText(SInt16 id);
    // *slot takes h (not NULL) and frees what it held, unless the same.
    static void TakeHandle(Handle* slot, Handle h);
    // A copy of h (an empty handle for NULL); -108 when memory runs out.
    static Handle CopyHandle(Handle h);
    // The handle's text as escaped element content.
    static void WriteElementText(CStream* stream, Handle text);
    // A length-prefixed string escaped for an attribute value.
    static void WriteAttrText(CStream* stream, const unsigned char* text);

    // Descriptor text form (see above). Load reads the handle's bytes.
    static void SaveAEDescXML(CStream* stream, const RAEDescText& desc);
    static void LoadAEDescXML(Handle text, RAEDescText* desc);
    // The same from a text handle it consumes (not NULL).
    static RAEDescText TakeAEDescXML(Handle text);
    static void FourCharText(UInt32 code, unsigned char* out);

protected:
    ~CUserNotifier() override = default;
};
