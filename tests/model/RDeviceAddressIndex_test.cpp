// The node list's index of its devices' IPv4 addresses stays true through
// every change of a device's addresses: devices added, readdressed, made
// unknown, changing kind and disposed; interface addresses added, aged
// out, loaded with their link and disposed with it, also shared by two
// devices or equal to another device's own address. After each step the
// index must answer, for every address the steps use, exactly the devices
// for which HasAddress holds (own address or an interface's), and hold no
// entry beyond them. The table itself, against a plain model, through
// many colliding additions and removals.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "CHandleStream.h"
#include "CLink.h"
#include "CLinkAddr.h"
#include "CListOfLinks.h"
#include "CNetwork.h"
#include "CNodeList.h"
#include "RDeviceAddressIndex.h"
#include "SKNodeAddr.h"
#include "DeviceAddressIndexModel.h"
#include "XMemory.h"
#include "support/MapFixture.h"

namespace {

using tqtest::MapDevice;

constexpr UInt32 IP(UInt32 a, UInt32 b, UInt32 c, UInt32 d) { return a << 24 | b << 16 | c << 8 | d; }

class DeviceAddressIndex : public tqtest::MapFixture {
protected:
    void SetUp() override {
        MapFixture::SetUp();
        MakeMap();
        itsNet = itsMap->AddNetwork(ID("10.1.0.0/16"));
    }
    CLink* Link(CRouter* device, SInt32 ifIndex) {
        CNetwork* net = itsNet;
        return New<CLink>([device, net, ifIndex](CLink* l) { l->ILink(device, net, ifIndex); });
    }
    static void AddAddress(CLink* link, UInt32 ip) {
        SKNodeAddr a;
        a->SetNodeAddr(kIPTransport, ip);
        link->AddLinkAddress(a, 0xFFFF0000u);
    }
    static void Readdress(CRouter* device, UInt32 ip) {
        SKNodeAddr a;
        a->SetNodeAddr(kIPTransport, ip);
        device->SetAddress(a);
    }

    // (device, own address) pairs: what the index holds for the address,
    // and what the devices themselves say.
    using Holders = std::set<std::pair<CRouter*, bool>>;
    Holders Indexed(UInt32 ip) const {
        Holders out;
        itsMap->GetNodeList()->GetAddressIndex().ForEach(
            ip, [&out](const RDeviceAddressIndex::Holder& h) { out.insert({h.device, h.own != FALSE}); });
        return out;
    }
    Holders Answered(UInt32 ip) const {
        struct Walk {
            UInt32 ip;
            Holders* out;
        } walk{ip, nullptr};
        Holders out;
        walk.out = &out;
        itsMap->DoForRouters1(
            [](CObject* o, void* data) {
                auto* w = static_cast<Walk*>(data);
                CRouter* device = static_cast<CRouter*>(o);
                SKNodeAddr a;
                a->SetNodeAddr(kIPTransport, w->ip);
                if (!device->HasAddress(a)) return;
                CNodeAddr* own = device->GetAddress();
                w->out->insert({device, own->IsValid() && own->IsEqual(a)});
            },
            &walk);
        return out;
    }
    // Every address a step uses, and the entries they account for.
    void ExpectTrue(const std::string& step) {
        SCOPED_TRACE(step);
        size_t entries = 0;
        for (UInt32 ip : kAddresses) {
            const Holders answered = Answered(ip);
            EXPECT_EQ(Indexed(ip), answered) << std::hex << ip;
            SKNodeAddr a;
            a->SetNodeAddr(kIPTransport, ip);
            EXPECT_EQ(itsMap->GetNodeList()->HasDeviceAt(a), !answered.empty()) << std::hex << ip;
            entries += answered.size();
        }
        EXPECT_EQ(itsMap->GetNodeList()->GetAddressIndex().GetEntryCount(), entries) << "an entry left behind";
    }

    static constexpr UInt32 kAddresses[] = {IP(10, 0, 0, 1), IP(10, 0, 0, 2), IP(10, 0, 0, 9), IP(10, 1, 1, 1),
                                            IP(10, 1, 1, 2), IP(10, 1, 1, 3), IP(10, 1, 9, 9), IP(10, 9, 9, 9)};
    CNetwork* itsNet = nullptr;
};

}  // namespace

