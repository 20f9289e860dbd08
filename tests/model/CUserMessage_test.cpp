/*
 * Checks how user messages match event filters, which threshold event an OK resolves, and how
 * ${...} variables are filled in. The matching rules are compared with rows printed by a Python
 * script. The other tests build messages over one device in a fresh map and read the text back
 * through Fill, which runs the program's own construction code into a memory stream. Tests dispose
 * of their messages by hand, and a clone must stay usable after its device is gone.
 */
#include "CUserMessage.h"

#include <gtest/gtest.h>

#include <sstream>

#include "CHandleStream.h"
#include "support/MapFixture.h"
#include "XMemory.h"

using tqtest::MakeP;
using tqtest::P;

namespace {

// Every event against every filter and acknowledgement code, beside a
// model of the rules written apart from the program.
TEST(CUserMessage, MatchEventFollowsTheModel) {
    std::istringstream table(tqtest::RunOracle(std::string("python3 ") + TQ_TEST_DATA_DIR + "/match_event.py"));
    int event, filter, ack, wanted, rows = 0;
    while (table >> event >> filter >> ack >> wanted) {
        ++rows;
        EXPECT_EQ(bool(CUserMessage::MatchEvent(UInt16(event), UInt16(filter), UInt16(ack))), wanted == 1)
            << "event " << event << " filter " << filter << " ack " << ack;
    }
    // 9 events, 512 filters and 4 acknowledgement codes make 18432 rows. Without this count, a
    // script that printed nothing would pass, as the loop would not run.
    EXPECT_EQ(rows, 9 * 512 * 4);
}

class CUserMessageTest : public tqtest::MapFixture {
protected:
    void SetUp() override {
        MapFixture::SetUp();
        MakeMap();
        itsDevice = Add("127.0.0.7", kPing, "core");
    }
    CUserMessage* Message(UInt16 event, SInt16 extra = 0) {
        return New<CUserMessage>(&CUserMessage::IUserMessage, event, static_cast<CRouter*>(itsDevice), extra);
    }
    // A null message selects the static test text, which needs no device.
    static std::string Fill(CUserMessage* m, const std::string& form) {
        Handle h = XNewHandle(form.data(), SInt32(form.size()));
        CHandleStream* out = CHandleStream::OpenOutputStream(nullptr, 2048);
        if (m)
            m->ConstructMessage(h, out);
        else
            CUserMessage::ConstructTestMessage(h, out);
        // The bytes are copied out before the stream that holds this handle is disposed of.
        Handle text = out->GetStreamHandle();
        std::string s(*text, size_t(XGetHandleSize(text)));
        out->Dispose();
        XDisposeHandle(h);
        return s;
    }
    CRouter* itsDevice = nullptr;
};

TEST_F(CUserMessageTest, SendCounts) {
    // The count shown is sent + 1, and the maximum adds what remains: 2 sent with 3 remaining
    // gives 3 and 3 + 3 = 6. A remaining value of 0xFFFF gives UNLIMITED instead of a sum.
    struct Case {
        UInt32 sent;
        UInt16 remaining;
        const char* count;
        const char* max;
    } cases[] = {{0, 0xFFFF, "1", "UNLIMITED"}, {2, 3, "3", "6"}, {0, 0, "1", "1"}, {1, 1, "2", "3"}};
    CUserMessage* m = Message(CUserMessage::kEventDown);
    EXPECT_EQ(Fill(m, "${SendCount}/${MaxSendCount}"), "0/UNLIMITED") << "a trap is never counted";
    for (const Case& c : cases) {
        m->SetSentCount(c.sent, c.remaining);
        EXPECT_EQ(Fill(m, "${SendCount}/${MaxSendCount}"), std::string(c.count) + "/" + c.max);
    }
    m->Dispose();
}

TEST_F(CUserMessageTest, ThresholdEventsAndTheirResolutions) {
    // The extra value tells which threshold the OK resolves: 2 the alarm, 1 the warning, 0 none.
    CUserMessage* ok = Message(CUserMessage::kEventOK, 2);
    EXPECT_EQ(ok->GetPrevThreshEvent(), CUserMessage::kEventAlarm);
    ok->Dispose();
    ok = Message(CUserMessage::kEventOK, 1);
    EXPECT_EQ(ok->GetPrevThreshEvent(), CUserMessage::kEventWarning);
    ok->Dispose();
    ok = Message(CUserMessage::kEventOK, 0);
    EXPECT_EQ(ok->GetPrevThreshEvent(), 0);
    ok->Dispose();
}

TEST_F(CUserMessageTest, AFrozenMessageOutlivesItsDevice) {
    Str255 text;
    itsDevice->SetUserCommentAsStr255X("rack 4\rshelf 2"_p);
    const std::string form =
        "${Name}|${ADDRESS}|${condition}|${Status}|${Probe}|${SysUpTime}|${LastDown}|${Comment}|${Event}|${Bogus}";
    CUserMessage* live = Message(CUserMessage::kEventDown);
    const std::string before = Fill(live, form);
    EXPECT_NE(before.find("127.0.0.7|127.0.0.7|"), std::string::npos) << before;
    EXPECT_NE(before.find("|N/A|N/A|rack 4\rshelf 2|Down|(NOT_FOUND: Bogus)"), std::string::npos)
        << "a device that never reported an up-time or went down; names in any case; an unknown one";
    CUserMessage* frozen = live->Clone();
    // The original and then the device go before the clone is read, so equal text shows that the
    // clone kept its own values.
    live->Dispose();
    EXPECT_EQ(frozen->GetDevice(), nullptr);
    itsDevice->Dispose();
    itsDevice = nullptr;
    EXPECT_EQ(Fill(frozen, form), before);
    frozen->GetDeviceName(text);
    EXPECT_EQ(P(text), "127.0.0.7");
    frozen->Dispose();
}

TEST_F(CUserMessageTest, TheTimeIsAlwaysMonthFirst) {
    CUserMessage* m = Message(CUserMessage::kEventUp);
    XDateTimeRecord rec;
    m->GetTime().GetDateTimeRecord(&rec);
    char expected[64];
    snprintf(expected, sizeof expected, "%02d/%02d %02d:%02d:%02d", rec.month, rec.day, rec.hour, rec.minute, rec.second);
    EXPECT_EQ(Fill(m, "${Time}"), expected);
    EXPECT_EQ(Fill(nullptr, "${Time} ${event} ${MaxSendCount}"), "<Timestamp> TEST <Max-Mesg-Count>");
    m->Dispose();
    Str255 names;
    CUserMessage::GetMessageFormatVariables(names);
    // 24 characters end inside the fourth name, so just the start of the list is pinned.
    EXPECT_EQ(P(names).substr(0, 24), "EVENT,NAME,ADDRESS,STATU");
}

}  // namespace
