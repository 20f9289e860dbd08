/*
 * Keeps the subscribers, paging services and modems, and routes each page to the connection of its
 * subscriber's service. SendPage goes from the subscriber's name to the service ID and then to a
 * connection, which it makes on first use. The lists are filled from an XML preference at start-up
 * and written back by SavePrefSettings, which also passes changed settings on to the running
 * connections. Poll has to be called regularly on the main thread, since the workers' reports come
 * out only there. InstallInServerCore ties these steps to the server core.
 */
#include "CModemPageServer.h"

#include <cctype>
#include <string>

#include "CArray.h"
#include "CHandleStream.h"
#include "CList.h"
#include "CModemPageConnection.h"
#include "CModemPageService.h"
#include "CTQPrefs.h"
#include "RXMLParser.h"
#include "URandom.h"
#include "UString.h"
#include "UTQGlobals.h"
#include "XMemory.h"
#include "XSocketSerial.h"
#include "XWaitSet.h"

// Set by the make step of InstallInServerCore; the other steps test it for null.
CModemPageServer* gModemPageServer = nullptr;

namespace {

// Takes a Pascal string, with its length in byte 0. An empty one counts as blank, because the loop
// does not run.
Boolean IsBlank(const unsigned char* text) {
    for (SInt32 i = 1; i <= text[0]; ++i)
        if (!isspace(text[i])) return FALSE;
    return TRUE;
}

// Reads <modempagesettings> with its services and subscribers into the
// server's lists; everything else is passed over.
class RModemPageContentHandler : public RXMLParser::ContentHandler {
public:
    explicit RModemPageContentHandler(CModemPageServer* server) : itsServer(server) {}
    void StartElement(const unsigned char* name, RXMLAttrList* attrs) override {
        std::string n = UString::PToStd(name);
        // Counts elements of any name, known or not, so that only direct children of the root are
        // read and a nested element with a familiar name is passed over.
        itsDepth++;
        if (itsDepth == 1) {
            itsInSettings = n == "modempagesettings";
            return;
        }
        if (itsDepth != 2 || !itsInSettings) return;
        if (n == "modempageservice") {
            // ID 0 and "Unnamed" are only starting values for LoadXML. The list takes the service
            // over when the load succeeds; otherwise it is disposed of here.
            auto* service = New<CModemPageService>(&CModemPageService::IModemPageService, UInt32(0), "Unnamed"_p);
            if (service->LoadXML(attrs))
                itsServer->AddPageService(service);
            else
                service->Dispose();
        } else if (n == "modempageuser") {
            auto* user = New<CModemPageUser>(&CModemPageUser::IModemPageUser);
            // Stays 0 when the attribute is missing, empty or not a number, which leads to a fresh
            // ID below.
            UInt32 id = 0;
            const unsigned char* idText = attrs->GetAttrValue("id"_p);
            if (idText && idText[0] > 0) {
                std::string s = UString::PToStd(idText);
                id = UInt32(strtoul(s.c_str(), nullptr, 10));
            }
            // A stored id that is 0 or taken gets a fresh one too.
            if (id == 0 || itsServer->FindPageUser(id) != nullptr) id = itsServer->NewUserNumID();
            // The ID was checked against the users added so far, so of two stored users with the
            // same ID the first keeps it.
            user->SetUserNumID(id);
            if (user->LoadXML(attrs))
                itsServer->AddPageUser(user);
            else
                user->Dispose();
        }
    }
    // Leaving the root clears the flag; the depth never goes below 0.
    void EndElement(const unsigned char*) override {
        if (itsDepth > 0) itsDepth--;
        if (itsDepth == 0) itsInSettings = FALSE;
    }
    void Characters(char*, SInt32) override {}
    void Error(const char* message) override { gDebug->Printf("Error: %s\r", message); }

private:
    CModemPageServer* itsServer;
    SInt32 itsDepth = 0;
    Boolean itsInSettings = FALSE;
};

}  // namespace

// ---------------------------------------------------------------------------
// Life

void CModemPageServer::IModemPageServer() {
    ICollaborator();
    itsUsers = New<CList>(&CList::IList);
    itsServices = New<CList>(&CList::IList);
    itsModems = New<CList>(&CList::IList);
}

// Disposing of a connection joins its worker and writes out its last reports. The null tests let
// this run even if the lists were never made.
void CModemPageServer::Dispose() {
    for (CModemPageConnection* c : itsConnections) c->Dispose();
    itsConnections.clear();
    for (CList** list : {&itsUsers, &itsServices, &itsModems})
        if (*list) {
            (*list)->DisposeItems();
            CObject::ForgetCObject(list);
        }
    CCollaborator::Dispose();
}