TEST_F(DeviceAddressIndex, StaysTrueThroughEveryChangeOfADevicesAddresses) {
    MapDevice* a = nullptr;
    CRouter* b = nullptr;
    CLink* la = nullptr;
    CLink* lb = nullptr;
    Handle saved = nullptr;
    const std::pair<const char*, std::function<void()>> steps[] = {
        {"a device joins", [&] { a = Add("10.0.0.1"); }},
        {"an interface address", [&] { AddAddress(la = Link(a, 1), IP(10, 1, 1, 1)); }},
        {"a second address on it, and the first again", [&] {
             AddAddress(la, IP(10, 1, 1, 2));
             AddAddress(la, IP(10, 1, 1, 1));
         }},
        {"another device shares an interface address", [&] {
             b = Add("10.0.0.2");
             AddAddress(Link(b, 1), IP(10, 1, 1, 1));
         }},
        {"readdressed", [&] { Readdress(a, IP(10, 0, 0, 9)); }},
        {"its own address equal to an interface's", [&] { Readdress(a, IP(10, 1, 1, 2)); }},
        {"its address unknown", [&] { a->SetAddressUnknown(); }},
        {"an address aged out in a poll", [&] {
             la->AgeLinkAddressList();
             AddAddress(la, IP(10, 1, 1, 2));
             la->CleanLinkAddressList();
         }},
        {"another device's own address on an interface", [&] {
             Readdress(a, IP(10, 0, 0, 1));
             AddAddress(la, IP(10, 0, 0, 2));
         }},
        {"the interface disposed", [&] {
             saved = nullptr;
             CHandleStream* out = CHandleStream::OpenOutputStream(nullptr, 64);
             la->Save(out);
             saved = XNewHandle(out->GetStreamHandle());
             out->Dispose();
             la->Dispose();
             la = nullptr;
         }},
        {"the interface loaded again", [&] {
             la = Link(a, 1);
             CHandleStream* in = CHandleStream::OpenInputStream(saved, 64);
             la->Load(in, 23);
             in->Dispose();
             XDisposeHandle(saved);
             saved = nullptr;
         }},
        {"a placeholder link for the own address", [&] {
             itsMap->AddNetwork(ID("10.0.0.0/24"));
             a->UpdateFakeLink();
         }},
        {"a device changes its kind, leaving its links behind", [&] {
             b = b->ChangeProtocol(RProbeTypeID(kSNMP));
             ASSERT_NE(b, nullptr);
         }},
        {"the new device's interface", [&] { AddAddress(lb = Link(b, 1), IP(10, 1, 1, 3)); }},
        {"a device with links disposed", [&] {
             a->Dispose();
             a = nullptr;
         }},
        {"every interface address aged out", [&] {
             lb->AgeLinkAddressList();
             lb->CleanLinkAddressList();
         }},
        {"the last device disposed", [&] { b->Dispose(); }},
    };
    for (const auto& [name, step] : steps) {
        step();
        ExpectTrue(name);
    }
    EXPECT_EQ(itsMap->GetNodeList()->GetAddressIndex().GetEntryCount(), 0u);
}

// Thousands of addresses in a table grown step by step, most removed again
// in any order: every removal shifts the pairs after it back, and each
// address stays found (or not) exactly as the model says.
TEST(RDeviceAddressIndexTable, EveryAddressStaysFoundThroughCollidingAdditionsAndRemovals) {
    std::mt19937 random(20260101);
    std::vector<UInt32> candidates;
    for (UInt32 i = 0; i < 3000; ++i) candidates.push_back(i % 7 == 0 ? 0x0A000000u + i : random());
    RDeviceAddressIndex index;
    tqtest::DeviceAddressIndexModel model;
    for (int step = 1; step <= 6000; ++step) {
        CRouter* device = tqtest::ModelDevice(unsigned(random() % 400));
        if (random() % 10 < 6) {
            std::vector<UInt32> addresses;
            for (UInt32 n = random() % 9; n > 0; --n)
                addresses.push_back(random() % 20 == 0 ? 0 : candidates[random() % candidates.size()]);
            const UInt32 own = addresses.empty() ? 0 : addresses[random() % addresses.size()];
            model.Set(device, own, addresses);
            index.Set(device, own, addresses);
        } else {
            model.Remove(device);
            index.Remove(device);
        }
        if (step % 500 == 0) {
            ASSERT_EQ(model.Differs(index, candidates), "") << "step " << step;
        }
    }
    index.Clear();
    model.Clear();
    EXPECT_EQ(model.Differs(index, candidates), "");
}
