// The address of a device, a link or a reply's sender: a transport and
// one 32-bit value.
//
//     transport        value
//     1 AppleTalk      network << 16 | node << 8 (the low byte, a DDP
//                      socket, is 0 in device addresses)
//     2 IP             the IPv4 address, first octet in the top byte
//     4 Campus         the node number, 1 to 255
//
// A value of 0 means invalid or unknown. The text forms are "12/34"
// (AppleTalk network/node), dotted decimal, and "Node " with the Campus
// number in octal. Literal texts parse strictly: the whole text must be
// the address, so "1.2.3.4junk" is not an IP address (it may still be a
// host name).
//
// Host names are resolved through DNR_LookupAddr, which waits for the
// system's resolver (SetHostLookup replaces it). NBP names are looked up
// through the lookup a program with AppleTalk installs (SetNBPLookup);
// without one (the daemon) an NBP name fails at once with error 0.
#pragma once

#include "CObject.h"

class CSocket;
class CStream;

enum NodeAddrType : SInt32 {
    kNoTransport = 0,
    kAppleTalkTransport = 1,
    kIPTransport = 2,
    kCampusTransport = 4
};

// The error codes of SpecifyAddress; 1 to 8 are the positions of the
// lookup's own code in the table of known lookup errors.
enum : SInt16 {
    kSpecifyNoError = 0,
    kSpecifyLookupFailed = 9,
    kSpecifyATOutOfRange = 10,
    kSpecifyNotNBPName = 11,
    kSpecifyNBPNotFound = 12,
    kSpecifyNoIP = 13,
    kSpecifyNotCampus = 14
};

class CNodeAddr : public CObject {
public:
    // A host-name lookup: resolves `name` (a length-prefixed string that it
    // may replace with the name it found) to an IPv4 address; returns 0,
    // -1 when the user stopped it, or an error code.
    typedef SInt32 (*HostLookupFunc)(unsigned char* name, UInt32* address);
    // An NBP-name lookup: kSpecifyNoError with the node's address,
    // kSpecifyNotNBPName or kSpecifyNBPNotFound.
    typedef SInt16 (*NBPLookupFunc)(const unsigned char* name, UInt32* address);

    // An invalid address (value 0, no transport).
    void INodeAddr();
    // A copy of addr, which must not be NULL.
    void INodeAddr(CNodeAddr* addr);

    // The transport as a tagged 16-bit integer, then the value as a tagged
    // 32-bit integer. Load refuses a transport it does not know with the
    // stream's bad-data error.
    virtual void Load(CStream* stream);
    virtual void Save(CStream* stream);

    void SetNodeAddr(NodeAddrType transport, UInt32 value) {
        itsTransport = transport;
        itsAddrValue = value;
    }
    // Value 0; the transport stays.
    void SetInvalid() { itsAddrValue = 0; }
    NodeAddrType GetTransport() const { return itsTransport; }
    void SetTransport(NodeAddrType transport) { itsTransport = transport; }
    UInt32 GetAddress() const { return itsAddrValue; }
    void SetAddress(UInt32 value) { itsAddrValue = value; }
    Boolean IsValid() const { return itsAddrValue != 0; }
    Boolean IsAppleTalk() const { return itsTransport == kAppleTalkTransport; }
    Boolean IsIP() const { return itsTransport == kIPTransport; }
    Boolean IsCampus() const { return itsTransport == kCampusTransport; }

    // Parses what a user typed (see DetermineTransport for how the
    // transport is chosen). Never throws: false with *error set (the
    // kSpecify codes) on failure. The transport is set in any case.
    Boolean SpecifyAddress(const unsigned char* text, SInt16* error);
    // The address text: "12/34", "10.1.2.3", "Node 17" or "Unknown".
    void GetString(unsigned char* out) const;
    // Same transport and value; AppleTalk by IsEqualAT.
    Boolean IsEqual(const CNodeAddr* other) const;

    // Network and node equal, or only the networks when either node is
    // 255 (the broadcast node). The socket byte never counts.
    static Boolean IsEqualAT(UInt32 a, UInt32 b);
    // By transport code, then by value unsigned: negative, 0 or positive.
    static SInt32 CompareAddress(const CNodeAddr* a, const CNodeAddr* b);
    static void IP2String(UInt32 value, unsigned char* out);
    // "network.node", as a datagram's sender is shown.
    static void AT2String(UInt32 value, unsigned char* out);
    // Exactly four decimal numbers of at most 255 separated by points.
    // value may be NULL; it is left alone when the text is no address.
    static Boolean IsIPAddress(const char* token, UInt32* value);
    static Boolean IsIPAddressStr(const unsigned char* text, UInt32* value);
    // network/node in decimal, or in hexadecimal after "$", or in octal
    // after "o"; the network at most 0xFFFF, the node below 256.
    static Boolean IsATAddress(const char* token, UInt32* value);
    static Boolean IsFixedAddress(const unsigned char* text);
    // 0.0.0.0, 255.255.255.255 and the whole of 127.0.0.0/8.
    static Boolean SpecialIPAddress(UInt32 value);
    // 224.0.0.0 to 239.255.255.255.
    static Boolean MulticastIPAddress(UInt32 value);
    // AppleTalk when the text holds an at sign (an NBP name) or a slash
    // and otherwise only decimal digits; Campus when it begins with "Node "
    // in any case; IP otherwise.
    static NodeAddrType DetermineTransport(const unsigned char* text);
    // "AppleTalk", "IP", "Campus", or "Unknown" for kNoTransport; every
    // transport Load accepts has a name. Any other code is a programming
    // error (assertion "_IMPOSSIBLE_").
    static void GetTransportName(NodeAddrType transport, unsigned char* out);
    // Holds an at sign (NBP), or holds a point and is no numeric IP
    // address (DNS).
    static Boolean IsValidDNSNBPName(const unsigned char* name);

    // The sender of the datagram last received on sock, with the socket's
    // kind of address (AppleTalk for DDP, IP for UDP and ICMP). Defined
    // with the sockets, in the server library.
    void SetPktAddress(CSocket* sock);
    // That sender's text: AppleTalk "net.node" (with a point, where the
    // stored form has a slash), IP dotted, any other kind "UNKNOWN".
    static void GetPktAddressStr(CSocket* sock, unsigned char* out);

    // Whether IP networking is available; the network layer installs its
    // check, and without one IP counts as available. Returns the previous
    // check. An IP address specified while it is not fails with error 13.
    typedef Boolean (*IPAvailableFunc)();
    static IPAvailableFunc SetIPAvailableCheck(IPAvailableFunc check);

    static const unsigned char* GetLastSpecifyName() { return cLastSpecifyName; }
    static SInt16 GetLastSpecifyError() { return cLastSpecifyError; }
    static Boolean WasLastSpecifyAborted() { return cLastSpecifyError == -1; }

    // Installs the host-name lookup; returns the previous one. Without
    // one, every host name fails as when no resolver exists (-108).
    static HostLookupFunc SetHostLookup(HostLookupFunc lookup);
    // Installs the NBP-name lookup; returns the previous one.
    static NBPLookupFunc SetNBPLookup(NBPLookupFunc lookup);

protected:
    ~CNodeAddr() override = default;

private:
    NodeAddrType itsTransport = kNoTransport;
    UInt32 itsAddrValue = 0;

    static IPAvailableFunc cIPAvailable;
    static SInt16 cLastSpecifyError;
    static Str255 cLastSpecifyName;
    static const SInt32 cErrCode[8];
    static HostLookupFunc cHostLookup;
    static NBPLookupFunc cNBPLookup;
};
