/*
 * Keeps the DNS servers in a fixed array where 0 marks a free slot, with an index to the server in
 * use. Removal leaves gaps rather than moving entries, so lookups step over empty slots and the
 * index stays in range. The list converts to and from separated dotted text, and reading text in
 * goes through the same checks as adding a single address.
 */
#include "CDNSServerList.h"

#include "CNodeAddr.h"
#include "UString.h"
#include "XMemory.h"

void CDNSServerList::IDNSServerList() {
    for (UInt32& s : itsServers) s = 0;
    itsCurrentDNS = 0;
}

void CDNSServerList::CheckIndex() const {
    XAssertText(itsCurrentDNS >= 0 && itsCurrentDNS < kMaxDNSServerCount,
                "itsCurrentDNS >= 0 && itsCurrentDNS < kMaxDNSServerCount");
}

void CDNSServerList::AddDNSServer(UInt32 address) {
    // Refusing address 0 here matters to the whole class, since a stored 0 would read as a free
    // slot.
    if (CNodeAddr::SpecialIPAddress(address) || IsDNSServer(address)) return;
    for (UInt32& s : itsServers) {
        if (s == 0) {
            s = address;
            // A new server re-arms the empty-list message, so it can appear once more if the list
            // runs empty later.
            itsEmptyReported = FALSE;
            return;
        }
    }
}

void CDNSServerList::RemoveDNSServer(UInt32 address) {
    for (UInt32& s : itsServers) {
        if (s == address) {
            // The current index is left alone even when it pointed here; GetCurrentServer then
            // finds 0 and moves on.
            s = 0;
            return;
        }
    }
}

void CDNSServerList::RemoveAllDNSServers() {
    for (UInt32& s : itsServers) s = 0;
    itsCurrentDNS = 0;
}

Boolean CDNSServerList::IsDNSServer(UInt32 address) const {
    if (CNodeAddr::SpecialIPAddress(address)) return FALSE;
    for (UInt32 s : itsServers)
        if (s == address) return TRUE;
    return FALSE;
}

UInt32 CDNSServerList::GetFirstDNSServer() {
    for (SInt32 i = 0; i < kMaxDNSServerCount; ++i) {
        if (itsServers[i] != 0) {
            itsCurrentDNS = i;
            CheckIndex();
            return itsServers[i];
        }
    }
    return 0;
}

UInt32 CDNSServerList::GetNextDNSServer() {
    CheckIndex();
    // Six steps: every slot once, and the current one again when it is the
    // only server left.
    for (SInt32 step = 0; step < 6; ++step) {
        // With servers in slots 1 and 3 and slot 3 current, the index goes 4, 0, 1 and stops at
        // slot 1. On an empty list the six steps leave it one slot further on.
        itsCurrentDNS = (itsCurrentDNS + 1) % kMaxDNSServerCount;
        if (itsServers[itsCurrentDNS] != 0) return itsServers[itsCurrentDNS];
    }
    return 0;
}

UInt32 CDNSServerList::GetCurrentServer() {
    CheckIndex();
    UInt32 server = itsServers[itsCurrentDNS];
    if (server == 0) server = GetNextDNSServer();
    // Every name check of every device asks: say it once, with the cure,
    // until a server comes.
    if (server == 0 && !itsEmptyReported) {
        itsEmptyReported = TRUE;
        gDebug->Printf(
            "Current DNS Server is ZERO: devices get no DNS names until a DNS server is named in the preferences "
            "or in /etc/resolv.conf (a local stub such as 127.0.0.53 does not count).\r");
    }
    return server;
}

Handle CDNSServerList::GetDNSServerHandle(char separator) const {
    Handle text = XNewHandle(0);
    XThrowIfNULL(text);
    try {
        for (UInt32 s : itsServers) {
            if (s == 0) continue;
            Str255 dotted;
            CNodeAddr::IP2String(s, dotted);
            UString::ConcatPChar(dotted, static_cast<unsigned char>(separator));
            // Byte 0 of the Pascal string is its length, so the text starts at byte 1 and the
            // count includes the separator.
            XThrowIfError(XAppendHandle(text, dotted + 1, dotted[0]));
        }
    } catch (...) {
        XDisposeHandle(text);
        throw;
    }
    return text;
}

void CDNSServerList::SetDNSServerHandle(Handle text, SInt8 separator) {
    XAssertText(text != nullptr, "textH");
    RemoveAllDNSServers();
    SInt32 index = 0;
    Str255 token;
    while (UString::GetToken(text, separator, token, &index)) {
        UInt32 address;
        if (CNodeAddr::IsIPAddressStr(token, &address)) AddDNSServer(address);
    }
}
