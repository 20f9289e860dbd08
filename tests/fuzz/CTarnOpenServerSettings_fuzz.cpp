// libFuzzer entry point for the remote settings editor's readers and
// writers: an administrator opens the editor, then the input drives
// property and attribute commands at it, from the owner and from a second
// connection, with parameters of every form the message readers build
// (texts, string maps of positional values, token streams of keys and
// text blocks) and raw bytes in their place. The editor is live: a
// preference store, users and groups, event logs, a map with both access
// lists and a server whose listener changes are recorded without sockets
// stand behind it.
//
// Not driven: the trap listeners (they would open UDP ports) and new
// certificate requests (a 2048-bit key for every input); their keys and
// names are replaced.
//
// A finding is any sanitizer report, an assertion, a reply that is not a
// well-formed KR, two replies with one id, a command answered not at all,
// or the group "Administrators" left without a member.
//
// Built by the fuzz build (see tests/fuzz/CMakeLists.txt).
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "CEventLogFile.h"
#include "CEventLogFileList.h"
#include "CNetworkServices.h"
#include "CStreamAccessList.h"
#include "CStreamServer.h"
#include "CTQPrefs.h"
#include "CTarnConnection.h"
#include "CTarnDispatcher.h"
#include "CTarnEvent.h"
#include "CUsersAndGroupsBuiltin.h"
#include "CUsersAndGroupsDatabase.h"
#include "CUsersAndGroupsFactory.h"
#include "FuzzIconStore.h"
#include "FuzzSupport.h"
#include "FuzzTarn.h"
#include "NullMapDoc.h"
#include "OneMapApp.h"
#include "UString.h"
#include "XMemory.h"
#include "XPlatform.h"

