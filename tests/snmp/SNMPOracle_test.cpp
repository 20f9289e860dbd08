// The codec against net-snmp's library: the same values, identifiers and
// messages must give the same bytes, and what net-snmp builds must decode
// to what it was built from.
#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "RBERBuf.h"
#include "RIPv4Address.h"
#include "RSNMPObjectID.h"
#include "RSNMPPkt.h"
#include "SNMPAnswer.h"
#include "SNMPTestHelpers.h"
#include "UMIB_APCPowerNet.h"
#include "UMIB_Airport.h"
#include "UMIB_AppleTalk.h"
#include "UMIB_Bridge.h"
#include "UMIB_CiscoWireless.h"
#include "UMIB_Ethernet.h"
#include "UMIB_RFC1213.h"
#include "UMIB_RFC1573.h"
#include "UMIB_Repeater.h"
#include "UMIB_Topowatcher.h"
#include "UMIB_UPS.h"
#include "USNMPWriter.h"
#include "TestSupport.h"

using namespace snmptest;

namespace {

// net-snmp reads no MIB and no configuration here, and builds its messages
// from the back (the form its agent and tools send).
class NetSNMPEnvironment : public ::testing::Environment {
public:
    // Runs before the first test, so that the settings are in place before any test calls the
    // library. NetSNMPBuild depends on the reverse encoding chosen here: it takes the message from
    // the end of the block.
    void SetUp() override {
        setenv("MIBS", "", 1);
        setenv("MIBDIRS", "/dev/null", 1);
        setenv("SNMPCONFPATH", "/dev/null", 1);
        netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DONT_LOAD_HOST_FILES, 1);
        netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_REVERSE_ENCODE, 1);
    }
};
// Registered while globals are initialised, ahead of the test run. The framework takes ownership
// of the object, hence the plain new.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new NetSNMPEnvironment);

// Our identifiers keep the first two arcs as one number, 40 * x + y, while net-snmp wants them
// apart, so the result has one arc more than GetSubidCount. 43 becomes 1.3. From 80 on the first
// arc is 2, so 180 becomes 2.100.
std::vector<oid> Arcs(const RSNMPObjectID& id) {
    std::vector<oid> arcs;
    if (id.IsEmpty()) return arcs;
    UInt32 first = id.GetNthSubid(1);
    UInt32 x = first < 80 ? first / 40 : 2;
    arcs.push_back(x);
    arcs.push_back(first - 40 * x);
    for (SInt32 i = 2; i <= id.GetSubidCount(); ++i) arcs.push_back(id.GetNthSubid(i));
    return arcs;
}

// A random identifier by the X.690 rules, and its text.
std::string RandomOIDText(std::mt19937& random, size_t maxArcs = 20) {
    UInt32 first = random() % 3;
    // Below 0 and 1 the second arc must stay under 40, or it would run into the next range: 1.40
    // would pack to 80, the same as 2.0.
    UInt32 second = first < 2 ? random() % 40 : random() % 100000;
    std::string text = std::to_string(first) + "." + std::to_string(second);
    // Adds 0 to maxArcs - 1 arcs to the two already there, so the text has at most maxArcs + 1.
    size_t more = random() % maxArcs;
    for (size_t i = 0; i < more; ++i) {
        UInt32 v;
        // The mix makes arcs of one byte, of up to three bytes, of any 32-bit value, and of the
        // three largest values, where an overflow would show. Plain random numbers would almost
        // all need four or five bytes.
        switch (random() % 4) {
            case 0: v = random() % 128; break;
            case 1: v = random() % 70000; break;
            case 2: v = UInt32(random()); break;
            default: v = 0xFFFFFFFF - random() % 3; break;
        }
        text += tqtest::Cat(".", std::to_string(v));
    }
    return text;
}

// One asn_build_* call's output.
template <typename F>
std::string NetSNMPBytes(F build) {
    u_char buffer[1000];
    // asn_build lowers this count by what it writes and returns the position behind its last byte,
    // or null when there is no room; the output is what lies between the start and that position.
    size_t left = sizeof buffer;
    u_char* end = build(buffer, &left);
    EXPECT_NE(end, nullptr);
    return end ? ToHex(buffer, size_t(end - buffer)) : "";
}

template <typename F>
std::string OurBytes(F encode) {
    // The same size as on the net-snmp side. The encode argument writes tag and value one after
    // the other, since our buffer has separate calls for them.
    unsigned char buffer[1000];
    RBERBuf out(buffer, sizeof buffer);
    encode(out);
    return Written(out);
}

