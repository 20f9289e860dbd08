// The outside-pager delivery method of a recipient ("macpager", 3): the
// subscriber an outside paging application should page, where that
// application runs (an Apple-event descriptor), its signature ("XMac",
// "PNOW", or 0 for none) and the message template (default TEXT 8997).
// This platform has no such applications: every field is kept, stored and
// copied so that settings written elsewhere survive, and every delivery
// fills the template and fails with -1.
//
// XML: "<macpager subscriber='...' signature='XMac'>" (the subscriber
// escaped; no signature text while it is 0), "<server>" descriptor text
// "</server><message>" template "</message></macpager>". A signature
// attribute of other than four characters leaves the signature as it was;
// a server descriptor of type "null" leaves the server as it was.
#pragma once

#include "CUserNotifier.h"

class CRadioPagerNotifier : public CUserNotifier {
public:
    void IRadioPagerNotifier();
    void Dispose() override;
    SInt16 Notify(const unsigned char* userName, CUserMessage* message) override;
    SInt16 CustomNotify(const unsigned char* userName, const void* text, SInt32 length);
    void SaveXML(CStream* stream) override;
    Boolean LoadXML(RXMLAttrList* attrs);
    // The server descriptor text; the handle is consumed.
    void LoadXMLHandle(Handle text);
    void CopyNotifier(const CRadioPagerNotifier* other);

    void GetSubscriber(unsigned char* out) const;
    void SetSubscriber(const unsigned char* subscriber);
    UInt32 GetServerSignature() const { return itsSignature; }
    void SetServerSignature(UInt32 signature) { itsSignature = signature; }
    UInt32 GetServerType() const { return itsServer.type; }
    Handle GetServerData() const { return itsServer.data; }
    // Takes data (NULL: none).
    void SetServerAddress(UInt32 type, Handle data);
    Handle GetMessage() const { return itsMessage; }
    void SetMessage(Handle h) { TakeHandle(&itsMessage, h); }
    void SetDefaultMessage() { SetMessage(NewDefaultText(kDefaultPagerMessage)); }
    Boolean HasPageServer() const { return itsSignature != 0; }

protected:
    ~CRadioPagerNotifier() override = default;

private:
    Str255 itsSubscriber = {0};
    RAEDescText itsServer;
    UInt32 itsSignature = 0;
    Handle itsMessage = nullptr;
};
