// The readers of structured command content: XML in, parameter bytes out,
// each case read whole and one byte at a time; long lists keep every value;
// lists that open inside themselves are refused; token streams read back.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "CTCPStringMap.h"
#include "CTarnEvent.h"
#include "RTarnParamReaders.h"
#include "RTarnXmlHandler.h"
#include "SKHandleLock.h"
#include "XMemory.h"

namespace {

// Bytes outside printable ASCII as \xNN, parameters joined by "|".
std::string Render(const std::string& bytes) {
    std::string out;
    for (unsigned char ch : bytes) {
        if (ch >= 0x20 && ch < 0x7F && ch != '\\') {
            out += char(ch);
        } else {
            char hex[8];
            snprintf(hex, sizeof hex, "\\x%02x", ch);
            out += hex;
        }
    }
    return out;
}

std::string Param(CTarnEvent* event, SInt32 n) {
    Handle h = event->GetNthParam(n);
    SKHandleLock lock(h);
    return std::string(*h, size_t(XGetHandleSize(h)));
}

struct Seen {
    std::vector<std::vector<std::string>> params;
    std::vector<std::string> malformed;
    std::vector<std::string> errors;
    bool operator==(const Seen&) const = default;
};

class Recorder : public RTarnEventTarget {
public:
    void DoTarnEvent(CTarnEvent* event) override {
        std::vector<std::string> params;
        for (SInt32 n = 1; n <= event->GetParamCount(); n++) params.push_back(Param(event, n));
        seen.params.push_back(params);
        seen.malformed.push_back(event->GetMalformed());
        if (keep) keep(event);
    }
    void DoTarnError(const char* text) override { seen.errors.push_back(text); }
    Seen seen;
    std::function<void(CTarnEvent*)> keep;
};

Seen Read(const std::string& input, bool bytewise, std::function<void(CTarnEvent*)> keep = {}) {
    Recorder recorder;
    recorder.keep = keep;
    RTarnXmlHandler handler(nullptr, &recorder);
    if (bytewise)
        for (char c : input) handler.Parse(&c, 1);
    else
        handler.Parse(input.data(), SInt32(input.size()));
    return recorder.seen;
}

// The one event of the input, its parameters rendered; both readings agree.
std::vector<std::string> ReadOne(const std::string& input, std::string* malformed = nullptr) {
    Seen whole = Read(input, false), bytes = Read(input, true);
    EXPECT_EQ(whole, bytes) << input;
    EXPECT_EQ(whole.params.size(), 1u) << input;
    EXPECT_TRUE(whole.errors.empty()) << input;
    std::vector<std::string> out;
    if (whole.params.empty()) return out;
    for (const std::string& p : whole.params[0]) out.push_back(Render(p));
    if (malformed != nullptr) *malformed = whole.malformed[0];
    return out;
}

std::string Set(const std::string& name, const std::string& content) {
    return "<KC_setproperty id='1' name='" + name + "'>" + content + "</KC_setproperty>";
}

}  // namespace