TEST(SNMPOracleTest, PiecesEncodeAsAsnBuild) {
    // A fixed seed gives the same sequence in each run, so a failing value comes up again.
    std::mt19937 random(0x5EED);
    for (int round = 0; round < 3000; ++round) {
        SInt32 s = SInt32(random());
        // Nearly all random 32-bit numbers need four content bytes. Shifting every third one right
        // by up to 31 bits brings in the short encodings, and the shift keeps the sign, so small
        // negative numbers appear too.
        if (round % 3 == 0) s >>= random() % 32;
        // net-snmp reads integers as long, through a pointer and a size, so the value is widened
        // first.
        long ls = s;
        EXPECT_EQ(OurBytes([&](RBERBuf& b) {
                      b.EncodeTag(kASN_Integer);
                      b.EncodeLV(s);
                  }),
                  NetSNMPBytes([&](u_char* p, size_t* n) { return asn_build_int(p, n, ASN_INTEGER, &ls, sizeof ls); }))
            << s;
        // Shifting gives all lengths, and with them values whose top content bit is set and which
        // need a leading 00: 255 goes out as 00 FF.
        UInt32 u = UInt32(random()) >> (random() % 32);
        u_long lu = u;
        static const UInt8 kUnsignedTypes[] = {kASN_Counter, kASN_Gauge, kASN_TimeTicks};
        UInt8 type = kUnsignedTypes[round % 3];
        EXPECT_EQ(OurBytes([&](RBERBuf& b) {
                      b.EncodeTag(type);
                      b.EncodeUnsignedLV(u);
                  }),
                  NetSNMPBytes([&](u_char* p, size_t* n) { return asn_build_unsigned_int(p, n, type, &lu, sizeof lu); }))
            << u;
        UInt64 wide = (UInt64(random()) << 32 | random()) >> (random() % 64);
        // net-snmp holds a 64-bit counter as two halves of 32 bits, each in a u_long, so the upper
        // bits of each field must be clear.
        struct counter64 c64 = {u_long(wide >> 32), u_long(wide & 0xFFFFFFFF)};
        EXPECT_EQ(OurBytes([&](RBERBuf& b) {
                      b.EncodeTag(kASN_Counter64);
                      b.EncodeUnsignedLV(wide);
                  }),
                  NetSNMPBytes([&](u_char* p, size_t* n) {
                      return asn_build_unsigned_int64(p, n, ASN_COUNTER64, &c64, sizeof c64);
                  }))
            << wide;

        // Lengths from 0 to 300 cross both places where the length form changes, from 127 to 128
        // and from 255 to 256.
        std::vector<unsigned char> str(random() % 301);
        for (auto& c : str) c = UInt8(random());
        EXPECT_EQ(OurBytes([&](RBERBuf& b) {
                      b.EncodeTag(kASN_OctetString);
                      b.EncodeLV(str.data(), SInt32(str.size()));
                  }),
                  NetSNMPBytes([&](u_char* p, size_t* n) {
                      return asn_build_string(p, n, ASN_OCTET_STR, str.data(), str.size());
                  }))
            << str.size();

        // On the wire an address is a four-byte string under its own tag, which is how net-snmp is
        // asked to build it.
        RIPv4Address address = RIPv4Address::FromLong(UInt32(random()));
        EXPECT_EQ(OurBytes([&](RBERBuf& b) {
                      b.EncodeTag(kASN_IpAddress);
                      b.EncodeLV(address);
                  }),
                  NetSNMPBytes([&](u_char* p, size_t* n) {
                      return asn_build_string(p, n, ASN_IPADDRESS, address.itsBytes, 4);
                  }));

        std::string text = RandomOIDText(random);
        RSNMPObjectID id(text.c_str());
        // net-snmp's arcs come from our parsed identifier, not from the text, so this compares the
        // encoding alone; a mistake in reading the text would be the same on both sides.
        std::vector<oid> arcs = Arcs(id);
        EXPECT_EQ(OurBytes([&](RBERBuf& b) {
                      b.EncodeTag(kASN_ObjectID);
                      b.EncodeLV(id);
                  }),
                  NetSNMPBytes([&](u_char* p, size_t* n) {
                      return asn_build_objid(p, n, ASN_OBJECT_ID, arcs.data(), arcs.size());
                  }))
            << text;
    }
}

TEST(SNMPOracleTest, CompareAgreesWithSnmpOidCompare) {
    std::mt19937 random(77);
    for (int round = 0; round < 5000; ++round) {
        // Short identifiers, of at most 7 arcs, make pairs that share a beginning more likely.
        std::string ta = RandomOIDText(random, 6);
        // Often a prefix, a relative or the same identifier.
        std::string tb;
        switch (round % 4) {
            case 0: tb = RandomOIDText(random, 6); break;
            // The same text twice, which must compare as 0.
            case 1: tb = ta; break;
            // One arc more makes the first identifier a strict prefix, which sorts before the
            // longer one.
            case 2: tb = ta + "." + std::to_string(random() % 300); break;
            default: tb = ta.substr(0, ta.rfind('.')) + "." + std::to_string(random()); break;
        }
        RSNMPObjectID a(ta.c_str()), b(tb.c_str());
        std::vector<oid> aa = Arcs(a), ab = Arcs(b);
        int expected = snmp_oid_compare(aa.data(), aa.size(), ab.data(), ab.size());
        // The values themselves are compared, not just their signs, so Compare has to return -1, 0
        // or 1 as snmp_oid_compare does.
        EXPECT_EQ(RSNMPObjectID::Compare(a, b), expected) << ta << " vs " << tb;
    }
}

// A PDU that net-snmp builds, and the same message from our packet.
struct Message {
    // Owned here. snmp_free_pdu also frees what hangs on the PDU, so a community or an enterprise
    // attached to it must come from malloc.
    netsnmp_pdu* pdu;
    RSNMPPkt ours;
    // Growing the outer vector moves the inner ones but not their heap blocks, so pointers already
    // given to the bindings stay good.
    std::vector<std::vector<unsigned char>> keep;  // value bytes our bindings point at
    // net-snmp's command numbers are the PDU tags themselves, such as 0xA0 for a GET, so one
    // number serves both sides.
    explicit Message(int command) : pdu(snmp_pdu_create(command)), ours(UInt8(command)) {}
    ~Message() { snmp_free_pdu(pdu); }
    // Two copies would free the same PDU.
    Message(const Message&) = delete;
    Message& operator=(const Message&) = delete;
};

