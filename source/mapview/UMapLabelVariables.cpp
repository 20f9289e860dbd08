/*
 * Fills label variables with the current values of a device or a network. Each table pairs a name
 * with a function that gets the object as an untyped pointer and writes its text to the stream.
 * Device fillers write a single value; network fillers walk the identifiers or links, numbered
 * from 1, and write one item a line through LineWriter. AppendDeviceInputs gathers the same device
 * values as bytes, and the name lists are read from the tables themselves.
 */
#include "UMapLabelVariables.h"

#include "CLink.h"
#include "CLinkAddr.h"
#include "CNetwork.h"
#include "CNetworkID.h"
#include "CRouter.h"
#include "UString.h"
#include "XByteOrder.h"
#include "XMemory.h"

namespace {

// The cast checks nothing: the device table must be run with a CRouter pointer and the network
// table with a CNetwork pointer, each turned into void* from exactly that type.
CRouter* Device(void* data) { return static_cast<CRouter*>(data); }
CNetwork* Network(void* data) { return static_cast<CNetwork*>(data); }

using DeviceText = void (*)(CRouter*, unsigned char*);

// The getter is a template argument because a table entry holds a plain function with no place for
// extra state; each getter thus makes a filler of its own.
template <DeviceText get>
void FillDeviceText(CStream* s, const unsigned char*, void* data, const unsigned char*) {
    Str255 text;
    get(Device(data), text);
    // The text goes in as an argument, not as the format, so a percent sign in a name is printed
    // as it is.
    s->Printf("%#s", text);
}

template <CRouter::SysText which>
void FillSysText(CStream* s, const unsigned char*, void* data, const unsigned char*) {
    Str255 text;
    Device(data)->GetSysText(which, text);
    s->Printf("%#s", text);
}

// Put takes the size from the handle, so a comment may be longer than the 255 characters of a
// length-prefixed string. A NULL or empty handle writes nothing.
void FillComment(CStream* s, const unsigned char*, void* data, const unsigned char*) {
    Handle comment = Device(data)->GetUserComment();
    if (comment && XGetHandleSize(comment) > 0) s->Put(*comment, XGetHandleSize(comment));
}

// A device without a probe record (only one never set up) has no port.
void FillTCPPort(CStream* s, const unsigned char*, void* data, const unsigned char*) {
    CRouter* device = Device(data);
    s->Printf("%u", UInt32(device->GetTCPPort(0)));
}

}  // namespace

// Same names in the same order as ULabelVariables::cDeviceVariables. A new variable needs its
// entry here, its name there and, when it reads a new value, a line in AppendDeviceInputs.
const FormFillEntry UMapLabelVariables::kDeviceVariables[] = {
    {"NICKNAME"_p, FillDeviceText<[](CRouter* d, unsigned char* t) { d->GetSmartName(t); }>},
    {"SHORTNICKNAME"_p, FillDeviceText<[](CRouter* d, unsigned char* t) { d->GetShortSmartName(t); }>},
    {"PERSISTNAME"_p, FillDeviceText<[](CRouter* d, unsigned char* t) { d->GetDNSNBPName(t); }>},
    {"SYSNAME"_p, FillSysText<CRouter::kSysName>},
    {"SYSLOCATION"_p, FillSysText<CRouter::kSysLocation>},
    {"SYSDESCR"_p, FillSysText<CRouter::kSysDescr>},
    {"SYSCONTACT"_p, FillSysText<CRouter::kSysContact>},
    {"SHORTNAME"_p, FillDeviceText<[](CRouter* d, unsigned char* t) { d->GetShortDNSNBPName(t); }>},
    {"ADDRESS"_p, FillDeviceText<[](CRouter* d, unsigned char* t) { d->GetAddressStr(t); }>},
    {"PROBETYPE"_p, FillDeviceText<[](CRouter* d, unsigned char* t) { d->GetShortProtocolString(t); }>},
    {"COMMENT"_p, FillComment},
    {"TCPPORT"_p, FillTCPPort},
};

