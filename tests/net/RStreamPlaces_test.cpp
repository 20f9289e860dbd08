// The rule by which the stream servers share their places: by address and
// network for clients not logged in, with the places kept for addresses
// that logged in before and the silent clients newcomers replace; by user
// and address for sessions, with the place kept for an administrator.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "RStreamPlaces.h"
#include "support/FakeTicks.h"

namespace {

constexpr UInt32 Net(UInt32 a, UInt32 b, UInt32 host) { return 0x7F000000u | (a << 16) | (b << 8) | host; }

// Some clients that hold places: `count` from the address, each `age`
// ticks old (the first one oldest), silent or not, known or not.
struct Holding {
    UInt32 address;
    int count;
    UInt32 age = 100;
    bool silent = true;
    bool known = false;
};

std::vector<RStreamPlaces::Client> Holders(const std::vector<Holding>& holdings) {
    std::vector<RStreamPlaces::Client> clients;
    for (const Holding& h : holdings)
        for (int i = 0; i < h.count; i++)
            clients.push_back({h.address, h.age + UInt32(h.count - i), h.known, h.silent});
    return clients;
}

// Addresses that each want `want` places, asking in turn, one place each
// at a time, until a whole turn changes nothing (a client replaced asks
// again); the places they end with, and how many were replaced on the way.
struct Crowd {
    std::vector<RStreamPlaces::Client> held;
    SInt32 replaced = 0;
    bool settled = false;
};

Crowd Fill(const RStreamPlaces& places, const std::vector<UInt32>& addresses, int want) {
    Crowd crowd;
    for (int turn = 0; turn < 10000 && !crowd.settled; turn++) {
        crowd.settled = true;
        for (RStreamPlaces::Client& c : crowd.held) c.ticks++;
        for (UInt32 address : addresses) {
            if (std::count_if(crowd.held.begin(), crowd.held.end(),
                              [&](const RStreamPlaces::Client& c) { return c.address == address; }) >= want)
                continue;
            RStreamPlaces::Verdict v = places.Place(crowd.held, address, FALSE);
            if (!v.admitted) continue;
            crowd.settled = false;
            if (v.replaced != RStreamPlaces::kNone) {
                crowd.held.erase(crowd.held.begin() + ptrdiff_t(v.replaced));
                crowd.replaced++;
            }
            crowd.held.push_back({address, 0, FALSE, TRUE});
        }
    }
    return crowd;
}

SInt32 HeldByBlock(const std::vector<RStreamPlaces::Client>& held, UInt32 address) {
    return SInt32(std::count_if(held.begin(), held.end(), [&](const RStreamPlaces::Client& c) {
        return RStreamPlaces::BlockOf(c.address) == RStreamPlaces::BlockOf(address);
    }));
}

// Holders that each ask, in turn, for one more place until none of them
// gets one: how many places each ends with.
std::vector<SInt32> FillInTurn(const RStreamPlaces& places, SInt32 holders) {
    std::vector<SInt32> held(size_t(holders), 0);
    SInt32 taken = 0;
    for (bool took = true; took;) {
        took = false;
        for (SInt32& h : held)
            if (places.Admits(taken, h)) {
                h++;
                taken++;
                took = true;
            }
    }
    return held;
}

}  // namespace

TEST(RStreamPlaces, TheLastQuarterGoesOnlyToHoldersThatHoldNone) {
    struct Case {
        SInt32 most, perHolder, taken, held;
        bool admitted;
    } cases[] = {
        {256, 32, 0, 0, true},
        {256, 32, 100, 31, true},
        {256, 32, 100, 32, false},    // a full share
        {256, 32, 191, 31, true},     // the last place before the reserve
        {256, 32, 192, 1, false},     // the reserve, to one that holds a place
        {256, 32, 192, 0, true},      // and to a newcomer
        {256, 32, 255, 0, true},
        {256, 32, 256, 0, false},     // full
        {32, 4, 23, 3, true},
        {32, 4, 24, 1, false},
        {32, 4, 24, 0, true},
        {32, 4, 31, 0, true},
        {32, 4, 32, 0, false},
        {3, 3, 2, 2, true},           // fewer than four places keep none
        {3, 3, 3, 0, false},
        {1, 1, 0, 0, true},
        {0, 1, 0, 0, false},
    };
    for (const Case& c : cases) {
        RStreamPlaces places(c.most, c.perHolder);
        EXPECT_EQ(places.Admits(c.taken, c.held), c.admitted)
            << c.most << "/" << c.perHolder << ": " << c.taken << " taken, " << c.held << " held";
    }
}