namespace {

class FuzzDoc : public tqtest::NullMapDoc {
public:
    void IFuzzDoc() {
        IDirectorOwner(nullptr);
        itsWeb = New<CStreamAccessList>(&CStreamAccessList::IStreamAccessList);
        itsTarn = New<CStreamAccessList>(&CStreamAccessList::IStreamAccessList);
    }
    void GetName(unsigned char* name) override { UString::CopyPString("Net"_p, name); }
    CStreamAccessList* GetWebAccessList() override { return itsWeb; }
    CStreamAccessList* GetTarnAccessList() override { return itsTarn; }

private:
    CStreamAccessList* itsWeb = nullptr;
    CStreamAccessList* itsTarn = nullptr;
};

using FuzzApp = tqtest::OneMapApp<FuzzDoc>;

// A server whose listener is only recorded: ports whose number is a
// multiple of 7 "cannot be opened".
class FuzzServer : public CStreamServer {
public:
    void StartListening(UInt16 port) override {
        itsPort = port;
        itsOn = port % 7 != 0;
    }
    void StopListening() override { itsOn = FALSE; }
    Boolean IsListening() override { return itsOn; }

protected:
    ~FuzzServer() override = default;
    Boolean itsOn = FALSE;
};

CStreamServer* gServer = nullptr;

void Setup() {
    tqfuzz::Setup("CTarnOpenServerSettings_fuzz", true);
    if (gServer != nullptr) return;
    std::string icons = tqfuzz::SetUpIconStore();
    std::string scratch = icons.substr(0, icons.rfind('/'));
    CNetworkServices::Initialize();
    gServer = New<CStreamServer>(&CStreamServer::IStreamServer);
    gTarnDispatcher = New<CTarnDispatcher>(&CTarnDispatcher::ITarnDispatcher);
    gTelnetStreamServer = New<FuzzServer>(&FuzzServer::IStreamServer);
    auto* app = new FuzzApp;
    app->itsDoc = New<FuzzDoc>(&FuzzDoc::IFuzzDoc);
    UString::CopyPString("Net"_p, app->itsName);
    gDaemon = app;
    CEventLogFile::SetLogFolderOverride((scratch + "/logs").c_str());
    CEventLogFileList::InitEventLogList();
}

// The users and groups every input starts from.
void ResetUsers() {
    for (SInt16 table : {CUsersAndGroupsDatabase::kPrefUsers, CUsersAndGroupsDatabase::kPrefGroups,
                         CUsersAndGroupsDatabase::kPrefGuestLists})
        gPrefs->SetPrefHandle(table, nullptr);
    CUsersAndGroupsFactory::Dispose();
    CUsersAndGroupsDatabase* users = CUsersAndGroupsFactory::GetUsersAndGroups()->GetDatabase();
    users->AddUser("ann"_p, "pw"_p);
    users->AddUserToGroup("ann"_p, "Administrators"_p);
    users->AddUser("bob"_p, "pw"_p);
    users->AddGroup("Ops"_p);
    users->AddUserToGroup("bob"_p, "Ops"_p);
}

const char* const kNames[] = {"webserver", "telnetserver", "remoteserver", "usersgroups", "csrinfo",
                              "pref.*",    "pref.snmp.*",  "pref.info.*",  "pref.device.default.label.*",
                              "pref.list", "Net",          "net",          "webaccess",
                              "remoteaccess", "serialmodemdevices"};
const char* const kValues[] = {"",     "true",  "false", "TRUE", "web", "telnet", "remote", "WEB", "8123", "0",
                               "65536", "-1",   "7",     "127.0.0.1", "*.*.*.*", "10.1-2.*.3", "1.2.3.300", "u1",
                               "u2",   "g1",    "h1",    "h99", "ann", "bob", "Ops", "Administrators",
                               "administrators", "ann\nbob\n", "ann,bob", "Event Log", "L1", "L99", "pref.snmp.rocommunity",
                               "pref.email.smtp.server1", "pref.device.default.shape", "pref.network.default.color",
                               "pref.info.tq.name", "pref.dns.mininterval", "icon,x", "oval", "red", "<&'\">"};

// A value: a known word or a run of the input.
std::string Value(tqfuzz::Input& in) {
    uint8_t pick = in.Byte();
    return pick & 0x80 ? kValues[pick % std::size(kValues)] : in.Bytes(pick % 32);
}

// A string map of positional values, as the readers write it.
std::string StringMap(tqfuzz::Input& in) {
    size_t count = in.Byte() % 24;
    std::string bytes(2, '\0');
    for (size_t i = 0; i < count; i++) {
        std::string key = std::to_string(i + 1), value = Value(in).substr(0, 255);
        bytes += char(key.size()) + key + char(value.size()) + value;
    }
    bytes[0] = char((count * 2) >> 8);
    bytes[1] = char(count * 2);
    return bytes;
}

// Keys that would open sockets are renamed.
std::string Key(tqfuzz::Input& in) {
    std::string key = Value(in).substr(0, 255), lower;
    for (char ch : key) lower += char(tolower(static_cast<unsigned char>(ch)));
    return lower.find("trap") != std::string::npos ? "pref.x" : key;
}

// Tokens and text blocks: a preference list, or anything like it.
std::string TokenStream(tqfuzz::Input& in) {
    size_t count = in.Byte() % 12;
    std::string bytes;
    for (size_t i = 0; i < count; i++) {
        std::string key = Key(in), text = Value(in);
        bytes += char(key.size()) + key;
        uint8_t form = in.Byte();
        if (form % 5 == 0) {
            bytes += std::string(4, '\xFF');
        } else {
            UInt32 n = UInt32(text.size());
            bytes += char(n >> 24);
            bytes += char(n >> 16);
            bytes += char(n >> 8);
            bytes += char(n);
            bytes += text;
        }
        if (form % 7 == 0) bytes += in.Bytes(form % 5);
    }
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    XPlatformParseArguments(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Setup();
    ResetUsers();
    tqfuzz::Input in(data, size);
    uint8_t flags = in.Byte();
    tqfuzz::FuzzConnection* connections[2];
    for (int i = 0; i < 2; i++) {
        auto* c = tqfuzz::NewLoggedIn(gServer, i == 0 ? "ann"_p : "bob"_p, i == 0 || (flags & 1) != 0);
        connections[i] = c;
    }
    static const UInt32 kCodes[] = {0x10005, 0x10006, 0x10021, 0x10022, 0x10007, 0x10008, 0x1000F, 0x10010};
    std::map<UInt32, int> answered;
    for (UInt32 index = 1; index < 200 && in.More(); index++) {
        uint8_t head = in.Byte();
        // The owner opens first; afterwards either connection speaks.
        tqfuzz::FuzzConnection* c = connections[index == 1 ? 0 : head & 1];
        UInt32 code = index == 1 ? 0x10007 : kCodes[(head >> 1) % std::size(kCodes)];
        CTarnEvent* event = New<CTarnEvent>(&CTarnEvent::ITarnEvent, static_cast<CTarnConnection*>(c));
        event->SetEventID(index);
        event->SetEventCode(code);
        std::string name = kNames[in.Byte() % std::size(kNames)];
        if (head & 0x80) name = Value(in);
        if (code == 0x10006 && UString::EqualsCaseInsensC(name.c_str(), "csrinfo")) name = "csrinfo.x";
        std::vector<std::string> params;
        if (code == 0x10005 || code == 0x10006 || code == 0x10021 || code == 0x10022) {
            params.push_back(name);
            params.push_back(code == 0x10021 || code == 0x10022 ? kNames[12 + in.Byte() % 2] : Value(in));
            int count = in.Byte() % 9;
            for (int p = 0; p < count; p++) {
                switch (in.Byte() % 4) {
                    case 0: params.push_back(Value(in)); break;
                    case 1: params.push_back(StringMap(in)); break;
                    case 2: params.push_back(TokenStream(in)); break;
                    default: params.push_back(in.Bytes(in.Byte() % 48)); break;
                }
            }
        }
        for (const std::string& p : params) event->AddParam(p.data(), SInt32(p.size()));
        gTarnDispatcher->DoTarnEvent(event);
        event->Dispose();
        int mine = 0;
        for (UInt32 reply : tqfuzz::TakeReplies(c)) {
            if (++answered[reply] > 1) tqfuzz::Finding("two replies with one id");
            if (reply == index) mine++;
        }
        if (mine == 0) tqfuzz::Finding("a command without a reply");
        CUsersAndGroupsDatabase* users = CUsersAndGroupsFactory::GetUsersAndGroups()->GetDatabase();
        if (users->GetUserCountInGroup("Administrators"_p) == 0 || users->FindGroupID("Administrators"_p) == 0)
            tqfuzz::Finding("the group Administrators without a member");
    }
    for (tqfuzz::FuzzConnection* c : connections) {
        gTarnDispatcher->CloseAll(c);
        c->Dispose();
    }
    return 0;
}
