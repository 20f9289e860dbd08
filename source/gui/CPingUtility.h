// The ping utility's controller: what the network command menu and the
// device command menu ask of it (testing an AppleTalk network, a range of
// IP addresses, one device or an IP subnet).
//
// The utility is fping (/usr/bin/fping -g <first> <last>, the addresses in
// dotted decimal) in a new terminal window; it is reported missing as the
// controllers report it (alert 1016). It has no AppleTalk test: the rows
// that would ask one (an AppleTalk or CAMar device's ping, an AppleTalk
// network's) are disabled while the utility cannot (TestsAppleTalk), and
// TestAppleTalkNet reports the tester missing.
//
// TestIPSubnet tests every host address of the subnet, without its subnet
// and broadcast addresses; a subnet of 31 or 32 bits tests the address
// itself (it has no such addresses to leave out, and its first host would
// come after its last).
//
// Make gives the controller a command uses; a test may install a maker of
// its own (SetMaker).
#pragma once

#include "CAppController.h"

class CPingUtility : public CAppController {
public:
    using Maker = CPingUtility* (*)();
    static constexpr const char* kProgram = "/usr/bin/fping";

    void IPingUtility();
    std::string FindApplication() const override { return kProgram; }
    Boolean IsOffered() const override { return TRUE; }
    virtual Boolean TestsAppleTalk() const { return FALSE; }

    // The address of the network as a signed 16-bit number.
    virtual void TestAppleTalkNet(SInt16 network);
    // Addresses as host-order integers, first octet in the top byte.
    virtual void TestIPRange(UInt32 first, UInt32 last);
    void TestIPDevice(UInt32 address) { TestIPRange(address, address); }
    void TestIPSubnet(UInt32 address, UInt32 mask);
    // The first and last address TestIPSubnet tests.
    static void SubnetRange(UInt32 address, UInt32 mask, UInt32* first, UInt32* last);

    // The maker in use (NULL: this utility) and the one it replaces.
    static Maker SetMaker(Maker maker);
    // A new controller (the caller disposes it).
    static CPingUtility* Make();
    // Whether a ping of that kind can be asked of the utility.
    static Boolean CanTest(Boolean appleTalk);

protected:
    ~CPingUtility() override = default;
};
