// The rule by which the stream servers share their places: by address for
// clients not logged in, by user and address for sessions, with the
// reserve for newcomers and the place kept for an administrator.
#include <gtest/gtest.h>

#include <vector>

#include "RStreamPlaces.h"

namespace {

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
