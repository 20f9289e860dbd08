// The shape the SNPP, modem and pop-up delivery methods share: an id of
// the destination (cut to a length of the method's own) and one message
// template (lines end in CR), by default TEXT 8997.
//
// XML: "<element idattr='...'><message>" the template as element text
// "</message></element>", with the element and attribute names of the
// method. The base delivery fills the template (placeholder texts when
// message is NULL) and answers -1: the SNPP and modem methods hand the
// text to their services instead.
#pragma once

#include "CUserNotifier.h"

class CPagerNotifier : public CUserNotifier {
public:
    void Dispose() override;
    SInt16 Notify(const unsigned char* userName, CUserMessage* message) override;
    virtual SInt16 CustomNotify(const unsigned char* userName, const void* text, SInt32 length);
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

// "snpppager" (6): the pager id "pager@host[:port]"; a delivery is a page
// through gSNPPServer. Free text is not paged (CustomNotify answers 0).
class CNetworkPagerNotifier : public CPagerNotifier {
public:
    void INetworkPagerNotifier() { IPagerNotifier("snpppager", "pagerid", 255); }
    void GetPagerID(unsigned char* out) const { GetID(out); }
    void SetPagerID(const unsigned char* id) { SetID(id); }
    SInt16 Notify(const unsigned char* userName, CUserMessage* message) override;
    SInt16 CustomNotify(const unsigned char*, const void*, SInt32) override { return 0; }
    // The pager id holds "@" and at least one character after it.
    Boolean HasPageServer() const;

protected:
    ~CNetworkPagerNotifier() override = default;
};

// "modempager" (7): the subscriber of the modem paging settings, at most
// 63 bytes; a delivery is a page through gModemPageServer (a test
// notification in debug mode). Free text is not sent (-1).
class CModemPagerNotifier : public CPagerNotifier {
public:
    void IModemPagerNotifier() { IPagerNotifier("modempager", "pagerid", 63); }
    void GetPagerID(unsigned char* out) const { GetID(out); }
    void SetPagerID(const unsigned char* id) { SetID(id); }
    SInt16 Notify(const unsigned char* userName, CUserMessage* message) override;
    // The subscriber's service name; false when there is none.
    Boolean GetServiceName(unsigned char* name) const;
    // True when a page for the subscriber can be dialled; else message
    // says what is missing.
    Boolean IsConfigured(unsigned char* message) const;
    static SInt32 GetPagerUserCount();
    // Each subscriber's user id followed by CR, in list order.
    static Handle GetPagerUserNames();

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