// Without a stored preference the lists stay as they are. The handle belongs to this method, which
// disposes of it after the parse.
void CModemPageServer::LoadPrefSettings() {
    if (gPrefs == nullptr) return;
    Handle xml = gPrefs->GetPrefHandle(kPrefModemPageSettings);
    if (xml == nullptr) return;
    LoadPrefsXML(*xml, XGetHandleSize(xml));
    XDisposeHandle(xml);
}

// Adds to the lists without emptying them first, so it belongs right after IModemPageServer. The
// parser works on a private copy of the text, and a negative length counts as 0.
void CModemPageServer::LoadPrefsXML(const char* xml, SInt32 length) {
    std::string copy(xml, size_t(std::max<SInt32>(length, 0)));
    RModemPageContentHandler handler(this);
    RXMLParser parser(&handler, kXMLParseDocInit);
    parser.Parse(copy.data(), SInt32(copy.size()));
}

// The root name must match the one RModemPageContentHandler looks for, or nothing is read back.
void CModemPageServer::SavePrefsXML(CStream* stream) const {
    stream->Printf("<modempagesettings>");
    for (SInt32 i = 1; i <= itsServices->GetNumItems(); ++i)
        static_cast<CModemPageService*>(itsServices->NthItem(i))->SaveXML(stream);
    for (SInt32 i = 1; i <= itsUsers->GetNumItems(); ++i)
        static_cast<CModemPageUser*>(itsUsers->NthItem(i))->SaveXML(stream);
    stream->Printf("</modempagesettings>");
}

void CModemPageServer::SavePrefSettings() {
    if (gPrefs != nullptr) {
        CHandleStream* out = CHandleStream::OpenOutputStream(nullptr, 2048);
        try {
            SavePrefsXML(out);
        } catch (...) {
            // Frees the stream and passes the error on. The stored preference, the connections and
            // the listeners then see nothing of the change.
            out->Dispose();
            throw;
        }
        Handle h = out->GetStreamHandle();
        gPrefs->SetPrefHandle(kPrefModemPageSettings, h);
        out->Dispose();
    }
    // Done even without a preferences object, so that running connections and listeners still
    // learn of the new settings.
    UpdateConnectionServiceInfo();
    BroadcastChange(kSettingsChanged, nullptr);
}

// ---------------------------------------------------------------------------
// Lookups

CModemPageUser* CModemPageServer::FindPageUser(const unsigned char* userID) const {
    // Lists count from 1. The comparison is exact, and with equal names the first subscriber in
    // the list wins.
    for (SInt32 i = 1; i <= itsUsers->GetNumItems(); ++i) {
        auto* u = static_cast<CModemPageUser*>(itsUsers->NthItem(i));
        if (UString::EqualsExactMatch(u->GetUserIDPtr(), userID)) return u;
    }
    return nullptr;
}

CModemPageUser* CModemPageServer::FindPageUser(UInt32 numericID) const {
    for (SInt32 i = 1; i <= itsUsers->GetNumItems(); ++i) {
        auto* u = static_cast<CModemPageUser*>(itsUsers->NthItem(i));
        if (u->GetUserNumID() == numericID) return u;
    }
    return nullptr;
}

CModemPageService* CModemPageServer::FindPageService(const unsigned char* name) const {
    for (SInt32 i = 1; i <= itsServices->GetNumItems(); ++i) {
        auto* s = static_cast<CModemPageService*>(itsServices->NthItem(i));
        if (UString::EqualsExactMatch(s->GetInfo().serviceName, name)) return s;
    }
    return nullptr;
}

CModemPageService* CModemPageServer::FindPageService(UInt32 serviceID) const {
    for (SInt32 i = 1; i <= itsServices->GetNumItems(); ++i) {
        auto* s = static_cast<CModemPageService*>(itsServices->NthItem(i));
        if (s->GetServiceID() == serviceID) return s;
    }
    return nullptr;
}

// Gives -1 for an unknown subscriber, and 0 for one whose service was removed.
SInt32 CModemPageServer::GetServiceIDFromPagerID(const unsigned char* pagerID) const {
    CModemPageUser* u = FindPageUser(pagerID);
    return u ? SInt32(u->GetServiceID()) : -1;
}

// The pointer comes straight from the subscriber object, so use or copy it before that subscriber
// is changed or removed.
const unsigned char* CModemPageServer::GetPagerNumberFromPagerID(const unsigned char* pagerID) const {
    CModemPageUser* u = FindPageUser(pagerID);
    return u ? u->GetPagerNumberPtr() : nullptr;
}

// The name is emptied first, so it is a valid empty string whenever the result is FALSE.
Boolean CModemPageServer::LookupServiceName(const unsigned char* pagerID, unsigned char* name) const {
    name[0] = 0;
    CModemPageUser* u = FindPageUser(pagerID);
    return u != nullptr && LookupServiceName(u->GetServiceID(), name);
}