TEST(RTarnParamReaders, EachElementGivesItsParameters) {
    const std::string long300(300, 'm');
    struct Case {
        std::string input;
        std::vector<std::string> params;
    } cases[] = {
        // A server without attributes: five empty texts and no map.
        {Set("webserver", "<server/>"), {"webserver", "", "", "", "", "", ""}},
        // With a list: four values a rule, keyed by their positions; text
        // after the element is not added to the map.
        {Set("webserver",
             "<server kind='web' active='true' port='80' secure='false' log='L1'>"
             "<accesslist><access allow='true' address='*.*.*.*' user='u1' readwrite='false'/></accesslist>"
             "</server>\n  "),
         {"webserver", "", "web", "true", "80", "false", "L1",
          "\\x00\\x08\\x011\\x04true\\x012\\x07*.*.*.*\\x013\\x02u1\\x014\\x05false"}},
        // A log entry: five tokens and the number 7 as four bytes.
        {Set("logfilelist",
             "<logfilelist><logfile id='L1' name='a' delete='false' rotate='2,06:00,18:00' deletefile='true' "
             "deletefileafter='7'>ignored</logfile></logfilelist>"),
         {"logfilelist", "", "\\x02L1\\x01a\\x05false\\x0d2,06:00,18:00\\x04true\\x00\\x00\\x00\\x07"}},
        // A group's members are cut at 255 bytes; a user's five values.
        {Set("usersgroups", "<usersgroups><user id='u2' name='ann' password='' guest='1.2.3.4'/>"
                            "<group name='g'>" + long300 + "</group></usersgroups>"),
         {"usersgroups", "",
          "\\x00\\x0a\\x011\\x02u2\\x012\\x00\\x013\\x03ann\\x014\\x00\\x015\\x071.2.3.4",
          "\\x00\\x08\\x011\\x00\\x012\\x00\\x013\\x01g\\x014\\xff" + std::string(255, 'm')}},
        // A notification: tokens at each start and end, the message's
        // subject and text; an SNPP pager is a "networkpager" block.
        {Set("notificationlist",
             "<notificationlist><notification id='5' name='n' method='smtpmail'>"
             "<smtpmail address='a@b'><message subject='s'>hi &lt;x&gt;</message></smtpmail>"
             "<snpppager pagerid='77'/></notification></notificationlist>"),
         {"notificationlist", "",
          "\\x12begin notification\\x015\\x01n\\x08smtpmail\\x00\\x0ebegin smtpmail\\x03a@b\\x01s"
          "\\x00\\x00\\x00\\x06hi <x>\\x0cend smtpmail\\x12begin networkpager\\x0277\\x10end networkpager"
          "\\x10end notification"}},
        // A pref without text (and none since the previous one): -1.
        {Set("pref.x", "<preflist><pref key='pref.a'>1</pref><pref key='pref.b'/></preflist>"),
         {"pref.x", "", "\\x06pref.a\\x00\\x00\\x00\\x011\\x06pref.b\\xff\\xff\\xff\\xff"}},
        // Each value element is one parameter.
        {"<KE_adddevice id='1' name='m'><addresses>a</addresses><probedata id='p'><parameters>"
         "<param name='x'>1</param><param name='x'>2</param></parameters></probedata></KE_adddevice>",
         {"m", "a", "p", "", "", "\\x00\\x02\\x01x\\x012"}},
        {"<KC_setattribute id='1' name='m' key='k'><value>a b</value><value>c</value></KC_setattribute>",
         {"m", "k", "", "a b", "c"}},
        // Modem paging: the services stream, then the users stream.
        {Set("modempagesettings",
             "<modempagesettings><modempageuser id='0' name='u' service='3' pagerid='9'/>"
             "<modempageservice id='0' name='s' baud='1200'/></modempagesettings>"),
         {"modempagesettings", "",
          "\\x010\\x00\\x01s\\x00\\x00\\x00\\x041200\\x00\\x00\\x00\\x00",
          "\\x010\\x00\\x01u\\x013\\x00\\x019"}},
        {Set("csrinfo", "<csrinfo name='n' organization='o' country='DE' newkey='true'/>"),
         {"csrinfo", "", "\\x01n\\x01o\\x00\\x02DE\\x00\\x00\\x04true\\x00\\x00"}},
        // Each address record a parameter of three tokens: only the address
        // gives resolve "never" and an empty name; text inside is ignored.
        {Set("x", "<addressdata address='10.0.0.1'/><addressdata resolve='dns' name='a&amp;b' address='h'>t"
                  "</addressdata>"),
         {"x", "", "\\x05never\\x00\\x0810.0.0.1", "\\x03dns\\x03a&b\\x01h"}},
    };
    for (const Case& c : cases) EXPECT_EQ(ReadOne(c.input), c.params) << c.input;
}

TEST(RTarnParamReaders, LongListsKeepEveryValue) {
    std::string rules, users;
    for (int i = 1; i <= 300; i++) rules += "<access allow='true' address='10.0.0." + std::to_string(i % 250) + "'/>";
    for (int i = 1; i <= 100; i++) users += "<user name='user" + std::to_string(i) + "'/>";
    // Each map's pair count and the value at a position.
    struct Probe {
        SInt32 param, position;
        SInt32 count = -1;
        std::string value;
    };
    auto look = [](std::vector<Probe>* probes) {
        return [probes](CTarnEvent* event) {
            for (Probe& p : *probes) {
                Handle map = event->GetNthParam(p.param);
                p.count = CTCPStringMap::GetNumItemsInHandle(map);
                Str255 name, value;
                if (CTCPStringMap::FindNthItemInHandle(map, p.position, name, value))
                    p.value.assign(reinterpret_cast<char*>(value + 1), value[0]);
            }
        };
    };
    // The 300th rule's address; the 100th user's name; no groups.
    std::vector<Probe> server = {{8, 1198, -1, ""}};
    Read(Set("webserver", "<server kind='web'><accesslist>" + rules + "</accesslist></server>"), false, look(&server));
    EXPECT_EQ(server[0].count, 1200);
    EXPECT_EQ(server[0].value, "10.0.0.50");
    std::vector<Probe> database = {{3, 498, -1, ""}, {4, 1, -1, ""}};
    Read(Set("usersgroups", "<usersgroups>" + users + "</usersgroups>"), false, look(&database));
    EXPECT_EQ(database[0].count, 500);
    EXPECT_EQ(database[0].value, "user100");
    EXPECT_EQ(database[1].count, 0);
}

