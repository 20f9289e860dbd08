// The DNS servers to which the system sends its own queries.
//
// Five slots of IPv4 addresses (0 = empty) and a current slot. Special
// addresses (0, 255.255.255.255, all of 127/8) and duplicates never enter
// the list; a full list silently drops further servers. A server that
// answers with an error is skipped (SkipCurrentServer) so later queries go
// to the next one. Owned by the name-resolution task list.
#pragma once

#include "CObject.h"

class CDNSServerList : public CObject {
public:
    static constexpr SInt32 kMaxDNSServerCount = 5;

    // All slots empty, slot 0 current.
    void IDNSServerList();

    void AddDNSServer(UInt32 address);
    // Empties the first slot holding the address.
    void RemoveDNSServer(UInt32 address);
    void RemoveAllDNSServers();
    Boolean IsDNSServer(UInt32 address) const;

    // Makes the first server current and returns it; 0 when the list is
    // empty (the current slot then stays).
    UInt32 GetFirstDNSServer();
    // Moves on to the next server, cyclically; 0 when there is none.
    UInt32 GetNextDNSServer();
    // The current server, or the next one when its slot was emptied; 0
    // when the list is empty (with a debug line saying what to set, the
    // first time only until a server is added).
    UInt32 GetCurrentServer();
    void SkipCurrentServer() { GetNextDNSServer(); }

    // A new handle with each server as dotted text followed by the
    // separator; -108 on an exhausted heap.
    Handle GetDNSServerHandle(char separator) const;
    // Empties the list, then adds every token of the text (split at the
    // separator; -1 for white space) that is a dotted-quad address. Other
    // tokens are skipped. Asserts "textH".
    void SetDNSServerHandle(Handle text, SInt8 separator);

protected:
    ~CDNSServerList() override = default;

private:
    void CheckIndex() const;

    UInt32 itsServers[kMaxDNSServerCount] = {};
    SInt32 itsCurrentDNS = 0;
    Boolean itsEmptyReported = FALSE;
};