std::string NetSNMPBuild(netsnmp_pdu* pdu, long version, const std::string& community) {
    netsnmp_session session;
    snmp_sess_init(&session);
    session.version = version;
    session.community = reinterpret_cast<u_char*>(const_cast<char*>(community.data()));
    session.community_len = community.size();
    // What sending would fill in from the session.
    pdu->version = version;
    // The copy is malloc'ed because snmp_free_pdu releases it. The extra byte keeps the request
    // above zero for an empty community, for which malloc might return null.
    if (pdu->community == nullptr) {
        pdu->community = static_cast<u_char*>(malloc(community.size() + 1));
        memcpy(pdu->community, community.data(), community.size());
        pdu->community_len = community.size();
    }
    size_t size = 256, offset = 0;
    // snmp_build may enlarge the block and then changes both packet and size, so it has to come
    // from malloc and must be freed through the updated pointer.
    u_char* packet = static_cast<u_char*>(malloc(size));
    int rc = snmp_build(&packet, &size, &offset, &session, pdu);
    EXPECT_EQ(rc, 0) << snmp_api_errstring(session.s_snmp_errno);
    // Built from the back: the message ends at the end of the block.
    std::string hex = rc == 0 ? ToHex(packet + size - offset, offset) : "";
    free(packet);
    return hex;
}

std::string OurBuild(RSNMPPkt& pkt) {
    unsigned char buffer[2500];
    SInt32 length = sizeof buffer;
    SInt32 rc = pkt.Encode(buffer, length);
    EXPECT_EQ(rc, 0);
    return rc == 0 ? ToHex(buffer, size_t(length)) : "";
}

// Adds the same random binding to both sides; requests carry INTEGER,
// OCTET STRING, OID, IpAddress and NULL values.
void AddRandomBinding(Message& m, std::mt19937& random, bool anyType) {
    // Second part up to 2999 and later arcs up to 99999, so the names mix arcs of one, two and
    // three bytes.
    std::string nameText = "1.3.6.1." + std::to_string(random() % 10) + "." + std::to_string(random() % 3000);
    for (UInt32 i = random() % 6; i > 0; --i) nameText += tqtest::Cat(".", std::to_string(random() % 100000));
    RSNMPObjectID name(nameText.c_str());
    std::vector<oid> arcs = Arcs(name);
    m.ours.AddVariable(name);
    // The binding just added is the last one. Both sides get their bindings in the same order,
    // since the comparisons go by position or by whole message.
    RSNMPVar& var = *m.ours.NthVar(m.ours.GetVarCount());
    // The first five cases are the types requests carry. With all twelve, Counter, Gauge and
    // TimeTicks share three numbers, Counter64 and Opaque have one each, and the two left over are
    // the exceptions.
    int kinds = anyType ? 12 : 5;
    switch (random() % kinds) {
        case 0: {
            long v = SInt32(random()) >> (random() % 32);
            snmp_pdu_add_variable(m.pdu, arcs.data(), arcs.size(), ASN_INTEGER, &v, sizeof v);
            var.SetIntegerVal(SInt32(v));
            break;
        }
        case 1: {
            // The bytes are stored in the message first, because our variable refers to them until
            // the packet is encoded. A length of 0 is among the cases.
            m.keep.emplace_back(random() % 40);
            for (auto& c : m.keep.back()) c = UInt8(random());
            const auto& s = m.keep.back();
            snmp_pdu_add_variable(m.pdu, arcs.data(), arcs.size(), ASN_OCTET_STR, s.data(), s.size());
            var.SetBytesVal(s.data(), SInt32(s.size()));
            break;
        }
        case 2: {
            RSNMPObjectID value(RandomOIDText(random, 8).c_str());
            std::vector<oid> v = Arcs(value);
            // Names are counted in arcs, but a value's size is in bytes, even for an identifier,
            // hence the factor.
            snmp_pdu_add_variable(m.pdu, arcs.data(), arcs.size(), ASN_OBJECT_ID, v.data(), v.size() * sizeof(oid));
            var.SetOIDVal(value);
            break;
        }
        case 3: {
            RIPv4Address a = RIPv4Address::FromLong(UInt32(random()));
            snmp_pdu_add_variable(m.pdu, arcs.data(), arcs.size(), ASN_IPADDRESS, a.itsBytes, 4);
            var.SetAddressVal(a);
            break;
        }
        case 4:
            snmp_add_null_var(m.pdu, arcs.data(), arcs.size());
            var.SetNullVal();
            break;
        case 5:
        case 6:
        case 7: {
            static const UInt8 kTypes[] = {ASN_COUNTER, ASN_GAUGE, ASN_TIMETICKS};
            UInt8 type = kTypes[random() % 3];
            u_long v = UInt32(random()) >> (random() % 32);
            snmp_pdu_add_variable(m.pdu, arcs.data(), arcs.size(), type, &v, sizeof v);
            // Our variable takes unsigned types through the signed setter; the casts keep the 32
            // bits and the type decides how they are written.
            var.SetIntegerVal(SInt32(UInt32(v)), type);
            break;
        }
        case 8: {
            UInt64 v = (UInt64(random()) << 32 | random()) >> (random() % 64);
            struct counter64 c = {u_long(v >> 32), u_long(v & 0xFFFFFFFF)};
            snmp_pdu_add_variable(m.pdu, arcs.data(), arcs.size(), ASN_COUNTER64, &c, sizeof c);
            var.SetCounter64Val(v);
            break;
        }
        case 9: {
            m.keep.emplace_back(random() % 10);
            for (auto& c : m.keep.back()) c = UInt8(random());
            const auto& s = m.keep.back();
            snmp_pdu_add_variable(m.pdu, arcs.data(), arcs.size(), ASN_OPAQUE, s.data(), s.size());
            var.SetBytesVal(s.data(), SInt32(s.size()), kASN_Opaque);
            break;
        }
        default: {
            static const UInt8 kExceptions[] = {SNMP_NOSUCHOBJECT, SNMP_NOSUCHINSTANCE, SNMP_ENDOFMIBVIEW};
            UInt8 type = kExceptions[random() % 3];
            // An exception has no content on either side, just its tag and a length of 0.
            snmp_pdu_add_variable(m.pdu, arcs.data(), arcs.size(), type, nullptr, 0);
            var.SetBytesVal(nullptr, 0, type);
            break;
        }
    }
}

