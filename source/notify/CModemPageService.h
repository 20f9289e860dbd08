// The modem paging settings: a paging service (the number a modem dials,
// the TAP password, the line settings and the serial device), a
// subscriber (a name, the pager number sent in TAP and the service that
// carries it) and a modem (the name of one serial device).
//
// The settings block of a service is copied whole into the connection
// that dials it, so the worker thread never reads the service list.
// Text fields keep at most 63 (numbers, names, password) or 255 (modem
// init, device id) bytes. Values read from XML outside the block's ranges
// (data bits other than 7 or 8, stop bits other than 1 or 2, a parity
// name not in the table) leave the field as it was.
#pragma once

#include "CObject.h"

class CStream;
class RXMLAttrList;

struct modemPageServiceInfo {
    unsigned char telNo[64] = {0};
    unsigned char serviceName[64] = {0};
    unsigned char password[64] = {0};
    UInt8 dataBits = 7;
    UInt8 parity = 1;
    UInt8 stopBits = 1;
    UInt8 protocol = 0;
    UInt8 flowControl = 0;
    UInt32 baud = 9600;
    UInt32 serviceID = 0;
    unsigned char modemInit[256] = {0};
    unsigned char deviceID[256] = {0};
};

class CModemPageService : public CObject {
public:
    enum : UInt8 { kParityNone = 0, kParityEven = 1, kParityOdd = 2, kParityMark = 3, kParitySpace = 4 };

    // The defaults: 7 data bits, even parity, 1 stop bit, 9600 baud.
    void IModemPageService(UInt32 id, const unsigned char* name);

    const modemPageServiceInfo& GetInfo() const { return itsInfo; }
    UInt32 GetServiceID() const { return itsInfo.serviceID; }
    void SetServiceID(UInt32 id) { itsInfo.serviceID = id; }
    void GetTelNo(unsigned char* out) const;
    void SetTelNo(const unsigned char* text);
    void GetServiceName(unsigned char* out) const;
    void SetServiceName(const unsigned char* text);
    void GetPassword(unsigned char* out) const;
    void SetPassword(const unsigned char* text);
    void GetModemInit(unsigned char* out) const;
    void SetModemInit(const unsigned char* text);
    void GetDeviceID(unsigned char* out) const;
    void SetDeviceID(const unsigned char* text);
    UInt8 GetBits() const { return itsInfo.dataBits; }
    void SetBits(UInt8 bits);
    UInt8 GetParity() const { return itsInfo.parity; }
    void SetParity(UInt8 parity);
    UInt8 GetStopBits() const { return itsInfo.stopBits; }
    void SetStopBits(UInt8 bits);
    UInt8 GetProtocol() const { return itsInfo.protocol; }
    void SetProtocol(UInt8 protocol);
    UInt8 GetFlowControl() const { return itsInfo.flowControl; }
    void SetFlowControl(UInt8 flow);
    UInt32 GetBaudRate() const { return itsInfo.baud; }
    void SetBaudRate(UInt32 baud) { itsInfo.baud = baud; }

    // "none", "even", "odd", "mark", "space"; a code above 4 gives "none".
    static const char* LookupParity(UInt8 code);
    // The code of a name compared without regard to case; 0 when unknown
    // (and `known` false).
    static UInt8 LookupParity(const unsigned char* name, Boolean* known = nullptr);

    // The attributes after id and name; false when id or name is missing.
    Boolean LoadXML(RXMLAttrList* attrs);
    void SaveXML(CStream* stream) const;

protected:
    ~CModemPageService() override = default;

private:
    modemPageServiceInfo itsInfo;
};

class CModemPageUser : public CObject {
public:
    void IModemPageUser() {}
    UInt32 GetUserNumID() const { return itsNumID; }
    void SetUserNumID(UInt32 id) { itsNumID = id; }
    void GetUserID(unsigned char* out) const;
    const unsigned char* GetUserIDPtr() const { return itsUserID; }
    void SetUserID(const unsigned char* text);
    void GetPagerNumber(unsigned char* out) const;
    const unsigned char* GetPagerNumberPtr() const { return itsPagerNumber; }
    void SetPagerNumber(const unsigned char* text);
    UInt32 GetServiceID() const { return itsServiceID; }
    void SetServiceID(UInt32 id) { itsServiceID = id; }

    // name (not empty), service and pagerid; false when name is missing
    // or empty. The numeric id is the caller's.
    Boolean LoadXML(RXMLAttrList* attrs);
    void SaveXML(CStream* stream) const;

protected:
    ~CModemPageUser() override = default;

private:
    UInt32 itsNumID = 0;
    unsigned char itsUserID[64] = {0};
    unsigned char itsPagerNumber[64] = {0};
    UInt32 itsServiceID = 0;
};

class CModemPageModem : public CObject {
public:
    void IModemPageModem(const unsigned char* name) { SetModemName(name); }
    void GetModemName(unsigned char* out) const;
    const unsigned char* GetModemNamePtr() const { return itsName; }
    void SetModemName(const unsigned char* name);

protected:
    ~CModemPageModem() override = default;

private:
    Str255 itsName = {0};
};