// Appends to out, without clearing it, the values that the device variables are made from. Each
// text keeps its length byte, so neighbours cannot run together: "ab", "c" gives 2ab1c, but "a",
// "bc" gives 1a2bc.
void UMapLabelVariables::AppendDeviceInputs(CRouter* d, std::string* out) {
    // The smart and short names are made from the DNS name, the system name
    // and the address alone, so those stand for them.
    auto text = [out](const unsigned char* t) { out->append(reinterpret_cast<const char*>(t), size_t(t[0]) + 1); };
    Str255 t;
    d->GetDNSNBPName(t);
    text(t);
    for (CRouter::SysText which : {CRouter::kSysName, CRouter::kSysLocation, CRouter::kSysDescr, CRouter::kSysContact}) {
        d->GetSysText(which, t);
        text(t);
    }
    d->GetAddressStr(t);
    text(t);
    d->GetShortProtocolString(t);
    text(t);
    Handle comment = d->GetUserComment();
    const SInt32 length = comment ? XGetHandleSize(comment) : 0;
    unsigned char number[4];
    // Four bytes, as a comment can outgrow a single length byte. A missing comment and an empty
    // one both give length 0 and no bytes after it.
    PutBE32(number, UInt32(length));
    out->append(reinterpret_cast<const char*>(number), 4);
    if (length > 0) out->append(*comment, size_t(length));
    // Reuses the first two bytes of the buffer, and only those are appended: port 80 becomes 00 50
    // in hexadecimal.
    PutBE16(number, d->GetTCPPort(0));
    out->append(reinterpret_cast<const char*>(number), 2);
}

namespace {

// --- Networks

// Writes the items one a line: a carriage return goes between items.
class LineWriter {
public:
    // The two methods are alternatives for one run of items: Between keeps count to place its
    // separators, while EndedUnless relies on the caller and does not touch the count.
    explicit LineWriter(CStream* s) : itsStream(s) {}
    void Between(const unsigned char* item) {
        // The separator goes before each item but the first, so the caller need not know which
        // item is last, and skipped ones leave no blank line: two items give "a\rb".
        if (itsWritten++) itsStream->PutChar('\r');
        itsStream->Printf("%#s", item);
    }
    void EndedUnless(const unsigned char* item, Boolean last) {
        itsStream->Printf("%#s", item);
        if (!last) itsStream->PutChar('\r');
    }

private:
    CStream* itsStream;
    SInt32 itsWritten = 0;
};

// NETID, IPNETID, ATNETID: the identifiers of one type (none: every one).
template <SInt32 type>
void FillNetIDs(CStream* s, const unsigned char*, void* data, const unsigned char*) {
    CNetwork* net = Network(data);
    LineWriter out(s);
    for (SInt32 i = 1; i <= net->NumNetworkID(); ++i) {
        CNetworkID* id = net->GetNetworkID(i);
        // kNetIDNone switches the filter off, which is how NETID lists identifiers of every type.
        if (type != CNetworkID::kNetIDNone && id->GetType() != type) continue;
        Str255 text;
        id->GetString(text);
        out.Between(text);
    }
}

void FillThirdOctets(CStream* s, const unsigned char*, void* data, const unsigned char*) {
    CNetwork* net = Network(data);
    LineWriter out(s);
    for (SInt32 i = 1; i <= net->NumNetworkID(); ++i) {
        CNetworkID* id = net->GetNetworkID(i);
        if (!id->IsIP()) continue;
        Str255 text;
        UString::Printf(text, "%lu", UInt32((id->GetLow() >> 8) & 0xFF));
        out.Between(text);
    }
}

void FillPortIDs(CStream* s, const unsigned char*, void* data, const unsigned char*) {
    CNetwork* net = Network(data);
    LineWriter out(s);
    const SInt32 count = net->GetNumLinks();
    for (SInt32 i = 1; i <= count; ++i) {
        CLink* link = net->GetNthLink(i);
        Str255 nick, id, text;
        // Emptied first because a link without a router skips the call that would fill it; its
        // line then starts with the colon.
        nick[0] = 0;
        if (link->GetRouter()) link->GetRouter()->GetNickName(nick);
        link->GetIDString(id);
        UString::Printf(text, "%#s: %#s", nick, id);
        // Every link writes a line here, fake ones too, so the last index is also the last item
        // and no carriage return follows it.
        out.EndedUnless(text, i == count);
    }
}

void FillPortNumbers(CStream* s, const unsigned char*, void* data, const unsigned char*) {
    CNetwork* net = Network(data);
    LineWriter out(s);
    const SInt32 count = net->GetNumLinks();
    for (SInt32 i = 1; i <= count; ++i) {
        CLink* link = net->GetNthLink(i);
        // Fake links are left out here, unlike in PORTID.
        if (link->IsFakeLink()) continue;
        Str255 id;
        link->GetIDString(id);
        if (id[0] > 0) out.EndedUnless(id, i == count);
    }
}

// PORTNAME, IFNAME, IFALIAS: one text of every link that is not a fake
// one, when not empty, each followed by a carriage return.
using LinkText = void (*)(const CLink*, unsigned char*);

template <LinkText get>
void FillLinkTexts(CStream* s, const unsigned char*, void* data, const unsigned char*) {
    CNetwork* net = Network(data);
    LineWriter out(s);
    for (SInt32 i = 1; i <= net->GetNumLinks(); ++i) {
        CLink* link = net->GetNthLink(i);
        if (link->IsFakeLink()) continue;
        Str255 text;
        get(link, text);
        if (text[0] > 0) out.EndedUnless(text, FALSE);
    }
}

// Lists the addresses of all links in link order, fake ones included. Each address ends with a
// carriage return, the last one too, and a link without addresses adds nothing.
void FillPortAddresses(CStream* s, const unsigned char*, void* data, const unsigned char*) {
    CNetwork* net = Network(data);
    LineWriter out(s);
    for (SInt32 i = 1; i <= net->GetNumLinks(); ++i) {
        CLink* link = net->GetNthLink(i);
        for (SInt32 n = 1; n <= link->GetLinkAddressCount(); ++n) {
            Str255 text;
            link->GetNthLinkAddress(n)->GetString(text);
            out.EndedUnless(text, FALSE);
        }
    }
}

}  // namespace

