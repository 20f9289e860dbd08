// The outside ping utility's controller: what the network command menu
// and the device command menu ask of it (testing an AppleTalk network, a
// range of IP addresses, one device or an IP subnet).
//
// The controller that drives an outside utility is not in this program
// yet: until it is, no maker is installed, Make answers NULL and the
// commands that need the utility are shown disabled. Tests install a
// maker of their own.
//
// TestIPSubnet tests every host address of the subnet, without its subnet
// and broadcast addresses; a subnet of 31 or 32 bits tests the address
// itself (it has no such addresses to leave out, and its first host would
// come after its last).
#pragma once

#include "CObject.h"

class CPingUtility : public CObject {
public:
    using Maker = CPingUtility* (*)();

    void IPingUtility() {}
    // The address of the network as a signed 16-bit number.
    virtual void TestAppleTalkNet(SInt16 network) = 0;
    // Addresses as host-order integers, first octet in the top byte.
    virtual void TestIPRange(UInt32 first, UInt32 last) = 0;
    void TestIPDevice(UInt32 address) { TestIPRange(address, address); }
    void TestIPSubnet(UInt32 address, UInt32 mask);
    // The first and last address TestIPSubnet tests.
    static void SubnetRange(UInt32 address, UInt32 mask, UInt32* first, UInt32* last);

    // The maker in use (NULL: none) and the one it replaces.
    static Maker SetMaker(Maker maker);
    static Boolean IsAvailable();
    // A new controller (the caller disposes it); NULL without a maker.
    static CPingUtility* Make();

protected:
    ~CPingUtility() override = default;
};