TEST(SNMPOracleTest, RequestsAndTrapsAreByteIdenticalToSnmpBuild) {
    std::mt19937 random(1157);
    static const int kCommands[] = {SNMP_MSG_GET, SNMP_MSG_GETNEXT, SNMP_MSG_SET, SNMP_MSG_TRAP};
    bool sawLongList = false;
    for (int round = 0; round < 600; ++round) {
        // Commands change every round and the random-length community comes every fifth. 4 and 5
        // have no common factor, so each command meets such communities, and those of 128
        // characters and more need the longer length form.
        int command = kCommands[round % 4];
        Message m(command);
        std::string community = round % 5 == 0 ? std::string(random() % 200, 'k') : "tq" + std::to_string(round);
        m.ours.SetCommunity(reinterpret_cast<const unsigned char*>(community.data()), SInt32(community.size()));
        if (command == SNMP_MSG_TRAP) {
            RSNMPObjectID enterprise(RandomOIDText(random, 10).c_str());
            std::vector<oid> e = Arcs(enterprise);
            // From malloc, because snmp_free_pdu frees it; its length is counted in arcs.
            m.pdu->enterprise = static_cast<oid*>(malloc(e.size() * sizeof(oid)));
            memcpy(m.pdu->enterprise, e.data(), e.size() * sizeof(oid));
            m.pdu->enterprise_length = e.size();
            // Setting the lowest bit keeps the agent address from being 0.0.0.0.
            UInt32 agent = UInt32(random()) | 1;
            RIPv4Address a = RIPv4Address::FromLong(agent);
            memcpy(m.pdu->agent_addr, a.itsBytes, 4);
            // 0 to 6 are the generic trap numbers that SNMPv1 defines, 6 meaning enterprise
            // specific.
            m.pdu->trap_type = long(random() % 7);
            m.pdu->specific_type = long(SInt32(random()) >> (random() % 32));
            m.pdu->time = u_long(UInt32(random()) >> (random() % 32));
            m.ours.SetEnterprise(enterprise);
            m.ours.SetAgentIPAddress(agent);
            m.ours.SetGenericTrap(SInt32(m.pdu->trap_type));
            m.ours.SetSpecificTrap(SInt32(m.pdu->specific_type));
            m.ours.SetTimeStamp(UInt32(m.pdu->time));
        } else {
            SInt32 id = SInt32(random()) >> (random() % 32);
            // Only the other PDUs have a request id; a version 1 trap has no field for it.
            m.pdu->reqid = id;
            m.ours.SetRequestID(id);
        }
        // Some messages carry bindings enough for a list of 128 bytes and
        // more (the 81 and 82 length forms).
        int count = round % 3 == 0 ? 6 + int(random() % 20) : 1 + int(random() % 4);
        for (int i = 0; i < count; ++i) AddRandomBinding(m, random, false);
        std::string expected = NetSNMPBuild(m.pdu, SNMP_VERSION_1, community);
        std::string ours = OurBuild(m.ours);
        // Stops at the first difference. The seed is fixed, so the round printed names the same
        // message in the next run.
        ASSERT_EQ(ours, expected) << "round " << round;
        Bytes b = FromHex(ours);
        sawLongList |= b.size() > 150;
    }
    // Fails if the random mix produced no message above 150 bytes, which would leave the loop
    // testing short ones alone.
    EXPECT_TRUE(sawLongList);
}