Boolean CModemPageServer::LookupServiceName(UInt32 serviceID, unsigned char* name) const {
    name[0] = 0;
    CModemPageService* s = FindPageService(serviceID);
    if (s == nullptr) return FALSE;
    s->GetServiceName(name);
    return TRUE;
}

// Checks in the order a page depends on things: subscriber, pager number, service, telephone
// number, modem port. The first gap gives the message; on TRUE the message is empty. SendPage does
// not call this, so a caller who wants the reason has to ask beforehand.
Boolean CModemPageServer::ValidatePagerID(const unsigned char* pagerID, unsigned char* message) const {
    message[0] = 0;
    if (pagerID == nullptr || pagerID[0] == 0) {
        UString::Printf(message, "No subscriber is specified.");
        return FALSE;
    }
    CModemPageUser* u = FindPageUser(pagerID);
    if (u == nullptr) {
        UString::Printf(message, "There is no subscriber named \"%#s\".", pagerID);
        return FALSE;
    }
    if (IsBlank(u->GetPagerNumberPtr())) {
        UString::Printf(message, "The pager ID for subscriber \"%#s\" has not been specified.", pagerID);
        return FALSE;
    }
    CModemPageService* s = FindPageService(u->GetServiceID());
    if (s == nullptr) {
        UString::Printf(message, "There is no paging service specified for the subscriber \"%#s\".", pagerID);
        return FALSE;
    }
    if (IsBlank(s->GetInfo().telNo)) {
        UString::Printf(message, "The telephone number for paging service \"%#s\" has not been specified.",
                        s->GetInfo().serviceName);
        return FALSE;
    }
    if (IsBlank(s->GetInfo().deviceID)) {
        UString::Printf(message, "The modem port for service \"%#s\" has not been specified.",
                        s->GetInfo().serviceName);
        return FALSE;
    }
    return TRUE;
}

// ---------------------------------------------------------------------------
// Lists

void CModemPageServer::AddPageService(CModemPageService* service) { itsServices->Append(service); }
// The list owns the user from here on; RemovePageUser or Dispose ends it.
void CModemPageServer::AddPageUser(CModemPageUser* user) { itsUsers->Append(user); }

// A connection already running for the service is left alone here; the next SavePrefSettings finds
// its service gone and disposes of it.
void CModemPageServer::RemovePageService(UInt32 serviceID) {
    CModemPageService* s = FindPageService(serviceID);
    if (s == nullptr) return;
    itsServices->Remove(s);
    s->Dispose();
    // Subscribers of the removed service stay in the list with service ID 0, so none keeps the ID
    // of a service that no longer exists.
    for (SInt32 i = 1; i <= itsUsers->GetNumItems(); ++i) {
        auto* u = static_cast<CModemPageUser*>(itsUsers->NthItem(i));
        if (u->GetServiceID() == serviceID) u->SetServiceID(0);
    }
}

void CModemPageServer::RemovePageUser(UInt32 numericID) {
    CModemPageUser* u = FindPageUser(numericID);
    if (u == nullptr) return;
    itsUsers->Remove(u);
    u->Dispose();
}

// Starts from a random number and steps by 7 past 0 and past IDs in use: a start of 0 gives 7, or
// 14 if 7 is taken. As 7 is odd, the wrapping 32-bit steps reach every value before one repeats.
UInt32 CModemPageServer::NewUserNumID() const {
    UInt32 id = UInt32(URandom::NewUniqueSInt32());
    while (id == 0 || FindPageUser(id) != nullptr) id += 7;
    return id;
}

void CModemPageServer::DoForPageUsers1(CObjectFunc1 function, void* data) { itsUsers->DoForEach1(function, data); }
void CModemPageServer::DoForPageServices1(CObjectFunc1 function, void* data) {
    itsServices->DoForEach1(function, data);
}
void CModemPageServer::DoForPageModems1(CObjectFunc1 function, void* data) {
    // Looks for devices afresh on each call, so a newly added modem is included.
    UpdateModemList();
    itsModems->DoForEach1(function, data);
}

SInt32 CModemPageServer::GetPageUserCount() const { return itsUsers->GetNumItems(); }

// The pointers come from the user objects themselves, so the result is good only while the
// subscribers stay unchanged.
std::vector<const unsigned char*> CModemPageServer::GetPageUserIDs() const {
    std::vector<const unsigned char*> ids;
    for (SInt32 i = 1; i <= itsUsers->GetNumItems(); ++i)
        ids.push_back(static_cast<CModemPageUser*>(itsUsers->NthItem(i))->GetUserIDPtr());
    return ids;
}

