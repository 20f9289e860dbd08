// Networks: names, identifiers and their re-derivation from link
// addresses, bracketed changes, utilization notices and the network
// list's look-ups.
#include "CNetwork.h"

#include <string>
#include <vector>

#include "CHandleStream.h"
#include "CLink.h"
#include "CLinkAddr.h"
#include "CNetworkID.h"
#include "CNetworkList.h"
#include "SKNodeAddr.h"
#include "XMemory.h"
#include "support/MapFixture.h"

namespace {

using tqtest::MakeP;
using tqtest::P;

// Gives each test a fresh map and its network list. The watchers and identifiers made by the
// helpers are recorded here and disposed of in TearDown, so tests must not dispose of them.
class NetworkTest : public tqtest::MapFixture {
protected:
    void SetUp() override {
        MapFixture::SetUp();
        MakeMap();
        itsList = itsMap->GetNetworkList();
    }
    void TearDown() override {
        // Watchers depend on networks of the map, so they go before the base class takes the map
        // down.
        for (auto* r : itsWatchers) r->Dispose();
        for (auto* id : itsIDs) id->Dispose();
        MapFixture::TearDown();
    }
    CNetworkID* ID(const std::string& text) {
        // The range 1 to 1 is only a starting value for the parse to replace. A text that does not
        // parse fails the test, but the identifier is still returned.
        CNetworkID* id = New<CNetworkID>([](CNetworkID* n) { n->SetNetworkAT(1, 1); });
        EXPECT_TRUE(id->ParseNetworkID(MakeP(text).data())) << text;
        itsIDs.push_back(id);
        return id;
    }
    // INetwork also enters the network in the map's list, so look-ups find it without a further
    // step. The order of these calls therefore decides which of two networks with equal
    // identifiers is found. Without a netid the network starts with no identifiers.
    CNetwork* MakeNetwork(const char* netid = nullptr) {
        CNetworkList* list = itsList;
        const CNetworkID* id = netid ? ID(netid) : nullptr;
        return New<CNetwork>([list, id](CNetwork* n) { n->INetwork(list, id); });
    }
    // Records codes only from this call on, so a test sets its network up first when the notices
    // of that should not count.
    tqtest::ChangeRecorder* Watch(CCollaborator* provider) {
        auto* r = New<tqtest::ChangeRecorder>(&tqtest::ChangeRecorder::IChangeRecorder);
        r->DependUpon(provider);
        itsWatchers.push_back(r);
        return r;
    }
    static std::string Nick(CNetwork* net) {
        Str255 s;
        net->GetNickName(s);
        return P(s);
    }

