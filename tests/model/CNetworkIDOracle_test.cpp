// IP network identifiers against Python's ipaddress module, over random
// subnets of 0 to 30 bits given with random host bits: the parsed and
// printed text, the first and last host address and the count, whether a
// random address (half of them drawn from inside) lies within, and the
// order of the sorted list.
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "CNetworkID.h"
#include "CNetworkIDList.h"
#include "SKNodeAddr.h"
#include "TestSupport.h"

namespace {

using tqtest::MakeP;
using tqtest::P;

std::string Dotted(UInt32 v) {
    Str255 s;
    CNodeAddr::IP2String(v, s);
    return P(s);
}

struct Case {
    std::string text;  // "address/bits", host bits included
    UInt32 probe;
};

std::vector<Case> MakeCases(size_t n) {
    std::mt19937 random(20261212);
    std::vector<Case> cases;
    for (size_t i = 0; i < n; ++i) {
        const UInt32 addr = random();
        const SInt32 bits = SInt32(random() % 31);
        UInt32 probe = random();
        // Half the probes share the subnet's bits, so both answers occur
        // at every width.
        if (i % 2 == 0) {
            const UInt32 mask = CNetworkID::GetContiguousMask(bits);
            probe = (addr & mask) | (probe & ~mask);
        }
        cases.push_back({Dotted(addr) + "/" + std::to_string(bits), probe});
    }
    return cases;
}

TEST(CNetworkIDOracle, AgreesWithPythonsIpaddress) {
    const std::vector<Case> cases = MakeCases(3000);
    tqtest::TempDir dir;
    std::string input;
    for (const Case& c : cases) input += c.text + " " + Dotted(c.probe) + "\n";
    tqtest::WriteFileBytes(dir.File("cases.txt"), input);
    const std::string python = tqtest::RunOracle(
        "/usr/bin/python3 -c \"import ipaddress, sys\n"
        "nets = []\n"
        "for line in open(sys.argv[1]):\n"
        "    text, probe = line.split()\n"
        "    n = ipaddress.ip_network(text, strict=False)\n"
        "    nets.append(n)\n"
        "    print(n, n.network_address + 1, n.broadcast_address - 1, n.num_addresses - 2,\n"
        "          int(ipaddress.ip_address(probe) in n))\n"
        "for n in sorted(nets):\n"
        "    print(n)\" '" +
        dir.File("cases.txt") + "'");

    CNetworkIDList* list = New<CNetworkIDList>(&CNetworkIDList::INetworkIDList);
    std::ostringstream ours;
    for (const Case& c : cases) {
        CNetworkID* id = New<CNetworkID>([](CNetworkID* n) { n->SetNetworkAT(1, 1); });
        EXPECT_TRUE(id->ParseNetworkID(MakeP(c.text).data())) << c.text;
        list->AddID(id);
        Str255 text;
        id->GetString(text);
        SKNodeAddr addr;
        id->GetNextAddress(addr);
        const UInt32 first = addr->GetAddress();
        const UInt32 count = id->GetAddressCount();
        const UInt32 last = first + count - 1;
        // The last address is where the walk ends: one step before it
        // goes on to it, one step after it wraps to the first.
        addr->SetAddress(last - 1);
        EXPECT_TRUE(id->GetNextAddress(addr)) << c.text;
        EXPECT_EQ(addr->GetAddress(), last) << c.text;
        EXPECT_FALSE(id->GetNextAddress(addr)) << c.text;
        EXPECT_EQ(addr->GetAddress(), first) << c.text;
        addr->SetAddress(c.probe);
        ours << P(text) << " " << Dotted(first) << " " << Dotted(last) << " " << count << " "
             << int(id->ContainsAddr(addr)) << "\n";
    }
    // Re-sorting the inserted order must not be needed.
    list->CheckInvariant();
    for (SInt32 i = 1; i <= list->GetNumItems(); ++i) {
        Str255 text;
        list->NthNetworkID(i)->GetString(text);
        ours << P(text) << "\n";
    }
    CObject::ForgetCObject(&list);

    std::istringstream theirs(python), mine(ours.str());
    std::string a, b;
    size_t line = 0;
    while (std::getline(theirs, a)) {
        ++line;
        ASSERT_TRUE(std::getline(mine, b)) << "ours ends at line " << line;
        EXPECT_EQ(b, a) << "line " << line;
    }
    EXPECT_FALSE(std::getline(mine, b)) << "ours has more lines than Python's";
    EXPECT_EQ(line, 2 * cases.size());
}

}  // namespace