TEST(SNMPOracleTest, DecodesResponsesThatSnmpBuildMakes) {
    std::mt19937 random(1905);
    for (int round = 0; round < 600; ++round) {
        Message m(SNMP_MSG_RESPONSE);
        // Both versions carry the full set of value types, so the decoder must go by the type tag
        // and not refuse a Counter64 under version 1.
        long version = round % 2 ? SNMP_VERSION_2c : SNMP_VERSION_1;
        SInt32 id = SInt32(random());
        m.pdu->reqid = id;
        m.pdu->errstat = long(random() % 6);
        m.pdu->errindex = long(random() % 4);
        // Every tenth round draws from up to 50 bindings, the most a packet holds.
        int count = 1 + int(random() % (round % 10 == 0 ? 50 : 8));
        for (int i = 0; i < count; ++i) AddRandomBinding(m, random, true);
        Bytes b = FromHex(NetSNMPBuild(m.pdu, version, "public"));
        ASSERT_FALSE(b.empty());
        RSNMPPkt in(0);
        ASSERT_EQ(in.Decode(b.data(), SInt32(b.size())), 0) << ToHex(b);
        EXPECT_EQ(in.GetVersion(), SInt32(version));
        EXPECT_EQ(in.GetPDUTag(), 0xA2);
        EXPECT_EQ(in.GetRequestID(), id);
        EXPECT_EQ(in.GetErrorStatus(), SInt32(m.pdu->errstat));
        EXPECT_EQ(in.GetErrorIndex(), SInt32(m.pdu->errindex));
        unsigned char community[256];
        in.GetCommunity(community);
        EXPECT_EQ(tqtest::P(community), "public");
        ASSERT_EQ(in.GetVarCount(), count);
        // net-snmp keeps its bindings in a linked list in the order they were added, so walking it
        // along with i pairs the same binding on both sides.
        netsnmp_variable_list* v = m.pdu->variables;
        for (SInt32 i = 1; i <= count; ++i, v = v->next_variable) {
            const RSNMPVar& got = *in.NthVar(i);
            // Our packet is not encoded in this test; it only keeps what was put in, for
            // comparison with what came out.
            const RSNMPVar& sent = *m.ours.NthVar(i);
            EXPECT_TRUE(got.GetName() == sent.GetName());
            ASSERT_EQ(got.GetType(), v->type);
            switch (v->type) {
                case ASN_INTEGER: EXPECT_EQ(got.GetIntegerVal(), SInt32(*v->val.integer)); break;
                case ASN_COUNTER:
                case ASN_GAUGE:
                // The getter is signed, so both sides are brought to UInt32 before comparing;
                // 4294967295 would otherwise be -1 on one of them.
                case ASN_TIMETICKS: EXPECT_EQ(UInt32(got.GetIntegerVal()), UInt32(*v->val.integer)); break;
                case ASN_COUNTER64:
                    EXPECT_EQ(got.GetCounter64Val(), UInt64(v->val.counter64->high) << 32 | v->val.counter64->low);
                    break;
                case ASN_OBJECT_ID: EXPECT_TRUE(got.GetOIDVal() == sent.GetOIDVal()); break;
                case ASN_IPADDRESS: EXPECT_EQ(memcmp(got.GetAddressVal().itsBytes, v->val.string, 4), 0); break;
                default:
                    // Strings, Opaque, NULL and the exceptions end up here. NULL is expected to
                    // have length 0 without asking net-snmp's val_len.
                    ASSERT_EQ(size_t(got.GetBytesLen()), v->type == ASN_NULL ? 0 : v->val_len);
                    // With no bytes either pointer may be null, and memcmp must not be given that.
                    if (got.GetBytesLen() > 0) {
                        EXPECT_EQ(memcmp(got.GetBytesPtr(), v->val.string, v->val_len), 0);
                    }
                    break;
            }
        }
    }
}

TEST(SNMPOracleTest, NetSNMPDecodesWhatWeBuild) {
    // The other way round: net-snmp's parser reads our messages to the
    // same fields, Counter64 and the exceptions included (SNMPv2c).
    std::mt19937 random(1901);
    for (int round = 0; round < 300; ++round) {
        Message m(SNMP_MSG_RESPONSE);
        m.ours.SetVersion(1);
        m.ours.SetRequestID(SInt32(random()));
        int count = 1 + int(random() % 10);
        for (int i = 0; i < count; ++i) AddRandomBinding(m, random, true);
        Bytes b = FromHex(OurBuild(m.ours));
        ASSERT_FALSE(b.empty());
        u_char community[256];
        // Holds the room going in and the community's length coming out.
        size_t communityLen = sizeof community;
        long version = -1;
        size_t left = b.size();
        // Reads the outer header, the version and the community, lowers left accordingly and
        // returns the start of the PDU, which snmp_pdu_parse takes up with the same left.
        u_char* pduStart = snmp_comstr_parse(b.data(), &left, community, &communityLen, &version);
        ASSERT_NE(pduStart, nullptr);
        EXPECT_EQ(version, SNMP_VERSION_2c);
        // The command given here is a placeholder; parsing fills it in from the message.
        netsnmp_pdu* parsed = snmp_pdu_create(0);
        ASSERT_EQ(snmp_pdu_parse(parsed, pduStart, &left), 0);
        EXPECT_EQ(parsed->reqid, m.ours.GetRequestID());
        netsnmp_variable_list* v = parsed->variables;
        for (SInt32 i = 1; i <= count; ++i, v = v->next_variable) {
            // Catches a list that ends before our count, ahead of the first use of v.
            ASSERT_NE(v, nullptr);
            const RSNMPVar& sent = *m.ours.NthVar(i);
            EXPECT_EQ(v->type, sent.GetType());
            if (sent.IsType(kASN_Counter) || sent.IsType(kASN_Gauge) || sent.IsType(kASN_TimeTicks)) {
                EXPECT_EQ(UInt32(*v->val.integer), UInt32(sent.GetIntegerVal()));
            }
            if (sent.IsType(kASN_Counter64)) {
                EXPECT_EQ(UInt64(v->val.counter64->high) << 32 | v->val.counter64->low, sent.GetCounter64Val());
            }
        }
        snmp_free_pdu(parsed);
    }
}



