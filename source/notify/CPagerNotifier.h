// The shape the SNPP, modem and pop-up delivery methods share: an id of
// the destination (cut to a length of the method's own) and one message
// template (lines end in CR), by default TEXT 8997.
//
// XML: "<element idattr='...'><message>" the template as element text
// "</message></element>", with the element and attribute names of the
// method. The channels are not built yet: a delivery fills the template
// (placeholder texts when message is NULL) and answers -1.
#pragma once

#include "CUserNotifier.h"

class CPagerNotifier : public CUserNotifier {
public:
    void Dispose() override;
    SInt16 Notify(const unsigned char* userName, CUserMessage* message) override;
    SInt16 CustomNotify(const unsigned char* userName, const void* text, SInt32 length);
    void SaveXML(CStream* stream) override;
    Boolean LoadXML(RXMLAttrList* attrs);
    // The id and the template.
    void CopyNotifier(const CPagerNotifier* other);

    void GetID(unsigned char* out) const;
    void SetID(const unsigned char* id);
    Handle GetMessage() const { return itsMessage; }
    void SetMessage(Handle h) { TakeHandle(&itsMessage, h); }
    void SetDefaultMessage() { SetMessage(NewDefaultText(kDefaultPagerMessage)); }

protected:
    // Empty id and template. The names are static texts.
    void IPagerNotifier(const char* element, const char* idAttribute, SInt32 maxIDLength);
    ~CPagerNotifier() override = default;

private:
    const char* itsElement = "";
    const char* itsIDAttribute = "";
    SInt32 itsMaxIDLength = 255;
    Str255 itsID = {0};
    Handle itsMessage = nullptr;
};

// "snpppager" (6): the pager id "pager@host[:port]".
class CNetworkPagerNotifier : public CPagerNotifier {
public:
    void INetworkPagerNotifier() { IPagerNotifier("snpppager", "pagerid", 255); }
    void GetPagerID(unsigned char* out) const { GetID(out); }
    void SetPagerID(const unsigned char* id) { SetID(id); }

protected:
    ~CNetworkPagerNotifier() override = default;
};

// "modempager" (7): the subscriber of the modem paging settings, at most
// 63 bytes.
class CModemPagerNotifier : public CPagerNotifier {
public:
    void IModemPagerNotifier() { IPagerNotifier("modempager", "pagerid", 63); }
    void GetPagerID(unsigned char* out) const { GetID(out); }
    void SetPagerID(const unsigned char* id) { SetID(id); }

protected:
    ~CModemPagerNotifier() override = default;
};

// "winpopup" (8): a destination name on a Windows network, at most 63
// bytes. This platform sends no pop-ups: every delivery fails with -1.
class CWinPopupNotifier : public CPagerNotifier {
public:
    void IWinPopupNotifier() { IPagerNotifier("winpopup", "popupid", 63); }
    void GetPopupID(unsigned char* out) const { GetID(out); }
    void SetPopupID(const unsigned char* id) { SetID(id); }
    void GetLastErrorMessage(unsigned char* out) const { out[0] = 0; }

protected:
    ~CWinPopupNotifier() override = default;
};