// Same names in the same order as ULabelVariables::cNetworkVariables; keep the two in step.
const FormFillEntry UMapLabelVariables::kNetworkVariables[] = {
    {"NETID"_p, FillNetIDs<CNetworkID::kNetIDNone>},
    {"IPNETID"_p, FillNetIDs<CNetworkID::kNetIDIP>},
    {"ATNETID"_p, FillNetIDs<CNetworkID::kNetIDAppleTalk>},
    {"PORTID"_p, FillPortIDs},
    {"PORTNUM"_p, FillPortNumbers},
    {"PORTNAME"_p, FillLinkTexts<[](const CLink* l, unsigned char* t) { l->GetIfDescr(t); }>},
    {"PORTADDR"_p, FillPortAddresses},
    {"IFNAME"_p, FillLinkTexts<[](const CLink* l, unsigned char* t) { l->GetIfName(t); }>},
    {"IFALIAS"_p, FillLinkTexts<[](const CLink* l, unsigned char* t) { l->GetIfAlias(t); }>},
    {"IP3RDOCTET"_p, FillThirdOctets},
};

namespace {

// Reads the names from the filler table, so each name offered has a filler behind it. The count
// must not exceed the table's entries.
void ListNames(const FormFillEntry* table, SInt32 count, unsigned char* out) {
    out[0] = 0;
    for (SInt32 i = 0; i < count; ++i) {
        UString::ConcatPStrings(out, table[i].name);
        // The comma is a plain literal with no length byte, so its length is passed along.
        UString::ConcatPStrings(out, ",", 1);
    }
}

}  // namespace

namespace UMapLabelVariables {

void GetDeviceLabelVariables(unsigned char* out) { ListNames(kDeviceVariables, kDeviceVariableCount, out); }
void GetNetworkLabelVariables(unsigned char* out) { ListNames(kNetworkVariables, kNetworkVariableCount, out); }

}  // namespace UMapLabelVariables
