#include "CBoltWatchInfo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "XByteOrder.h"
#include "support/MapFixture.h"

namespace {

class BoltWatchInfoTest : public tqtest::MapFixture {
protected:
    void SetUp() override {
        MapFixture::SetUp();
        MakeMap();
    }
};

// Whatever its length, a datagram is cut to the record's 300 bytes and the
// rest of the record is zero-filled; only a longer one writes its size.
TEST_F(BoltWatchInfoTest, AReplyOfAnyLengthIsCutToTheRecord) {
    int host = 1;
    struct Case {
        size_t length;
        SInt32 users;       // what the record reads back
        UInt32 lastDisk;    // transfers of the last disk, at offsets 280 to 283
        const char* line;   // "" for none
    };
    const Case cases[] = {
        {40000, 9, 0xABABABAB,
         " CBoltWatchInfo::Update() -- Bolt status reply too big? len = 40000, sizeof(itsData) = 300, "
         "STATPKT_LEN = 300\r"},
        {300, 9, 0xABABABAB, ""},
        {6, SInt32(0xABAB0000), 0, ""},  // the rest of the user count is zero-filled
        {0, 0, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        CRouter* device = Add(("10.1.0." + std::to_string(host++)).c_str());
        auto* info = New<CBoltWatchInfo>(&CBoltWatchInfo::IBoltWatchInfo, device);
        std::vector<unsigned char> reply(c.length + 1, 0xAB);
        if (c.length >= 8) PutBE32(reply.data() + 4, 9);
        tqtest::CapturingDebug debug;
        info->Update(reply.data(), UInt32(c.length));
        EXPECT_EQ(debug.itsText, c.line);
        EXPECT_EQ(info->GetUserCount(), c.users);
        EXPECT_EQ(info->GetDiskTransfersCount(6), c.lastDisk);
    }
}

}  // namespace
