// The TCP probe record of a device ('TCPi'): the port a TCP script or URL
// test connects to, the probe type the test runs, the device's parameter
// list (CTCPStringMap's block form) and the reason text of the last
// result. Every device carries one from its initialisation, with probe
// type 0, port 0 and no list; the map file keeps its port and list with
// the device.
//
// The record owns its list and reason. Web links and device texts name a
// parameter set by its hash code, a value of the list's permanent bytes
// (CTCPStringMap::GetPermanentHash): stable from run to run and the same
// for equal lists, it changes when a value changes, not when a probe run
// adds its temporary part; it shows nothing of secrets or of memory.
// Lists handed in are not checked here: blocks from outside are checked
// when they arrive (CTCPStringMap::CheckHandle). Main thread only.
#pragma once

#include "CNetAttribute.h"
#include "RProbeTypeID.h"

class CNodeAddr;

class CTCPProbeInfo : public CNetAttribute {
public:
    static constexpr UInt32 kKey = FourCC("TCPi");

    // Port 0, probe type 0, no list, no reason.
    void ITCPProbeInfo();
    void Dispose() override;

    UInt16 GetTCPPort() const { return itsPort; }
    void SetTCPPort(UInt16 port) { itsPort = port; }
    RProbeTypeID GetTCPProbeID() const { return itsProbeType; }
    void SetTCPProbeID(RProbeTypeID type) { itsProbeType = type; }
    // NULL when none; the record keeps it.
    Handle GetTCPData() const { return itsData; }
    // Takes the handle over (NULL: none), freeing the previous one unless
    // it is the same.
    void SetTCPData(Handle list);
    Boolean EqualsTCPPort(UInt16 port) const { return port == itsPort; }
    Boolean EqualsTCPProbeID(RProbeTypeID type) const { return type == itsProbeType; }
    // Byte for byte; two missing lists are equal.
    Boolean EqualsTCPData(Handle list) const;
    // The hash of the list's permanent pairs; a missing list hashes as an
    // empty one (a device gets its empty list at its first probe). Never 0.
    UInt32 GetTCPHashCode() const;
    Boolean EqualsTCPHashCode(UInt32 code) const { return code == GetTCPHashCode(); }

    // The value and true when the list holds name; false (value empty)
    // without one.
    Boolean GetTCPParam(const unsigned char* name, unsigned char* value) const;
    // Adds or replaces the pair; a record without a list gets one.
    void SetTCPParam(const unsigned char* name, const unsigned char* value);
    void GetTCPReason(unsigned char* out) const;
    void SetTCPReason(const unsigned char* reason);

    // The pair number (from the list's start) of name among the values of
    // the last run (the pairs after the marker), with its value; 0 when
    // it is not one.
    SInt32 GetTCPParamID(const unsigned char* name, unsigned char* value) const;
    // The n-th pair; false beyond the end or without a list.
    Boolean GetTCPParamID(SInt32 n, unsigned char* name, unsigned char* value) const;

    // Asks the TCP probe server to test address (an IP address) with the
    // record's port, probe type and list (an empty one is made when there
    // is none); hostName is the device's DNS name (may be empty). True
    // when the request was accepted.
    Boolean SendTCP(const CNodeAddr* address, const unsigned char* hostName);
    // A result of this record's test (same port and probe type, and a list
    // that begins with the record's): the reason is kept and the received
    // list's bytes replace the record's (the handle stays the same). False
    // for any other result.
    Boolean ReceiveTCP(UInt16 port, RProbeTypeID probeType, Handle list, const unsigned char* reason);

    // Asks the URL probe server to fetch for address (an IP address) with
    // the record's port, probe type and list (an empty one is made when
    // there is none). Refused (no URL server in this program): the reason
    // becomes "HTTPS Probe not supported on this computer." and the answer
    // is false.
    Boolean SendURL(const CNodeAddr* address);
    // A result of this record's fetch (as ReceiveTCP): only the reason is
    // kept; the list is not copied.
    Boolean ReceiveURL(UInt16 port, RProbeTypeID probeType, Handle list, const unsigned char* reason);

    // Takes port, probe type and list from other, which keeps no list.
    void StealData(CTCPProbeInfo* other);
    // A list that exists and holds more than its count word.
    static Boolean IsValidTCPData(Handle list);
    // The record's list becomes an empty one.
    void MakeEmptyTCPData();
    // Brings a valid list in line with the probe type's defaults: the
    // temporary part of the last run and the "_connect" and "_active"
    // values go, and every default the list lacks is appended with its
    // value under a former name (RProbeTypeID::FindParameter), else its
    // default value. The device's own values and extra pairs stay.
    void ValidateParamList();

protected:
    ~CTCPProbeInfo() override = default;

private:
    RProbeTypeID itsProbeType;
    Handle itsData = nullptr;
    Handle itsReason = nullptr;
    UInt16 itsPort = 0;
};