TEST(RTarnParamReaders, ListsOpenedInsideThemselvesMarkTheCommandMalformed) {
    struct Case {
        std::string input;
        std::string text;
    } cases[] = {
        {Set("webserver", "<accesslist><accesslist/></accesslist>"),
         "Badly formed access XML. Nested accesslist tags."},
        {Set("webserver", "<server><accesslist><access address='a'/><accesslist/></accesslist></server>"),
         "Badly formed access XML. Nested accesslist tags."},
        {Set("usersgroups", "<usersgroups><usersgroups/></usersgroups>"),
         "Badly formed users/groups XML. Nested usersgroups tags."},
        {"<KE_adddevice id='1' name='m'><addresses/><probedata><parameters><parameters/></parameters></probedata>"
         "</KE_adddevice>",
         "Badly formed probedata XML. Nested parameters tags."},
        // Lists one after the other are fine.
        {Set("webserver", "<accesslist/><accesslist/>"), ""},
    };
    for (const Case& c : cases) {
        std::string malformed;
        ReadOne(c.input, &malformed);
        EXPECT_EQ(malformed, c.text) << c.input;
    }
    // The next command on the same reader starts clean.
    Seen both = Read(Set("usersgroups", "<usersgroups><usersgroups/></usersgroups>") +
                         Set("usersgroups", "<usersgroups/>"),
                     false);
    ASSERT_EQ(both.malformed.size(), 2u);
    EXPECT_NE(both.malformed[0], "");
    EXPECT_EQ(both.malformed[1], "");
    EXPECT_EQ(both.params[1].size(), 4u);
}

TEST(RTarnParamReaders, CollectedTextIsCutAtItsCap) {
    std::string text(RTarnParamReaders::kMaxCollected + 10, 'x');
    Seen seen = Read(Set("pref.x", "<preflist><pref key='k'>" + text + "</pref></preflist>"), false);
    ASSERT_EQ(seen.params.size(), 1u);
    RTarnTokenReader reader(seen.params[0][2]);
    Str255 key;
    std::string value;
    ASSERT_TRUE(reader.NextToken(key));
    ASSERT_TRUE(reader.NextText(&value));
    EXPECT_EQ(value.size(), size_t(RTarnParamReaders::kMaxCollected));
}

TEST(RTarnParamReaders, TokenStreamsReadBackAndStopAtACutEntry) {
    // A token, a text, no text, a number; then a token cut short.
    std::string bytes = std::string("\x02hi", 3) + std::string("\x00\x00\x00\x02ok", 6) +
                        std::string("\xff\xff\xff\xff", 4) + std::string("\x00\x00\x01\x00", 4) + "\x09" "short";
    RTarnTokenReader reader(bytes);
    Str255 token;
    std::string text;
    Boolean present = FALSE;
    SInt32 number = 0;
    ASSERT_TRUE(reader.NextToken(token));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(token + 1), token[0]), "hi");
    ASSERT_TRUE(reader.NextText(&text, &present));
    EXPECT_TRUE(present);
    EXPECT_EQ(text, "ok");
    ASSERT_TRUE(reader.NextText(&text, &present));
    EXPECT_FALSE(present);
    ASSERT_TRUE(reader.NextNumber(&number));
    EXPECT_EQ(number, 256);
    EXPECT_FALSE(reader.NextToken(token));
    EXPECT_TRUE(reader.AtEnd());
    // A text block longer than what is left, and a negative length.
    for (std::string cut : {std::string("\x00\x00\x00\x09" "abc", 7), std::string("\xff\xff\xff\xfe", 4)}) {
        RTarnTokenReader r(cut);
        EXPECT_FALSE(r.NextText(&text)) << Render(cut);
        EXPECT_TRUE(r.AtEnd());
    }
}
