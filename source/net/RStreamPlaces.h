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
// Beyond that, so that a crowd of one client a network, however many
// networks, leaves a first-time user served, an address that holds none
// takes the place of the client quiet longest (nothing received since
// its last bytes, or since its connect), whatever its network: first of a
// network that let a silent client go lately, quiet kBriefTicks at least,
// else of any network, quiet kGraceTicks at least (a client that is
// sending, or a person typing a name at a prompt, is not let go). A
// client of a network that let a silent client go lately takes free places
// only, so a crowd that is let go cannot turn the places over in its turn:
// SilentNetworks keeps those networks, the /24s whose clients were let go
// to make room or were closed having sent nothing after holding a place
// kGraceTicks or more, for kSilentTicks (at most kMostSilent of them, the
// oldest forgotten first).
//
// Sessions: the rule of the shares twice, by user and by address, each
// holding at most half of the server's sessions (one at least); and one
// place kept for a member of "Administrators" when the server has two or
// more. An administrator is held to the share of his user and the
// server's total only: the read-only sessions of another user, from any
// address, the machine's own among them, never keep him out.
//
// Plain values (SilentNetworks reads the tick clock); the counts are the
// caller's (see CStreamServer).
#pragma once

#include <cstddef>
#include <deque>
#include <unordered_map>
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

    static constexpr UInt32 kGraceTicks = 5 * 60;
    static constexpr UInt32 kBriefTicks = 15;
    static constexpr UInt32 kSilentTicks = 10 * 60 * 60;
    static constexpr size_t kMostSilent = 4096;

    // A client not logged in that holds a place.
    struct Client {
        UInt32 address = 0;
        // How long it has held its place: the longest is the oldest.
        UInt32 ticks = 0;
        // From an address that logged in rightly before.
        Boolean known = FALSE;
        // It has sent nothing.
        Boolean silent = FALSE;
        // The ticks since its last bytes (or its connect, having sent none).
        UInt32 quiet = 0;
        // Its network let a silent client go lately.
        Boolean marked = FALSE;
    };
    struct Verdict {
        Boolean admitted = FALSE;
        // Admitted in the place of others[replaced]; kNone when in a free one.
        size_t replaced = kNone;
    };
    static constexpr size_t kNone = size_t(-1);
    // A client from `address` (known or not, of a network that let a
    // silent client go lately or not) that asks for a place beside the
    // clients that hold one.
    Verdict Place(const std::vector<Client>& others, UInt32 address, Boolean known, Boolean marked = FALSE) const;

    // The networks that let a silent client go lately (see above).
    class SilentNetworks {
    public:
        void Note(UInt32 address);
        Boolean Has(UInt32 address) const;
        size_t GetCount() const { return itsTicks.size(); }

    private:
        // Each /24's latest tick, and the notes in the order they came (a
        // note whose tick is no longer its network's latest is stale).
        std::unordered_map<UInt32, UInt32> itsTicks;
        std::deque<std::pair<UInt32, UInt32>> itsOrder;
    };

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
