// The CAMar device kind (probe type com.quillbay.camar): a router or
// gateway of a Campus network, reached over AppleTalk. Each request is 4
// zero bytes sent as DDP type 126 to node 255, socket 0x22 of the AppleTalk
// network whose number is the device's Campus node number. The reply (DDP
// type 124, big-endian) holds the device's figures in its first 30 bytes
// and, from byte 50, one 24-byte record per link:
//
//   reply  1 kind (20: a Vadi gateway)  2-5 id, 0 when valid
//          6 node number  10 memory base  14 memory top  16 interrupt %
//          18 busy %  20 STR  28 switches
//   link   2 type character  3 link number  4 AppleTalk network (0: none)
//          6 busy % (LocalTalk)  8 in packets/s  10 in bytes/s
//          14 in errors/min  16 out packets/s  18 out bytes/s
//          22 out errors/min
//
// Every valid reply rebuilds the links: a link for each record with a
// network, on the AppleTalk range (n, n), with the record's traffic; the
// traffic of 'I' and 'N' records is added into the 'E' record of the same
// number and they make no link of their own; 'X' and 'T' records make
// none; links absent from the reply go at once.
//
// A link's interface ID is its (negative) link type shifted left by 16
// bits, or-ed with the link number. Its text ("A11": the type character
// and the link number in octal, two digits) names the link in labels and
// in link instance texts ("device:A11").
//
// Refused (the poll unanswered): another DDP type, a non-zero id, or fewer
// than 6 bytes. The records are read only as far as the bytes go. A device
// whose address is no Campus address (a map file can give it one) sends
// nothing. A link whose busy percentage reaches the alarm threshold (the
// reason "SCREAMER!") notifies its recipients with a link-down event, and
// with a link-up event when it no longer does. Main thread only.
#pragma once

#include <vector>

#include "CRouter.h"

class CNEDRouter : public CRouter {
public:
    enum : UInt8 { kNEDSocket = 0x22, kNEDNode = 255, kVadiGateway = 20 };
    enum : UInt16 { kRequestDDPType = 126, kReplyDDPType = 124 };
    enum : SInt32 { kInfoLength = 30, kLinksOffset = 50, kLinkRecordLength = 24, kMinReplyLength = 6 };
    // Link types (the negative interface types of CAMar links).
    enum : SInt16 {
        kEthernet = -1,
        kLocalTalk = -2,
        kX25 = -3,
        kPSIA = -4,
        kDialup = -6,
        kRealX25 = -7,
        kTunneled = -8
    };
    // Threshold reasons (set by CThresholdLevelNED).
    enum : SInt16 { kReasonErrors = 6, kReasonScreamer = 7 };

    static CRouter* Alloc();
    // CRouter::IRouter; names are never looked up for the device.
    void IRouter(CNodeList* list, RProbeTypeID type) override;
    // An AppleTalk address becomes the Campus address of its network.
    void SetAddress(CNodeAddr* addr) override;
    void Send(SInt16 retry, SInt16 maxReqs) override;
    Boolean ParsePacket(CSocket* sock) override;
    // CRouter::InformUpdate, then a link-down notification when the reason
    // became "SCREAMER!", a link-up one when it no longer is.
    void InformUpdate() override;
    void GetThreshReason(unsigned char* out) override;
    void PrintLongInfo(CStream* s) override;
    // The CAMar statistics lines; nothing until a reply gave a node number.
    void PrintNedInfo(CStream* s);

    // The figures of the last valid reply; 0 before one.
    // The reply's node number, or the Campus node number of the address
    // when that is 0.
    UInt16 GetNodeNum();
    // Bytes of free memory (top - base, modulo 65536).
    UInt16 GetMemLeft() const;
    // Percent of time in interrupts.
    SInt16 GetIntPct() const;
    SInt16 GetSTR() const;
    // Percent busy.
    SInt16 GetBusyPct() const;
    UInt16 GetSwitches() const;
    Boolean IsVadiGateway() const { return itsVadiGateway; }

    // The link type and reported speed (bits per second) of a type
    // character; 0 for a character that names no type, and 0 (not known)
    // for the speeds of PSIA, Dialup and Real X.25 links.
    static SInt16 ConvertLinkType(char type);
    static UInt32 ConvertLinkSpeed(char type);
    static SInt32 ConvertLinkID(char type, UInt8 number);
    // The link label of a CAMar interface ID: the type character and the
    // link number in octal, at least two digits ("E07"). A type part that
    // is no CAMar link type prints the character '0'.
    static void LinkIDToString(SInt32 linkID, unsigned char* text);
    // The interface ID of a label of exactly three characters: a type
    // character (any case) and two octal digits; false, id unchanged, for
    // any other text.
    static Boolean StringToLinkID(const unsigned char* text, SInt32* id);

protected:
    ~CNEDRouter() override = default;

private:
    // One link record as received.
    struct NedLink {
        char type;
        UInt8 number;
        UInt16 network;
        SInt16 busy;
        UInt16 inPkts;
        UInt32 inBytes;
        UInt16 inErrs;
        UInt16 outPkts;
        UInt32 outBytes;
        UInt16 outErrs;
    };
    static NedLink ReadLink(const unsigned char* record);
    // Adds the traffic of 'I' and 'N' records into the first 'E' record of
    // the same number.
    static void CompactLinks(std::vector<NedLink>& links);
    void UpdateLinks(const std::vector<NedLink>& links);
    CLink* LookupLink(const NedLink& record);
    CLink* CreateNewLink(const NedLink& record);
    void ChangeLinkNet(CLink* link, const NedLink& record);
    void UpdateLink(CLink* link, const NedLink& record);
    void UpdateLinkDescr(CLink* link, const NedLink& record);
    void DebugNEDLink(const NedLink& record);
    UInt16 InfoWord(SInt32 offset) const;

    unsigned char itsNedInfo[kInfoLength] = {};
    Boolean itsVadiGateway = FALSE;
};
