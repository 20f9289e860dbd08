// The program's event-line dispatcher, gInternetDispatcher, made at
// server-core start-up (until it exists, and after it is gone, callers
// test the global and drop their lines).
//
// It depends on the model of every open map (DependUponInternet) and:
// - turns the maps' device changes into event lines: going down or up,
//   threshold level changes, acknowledgements and traps;
// - is every subsystem's logging call (CustomLogPrintf with a
//   four-character kind);
// - passes every change of every map on to its own dependents, with the
//   info a pointer to an RInternetInfo pair (map, the map's info) that
//   lives only during the broadcast; 0x1000 announces a new map with
//   (map, NULL); 0x1001 is an event line, the info the XString that holds
//   it (valid only during the broadcast).
//
// An event line is the local time stamp "MM/DD HH:MM:SS", two blanks, the
// kind, two blanks, then for a device its name, "::" and two blanks, and
// the message; the kind always starts at character 16. Lines are built in
// one owned buffer and broadcast at once, in the order the changes happen.
// Broken preconditions (NULL arguments, a device that is not a CRouter)
// are assertions. Main thread only.
#pragma once

#include "CCollaborator.h"
#include "XDateTime.h"

class CInternet;
class CNetCollaborator;
class CRouter;
class XString;

// The info of every change the dispatcher passes on.
struct RInternetInfo {
    CInternet* map;
    void* info;
};

class CInternetDispatcher : public CCollaborator {
public:
    enum : SInt32 { kInternetAdded = 0x1000, kLogMessage = 0x1001 };
    enum : SInt32 { kMaxNameLength = 64 };

    void IInternetDispatcher();
    // Frees the line buffer, then the collaborator.
    void Dispose() override;

    // Depends on map, then broadcasts 0x1000 with (map, NULL).
    virtual void DependUponInternet(CInternet* map);
    // Maps are added with DependUponInternet only: an assertion.
    void DependUpon(CCollaborator* provider) override;
    // Passes the map's change on, then writes the device's event line.
    void ProviderChanged(CCollaborator* map, SInt32 code, void* info) override;

    // Formats with the program's printf engine ("%#s" for length-prefixed
    // strings) into at most 255 characters and dispatches one event line
    // of kind `kind` (a length-prefixed string of four characters; NULL
    // means "****"). Texts from outside go in as arguments, never as the
    // format.
    template <typename... Args>
    void CustomLogPrintf(const unsigned char* kind, const char* format, const Args&... args) {
        const UPrintf::PrintArg list[] = {UPrintf::PrintArg(args)..., UPrintf::PrintArg()};
        CustomLogVPrintf(kind, format, UPrintf::ArgList{list, sizeof...(Args)});
    }
    virtual void CustomLogVPrintf(const unsigned char* kind, const char* format, const UPrintf::ArgList& args);
    void CustomLogMessage(const unsigned char* kind, const unsigned char* mesg);
    void RouterLogMessage(const unsigned char* kind, CRouter* router, const unsigned char* mesg);

    void BuildRouterLogMessage(XString* xs, const unsigned char* kind, CRouter* router, const unsigned char* mesg);
    // when NULL: now.
    void BuildCustomLogMessage(XString* xs, const unsigned char* kind, const unsigned char* mesg, XDateTime* when);
    // Broadcasts 0x1001 with the line just built.
    void DispatchLogMessage();
    const XString* GetLogMesg() const { return itsLogMesg; }

    static void GetTimestamp(XDateTime when, unsigned char* out);
    // The device's nickname, carriage returns removed, cut to 64.
    static void ConcatRouterName(XString* xs, CRouter* router);
    // "(Was down for ...)" since the device went down; empty when never.
    static void GetTimeSpentDownMessage(CRouter* router, unsigned char* out);
    // "(Was up for ...)" since the device came up; empty when never.
    static void GetTimeSpentUpMessage(CRouter* router, unsigned char* out);

    void RouterStatusChanged(CRouter* router);
    void RouterThreshChanged(CRouter* router);
    void RouterAcknowledged(CRouter* router);
    void RouterUnacknowledged(CRouter* router);
    void RouterTrapReceived(CRouter* router);

    // Every map in the order they were added.
    void DoForAllRouters1(CObjectFunc1 fn, void* arg);
    void DoForAllNetworks1(CObjectFunc1 fn, void* arg);
    CRouter* FindAnyRouter(CObjectTest1 fn, void* arg);
    CNetCollaborator* FindAnyNetwork(CObjectTest1 fn, void* arg);

protected:
    ~CInternetDispatcher() override = default;

private:
    XString* itsLogMesg = nullptr;
};

extern CInternetDispatcher* gInternetDispatcher;
