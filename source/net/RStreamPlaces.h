// How a stream server shares its places among those that ask for one: the
// clients not yet logged in (web clients are never logged in), by address
// and by network, and the users and addresses of the logged-in sessions
// of remote access and telnet. One rule for every server, so that neither
// a crowd of addresses nor one user's many sessions can shut the others
// out.
//
// Clients not logged in: at most `most` places in all, at most `perHolder`
// from one address and GetPerBlock (half the places, and no fewer than an
// address's) from one network block, the /24 of its address (the servers
// take IPv4 clients only). An eighth of the places (GetKept) is kept for
// addresses that logged in rightly before (known to the failure record):
// the others, strangers, hold the rest at most, and the last GetReserve
// of those (a quarter of all the places) go only to a network that holds
// none: networks that fill their share, however many, leave a newcomer's
// network room.
//
// A client with no room is refused, unless it holds none: a network that
// holds none takes the place of the oldest silent client (one that has
// sent nothing) of the network that holds the most; an address that holds
// none, of a network that holds some, takes the place of the oldest
// silent client of the address of its own network that holds the most.
// Either only while that network or address holds two or more, so every
// replacement evens the shares and a crowd cannot turn the places over
// endlessly; and a stranger takes only a stranger's place.
//
// Sessions: the rule of the shares twice, by user and by address, each
// holding at most half of the server's sessions (one at least); and one
// place kept for a member of "Administrators" when the server has two or
// more. An administrator is held to the share of his user and the
// server's total only: the read-only sessions of another user, from any
// address, the machine's own among them, never keep him out.
//
// Plain values; the counts are the caller's (see CStreamServer).
#pragma once

#include <cstddef>
#include <vector>

#include "XTypes.h"

class RStreamPlaces {
public:
    // The network block of an address: its /24.
    static constexpr UInt32 kBlockMask = 0xFFFFFF00;

    constexpr RStreamPlaces(SInt32 most, SInt32 perHolder) : itsMost(most), itsPerHolder(perHolder) {}

    SInt32 GetMost() const { return itsMost; }
    SInt32 GetPerHolder() const { return itsPerHolder; }
    SInt32 GetPerBlock() const { return itsPerHolder > itsMost / 2 ? itsPerHolder : itsMost / 2; }
    SInt32 GetKept() const { return itsMost / 8; }
    // The places kept for holders that hold none.
    SInt32 GetReserve() const { return itsMost / 4; }
    // A holder that holds `held` of the `taken` places may take one more.
    Boolean Admits(SInt32 taken, SInt32 held) const;

    static UInt32 BlockOf(UInt32 address) { return address & kBlockMask; }

    // A client not logged in that holds a place.
    struct Client {
        UInt32 address = 0;
        // How long it has held its place: the longest is the oldest.
        UInt32 ticks = 0;
        // From an address that logged in rightly before.
        Boolean known = FALSE;
        // It has sent nothing.
        Boolean silent = FALSE;
    };
    struct Verdict {
        Boolean admitted = FALSE;
        // Admitted in the place of others[replaced]; kNone when in a free one.
        size_t replaced = kNone;
    };
    static constexpr size_t kNone = size_t(-1);
    // A client from `address` (known or not) that asks for a place beside
    // the clients that hold one.
    Verdict Place(const std::vector<Client>& others, UInt32 address, Boolean known) const;

    // The sessions already logged in: in all, of the user who logs in now,
    // and from the address he logs in from.
    struct Sessions {
        SInt32 taken = 0;
        SInt32 byUser = 0;
        SInt32 byAddress = 0;
    };
    // The share of one user, and of one address, among `most` sessions.
    static SInt32 SessionShare(SInt32 most);
    // A log-in while the server holds `held` of its `most` sessions.
    static Boolean AdmitsSession(SInt32 most, const Sessions& held, Boolean administrator);

private:
    SInt32 itsMost;
    SInt32 itsPerHolder;
};