// Adds devices not yet listed, comparing names without regard to case. Nothing is taken out, so a
// modem that has gone away stays in the list.
void CModemPageServer::UpdateModemList() {
    CArray* devices = XSocketSerial::EnumDevices();
    for (SInt32 i = 1; i <= devices->GetNumItems(); ++i) {
        Str255 name;
        devices->GetArrayItem(name, i);
        Boolean known = FALSE;
        for (SInt32 m = 1; m <= itsModems->GetNumItems() && !known; ++m)
            known = UString::EqualsCaseInsens(static_cast<CModemPageModem*>(itsModems->NthItem(m))->GetModemNamePtr(),
                                              name);
        if (!known) itsModems->Append(New<CModemPageModem>(&CModemPageModem::IModemPageModem, name));
    }
    CObject::ForgetCObject(&devices);
}

// ---------------------------------------------------------------------------
// Connections

CModemPageConnection* CModemPageServer::FindModemConnection(const unsigned char* pagerID) const {
    // Matches by service, not by subscriber: two subscribers of one service share a connection,
    // and so can share a call.
    CModemPageUser* u = FindPageUser(pagerID);
    if (u == nullptr) return nullptr;
    for (CModemPageConnection* c : itsConnections)
        if (c->GetServiceID() == u->GetServiceID()) return c;
    return nullptr;
}

// Does not look for an existing connection; SendPage does that first, which keeps it to one per
// service. Null means an unknown subscriber or one without a service.
CModemPageConnection* CModemPageServer::AddConnection(const unsigned char* pagerID) {
    CModemPageUser* u = FindPageUser(pagerID);
    CModemPageService* s = u ? FindPageService(u->GetServiceID()) : nullptr;
    if (s == nullptr) return nullptr;
    auto* c = New<CModemPageConnection>(&CModemPageConnection::IModemPageConnection, s->GetInfo());
    itsConnections.push_back(c);
    return c;
}

void CModemPageServer::UpdateConnectionServiceInfo() {
    // Runs backwards because erase moves the later entries down: with three connections, removing
    // index 1 moves index 2 there, and that one has been handled already. An empty list ends the
    // loop at the first test.
    for (size_t i = itsConnections.size(); i-- > 0;) {
        CModemPageConnection* c = itsConnections[i];
        if (CModemPageService* s = FindPageService(c->GetServiceID())) {
            // Queues an update message, which also ends a call that is open when the worker
            // reaches it.
            c->ReloadServiceInfo(s->GetInfo());
        } else {
            itsConnections.erase(itsConnections.begin() + SInt32(i));
            c->Dispose();
        }
    }
}

SInt16 CModemPageServer::SendPage(const unsigned char* pagerID, const void* text, SInt32 length, Boolean debug) {
    if (pagerID == nullptr || pagerID[0] == 0) {
        gDebug->Printf("SendPage: Destination name is empty.\r");
        return -1;
    }
    CModemPageConnection* c = FindModemConnection(pagerID);
    // A connection is made with the first page for its service and then kept for later ones.
    if (c == nullptr) c = AddConnection(pagerID);
    if (c == nullptr) {
        gDebug->Printf("SendPage: AddConnection failed for %#s.\r", pagerID);
        return -1;
    }
    // The two control messages enclose the page in the queue. As each ends an open call, the page
    // gets a call of its own, dialled in debug mode, and later pages are dialled without it.
    if (debug) c->EnqueueControl("START DEBUG MODE");
    // The pager number is not null here, because a connection is found or made only for a known
    // subscriber. A result of 0 does not mean delivered: later failures show up only as event
    // lines through Poll.
    SInt16 result = c->EnqueueMessage(GetPagerNumberFromPagerID(pagerID), text, length);
    if (debug) c->EnqueueControl("STOP DEBUG MODE");
    return result;
}

void CModemPageServer::Poll() {
    for (CModemPageConnection* c : itsConnections) c->Poll();
}

// ---------------------------------------------------------------------------
// Start-up

void CModemPageServer::InstallInServerCore() {
    UTQGlobals::Subsystem steps;
    // The global is set before the settings are loaded. The steps capture nothing and reach the
    // server only through that global.
    steps.make = [] {
        gModemPageServer = New<CModemPageServer>(&CModemPageServer::IModemPageServer);
        gModemPageServer->LoadPrefSettings();
    };
    steps.poll = [] {
        if (gModemPageServer) gModemPageServer->Poll();
    };
    // Only a worker's reports make work; without connections the loop
    // sleeps on.
    steps.addWaits = [](XWaitSet& wait) {
        if (gModemPageServer && gModemPageServer->GetConnectionCount() > 0) wait.WakeSoon();
    };
    // Ends in CModemPageServer::Dispose, which waits for the workers of all connections to finish.
    steps.dispose = [] { CObject::ForgetCObject(&gModemPageServer); };
    UTQGlobals::InstallSubsystem(UTQGlobals::kModemPageServer, steps);
}