    CNetworkList* itsList = nullptr;
    std::vector<tqtest::ChangeRecorder*> itsWatchers;
    std::vector<CNetworkID*> itsIDs;
};

TEST_F(NetworkTest, NickNamesAndNameMatching) {
    CNetwork* net = MakeNetwork();
    EXPECT_EQ(Nick(net), "<Unnumbered Segment>");
    net->AddID(ID("10.2.0.0/16"));
    EXPECT_EQ(Nick(net), "10.2.0.0/16");
    net->AddID(ID("10.1.0.0/16"));
    // The lowest identifier gives the name, not the first one added, and the dots stand for the
    // rest.
    EXPECT_EQ(Nick(net), "10.1.0.0/16 ...");
    EXPECT_FALSE(net->MatchesName(MakeP("").data()));
    net->SetUserDefinedName(MakeP("Backbone East").data());
    EXPECT_EQ(Nick(net), "Backbone East");
    // Matching ignores case and starts at the beginning of the name, so "east" fails; the empty
    // text above matches nothing, although every name begins with it.
    EXPECT_TRUE(net->MatchesName(MakeP("backbone").data()));
    EXPECT_FALSE(net->MatchesName(MakeP("east").data()));
}

TEST_F(NetworkTest, BracketedChangesGiveOneNoticeAndRemovalIsReported) {
    CNetwork* net = MakeNetwork();
    auto* watch = Watch(net);
    net->BeginNetworkChanges();
    for (const char* text : {"10.1.0.0/16", "10.2.0.0/16", "10.3.0.0/16"}) net->AddID(ID(text));
    EXPECT_TRUE(watch->Codes().empty());
    net->EndNetworkChanges();
    EXPECT_EQ(watch->Codes(), std::vector<SInt32>{CNetwork::kNetIDsChanged});
    // An empty bracket sends nothing: the recorder keeps its codes, so the size stays at the 1
    // from before.
    net->BeginNetworkChanges();
    net->EndNetworkChanges();
    EXPECT_EQ(watch->Codes().size(), 1u);

    // Each ID call makes a new object, so identifiers are matched by value, not by pointer. The
    // second removal finds nothing left to remove.
    EXPECT_TRUE(net->RmvID(ID("10.2.0.0/16")));
    EXPECT_FALSE(net->RmvID(ID("10.2.0.0/16")));
    EXPECT_EQ(net->NumNetworkID(), 2);
    EXPECT_EQ(itsList->LookupNetwork(ID("10.2.0.0/16")), nullptr);
    EXPECT_EQ(itsList->LookupNetwork(ID("10.3.0.0/16")), net);
}

TEST_F(NetworkTest, UtilizationNoticesOnCrossingOnly) {
    CNetwork* net = MakeNetwork();
    auto* watch = Watch(net);
    // 90 is normal, 96 crosses into high, 97 stays there and sends nothing, and 94 crosses back:
    // two notices for four values.
    for (UInt16 p : {90, 96, 97, 94}) net->SetUtilization(p);
    EXPECT_EQ(watch->Codes(), (std::vector<SInt32>{CNetwork::kUtilizationHigh, CNetwork::kUtilizationNormal}));
    EXPECT_EQ(net->GetUtilization(), 94);
}

TEST_F(NetworkTest, LookupTakesTheFirstCarrierAndAddressesTheMostSpecific) {
    CNetwork* first = MakeNetwork("10.1.0.0/16");
    CNetwork* second = MakeNetwork("10.1.0.0/16");
    CNetwork* narrow = MakeNetwork("10.1.2.0/24");
    EXPECT_EQ(itsList->LookupNetwork(ID("10.1.0.0/16")), first);
    SKNodeAddr a;
    a->SetNodeAddr(kIPTransport, 10u << 24 | 1u << 16 | 2u << 8 | 3u);
    EXPECT_EQ(itsList->ContainsAddress(a), narrow);
    a->SetNodeAddr(kIPTransport, 10u << 24 | 1u << 16 | 9u << 8 | 3u);
    EXPECT_EQ(itsList->ContainsAddress(a), second);
    a->SetNodeAddr(kIPTransport, 11u << 24);
    EXPECT_EQ(itsList->ContainsAddress(a), nullptr);

    first->Dispose();
    EXPECT_EQ(itsList->LookupNetwork(ID("10.1.0.0/16")), second);
}

TEST_F(NetworkTest, IdentifiersFollowTheLinksAddressesAndHandEnteredOnesStay) {
    CNetwork* net = MakeNetwork();
    CNetworkID* typed = net->AddID(ID("192.168.0.0/24"));
    typed->SetUserEntered(TRUE);
    // Neither entered by hand nor backed by a link address, so the re-derivation below must drop
    // it.
    net->AddID(ID("172.16.0.0/16"));
    CRouter* device = Add("10.1.0.1");
    CLink* link = New<CLink>([device, net](CLink* l) { l->ILink(device, net, 1); });
    SKNodeAddr a, zero;
    a->SetNodeAddr(kIPTransport, 10u << 24 | 1u << 16 | 1u);
    link->AddLinkAddress(a, 0xFFFF0000u);
    zero->SetNodeAddr(kIPTransport, 10u << 24 | 9u);
    link->AddLinkAddress(zero, 0);  // no mask: defines nothing

    auto* watch = Watch(net);
    net->LocalEquilibriate();
    std::vector<std::string> ids;
    for (SInt32 n = 1; n <= net->NumNetworkID(); ++n) {
        Str255 s;
        net->GetNetworkID(n)->GetString(s);
        ids.push_back(P(s));
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"10.1.0.0/16", "192.168.0.0/24"}));
    EXPECT_EQ(watch->Codes(), (std::vector<SInt32>{CNetwork::kNetIDsChanged, CNetwork::kNetIDsChanged}));
    EXPECT_EQ(itsList->LookupNetwork(ID("10.1.0.0/16")), net);

    // The address goes: its identifier goes with it.
    link->AgeLinkAddressList();
    link->CleanLinkAddressList();
    EXPECT_EQ(net->NumNetworkID(), 1);
    EXPECT_EQ(itsList->LookupNetwork(ID("10.1.0.0/16")), nullptr);
}

