/*
 * Keeps the settings of paging services, subscribers and modems in length-prefixed strings of
 * fixed size, and turns a service or a subscriber into one XML element and back. Loading passes
 * each attribute that has a setter through it, so length cuts and range checks are the same for
 * stored and for newly entered values. Numbers are parsed strictly first, and one that fails
 * counts as absent. The attribute names in each SaveXML and LoadXML pair have to stay the same, or
 * stored settings are silently dropped at the next load.
 */
#include "CModemPageService.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "CStream.h"
#include "CUserNotifier.h"
#include "RXMLParser.h"
#include "UString.h"

namespace {

// Indexed by the parity code, so the order must follow kParityNone to kParitySpace. The words are
// also what SaveXML stores: after a rename, older settings would no longer match and would load
// with the default parity.
const char* const cParityTable[] = {"none", "even", "odd", "mark", "space"};

// max counts text bytes without the length byte, so a 64-byte field takes 63.
void CopyCut(const unsigned char* text, unsigned char* out, SInt32 max) { UString::CopyPString(text, out, max); }

// An unsigned decimal attribute; false when absent or not a number.
Boolean ReadUnsigned(RXMLAttrList* attrs, const unsigned char* name, UInt32* value) {
    const unsigned char* text = attrs->GetAttrValue(name);
    if (text == nullptr || text[0] == 0) return FALSE;
    std::string s = UString::PToStd(text);
    char* end = nullptr;
    // strtoull sets errno on overflow but doesn't clear it on success, so an old value would make
    // a good number fail.
    errno = 0;
    unsigned long long v = strtoull(s.c_str(), &end, 10);
    // Refuses text without digits, trailing text as in "9600x" and values above 4294967295. The
    // minus sign needs its own test because strtoull accepts it and wraps the result to a positive
    // number.
    if (end == s.c_str() || *end != 0 || s[0] == '-' || errno != 0 || v > 0xFFFFFFFFull) return FALSE;
    *value = UInt32(v);
    return TRUE;
}

}  // namespace

// ---------------------------------------------------------------------------
// Service

void CModemPageService::IModemPageService(UInt32 id, const unsigned char* name) {
    // Resets the whole block, so a second call leaves no phone number or password from the first.
    itsInfo = modemPageServiceInfo();
    itsInfo.serviceID = id;
    SetServiceName(name);
}

// The caller's buffer needs 64 bytes for this and the other short fields, 256 for the modem init
// and the device id.
void CModemPageService::GetTelNo(unsigned char* out) const { UString::CopyPString(itsInfo.telNo, out); }
void CModemPageService::SetTelNo(const unsigned char* text) { CopyCut(text, itsInfo.telNo, 63); }
void CModemPageService::GetServiceName(unsigned char* out) const { UString::CopyPString(itsInfo.serviceName, out); }
void CModemPageService::SetServiceName(const unsigned char* text) { CopyCut(text, itsInfo.serviceName, 63); }
void CModemPageService::GetPassword(unsigned char* out) const { UString::CopyPString(itsInfo.password, out); }
void CModemPageService::SetPassword(const unsigned char* text) { CopyCut(text, itsInfo.password, 63); }
void CModemPageService::GetModemInit(unsigned char* out) const { UString::CopyPString(itsInfo.modemInit, out); }
void CModemPageService::SetModemInit(const unsigned char* text) { CopyCut(text, itsInfo.modemInit, 255); }
void CModemPageService::GetDeviceID(unsigned char* out) const { UString::CopyPString(itsInfo.deviceID, out); }
void CModemPageService::SetDeviceID(const unsigned char* text) { CopyCut(text, itsInfo.deviceID, 255); }

// Another value is ignored without a sign to the caller, who can only compare GetBits afterwards.
// The stop bits and parity setters work the same way.
void CModemPageService::SetBits(UInt8 bits) {
    if (bits == 7 || bits == 8) itsInfo.dataBits = bits;
}
void CModemPageService::SetParity(UInt8 parity) {
    if (parity <= kParitySpace) itsInfo.parity = parity;
}
void CModemPageService::SetStopBits(UInt8 bits) {
    if (bits == 1 || bits == 2) itsInfo.stopBits = bits;
}
// 0 is the only value taken, here and for the flow control, so both fields keep their default and
// SaveXML doesn't store them.
void CModemPageService::SetProtocol(UInt8 protocol) {
    if (protocol == 0) itsInfo.protocol = protocol;
}
void CModemPageService::SetFlowControl(UInt8 flow) {
    if (flow == 0) itsInfo.flowControl = flow;
}

const char* CModemPageService::LookupParity(UInt8 code) { return cParityTable[code <= kParitySpace ? code : 0]; }

UInt8 CModemPageService::LookupParity(const unsigned char* name, Boolean* known) {
    std::string n = UString::PToStd(name);
    for (UInt8 code = 0; code <= kParitySpace; ++code)
        if (UString::EqualsCaseInsensC(n.c_str(), cParityTable[code])) {
            if (known) *known = TRUE;
            return code;
        }
    // 0 is also the code of "none", so only known tells an unknown name from a real "none".
    if (known) *known = FALSE;
    return 0;
}

