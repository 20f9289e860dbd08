// The program's modem paging settings and service (gModemPageServer): the
// paging services, the subscribers and the serial devices found on this
// machine, stored as XML in preference 2010, and one CModemPageConnection
// (with its own worker thread) per paging service in use. SendPage hands a
// page for a subscriber to the connection of the subscriber's service;
// dialling and TAP happen on that connection's thread, and their failures
// come back as "ERR!" event lines on Poll.
//
// Stored form: "<modempagesettings>", each service as
// "<modempageservice id= name= databits= parity= stopbits= baud= phone=
// password= modeminit= deviceid=/>", each subscriber as "<modempageuser
// id= name= service= pagerid=/>" (pagerid: the pager number), then
// "</modempagesettings>". The password is a secret: it is stored here and
// nowhere else, and never logged. Main thread only.
#pragma once

#include <vector>

#include "CCollaborator.h"

class CList;
class CModemPageConnection;
class CModemPageModem;
class CModemPageService;
class CModemPageUser;
class CStream;

class CModemPageServer : public CCollaborator {
public:
    enum : SInt16 { kPrefModemPageSettings = 2010 };
    enum : SInt32 { kSettingsChanged = 1 };

    void IModemPageServer();
    // Every connection first (each ends and joins its thread), then the
    // lists.
    void Dispose() override;

    void LoadPrefSettings();
    // Stores the XML, brings the connections up to date and broadcasts
    // change 1.
    void SavePrefSettings();
    void LoadPrefsXML(const char* xml, SInt32 length);
    void SavePrefsXML(CStream* stream) const;
    // Reports what the connections' threads queued.
    void Poll();

    // 0 queued; -1 for an empty pager id or a subscriber without a usable
    // service; else the connection's result. debug: the page is framed by
    // "START DEBUG MODE" and "STOP DEBUG MODE".
    SInt16 SendPage(const unsigned char* pagerID, const void* text, SInt32 length, Boolean debug);
    // True when a page for the subscriber can be dialled; else false with
    // the reason in message.
    Boolean ValidatePagerID(const unsigned char* pagerID, unsigned char* message) const;

    CModemPageUser* FindPageUser(const unsigned char* userID) const;
    CModemPageUser* FindPageUser(UInt32 numericID) const;
    CModemPageService* FindPageService(const unsigned char* name) const;
    CModemPageService* FindPageService(UInt32 serviceID) const;
    // -1 when there is no such subscriber.
    SInt32 GetServiceIDFromPagerID(const unsigned char* pagerID) const;
    // NULL when there is no such subscriber.
    const unsigned char* GetPagerNumberFromPagerID(const unsigned char* pagerID) const;
    Boolean LookupServiceName(const unsigned char* pagerID, unsigned char* name) const;
    Boolean LookupServiceName(UInt32 serviceID, unsigned char* name) const;
    CModemPageConnection* FindModemConnection(const unsigned char* pagerID) const;
    // NULL when the subscriber's service doesn't exist.
    CModemPageConnection* AddConnection(const unsigned char* pagerID);

    // Ownership passes.
    void AddPageService(CModemPageService* service);
    void AddPageUser(CModemPageUser* user);
    // Taken out of the list and disposed; the service's subscribers get
    // service id 0.
    void RemovePageService(UInt32 serviceID);
    void RemovePageUser(UInt32 numericID);
    // A numeric id no subscriber has, never 0.
    UInt32 NewUserNumID() const;

    void DoForPageUsers1(CObjectFunc1 function, void* data);
    void DoForPageServices1(CObjectFunc1 function, void* data);
    void DoForPageModems1(CObjectFunc1 function, void* data);
    CList* GetPageUserList() const { return itsUsers; }
    CList* GetPageServiceList() const { return itsServices; }
    SInt32 GetPageUserCount() const;
    std::vector<const unsigned char*> GetPageUserIDs() const;
    SInt32 GetConnectionCount() const { return SInt32(itsConnections.size()); }

    // Appends a modem for each serial device not yet listed.
    void UpdateModemList();
    // Each connection gets its service's current settings, or is disposed
    // when the service is gone.
    void UpdateConnectionServiceInfo();

    // Installs the service as a subsystem of the server core.
    static void InstallInServerCore();

protected:
    ~CModemPageServer() override = default;

private:
    std::vector<CModemPageConnection*> itsConnections;
    CList* itsUsers = nullptr;
    CList* itsServices = nullptr;
    CList* itsModems = nullptr;
};

extern CModemPageServer* gModemPageServer;