std::string SaveNet(CNetwork* net) {
    CHandleStream* out = CHandleStream::OpenOutputStream(nullptr, 64);
    net->Save(out);
    Handle h = out->GetStreamHandle();
    // Copied out before Dispose, as the handle is the output stream's own. In LoadNet the caller
    // made the handle and frees it after the stream.
    std::string bytes(*h, size_t(XGetHandleSize(h)));
    out->Dispose();
    return bytes;
}

// True when the whole of bytes was read.
bool LoadNet(CNetwork* net, const std::string& bytes, SInt32 version) {
    Handle h = XNewHandle(bytes.data(), SInt32(bytes.size()));
    CHandleStream* in = CHandleStream::OpenInputStream(h, 64);
    net->Load(in, version);
    bool all = in->Position() == in->Size();
    in->Dispose();
    XForgetHandle(&h);
    return all;
}

TEST_F(NetworkTest, StoredNetworksRoundTripAndOldOnesHaveNoComment) {
    CNetwork* net = MakeNetwork("10.1.0.0/16");
    net->AddID(ID("5 - 9"))->SetUserEntered(TRUE);
    net->SetUserDefinedName(MakeP("Lab").data());
    Handle comment = XNewHandle("see http://lab/", 15);
    net->SetUserComment(comment);
    XForgetHandle(&comment);
    const std::string saved = SaveNet(net);

    CNetwork* copy = MakeNetwork();
    auto* watch = Watch(copy);
    EXPECT_TRUE(LoadNet(copy, saved, 7));
    EXPECT_EQ(SaveNet(copy), saved);
    EXPECT_EQ(watch->Codes(), (std::vector<SInt32>{CNetwork::kNameChanged, CNetwork::kNetIDsChanged,
                                                   CNetwork::kNetIDsChanged}));
    EXPECT_TRUE(copy->GetNetworkID(2)->IsUserEntered());
    // The copy carries this identifier too, but net was made first and is still the one found.
    EXPECT_EQ(itsList->LookupNetwork(ID("5 - 9")), net);

    // Version 6 stops before the comment; an identifier stored twice is
    // skipped.
    std::string old = saved.substr(0, saved.size() - (4 + 15));
    CNetwork* dup = MakeNetwork();
    std::string doubled = old;
    // Count 2 -> 3, the first identifier repeated at the end.
    doubled[1 + 3 + 3] = 3;
    // The name takes 1 length byte and 3 letters, the count 4 bytes with its lowest last, at
    // offset 7. The identifiers start at 8, and the two are equally long, so half of the rest is
    // one.
    const size_t idStart = 1 + 3 + 4, idSize = (old.size() - idStart) / 2;
    doubled += old.substr(idStart, idSize);
    // The repeated identifier still has to be read to its end, or bytes would be left over and
    // LoadNet would return false.
    EXPECT_TRUE(LoadNet(dup, doubled, 6));
    EXPECT_EQ(dup->NumNetworkID(), 2);
    EXPECT_EQ(dup->GetUserComment(), nullptr);
}

}  // namespace