// Every request of the MIB modules, as the writer encodes it into its
// buffer, is byte-identical to snmp_build of the same bindings.
TEST(SNMPOracleTest, ModuleRequestsAreByteIdenticalToSnmpBuild) {
    UMIB::Initialize();
    const UInt8 mac[6] = {0, 0, 0, 0, 1, 0};
    const UInt8 zero[6] = {0, 0, 0, 0, 0, 0};
    // A Pascal string: the first byte is the length, 7 for private. The hex escape ends there
    // because p is not a hex digit.
    const unsigned char* write = reinterpret_cast<const unsigned char*>("\x07private");
    // One call per request, all brought to the same shape of buffer and length. The lambdas that
    // capture by reference use the arrays above, which live until the end of the test.
    std::vector<std::function<SInt32(unsigned char*, SInt32*)>> requests = {
        [](auto b, auto l) { return UMIB_RFC1213::RequestSystemInfo1(b, l, 1); },
        [](auto b, auto l) { return UMIB_RFC1213::RequestSystemInfo2(b, l, 0x7FFFFFF0); },
        [](auto b, auto l) { return UMIB_RFC1213::RequestInterfaceInfo(b, l, 0, 16); },
        [](auto b, auto l) { return UMIB_RFC1213::RequestInterfaceInfo(b, l, 300, 17); },
        [](auto b, auto l) { return UMIB_RFC1213::RequestInterfaceCounts(b, l, 2, 32); },
        [](auto b, auto l) { return UMIB_RFC1213::RequestIPAddrEntry(b, l, 0x0A000100, 48); },
        [](auto b, auto l) { return UMIB_RFC1213::RequestIPRouteEntry(b, l, 0xC0A80000, 64); },
        [](auto b, auto l) { return UMIB_RFC1213::RequestIPNetToMediaEntry(b, l, 300, 0x0A000005, 80); },
        [](auto b, auto l) { return UMIB_RFC1573::RequestInterfaceInfo(b, l, 5, 96); },
        [](auto b, auto l) { return UMIB_RFC1573::RequestInterfaceCounts(b, l, 70000, -16); },
        [](auto b, auto l) { return UMIB_AppleTalk::RequestATPort(b, l, 2, 1); },
        [](auto b, auto l) { return UMIB_AppleTalk::RequestATPort_Bay(b, l, 0, 1); },
        [](auto b, auto l) { return UMIB_Bridge::RequestBridgeInfo(b, l, 1); },
        [](auto b, auto l) { return UMIB_Bridge::RequestBridgePortEntry(b, l, 3, 1); },
        [&](auto b, auto l) { return UMIB_Bridge::RequestFdbTableEntry(b, l, mac, 1); },
        [&](auto b, auto l) { return UMIB_Bridge::RequestFdbTableEntry(b, l, zero, 1); },
        [](auto b, auto l) { return UMIB_Ethernet::RequestEthernetStats(b, l, 1, 1); },
        [](auto b, auto l) { return UMIB_Repeater::RequestRptrInfo(b, l, 1); },
        [](auto b, auto l) { return UMIB_Repeater::RequestRptrInfo_Asante(b, l, 1); },
        [](auto b, auto l) { return UMIB_APCPowerNet::RequestUPSPowerNet(b, l, 1); },
        [](auto b, auto l) { return UMIB_UPS::RequestUPSInfo(b, l, 1); },
        [](auto b, auto l) { return UMIB_Airport::RequestAirportStats(b, l, 1); },
        [](auto b, auto l) { return UMIB_Airport::RequestAirportStationTable(b, l, 1, 9); },
        [&](auto b, auto l) { return UMIB_Airport::RequestAirportSetRequest(b, l, 1, write); },
        [&](auto b, auto l) { return UMIB_Airport::RequestAirportSetTestTimeout(b, l, 1, write, 50); },
        [](auto b, auto l) { return UMIB_CiscoWireless::RequestAironetStats(b, l, 1); },
        [&](auto b, auto l) { return UMIB_CiscoWireless::RequestAironetStationTable(b, l, 1, mac); },
        [&](auto b, auto l) { return UMIB_CiscoWireless::RequestAironetStationInfo(b, l, 1, mac); },
    };
    USNMPWriter::SetCommunity(reinterpret_cast<const unsigned char*>("\x06public"));
    for (size_t n = 0; n < requests.size(); ++n) {
        // The request replaces this with the message's size, so the full room is set again in each
        // round.
        SInt32 length = USNMPWriter::kPktBufferSize;
        unsigned char* buffer = USNMPWriter::GetPacketBuffer();
        ASSERT_EQ(requests[n](buffer, &length), 0) << n;
        std::string ours = ToHex(buffer, size_t(length));

        // The same message through net-snmp, from what we sent.
        RSNMPPkt sent(0);
        // Our own decoder recovers what was sent and net-snmp encodes it anew. A length or an
        // integer written in a longer form than needed would decode well but differ in the
        // comparison below.
        ASSERT_EQ(sent.Decode(buffer, length), 0);
        Message m(sent.GetPDUTag());
        m.pdu->reqid = sent.GetRequestID();
        for (SInt32 i = 1; i <= sent.GetVarCount(); ++i) {
            const RSNMPVar& var = *sent.NthVar(i);
            std::vector<oid> arcs = Arcs(var.GetName());
            if (var.IsType(kASN_Integer)) {
                long v = var.GetIntegerVal();
                snmp_pdu_add_variable(m.pdu, arcs.data(), arcs.size(), ASN_INTEGER, &v, sizeof v);
            } else {
                // The requests are expected to hold INTEGER and NULL values only. A new type stops
                // the test here instead of being left out of net-snmp's copy.
                ASSERT_TRUE(var.IsType(kASN_Null));
                snmp_add_null_var(m.pdu, arcs.data(), arcs.size());
            }
        }
        Str255 community;
        sent.GetCommunity(community);
        long version = sent.GetVersion() == 1 ? SNMP_VERSION_2c : SNMP_VERSION_1;
        // The community comes from the message itself, so requests that write with another one
        // than the writer's setting are compared correctly as well.
        EXPECT_EQ(ours, NetSNMPBuild(m.pdu, version, PText(community))) << "request " << n;
    }
    UMIB::Destroy();
}

}  // namespace

