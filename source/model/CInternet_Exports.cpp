// The map's exports: a device table and a link table for spreadsheets, and
// the name table that lists every address of the map with a name (the
// form packet analysers import). See CInternet.h for the common rules.
#include "CInternet.h"

#include "CDeviceUserList.h"
#include "CLink.h"
#include "CLinkAddr.h"
#include "CListOfLinks.h"
#include "CRouter.h"
#include "CStream.h"
#include "RTimeTicks.h"
#include "UString.h"

namespace {

// The elapsed-time texts of the tables show at most this many units.
constexpr SInt16 kElapsedUnits = 10;

template <class Fn>
void ForEachRouter(CInternet* map, Fn fn) {
    map->DoForRouters1([](CObject* router, void* data) { (*static_cast<Fn*>(data))(static_cast<CRouter*>(router)); },
                       &fn);
}

template <class Fn>
void ForEachLink(CRouter* router, Fn fn) {
    CListOfLinks* links = router->GetLinks();
    if (!links) return;
    for (SInt32 n = 1; n <= links->GetNumLinks(); ++n) fn(links->NthLink(n));
}

// A text field of a spreadsheet table: nothing in it may end its column or
// line (a label or comment holding a tab or a line end), and a text from an
// agent or a name server that begins like a formula stays text.
void PutField(CStream* stream, unsigned char* text) {
    UString::ConvertToSpreadsheetCell(text);
    stream->Printf("%#s\t", text);
}

// The address text as the name table writes it: AppleTalk "12/34" reads
// "12.34".
void GetNameTableAddress(const CNodeAddr* addr, unsigned char* text, unsigned char* transport) {
    addr->GetString(text);
    UString::ReplacePStringChar(text, '/', '.');
    CNodeAddr::GetTransportName(addr->GetTransport(), transport);
}

}  // namespace

// ---------------------------------------------------------------------------
// Device table

void CInternet::SaveDevicesXLS(CStream* stream) {
    stream->Printf("Status\tUser-Defined Name\tAddress\tProbe Type\tDNS/NBP Name\t");
    stream->Printf("sysUpTime\tsysName\tsysDescr\tsysContact\tsysLocation\tComment\tUser List\r");
    ForEachRouter(this, [stream](CRouter* router) {
        Str255 text;
        router->GetStatusString(text);
        PutField(stream, text);
        router->GetUserDefinedName(text);
        PutField(stream, text);
        router->GetAddressStr(text);
        PutField(stream, text);
        router->GetProtocolString(text);
        PutField(stream, text);
        router->GetDNSNBPName(text);
        PutField(stream, text);
        RTimeTicks(router->GetSysUpTime()).GetElapsedTimeString(text, kElapsedUnits);
        stream->Printf("%#s\t", text);
        for (CRouter::SysText which : {CRouter::kSysName, CRouter::kSysDescr, CRouter::kSysContact, CRouter::kSysLocation}) {
            router->GetSysText(which, text);
            PutField(stream, text);
        }
        router->GetUserCommentAsStr255X(text);
        PutField(stream, text);

        // The recipient names are texts from outside too.
        if (CDeviceUserList* users = router->FindUserList()) {
            for (SInt32 n = 1; n <= users->GetNumUsers(); ++n) {
                users->NthUserName(n, text);
                UString::ConvertToTabDelimited(text);
                stream->Printf("%4.4x: %#s, ", users->NthUserFilter(n).itsEventFilter, text);
            }
        }
        stream->Printf("\r");
    });
}

// ---------------------------------------------------------------------------
// Link table

void CInternet::SaveLinksXLS(CStream* stream) {
    stream->Printf("Status\tDevice Name\tID\tifDescr\tifSpeed\tifMtu\t");
    stream->Printf("Addresses\tifLastChange\tPhysical Address\r");
    ForEachRouter(this, [stream](CRouter* owner) {
        ForEachLink(owner, [stream](CLink* link) {
            Str255 text;
            CLink::GetStatusName(link->GetStatus(), text);
            PutField(stream, text);
            CRouter* r = link->GetRouter();
            XAssert(r);
            r->GetUserDefinedName(text);
            PutField(stream, text);
            link->GetIDString(text);
            PutField(stream, text);
            link->GetIfDescr(text);
            PutField(stream, text);
            stream->Printf("%lu\t", link->GetSpeed());
            stream->Printf("%lu\t", link->GetMTU());

            // One cell: each address ends with a vertical tab, which
            // spreadsheets take as a line break inside the cell.
            for (SInt32 n = 1; n <= link->GetLinkAddressCount(); ++n) {
                link->GetNthLinkAddress(n)->GetString(text);
                UString::ConvertToTabDelimited(text);
                stream->Printf("%#s%c", text, 0x0B);
            }
            stream->Printf("\t");

            RTimeTicks(link->GetTimeSinceLastChange()).GetElapsedTimeString(text, kElapsedUnits);
            PutField(stream, text);
            if (link->HasPhysAddress()) {
                link->GetPhysAddressString(text);
                stream->Printf("%#s\r", text);
            } else {
                stream->Printf("n/a\r");
            }
        });
    });
}

// ---------------------------------------------------------------------------
// Name table

void CInternet::SaveNameTable(CStream* stream) {
    ForEachRouter(this, [stream](CRouter* router) {
        CNodeAddr* addr = router->GetAddress();
        if (!addr) return;
        Str255 nick, transport, text;
        router->GetNickName(nick);
        GetNameTableAddress(addr, text, transport);
        stream->Printf("%#s\t%#s\t%#s\r", nick, transport, text);
    });
    ForEachRouter(this, [stream](CRouter* router) {
        Str255 nick;
        router->GetNickName(nick);
        ForEachLink(router, [stream, &nick](CLink* link) {
            Str255 transport, text;
            UInt32 port = UInt32(link->GetID());
            link->GetPhysAddressString(text);
            stream->Printf("%#s:port%lu\tEthernet\t%#s\r", nick, port, text);
            for (SInt32 n = 1; n <= link->GetLinkAddressCount(); ++n) {
                GetNameTableAddress(link->GetNthLinkAddress(n), text, transport);
                stream->Printf("%#s:port%lu\t%#s\t%#s\r", nick, port, transport, text);
            }
        });
    });
}
