// How a stream server shares its places among those that ask for one: the
// addresses of its clients not yet logged in (web clients are never
// logged in), and the users and addresses of the logged-in sessions of
// remote access and telnet. One rule for every server, so that neither
// many addresses nor one user's many sessions can shut the others out.
//
// Places: at most `most` taken in all, at most `perHolder` by one holder,
// and the last quarter (most / 4, rounded down) kept for holders that hold
// none yet. Once three quarters are taken, a holder that has a place gets
// no further one: however many holders take their full share, they fill
// three quarters at most, and a holder that comes new is served while
// fewer than a quarter of the places went to other newcomers.
//
// Sessions: the same rule twice, by user and by address, each holding at
// most half of the server's sessions (one at least); and one place kept
// for a member of "Administrators" when the server has two or more. An
// administrator is held to the share of his user and the server's total
// only: the read-only sessions of another user, from any address, the
// machine's own among them, never keep him out.
//
// Plain values; the counts are the caller's (see CStreamServer).
#pragma once

#include "XTypes.h"

class RStreamPlaces {
public:
    constexpr RStreamPlaces(SInt32 most, SInt32 perHolder) : itsMost(most), itsPerHolder(perHolder) {}

    SInt32 GetMost() const { return itsMost; }
    SInt32 GetPerHolder() const { return itsPerHolder; }
    // The places kept for holders that hold none.
    SInt32 GetReserve() const { return itsMost / 4; }
    // A holder that holds `held` of the `taken` places may take one more.
    Boolean Admits(SInt32 taken, SInt32 held) const;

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