namespace {

// A GetResponse from snmp_build: n INTEGER bindings all named `name`.
Bytes NetSNMPResponse(const std::string& name, int n) {
    netsnmp_pdu* pdu = snmp_pdu_create(SNMP_MSG_RESPONSE);
    pdu->reqid = 77;
    RSNMPObjectID id(name.c_str());
    std::vector<oid> arcs = Arcs(id);
    // Repeating one name is enough for the tests below, which vary the number of bindings.
    for (int i = 0; i < n; ++i) {
        long v = 1;
        snmp_pdu_add_variable(pdu, arcs.data(), arcs.size(), ASN_INTEGER, &v, sizeof v);
    }
    Bytes bytes = FromHex(NetSNMPBuild(pdu, SNMP_VERSION_1, "public"));
    snmp_free_pdu(pdu);
    return bytes;
}

// kOther stands for a read that returns false but leaves the record partly written.
enum Outcome { kUntouched, kCleared, kFilled, kOther };

template <typename T>
Outcome ReadOutcome(Boolean (*read)(T*)) {
    T record, before, zero;
    // The pattern differs from zero in every byte, so a record left alone and one cleared can be
    // told apart.
    memset(&record, 0x5A, sizeof record);
    // Copied as raw bytes, padding included, because memcmp below compares the padding too. T must
    // therefore be a plain record.
    memcpy(&before, &record, sizeof record);
    memset(&zero, 0, sizeof zero);
    // A true result is taken as filled without looking at the contents.
    if (read(&record)) return kFilled;
    if (memcmp(&record, &before, sizeof record) == 0) return kUntouched;
    return memcmp(&record, &zero, sizeof record) == 0 ? kCleared : kOther;
}

}  // namespace

