// Parameter lists: the stored block against Python's struct module, the
// object's broadcasts, temporary values, prefixes of running tests, choice
// lists in names, and forged blocks refused on entry.
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "CTCPStringMap.h"
#include "SKForgetObject.h"
#include "TestSupport.h"
#include "XMemory.h"

namespace {

using tqtest::P;

// Checks the string map both as an object and through its static functions on raw handles. A block
// is a big-endian 16-bit count of strings, two per pair, followed by length-prefixed names and
// values. PythonBlock() supplies independently built blocks, which the tests compare byte for byte
// with what the map produced or feed to the handle functions. The fixture ties a Recorder to a map
// so that broadcasts can be compared as a list. Handles made directly by a test are disposed by
// that test, while the fixture's objects are left to their keepers.
std::string Bytes(Handle h) { return std::string(*h, size_t(XGetHandleSize(h))); }
// The caller disposes the handle.
Handle MakeHandle(const std::string& bytes) { return XNewHandle(bytes.data(), SInt32(bytes.size())); }

// Gives the length-prefixed form the map's functions take; the vector must outlive the use of its
// data().
std::vector<unsigned char> PS(const std::string& s) { return tqtest::MakeP(s); }

// Blocks built by Python's struct module from pairs given as Python
// literals: the count, then each string as a length byte and its bytes.
// Every block the tests name, from one run of Python.
const char* const kPythonPairs[] = {
    "[(b'Host', b'www')]",
    "[(b'Host', b'www'), (b'Port', b''), (b'Long', b'x'*255), (b'Mode[fast,slow]', b'fast')]",
    "[(b'Host', b'h'*200), (b'Port', b''), (b'Long', b'x'*255), (b'Mode[fast,slow]', b'fast')]",
    "[(b'Host', b'h'*200), (b'Port', b''), (b'Long', b'y'), (b'Mode[fast,slow]', b'fast')]",
    "[(b'Host', b'h'*200), (b'Long', b'y'), (b'Mode[fast,slow]', b'fast')]",
    "[(b'A', b'1'), (b'B', b'2')]",
    "[(b'A', b'1'), (b'B', b'2'), (b'E', b'5')]",
    "[(b'Host', b'a'), (b'Port', b'80')]",
    "[(b'Host', b'a'), (b'Port', b'80'), (b'_!_', b''), (b'Port', b'x')]",
    "[(b'Host', b'b'), (b'Port', b'80'), (b'_!_', b'')]",
    "[(b'Host', b'a'), (b'_!y', b''), (b'Zed', b'1')]",
    "[(b'Host', b'a')]",
    "[(b'Host', b'a'), (b'Port', b'8080'), (b'New', b'')]"};

// The argument is a lookup key, so it must match an entry of kPythonPairs character for character,
// spaces included. The first call runs Python once for the whole table, and later calls only read
// the static map.
std::string PythonBlock(const std::string& pairs) {
    static std::map<std::string, std::string> blocks = [] {
        std::string script = "import struct\nfor pairs in [";
        for (const char* p : kPythonPairs) script += std::string(p) + ",";
        // '>h' packs the number of strings, not pairs, as a big-endian signed 16-bit value.
        // Host=www gives 00 02, then 04 and "Host", then 03 and "www": 11 bytes.
        script += "]:\n b=struct.pack('>h', 2*len(pairs))\n"
                  " for n, v in pairs: b+=struct.pack('B', len(n))+n+struct.pack('B', len(v))+v\n"
                  " print(b.hex())\n";
        std::string out = tqtest::RunOracle("python3 -c \"" + script + "\"");
        std::map<std::string, std::string> made;
        size_t at = 0;
        for (const char* p : kPythonPairs) {
            // Python prints one line for each entry in table order, so walking the lines and the
            // table together pairs each block with its key.
            size_t end = out.find('\n', at);
            std::string hex = out.substr(at, end - at), bytes;
            // Each two hex digits make one byte, and the bound stops a stray last digit from being
            // read as a byte.
            for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes += char(std::stoi(hex.substr(i, 2), nullptr, 16));
            made[p] = bytes;
            at = end + 1;
        }
        return made;
    }();
    // Checked before the lookup, because operator[] would quietly insert an empty block for an
    // unknown key.
    EXPECT_EQ(blocks.count(pairs), 1u) << pairs;
    return blocks[pairs];
}

// Keeps each broadcast as a pair of reason and number, in order of arrival. It reads info as a
// pointer to SInt32 without a null check, so it suits only providers that pass one with every
// change. The protected destructor keeps tests from deleting it directly or putting it on the
// stack.
class Recorder : public CCollaborator {
public:
    std::vector<std::pair<SInt32, SInt32>> itsChanges;  // reason, *info
    void ProviderChanged(CCollaborator*, SInt32 reason, void* info) override {
        itsChanges.emplace_back(reason, *static_cast<SInt32*>(info));
    }

protected:
    ~Recorder() override = default;
};

// Members initialise in declaration order, so the map and the recorder must stand before the
// keepers built from them. Destruction runs the other way, taking the recorder's keeper before the
// map's.
struct ParameterMapTest : ::testing::Test {
    CTCPStringMap* itsMap = New<CTCPStringMap>(&CTCPStringMap::ITCPStringMap, Handle(nullptr), Boolean(TRUE));
    Recorder* itsRecorder = New<Recorder>(&Recorder::ICollaborator);
    SKForgetObject<CTCPStringMap> itsMapKeeper{itsMap};
    SKForgetObject<Recorder> itsRecorderKeeper{itsRecorder};
    ParameterMapTest() { itsRecorder->DependUpon(itsMap); }
    void Add(const std::string& n, const std::string& v) { itsMap->Add(PS(n).data(), PS(v).data()); }
    std::string Find(const std::string& n) {
        // Preloaded with a valid seven-character string, so a Find that reports success without
        // writing the value yields "missing" and fails the comparison.
        Str255 v = "\x07missing";
        return itsMap->Find(PS(n).data(), v) ? P(v) : "(none)";
    }
};

TEST_F(ParameterMapTest, BlocksMatchPythonAndKeepLaterPairsWhenValuesChangeSize) {
    // The explicit length is needed because a plain literal would end at its first zero byte. A
    // map made from a null handle thus already owns a two-byte block with count 0.
    EXPECT_EQ(Bytes(itsMap->GetStringMapData()), std::string("\0\0", 2));
    EXPECT_EQ(itsMap->GetNumItems(), 0);
    EXPECT_EQ(Find("Host"), "(none)");

    Add("Host", "www");
    EXPECT_EQ(Bytes(itsMap->GetStringMapData()), PythonBlock("[(b'Host', b'www')]"));
    Add("Port", "");
    Add("Long", std::string(255, 'x'));
    Add("Mode[fast,slow]", "fast");
    EXPECT_EQ(Bytes(itsMap->GetStringMapData()),
              PythonBlock("[(b'Host', b'www'), (b'Port', b''), (b'Long', b'x'*255), (b'Mode[fast,slow]', b'fast')]"));
    EXPECT_EQ(Find("Long"), std::string(255, 'x'));
    EXPECT_EQ(Find("host"), "(none)");  // case counts

    // Grown in the middle, then shrunk: every later pair intact.
    Add("Host", std::string(200, 'h'));
    // The first value went from 3 to 200 bytes, so everything behind it had to move up by 197.
    EXPECT_EQ(Bytes(itsMap->GetStringMapData()),
              PythonBlock("[(b'Host', b'h'*200), (b'Port', b''), (b'Long', b'x'*255), (b'Mode[fast,slow]', b'fast')]"));
    // Items count from 1, so 3 is "Long"; its value shrinks from 255 bytes to 1 and the last pair
    // moves down by 254.
    itsMap->SetNthValue(3, "y"_p);
    EXPECT_EQ(Bytes(itsMap->GetStringMapData()),
              PythonBlock("[(b'Host', b'h'*200), (b'Port', b''), (b'Long', b'y'), (b'Mode[fast,slow]', b'fast')]"));

    Str255 name, value;
    itsMap->NthItem(4, name, value);
    EXPECT_EQ(P(name) + "=" + P(value), "Mode[fast,slow]=fast");
    // One past the last item is an assertion for the object's method, while the handle function
    // below just returns false.
    EXPECT_ASSERTION(itsMap->NthItem(5, name, value), "n >= 1 && n <= numItems");
    EXPECT_FALSE(CTCPStringMap::FindNthItemInHandle(itsMap->GetStringMapData(), 5, name, value));
    EXPECT_EQ(CTCPStringMap::FindIndexInHandle(itsMap->GetStringMapData(), "Long"_p), 3);

    itsMap->Remove("Port"_p);
    // Removing a name that is not there must change nothing, as the next comparison shows.
    itsMap->Remove("absent"_p);
    EXPECT_EQ(Bytes(itsMap->GetStringMapData()),
              PythonBlock("[(b'Host', b'h'*200), (b'Long', b'y'), (b'Mode[fast,slow]', b'fast')]"));
}

TEST_F(ParameterMapTest, NewPairsBroadcastFiveAndReplacedValuesFourWithTheirNumber) {
    Add("A", "1");
    Add("B", "2");
    Add("A", "3");  // keeps its place
    itsMap->SetNthValue(2, "4"_p);
    // Passes the map its own current block, which must neither broadcast nor damage the contents.
    itsMap->ReloadData(itsMap->GetStringMapData());  // the same block: nothing
    itsMap->ReloadData(nullptr);
    // The two new names give {5, 0} twice, replacing A gives {4, 1}, setting item 2 gives {4, 2},
    // and reloading from null empties the map with a last {5, 0}.
    std::vector<std::pair<SInt32, SInt32>> expected = {{5, 0}, {5, 0}, {4, 1}, {4, 2}, {5, 0}};
    EXPECT_EQ(itsRecorder->itsChanges, expected);
    EXPECT_EQ(itsMap->GetNumItems(), 0);
}

TEST_F(ParameterMapTest, TemporaryValuesGoUpToAndFromTheMarker) {
    // "_!x" is itself removed but does not act as the marker here, so B after it stays. "_!_"
    // takes itself, C and D along.
    for (auto [n, v] : {std::pair{"A", "1"}, {"_!x", "t"}, {"B", "2"}, {"_!_", ""}, {"C", "3"}, {"D", "4"}}) Add(n, v);
    itsMap->RemoveTempItems();
    EXPECT_EQ(Bytes(itsMap->GetStringMapData()), PythonBlock("[(b'A', b'1'), (b'B', b'2')]"));

    // Without a marker only the "_!" pairs go.
    Add("_!long name", "t");
    Add("E", "5");
    // E follows the temporary pair and must survive, since no "_!_" precedes it.
    itsMap->RemoveTempItems();
    EXPECT_EQ(Bytes(itsMap->GetStringMapData()), PythonBlock("[(b'A', b'1'), (b'B', b'2'), (b'E', b'5')]"));
}

TEST(CTCPStringMap, PrefixesOfRunningTestsAndValuesAfterTheMarker) {
    Handle params = MakeHandle(PythonBlock("[(b'Host', b'a'), (b'Port', b'80')]"));
    Handle running = MakeHandle(PythonBlock("[(b'Host', b'a'), (b'Port', b'80'), (b'_!_', b''), (b'Port', b'x')]"));
    Handle changed = MakeHandle(PythonBlock("[(b'Host', b'b'), (b'Port', b'80'), (b'_!_', b'')]"));
    // Any three-byte "_!" name ends the permanent part of a prefix.
    Handle otherMark = MakeHandle(PythonBlock("[(b'Host', b'a'), (b'_!y', b''), (b'Zed', b'1')]"));
    Handle shortOne = MakeHandle(PythonBlock("[(b'Host', b'a')]"));
    EXPECT_TRUE(CTCPStringMap::HasPrefix(params, params));
    // The arguments are the data, then the prefix. The two blocks differ in their counts, 8
    // strings against 4, yet match, so the count bytes cannot take part in the comparison.
    EXPECT_TRUE(CTCPStringMap::HasPrefix(running, params));
    EXPECT_TRUE(CTCPStringMap::HasPrefix(running, running));
    // Only Host differs, "b" against "a"; the prefix's own marker and what follows it do not
    // matter.
    EXPECT_FALSE(CTCPStringMap::HasPrefix(changed, running));
    // The prefix ends before "_!y", which leaves Host=a, so the longer block still counts as a
    // prefix of the shorter one.
    EXPECT_TRUE(CTCPStringMap::HasPrefix(shortOne, otherMark));
    {
        tqtest::CapturingDebug debug;
        EXPECT_FALSE(CTCPStringMap::HasPrefix(shortOne, params));
        // The sizes are whole blocks: 2 + 5 + 2 = 9 for Host=a, and 8 more for the length-prefixed
        // "Port" and "80" makes 17.
        EXPECT_EQ(debug.itsText, "CTCPStringMap: dataSize=9, prefixSize=17\r");
    }

    // A recognisable old value, to show that a failed search leaves the caller's buffer untouched.
    Str255 value = "\x01-";
    EXPECT_EQ(CTCPStringMap::FindIDInHandle(running, "Host"_p, value), 0);  // only before the marker
    EXPECT_EQ(P(value), "-");
    // The search starts after the marker but the number counts from the start of the block: Host,
    // Port, "_!_", Port.
    EXPECT_EQ(CTCPStringMap::FindIDInHandle(running, "Port"_p, value), 4);
    EXPECT_EQ(P(value), "x");
    EXPECT_TRUE(CTCPStringMap::FindInHandle(running, "Port"_p, value));
    EXPECT_EQ(P(value), "80");  // the first pair of the name

    CTCPStringMap::AddToHandle(params, "Port"_p, "8080"_p);
    CTCPStringMap::AddToHandle(params, "New"_p, ""_p);
    // The existing Port was replaced in place and New was appended, so the count went from 4
    // strings to 6.
    EXPECT_EQ(Bytes(params), PythonBlock("[(b'Host', b'a'), (b'Port', b'8080'), (b'New', b'')]"));
    for (Handle h : {params, running, changed, otherMark, shortOne}) XDisposeHandle(h);
}

// The hash that names a parameter set in web links: a value of the
// permanent pairs' bytes, the same for equal lists in any two blocks (and
// so from run to run), blind to a run's temporary part and to secrets.
TEST(CTCPStringMap, PermanentHashFollowsTheBytesOfThePermanentPairsAndNoSecret) {
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    // Builds a block by hand, so it can hold repeated names and pairs after a marker in exactly
    // the given order.
    auto block = [](const Pairs& pairs) {
        Handle h = CTCPStringMap::NewEmptyHandle();
        for (const auto& [n, v] : pairs) {
            std::vector<unsigned char> name = PS(n), value = PS(v);
            // Appended as they come, repeats too (AddToHandle would replace).
            const SInt32 at = XGetHandleSize(h);
            // The extra 2 is for the two length bytes: Host=a adds 2 + 4 + 1 = 7. The handle is
            // dereferenced again after this, since resizing may move the block.
            XResizeHandle(h, at + 2 + SInt32(n.size() + v.size()));
            memcpy(*h + at, name.data(), 1 + n.size());
            memcpy(*h + at + 1 + n.size(), value.data(), 1 + v.size());
            // The bytes go through UInt8 so that values above 127 are not sign-extended, and the
            // sum grows by 2 because a pair is two strings.
            const SInt16 count = SInt16((UInt8((*h)[0]) << 8 | UInt8((*h)[1])) + 2);
            (*h)[0] = char(count >> 8);
            (*h)[1] = char(count & 0xFF);
        }
        return h;
    };
    auto hash = [&](const Pairs& pairs) {
        Handle h = block(pairs);
        const UInt32 value = CTCPStringMap::GetPermanentHash(h);
        XDisposeHandle(h);
        return value;
    };
    // Every case below is compared with this list. Changing Password's value must keep the hash,
    // but dropping the whole pair must change it: a secret's presence counts, its value does not.
    const Pairs base = {{"Host", "a"}, {"Port", "80"}, {"Password", "one"}};
    // "Hos" with "ta" has the same letters as "Host" with "a" and must still hash differently, so
    // the boundary between name and value has to count.
    struct Case {
        const char* what;
        Pairs other;
        bool same;
    } cases[] = {
        {"an equal list in another block", base, true},
        {"a run's values after the marker",
         {{"Host", "a"}, {"Port", "80"}, {"Password", "one"}, {"_!_", ""}, {"Port", "x"}, {"_connect", "1"}}, true},
        {"a temporary pair before the marker", {{"Host", "a"}, {"_!TYPE4001", "t"}, {"Port", "80"}, {"Password", "one"}},
         true},
        {"another password", {{"Host", "a"}, {"Port", "80"}, {"Password", "two"}}, true},
        {"another shared secret's value", {{"Host", "a"}, {"Port", "80"}, {"Password", "one"}, {"Shared SECRET", "s"}},
         false},
        {"another value", {{"Host", "b"}, {"Port", "80"}, {"Password", "one"}}, false},
        {"bytes moved from a name to its value", {{"Hos", "ta"}, {"Port", "80"}, {"Password", "one"}}, false},
        {"a pair less", {{"Host", "a"}, {"Port", "80"}}, false},
        {"the pairs in another order", {{"Port", "80"}, {"Host", "a"}, {"Password", "one"}}, false},
    };
    const UInt32 mine = hash(base);
    for (const Case& c : cases) EXPECT_EQ(hash(c.other) == mine, c.same) << c.what;
    // Adding this pair changed the hash above, while two different values for it give the same
    // one.
    EXPECT_EQ(hash({{"Shared SECRET", "s"}}), hash({{"Shared SECRET", "t"}}));

    // No block reads as the empty list; a block cut inside a pair counts
    // the whole pairs before the cut; the value is never 0.
    Handle empty = CTCPStringMap::NewEmptyHandle();
    EXPECT_EQ(CTCPStringMap::GetPermanentHash(nullptr), CTCPStringMap::GetPermanentHash(empty));
    EXPECT_NE(CTCPStringMap::GetPermanentHash(empty), 0u);
    XDisposeHandle(empty);
    Handle cut = block({{"Host", "a"}, {"Port", "80"}});
    // Drops the last character of "80" while the count still says 4 strings, so the hash must stop
    // at the block's end and use Host=a alone.
    XResizeHandle(cut, XGetHandleSize(cut) - 1);
    EXPECT_EQ(CTCPStringMap::GetPermanentHash(cut), hash({{"Host", "a"}}));
    XDisposeHandle(cut);
}

// The text between the brackets becomes the list, with its commas turned into carriage returns,
// and the name is cut before the opening bracket. "A[x[y],z]" gives "A" and two choices, "x[y]"
// and "z". When no closing bracket follows the opening one, the name stays whole.
TEST(CTCPStringMap, ChoiceListsCutAtTheFirstOpeningAndLastClosingBracket) {
    struct Case {
        std::string name, stripped, list;
        bool found;
    };
    for (const Case& c : std::vector<Case>{{"Mode[fast,slow]", "Mode", "fast\rslow", true},
                                           {"Failure Status[DOWN,ALRM,WARN]", "Failure Status", "DOWN\rALRM\rWARN", true},
                                           {"A[x[y],z]", "A", "x[y]\rz", true},
                                           {"Empty[]", "Empty", "", true},
                                           {"Plain", "Plain", "", false},
                                           {"Open[only", "Open[only", "", false},
                                           {"Back]wards[", "Back]wards[", "", false}}) {
        std::vector<unsigned char> name = PS(c.name);
        // StripValueList shortens the name in place, so it gets a full 256-byte buffer like a
        // Str255.
        name.resize(256);
        // Old content, which must be cleared even when the name has no list.
        Str255 list = "\x03old";
        EXPECT_EQ(bool(CTCPStringMap::StripValueList(name.data(), list)), c.found) << c.name;
        EXPECT_EQ(P(name.data()), c.stripped) << c.name;
        EXPECT_EQ(P(list), c.list) << c.name;
    }
}

TEST(CTCPStringMap, ForgedBlocksAreRefusedWithoutAnAssertion) {
    // Nine bytes: count 2, then "Host" and "a" with their lengths. Several forgeries below are
    // this block with bytes cut, added or a false count.
    std::string good = PythonBlock("[(b'Host', b'a')]");
    struct Case {
        std::string what, bytes;
    };
    for (const Case& c : std::vector<Case>{{"one byte", std::string("\0", 1)},
                                           {"nothing", ""},
                                           {"odd count", std::string("\0\1\1A", 4)},
                                           {"negative count", std::string("\xff\xfe", 2)},
                                           {"string past the end", good.substr(0, good.size() - 1)},
                                           {"value missing", std::string("\0\2\1A", 4)},
                                           {"bytes after the last string", good + "x"},
                                           {"count too high", std::string("\0\4", 2) + good.substr(2)}}) {
        EXPECT_FALSE(CTCPStringMap::IsValidData(c.bytes.data(), SInt32(c.bytes.size()))) << c.what;
        if (c.bytes.empty()) continue;
        Handle h = MakeHandle(c.bytes);
        // Taken before the attempt, so that the comparison afterwards shows whether the refusal
        // raised a bug report.
        size_t reports = tqtest::RecordedBugReports().size();
        try {
            // Must throw; reaching the next line means that a malformed block was accepted.
            New<CTCPStringMap>(&CTCPStringMap::ITCPStringMap, h, Boolean(FALSE));
            ADD_FAILURE() << c.what;
        } catch (const XPlatform_Exception& e) {
            EXPECT_EQ(e.code, 2052) << c.what;
        }
        EXPECT_EQ(tqtest::RecordedBugReports().size(), reports) << c.what;
        // The walkers stop at the block's end whatever the count says.
        Str255 name, value;
        // For "count too high" the header promises two pairs but the bytes end after one, so
        // asking for the second must fail and not read on.
        EXPECT_FALSE(CTCPStringMap::FindNthItemInHandle(h, 2, name, value)) << c.what;
        EXPECT_FALSE(CTCPStringMap::FindInHandle(h, "zz"_p, value)) << c.what;
        // The test still owns the handle after the refused construction.
        XDisposeHandle(h);
    }
    EXPECT_TRUE(CTCPStringMap::IsValidData(good.data(), SInt32(good.size())));
    // A count of 0 with nothing after it is the valid empty list, unlike a block of no bytes at
    // all.
    EXPECT_TRUE(CTCPStringMap::IsValidData("\0\0", 2));
}

}  // namespace