Boolean CModemPageService::LoadXML(RXMLAttrList* attrs) {
    UInt32 id = 0;
    const unsigned char* name = attrs->GetAttrValue("name"_p);
    // Checked before the first change, so a refused element leaves the object as it was. An empty
    // name passes here, unlike a subscriber's.
    if (!ReadUnsigned(attrs, "id"_p, &id) || name == nullptr) return FALSE;
    itsInfo.serviceID = id;
    SetServiceName(name);
    UInt32 number = 0;
    // The test against 255 comes before the cast: 263 would be cut to 7 and pass SetBits as valid.
    if (ReadUnsigned(attrs, "databits"_p, &number) && number <= 255) SetBits(UInt8(number));
    if (ReadUnsigned(attrs, "stopbits"_p, &number) && number <= 255) SetStopBits(UInt8(number));
    if (ReadUnsigned(attrs, "baud"_p, &number)) SetBaudRate(number);
    if (const unsigned char* parity = attrs->GetAttrValue("parity"_p)) {
        Boolean known = FALSE;
        UInt8 code = LookupParity(parity, &known);
        // With a misspelt name such as "evn" a new service keeps even parity; using the returned 0
        // would turn parity off.
        if (known) SetParity(code);
    }
    // A missing attribute keeps the field, while one that is present replaces it even when empty.
    if (const unsigned char* t = attrs->GetAttrValue("phone"_p)) SetTelNo(t);
    if (const unsigned char* t = attrs->GetAttrValue("password"_p)) SetPassword(t);
    if (const unsigned char* t = attrs->GetAttrValue("modeminit"_p)) SetModemInit(t);
    if (const unsigned char* t = attrs->GetAttrValue("deviceid"_p)) SetDeviceID(t);
    return TRUE;
}

// Text values go through WriteAttrText instead of Printf, because they are length-prefixed and
// stand inside quoted attributes.
void CModemPageService::SaveXML(CStream* stream) const {
    stream->Printf("<modempageservice id='%lu' name='", itsInfo.serviceID);
    CUserNotifier::WriteAttrText(stream, itsInfo.serviceName);
    stream->Printf("' databits='%d' parity='%s' stopbits='%d' baud='%lu' phone='", SInt32(itsInfo.dataBits),
                   LookupParity(itsInfo.parity), SInt32(itsInfo.stopBits), itsInfo.baud);
    CUserNotifier::WriteAttrText(stream, itsInfo.telNo);
    stream->Printf("' password='");
    CUserNotifier::WriteAttrText(stream, itsInfo.password);
    stream->Printf("' modeminit='");
    CUserNotifier::WriteAttrText(stream, itsInfo.modemInit);
    stream->Printf("' deviceid='");
    CUserNotifier::WriteAttrText(stream, itsInfo.deviceID);
    stream->Printf("'/>");
}

// ---------------------------------------------------------------------------
// Subscriber

void CModemPageUser::GetUserID(unsigned char* out) const { UString::CopyPString(itsUserID, out); }
void CModemPageUser::SetUserID(const unsigned char* text) { CopyCut(text, itsUserID, 63); }
void CModemPageUser::GetPagerNumber(unsigned char* out) const { UString::CopyPString(itsPagerNumber, out); }
void CModemPageUser::SetPagerNumber(const unsigned char* text) { CopyCut(text, itsPagerNumber, 63); }

Boolean CModemPageUser::LoadXML(RXMLAttrList* attrs) {
    const unsigned char* name = attrs->GetAttrValue("name"_p);
    // Tested before SetUserID, so a refused element doesn't wipe the present name.
    if (name == nullptr || name[0] == 0) return FALSE;
    SetUserID(name);
    UInt32 service = 0;
    // Without a readable number a new subscriber stays at service 0, the same value subscribers
    // get when their service is removed.
    if (ReadUnsigned(attrs, "service"_p, &service)) itsServiceID = service;
    if (const unsigned char* t = attrs->GetAttrValue("pagerid"_p)) SetPagerNumber(t);
    return TRUE;
}

void CModemPageUser::SaveXML(CStream* stream) const {
    // LoadXML doesn't read this id back; its caller has to set one with SetUserNumID.
    stream->Printf("<modempageuser id='%lu' name='", itsNumID);
    CUserNotifier::WriteAttrText(stream, itsUserID);
    stream->Printf("' service='%lu' pagerid='", itsServiceID);
    CUserNotifier::WriteAttrText(stream, itsPagerNumber);
    stream->Printf("'/>");
}

// ---------------------------------------------------------------------------
// Modem

void CModemPageModem::GetModemName(unsigned char* out) const { UString::CopyPString(itsName, out); }
// Str255 holds a length byte and 255 bytes of text, so longer device names are cut.
void CModemPageModem::SetModemName(const unsigned char* name) { UString::CopyPString(name, itsName, 255); }