// Replies of one binding too few or too many, as net-snmp builds them:
// table reads leave the record as it was, the other reads clear it.
TEST(SNMPOracleTest, WrongBindingCountsOnSnmpBuildReplies) {
    // Sets up the reader for the whole table and keeps each datagram alive until the next Reply.
    SharedPacket shared;
    struct Case {
        const char* what;
        const char* name;  // every binding's name: the first column asked for
        // The number of bindings the read needs. For the first case that is 7, so replies of 6 and
        // 8 must clear the record and one of 7 must fill it.
        int count;
        std::function<Outcome()> read;
        Outcome outcome;
    } cases[] = {
        {"system 1", "1.3.6.1.2.1.1.5.0", 7, [] { return ReadOutcome(UMIB_RFC1213::ReadSystemInfo1); }, kCleared},
        {"system 2", "1.3.6.1.2.1.1.3.0", 4, [] { return ReadOutcome(UMIB_RFC1213::ReadSystemInfo2); }, kCleared},
        {"if info", "1.3.6.1.2.1.2.2.1.2.1", 7, [] { return ReadOutcome(UMIB_RFC1213::ReadInterfaceInfo); },
         kUntouched},
        {"if counts", "1.3.6.1.2.1.2.2.1.10.1", 14, [] { return ReadOutcome(UMIB_RFC1213::ReadInterfaceCounts); },
         kUntouched},
        {"addr", "1.3.6.1.2.1.4.20.1.1.10.0.0.1", 3, [] { return ReadOutcome(UMIB_RFC1213::ReadIPAddrEntry); },
         kUntouched},
        {"route", "1.3.6.1.2.1.4.21.1.1.10.0.0.0", 5, [] { return ReadOutcome(UMIB_RFC1213::ReadIPRouteEntry); },
         kUntouched},
        {"net to media", "1.3.6.1.2.1.4.22.1.1.2.10.0.0.1", 3,
         [] { return ReadOutcome(UMIB_RFC1213::ReadNetToMediaEntry); }, kUntouched},
        {"ext info", "1.3.6.1.2.1.2.2.1.2.1", 12, [] { return ReadOutcome(UMIB_RFC1573::ReadInterfaceInfo); },
         kUntouched},
        {"ext counts", "1.3.6.1.2.1.2.2.1.7.1", 16, [] { return ReadOutcome(UMIB_RFC1573::ReadInterfaceCounts); },
         kUntouched},
        {"at port", "1.3.6.1.2.1.13.3.1.1.1.1", 7, [] { return ReadOutcome(UMIB_AppleTalk::ReadATPortEntry); },
         kUntouched},
        {"bay port", "1.3.6.1.4.1.18.3.5.4.3.1.3.1", 6,
         [] { return ReadOutcome(UMIB_AppleTalk::ReadATPortEntry_Bay); }, kUntouched},
        {"bridge", "1.3.6.1.2.1.17.1.1.0", 5, [] { return ReadOutcome(UMIB_Bridge::ReadBridgeInfo); }, kCleared},
        {"bridge port", "1.3.6.1.2.1.17.1.4.1.2.1", 3, [] { return ReadOutcome(UMIB_Bridge::ReadBridgePortEntry); },
         kUntouched},
        {"fdb", "1.3.6.1.2.1.17.4.3.1.1.0.1.2.3.4.5", 3, [] { return ReadOutcome(UMIB_Bridge::ReadFdbTableEntry); },
         kUntouched},
        {"ethernet", "1.3.6.1.2.1.10.7.2.1.2.1", 13, [] { return ReadOutcome(UMIB_Ethernet::ReadEthernetStats); },
         kUntouched},
        {"repeater", "1.3.6.1.2.1.1.3.0", 9, [] { return ReadOutcome(UMIB_Repeater::ReadRptrInfo); }, kCleared},
        {"asante", "1.3.6.1.2.1.1.3.0", 7, [] { return ReadOutcome(UMIB_Repeater::ReadRptrInfo_Asante); }, kCleared},
        {"apc", "1.3.6.1.4.1.318.1.1.1.2.1.1.0", 16, [] { return ReadOutcome(UMIB_APCPowerNet::ReadUPSPowerNet); },
         kCleared},
        {"ups", "1.3.6.1.2.1.33.1.1.1.0", 10, [] { return ReadOutcome(UMIB_UPS::ReadUPSInfo); }, kCleared},
        {"airport count", "1.3.6.1.4.1.762.2.5.1.0", 1, [] { return ReadOutcome(UMIB_Airport::ReadAirportStats); },
         kUntouched},
        {"airport stations", "1.3.6.1.4.1.762.2.5.2.1.3.1", 4,
         [] { return ReadOutcome(UMIB_Airport::ReadAirportStationTable); }, kUntouched},
        {"aironet count", "1.3.6.1.4.1.522.3.12.1.8.0", 1,
         [] { return ReadOutcome(UMIB_CiscoWireless::ReadAironetStats); }, kUntouched},
        {"aironet stations", "1.3.6.1.4.1.522.3.12.5.1.1.0.1.2.3.4.5", 5,
         [] { return ReadOutcome(UMIB_CiscoWireless::ReadAironetStationTable); }, kUntouched},
        {"aironet station", "1.3.6.1.4.1.522.3.12.3.1.1.0.1.2.3.4.5", 3,
         [] { return ReadOutcome(UMIB_CiscoWireless::ReadAironetStationInfo); }, kUntouched},
    };
    for (const Case& c : cases) {
        for (int n : {c.count - 1, c.count + 1}) {
            // For the reads of a single binding, one too few would be an empty list; only the
            // reply with two is tried there.
            if (n < 1) continue;
            ASSERT_EQ(shared.Reply(NetSNMPResponse(c.name, n)), 0) << c.what;
            // Makes sure the reader took all the bindings, so that a refusal below is due to the
            // count and not to a reply cut short.
            ASSERT_EQ(USNMPReader::GetVariableCount(), n);
            EXPECT_EQ(c.read(), c.outcome) << c.what << " with " << n;
        }
        // The right count fills the record.
        ASSERT_EQ(shared.Reply(NetSNMPResponse(c.name, c.count)), 0) << c.what;
        // This is the counterpart of the refusals above: the same name and the same values are
        // accepted once the number is right.
        EXPECT_EQ(c.read(), kFilled) << c.what;
    }
}

TEST(SNMPOracleTest, OwnTrapIsByteIdenticalToSnmpBuild) {
    UMIB::Initialize();
    USNMPWriter::SetCommunity("public"_p);
    unsigned char buffer[USNMPWriter::kPktBufferSize];
    SInt32 length = sizeof buffer;
    {
        // The inner block limits the fixed address and clock to the encoding; both are put back at
        // its end.
        TrapAtTick60 stamp(0x0A000001);
        ASSERT_EQ(UMIB_Topowatcher::EncodeNotifyTrap(buffer, &length, "Device down"_p, "router1"_p,
                                                     "12/01/25 10:00:00"_p, "Down"_p),
                  0);
    }
    UMIB::Destroy();

    Message m(SNMP_MSG_TRAP);
    std::vector<oid> e = Arcs(RSNMPObjectID("1.3.6.1.4.1.7319.2.1"));
    m.pdu->enterprise = static_cast<oid*>(malloc(e.size() * sizeof(oid)));
    memcpy(m.pdu->enterprise, e.data(), e.size() * sizeof(oid));
    m.pdu->enterprise_length = e.size();
    // The same address as 0x0A000001 above, byte by byte.
    const unsigned char agent[4] = {10, 0, 0, 1};
    memcpy(m.pdu->agent_addr, agent, 4);
    m.pdu->trap_type = 6;
    m.pdu->specific_type = 1;
    // One second on the fixed clock, in hundredths.
    m.pdu->time = 100;
    // In the order of the message, which is not that of the arguments above: the time is the third
    // argument but the first binding.
    const char* values[] = {"12/01/25 10:00:00", "Device down", "router1", "Down"};
    for (UInt32 n = 1; n <= 4; ++n) {
        std::vector<oid> name = e;
        // Each name is the enterprise followed by the binding's number and the instance 0, so the
        // first ends in 7319.2.1.1.0.
        name.push_back(n);
        name.push_back(0);
        snmp_pdu_add_variable(m.pdu, name.data(), name.size(), ASN_OCTET_STR, values[n - 1], strlen(values[n - 1]));
    }
    EXPECT_EQ(ToHex(buffer, size_t(length)), NetSNMPBuild(m.pdu, SNMP_VERSION_1, "public"));
}