// The fault this rule mends: eight addresses of 32 filled the web
// server's 256 places, eight of four the remote server's 32. Now any
// number of addresses that take all they can leave a newcomer a place
// while they are fewer than the places.
TEST(RStreamPlaces, AddressesTakingAllTheyCanLeaveANewcomerAPlace) {
    for (RStreamPlaces places : {RStreamPlaces(256, 32), RStreamPlaces(32, 4)}) {
        const SInt32 most = places.GetMost();
        for (SInt32 holders : {1, 6, 8, 10, 100, most / 2, most - 1, most}) {
            std::vector<SInt32> held = FillInTurn(places, holders);
            SInt32 taken = 0, inShares = 0;
            for (SInt32 h : held) {
                taken += h;
                EXPECT_LE(h, places.GetPerHolder());
                if (h > 1) inShares += h;
            }
            EXPECT_LE(taken, most);
            EXPECT_EQ(places.Admits(taken, 0), holders < most)
                << most << " places, " << holders << " holders, " << taken << " taken";
            // Those with more than one place never reach the reserve.
            EXPECT_LE(inShares, most - places.GetReserve());
        }
    }
}

TEST(RStreamPlaces, SessionsKeepAPlaceForAnAdministratorAndShareTheRestByUserAndAddress) {
    using S = RStreamPlaces::Sessions;
    struct Case {
        const char* name;
        SInt32 most;
        S held;
        bool administrator, admitted;
    } cases[] = {
        {"the first", 10, {0, 0, 0}, false, true},
        {"a user's fifth", 10, {4, 4, 4}, false, true},
        {"a user's sixth", 10, {5, 5, 0}, false, false},
        {"an address's sixth", 10, {5, 0, 5}, false, false},
        {"a user who holds some, in the reserve", 10, {7, 1, 1}, false, false},
        {"a newcomer in the reserve", 10, {7, 0, 0}, false, true},
        {"the place kept for an administrator", 10, {9, 0, 0}, false, false},
        {"an administrator takes it", 10, {9, 0, 0}, true, true},
        {"an administrator at an address that holds five", 10, {9, 0, 5}, true, true},
        {"an administrator's sixth", 10, {6, 5, 5}, true, false},
        {"full", 10, {10, 0, 0}, true, false},
        {"one place: nothing kept", 1, {0, 0, 0}, false, true},
        {"one place, taken", 1, {1, 0, 0}, true, false},
        {"two places: one kept", 2, {1, 0, 0}, false, false},
        {"two places: the administrator's", 2, {1, 0, 0}, true, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RStreamPlaces::AdmitsSession(c.most, c.held, c.administrator), c.admitted) << c.name;
    EXPECT_EQ(RStreamPlaces::SessionShare(10), 5);
    EXPECT_EQ(RStreamPlaces::SessionShare(1), 1);
}

// Remote access's and telnet's places (32, four an address): a network
// holds sixteen at most, four are kept for addresses that logged in
// before, and the strangers of networks that hold some stop at twenty.
TEST(RStreamPlaces, ANetworkIsBoundedAsAnAddressIsAndPlacesAreKeptForKnownAddresses) {
    const RStreamPlaces places(32, 4);
    EXPECT_EQ(places.GetPerBlock(), 16);
    EXPECT_EQ(places.GetKept(), 4);
    const UInt32 a = Net(0, 1, 0), b = Net(0, 2, 0), c = Net(0, 3, 0);
    // Sixteen of network a from four addresses, four of b.
    const std::vector<Holding> full = {{a + 1, 4}, {a + 2, 4}, {a + 3, 4}, {a + 4, 4}};
    std::vector<Holding> twenty = full;
    twenty.push_back({b + 1, 4});
    // Twenty-eight strangers: twenty and eight networks of one.
    std::vector<Holding> strangers = twenty;
    for (UInt32 n = 10; n < 18; n++) strangers.push_back({Net(0, n, 1), 1});
    std::vector<Holding> all = strangers;
    all.push_back({Net(0, 30, 1), 4, 100, true, true});
    struct Case {
        const char* name;
        std::vector<Holding> others;
        UInt32 address;
        bool known, admitted;
    } cases[] = {
        {"a network's sixteenth", {{a + 1, 4}, {a + 2, 4}, {a + 3, 4}, {a + 4, 3}}, a + 5, false, true},
        {"its seventeenth, from an address that holds some", {{a + 1, 4}, {a + 2, 4}, {a + 3, 4}, {a + 4, 3}, {a + 5, 1}},
         a + 4, false, false},
        {"another network beside it", full, b + 1, false, true},
        {"a stranger of a network that holds some, in the reserve", twenty, b + 2, false, false},
        {"a stranger of a network that holds none, in the reserve", twenty, c + 1, false, true},
        {"a known address of a network that holds some, in the reserve", twenty, b + 2, true, true},
        {"a known address beside twenty-eight strangers", strangers, c + 1, true, true},
        {"four known beside twenty-eight strangers: full", all, Net(0, 31, 1), true, false},
        {"an address at its cap, known", {{a + 1, 4, 100, true, true}}, a + 1, true, false},
    };
    for (const Case& k : cases) {
        // Nobody here is silent: no place is taken from another.
        std::vector<Holding> others = k.others;
        for (Holding& h : others) h.silent = false;
        RStreamPlaces::Verdict v = places.Place(Holders(others), k.address, k.known);
        EXPECT_EQ(v.admitted, k.admitted) << k.name;
        EXPECT_EQ(v.replaced, RStreamPlaces::kNone) << k.name;
    }
}

// With no room, a network that holds none takes the place of the oldest
// silent client of the network that holds the most; an address that holds
// none that of the address of its own network that holds the most; and
// only from one that holds two or more, a stranger only from a stranger.
TEST(RStreamPlaces, WithNoRoomANewcomerTakesThePlaceOfTheOldestSilentClientOfTheLargestHolder) {
    const RStreamPlaces places(32, 4);
    const UInt32 a = Net(0, 1, 0), b = Net(0, 2, 0), c = Net(0, 3, 0);
    std::vector<Holding> strangers = {{a + 1, 4, 10}, {a + 2, 4, 50}, {a + 3, 4, 30}, {a + 4, 4, 20}, {b + 1, 2, 900},
                                      {b + 2, 2, 900}};
    for (UInt32 n = 10; n < 18; n++) strangers.push_back({Net(0, n, 1), 1, 5000});
    std::vector<Holding> heard = strangers;
    for (Holding& h : heard) h.silent = h.address == b + 1;
    std::vector<Holding> withKnown = strangers;
    withKnown.push_back({Net(0, 30, 1), 4, 9000, true, true});
    std::vector<Holding> knownHeard = withKnown;
    for (Holding& h : knownHeard) h.silent = h.known;
    std::vector<Holding> spoken = {{a + 1, 4, 10}, {a + 2, 4, 50, false}, {a + 3, 4, 30}, {a + 4, 4, 20}};
    struct Case {
        const char* name;
        std::vector<Holding> others;
        UInt32 address;
        bool known;
        int replaced;  // -1: refused
    } cases[] = {
        // Network a holds sixteen, of which a+2's first is the oldest.
        {"another network, all full", strangers, c + 1, false, 4},
        {"an address of a full network", {{a + 1, 4, 10}, {a + 2, 4, 50}, {a + 3, 4, 30}, {a + 4, 4, 20}}, a + 9, false,
         4},
        {"the oldest silent, not one that has spoken", spoken, a + 9, false, 8},
        {"an address of network b, in the reserve: b's own", strangers, b + 9, false, 16},
        {"an address of the network, sixteen of one each",
         {{a + 1, 1}, {a + 2, 1}, {a + 3, 1}, {a + 4, 1}, {a + 5, 1}, {a + 6, 1}, {a + 7, 1}, {a + 8, 1}, {a + 9, 1},
          {a + 10, 1}, {a + 11, 1}, {a + 12, 1}, {a + 13, 1}, {a + 14, 1}, {a + 15, 1}, {a + 16, 1}},
         a + 17, false, -1},
        {"an address that holds some", strangers, a + 1, false, -1},
        {"only a network of two is silent", heard, c + 1, false, 16},
        {"a known address at the top replaces a known one", knownHeard, Net(0, 31, 1), true, 28},
        {"a stranger never replaces a known one", knownHeard, c + 1, false, -1},
    };
    for (const Case& k : cases) {
        RStreamPlaces::Verdict v = places.Place(Holders(k.others), k.address, k.known);
        EXPECT_EQ(v.admitted, k.replaced >= 0) << k.name;
        EXPECT_EQ(v.replaced, k.replaced >= 0 ? size_t(k.replaced) : RStreamPlaces::kNone) << k.name;
    }
}

// The crowds that filled every place: forty addresses of one /24 (remote
// access and telnet), three hundred of 150 networks (the web), ten
// addresses of the newcomer's own network asking for forty each. Taking
// all they can, replacements included, they settle after a bounded number
// of replacements, and a client from another network, or from theirs, is
// served.
TEST(RStreamPlaces, ACrowdOfAddressesSettlesAndLeavesAnotherClientAPlace) {
    std::vector<UInt32> oneNetwork, manyNetworks, tenOfOurs;
    for (UInt32 i = 1; i <= 40; i++) oneNetwork.push_back(Net(0, 1, i));
    for (UInt32 i = 0; i < 300; i++) manyNetworks.push_back(Net(1, i / 2, 1 + i % 2));
    for (UInt32 i = 2; i <= 11; i++) tenOfOurs.push_back(Net(0, 0, i));
    struct Case {
        const char* name;
        RStreamPlaces places;
        std::vector<UInt32> crowd;
        int want;
        UInt32 newcomer;
        bool replaces;
    } cases[] = {
        {"forty of one /24, remote", RStreamPlaces(32, 4), oneNetwork, 1, Net(0, 0, 1), false},
        {"forty of one /24 wanting all", RStreamPlaces(32, 4), oneNetwork, 4, Net(0, 0, 1), false},
        {"three hundred of 150 /24s, web", RStreamPlaces(256, 32), manyNetworks, 1, Net(0, 0, 1), true},
        {"ten of the newcomer's /24, web", RStreamPlaces(256, 32), tenOfOurs, 40, Net(0, 0, 1), true},
        {"ten of the newcomer's /24, remote", RStreamPlaces(32, 4), tenOfOurs, 6, Net(0, 0, 1), true},
    };
    for (const Case& k : cases) {
        Crowd crowd = Fill(k.places, k.crowd, k.want);
        ASSERT_TRUE(crowd.settled) << k.name;
        EXPECT_LE(crowd.replaced, k.places.GetMost()) << k.name;
        for (UInt32 address : k.crowd) EXPECT_LE(HeldByBlock(crowd.held, address), k.places.GetPerBlock()) << k.name;
        EXPECT_LE(SInt32(crowd.held.size()), k.places.GetMost() - k.places.GetKept()) << k.name;
        RStreamPlaces::Verdict v = k.places.Place(crowd.held, k.newcomer, FALSE);
        EXPECT_TRUE(v.admitted) << k.name;
        EXPECT_EQ(v.replaced != RStreamPlaces::kNone, k.replaces) << k.name;
    }
}

// A network's share is half the places, and no fewer than an address's,
// also on the small limits a site may configure: an address of its own
// network takes its whole share.
TEST(RStreamPlaces, ANetworksShareIsHalfThePlacesAndNoFewerThanAnAddresss) {
    struct Case {
        SInt32 most, perHolder, perBlock, alone;  // alone: the places an address alone takes
    } cases[] = {{256, 32, 128, 32}, {32, 4, 16, 4}, {10, 2, 5, 2}, {4, 4, 4, 3},
                 {3, 3, 3, 3},       {4, 1, 2, 1},   {2, 1, 1, 1},  {1, 1, 1, 1}};
    for (const Case& c : cases) {
        RStreamPlaces places(c.most, c.perHolder);
        EXPECT_EQ(places.GetPerBlock(), c.perBlock) << c.most << "/" << c.perHolder;
        // The address alone in its network takes its share, less the
        // reserve for others.
        std::vector<RStreamPlaces::Client> held;
        while (places.Place(held, Net(0, 1, 1), FALSE).admitted) held.push_back({Net(0, 1, 1), 1, FALSE, FALSE});
        EXPECT_EQ(SInt32(held.size()), c.alone) << c.most << "/" << c.perHolder;
    }
}

// Places full of one client a network: an address that holds none takes
// the place of the client quiet longest, whatever its network, first of a
// network that let a silent client go lately (quiet a moment at least),
// else of any (quiet past the grace); a client of such a network takes
// none, nor does an address that holds a place, and a stranger never a
// known client's.
TEST(RStreamPlaces, ANewcomerTakesThePlaceOfTheClientQuietLongestWhateverItsNetwork) {
    const RStreamPlaces places(8, 4);
    constexpr UInt32 kGrace = RStreamPlaces::kGraceTicks, kBrief = RStreamPlaces::kBriefTicks;
    // Seven strangers of seven networks (the strangers' places), each quiet
    // for the given ticks, those of a silent network marked.
    auto crowd = [](std::vector<UInt32> quiet, std::vector<bool> marked = {}, std::vector<bool> known = {}) {
        std::vector<RStreamPlaces::Client> held;
        for (size_t i = 0; i < quiet.size(); i++)
            held.push_back({Net(0, UInt32(10 + i), 1), 1000, i < known.size() && known[i], FALSE, quiet[i],
                            i < marked.size() && marked[i]});
        return held;
    };
    const std::vector<UInt32> young = {1, 2, 3, 4, 5, 6, 7};
    struct Case {
        const char* name;
        std::vector<RStreamPlaces::Client> others;
        UInt32 address;
        bool known, marked;
        int replaced;  // -1: refused
    } cases[] = {
        {"all within the grace", crowd(young), Net(0, 1, 1), false, false, -1},
        {"one past the grace", crowd({1, 2, kGrace, 4, 5, 6, 7}), Net(0, 1, 1), false, false, 2},
        {"the quiet longest of two", crowd({1, kGrace + 5, kGrace + 9, 4, 5, 6, 7}), Net(0, 1, 1), false, false, 2},
        {"a silent network's first", crowd({kGrace + 50, 2, kBrief, 4, 5, 6, 7}, {false, false, true}), Net(0, 1, 1),
         false, false, 2},
        {"a silent network's, not yet quiet a moment", crowd({1, 2, kBrief - 1, 4, 5, 6, 7}, {false, false, true}),
         Net(0, 1, 1), false, false, -1},
        {"from a silent network: free places only", crowd({kGrace, 2, 3, 4, 5, 6, 7}), Net(0, 1, 1), false, true, -1},
        {"an address of a network that holds one", crowd({kGrace, 2, 3, 4, 5, 6, 7}), Net(0, 12, 9), false, false, 0},
        {"an address that holds one", crowd({kGrace, 2, 3, 4, 5, 6, 7}), Net(0, 12, 1), false, false, -1},
        {"a stranger, not a known client's", crowd({1, 2, 3, 4, 5, 6, 7, kGrace}, {}, {0, 0, 0, 0, 0, 0, 0, 1}),
         Net(0, 1, 1), false, false, -1},
        {"a known address, a known client's", crowd({1, 2, 3, 4, 5, 6, 7, kGrace}, {}, {0, 0, 0, 0, 0, 0, 0, 1}),
         Net(0, 1, 1), true, false, 7},
    };
    for (const Case& k : cases) {
        RStreamPlaces::Verdict v = places.Place(k.others, k.address, k.known, k.marked);
        EXPECT_EQ(v.admitted, k.replaced >= 0) << k.name;
        EXPECT_EQ(v.replaced, k.replaced >= 0 ? size_t(k.replaced) : RStreamPlaces::kNone) << k.name;
    }
}

// The networks that let a silent client go are kept ten minutes from
// their latest note, a /24 each, at most kMostSilent of them: beyond, the
// one noted longest ago is forgotten first.
TEST(RStreamPlaces, SilentNetworksAreKeptTenMinutesAndTheOldestGoFirst) {
    tqtest::FakeTicks ticks(1000);
    RStreamPlaces::SilentNetworks networks;
    networks.Note(Net(0, 1, 1));
    networks.Note(Net(0, 2, 1));
    EXPECT_TRUE(networks.Has(Net(0, 1, 200)));
    EXPECT_FALSE(networks.Has(Net(0, 3, 1)));
    ticks.Set(RStreamPlaces::kSilentTicks / 2);
    networks.Note(Net(0, 2, 9));
    ticks.Set(RStreamPlaces::kSilentTicks - 1);
    EXPECT_TRUE(networks.Has(Net(0, 1, 1)));
    ticks.Set(RStreamPlaces::kSilentTicks);
    EXPECT_FALSE(networks.Has(Net(0, 1, 1)));
    EXPECT_TRUE(networks.Has(Net(0, 2, 1)));
    // Full: each new network pushes out the one noted longest ago.
    for (UInt32 n = 0; n < RStreamPlaces::kMostSilent; n++) networks.Note(Net(1 + n / 256, n % 256, 1));
    EXPECT_EQ(networks.GetCount(), RStreamPlaces::kMostSilent);
    EXPECT_FALSE(networks.Has(Net(0, 2, 1)));
    EXPECT_TRUE(networks.Has(Net(1, 0, 1)));
    networks.Note(Net(0, 5, 1));
    EXPECT_FALSE(networks.Has(Net(1, 0, 1)));
    EXPECT_TRUE(networks.Has(Net(1, 1, 1)));
    EXPECT_TRUE(networks.Has(Net(0, 5, 1)));
}
