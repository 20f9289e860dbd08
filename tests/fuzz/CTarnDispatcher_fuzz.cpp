// libFuzzer entry point for the remote-access command dispatcher: events
// with any code, id and parameters (from none to one too many), as no
// wire reader would build them, go straight to the dispatcher (as the
// connection hands it what it does not answer itself) from two logged-in
// connections (an
// administrator and a user; either may speak the old protocol) to an
// in-process server with two maps, the first-start event logs, a recipient,
// the built-in sounds and the icon store.
//
// A finding is any sanitizer report, an assertion, a reply that is not a
// well-formed KR with numeric id and response, two replies with one id, or
// a command answered not at all at once (except a host name being looked
// up and an image icon queued as a file), or output that is not ASCII
// text.
//
// Host names are never looked up outside this machine: a name given to
// the name look-up that is not a literal address becomes "localhost", and
// test notifications come only from the user, who is refused.
//
// Built by the fuzz build (see tests/fuzz/CMakeLists.txt).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "CEventLogFile.h"
#include "CEventLogFileList.h"
#include "CHandleStream.h"
#include "CIconDatabase.h"
#include "CNetworkServices.h"
#include "CNotifyUserList.h"
#include "CSoundDatabase.h"
#include "CStreamAccessList.h"
#include "CStreamServer.h"
#include "CTQDaemonApp.h"
#include "CTarnConnection.h"
#include "CTarnDispatcher.h"
#include "CTarnEvent.h"
#include "CUser.h"
#include "CUsersAndGroupsBuiltin.h"
#include "CUsersAndGroupsDatabase.h"
#include "CUsersAndGroupsFactory.h"
#include "FuzzIconStore.h"
#include "FuzzSupport.h"
#include "FuzzTarn.h"
#include "NullMapDoc.h"
#include "RXMLParser.h"
#include "UString.h"
#include "XMemory.h"
#include "XGetAddrInfoIP.h"
#include "XPlatform.h"

namespace {

// A map with a name, a graph id and a remote-access list.
class FuzzDoc : public tqtest::NullMapDoc {
public:
    void IFuzzDoc(const char* name, UInt32 graphID) {
        IDirectorOwner(nullptr);
        itsName = name;
        itsGraphID = graphID;
        itsList = New<CStreamAccessList>(&CStreamAccessList::IStreamAccessList);
        itsList->EmptyContents();
    }
    void GetName(unsigned char* name) override {
        name[0] = UInt8(itsName.size());
        memcpy(name + 1, itsName.data(), itsName.size());
    }
    UInt32 GetUniqueGraphID() override { return itsGraphID; }
    CStreamAccessList* GetTarnAccessList() override { return itsList; }

private:
    std::string itsName;
    UInt32 itsGraphID = 0;
    CStreamAccessList* itsList = nullptr;
};

CStreamServer* gServer = nullptr;
// Never destroyed: what it holds stays reachable to the end.
tqfuzz::DocApp* gApp = nullptr;

void Setup() {
    tqfuzz::Setup("CTarnDispatcher_fuzz", true);
    if (gServer != nullptr) return;
    std::string icons = tqfuzz::SetUpIconStore();
    std::string scratch = icons.substr(0, icons.rfind('/'));
    // The server core's network services (the default router's property).
    CNetworkServices::Initialize();
    gApp = tqfuzz::StartDispatcher(&gServer, "carl"_p);
    for (auto [name, id] : {std::pair<const char*, UInt32>{"Net", 0x1a}, {"R&D \xD2x\xD3", 0x2b}}) {
        FuzzDoc* doc = New<FuzzDoc>(&FuzzDoc::IFuzzDoc, name, id);
        gApp->itsDocs.push_back(doc);
    }
    gApp->itsDocs[0]->GetTarnAccessList()->AddPermission(kAllow, "*.*.*.*"_p, TRUE, kUser, "carl"_p, FALSE);
    CEventLogFile::SetLogFolderOverride((scratch + "/logs").c_str());
    CEventLogFileList::InitEventLogList();
    CNotifyUserList* recipients = New<CNotifyUserList>(&CNotifyUserList::INotifyUserList);
    gUserList = recipients;
    recipients->AddUser(recipients->NewUser("Ops"_p));
    gSoundDatabase = New<CSoundDatabase>(&CSoundDatabase::ISoundDatabase, scratch + "/sounds");
    std::string image = "\x89PNG\r\n\x1a\n";
    image.resize(70000, 'i');
    FILE* f = fopen((icons + "/big.png").c_str(), "wb");
    if (f != nullptr) {
        fwrite(image.data(), 1, image.size(), f);
        fclose(f);
    }
    gIconDatabase = New<CIconDatabase>(&CIconDatabase::IIconDatabase);
}

// Names the dispatcher knows, so that inputs reach past the look-ups.
const char* const kWords[] = {"",        "ann",       "carl",         "Event Log",   "event log", "L1",
                              "Debug",   "Outages",   "Net",          "g1a",         "g2b",       "R&amp;D",
                              "Klaxon",  "Custom Icons", "Custom Icons.big.png", "128.png", "localhost", "10.1.2.3",
                              "1.2.3/33", "telneturl", "soundlist",  "pref.snmp.rocommunity", "iconsets", "probelist",
                              "remoteaccess", "label", "5",           "-1",          "1000000",   "defaultrouter",
                              "devicelabels", "mapcolors"};

bool IsLiteral(const std::string& name) {
    for (char ch : name)
        if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || ch == '-') return false;
    return true;
}

}  // namespace

// The built-in icons, sounds and recipients' templates are the program's
// own resources.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    XPlatformParseArguments(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Setup();
    tqfuzz::Input in(data, size);
    uint8_t flags = in.Byte();
    tqfuzz::FuzzConnection* connections[2];
    for (int i = 0; i < 2; i++) {
        auto* c = tqfuzz::NewLoggedIn(gServer, i == 0 ? "ann"_p : "carl"_p, i == 0);
        if (flags & (1 << i)) {
            const char old[] = "<KC_version id='0'>0.4</KC_version>";
            c->NotifyReceivedData(const_cast<char*>(old), SInt16(sizeof old - 1));
            tqfuzz::TakeReplies(c);
        }
        connections[i] = c;
    }
    std::map<UInt32, int> answered;
    for (UInt32 index = 1; index < 256 && in.More(); index++) {
        uint8_t head = in.Byte();
        UInt32 code;
        uint8_t which = in.Byte();
        switch (head >> 6) {
            case 0: code = UInt32(kTarnEventTypeCommand) | UInt32(which % 0x30); break;
            case 1: code = UInt32(kTarnEventTypeEdit) | UInt32(which % 0x20); break;
            case 2: code = UInt32(which) << 16 | in.Byte(); break;
            default: code = UInt32(kTarnEventTypeCommand) | UInt32(which % 0x30); break;
        }
        // A test notification from an administrator really sends mail,
        // traps and pages, to whatever address the input names: only the
        // user's (refused) one is fuzzed here; the recipient reader it uses
        // has a target of its own.
        tqfuzz::FuzzConnection* c = connections[code == 0x10019 ? 1 : head & 1];
        UInt32 id = UInt32(in.Byte()) << 8 | index;
        CTarnEvent* event = New<CTarnEvent>(&CTarnEvent::ITarnEvent, static_cast<CTarnConnection*>(c));
        event->SetEventID(id);
        event->SetEventCode(code);
        int count = (head >> 1) % 12;
        try {
            for (int p = 0; p < count; p++) {
                uint8_t pick = in.Byte();
                std::string value = pick & 0x80 ? kWords[pick % std::size(kWords)] : in.Bytes(pick % 64);
                if (code == 0x10023 && p == 0 && !IsLiteral(value)) value = "localhost";
                event->AddParam(value.data(), SInt32(value.size()));
            }
        } catch (...) {
            // An eleventh parameter: the reader would have ended the
            // connection instead.
            event->Dispose();
            continue;
        }
        gTarnDispatcher->DoTarnEvent(event);
        event->Dispose();
        std::vector<UInt32> ids = tqfuzz::TakeReplies(c);
        int mine = 0;
        for (UInt32 reply : ids) {
            if (++answered[reply] > 1) tqfuzz::Finding("two replies with one id");
            if (reply == id) mine++;
        }
        // Look-ups and icon files answer later.
        Boolean later = code == 0x10023 || code == 0x1001C;
        // A connection that said goodbye (a quit) answers nothing more.
        if ((code & 0xFFFF0000u) == UInt32(kTarnEventTypeCommand) && mine == 0 && !later && c->IsOutputOpen())
            tqfuzz::Finding("a command without a reply");
        // Look-ups run on workers: each is waited for and answered before
        // the next event, so none is left running when the input ends.
        for (int wait = 0; XGetAddrInfoIP::CountLiveBlocks() > 0; wait++) {
            if (wait == 5000) tqfuzz::Finding("a look-up of a local name never finished");
            gTarnDispatcher->Poll();
            if (XGetAddrInfoIP::CountLiveBlocks() > 0) usleep(1000);
        }
        gTarnDispatcher->Poll();
        for (tqfuzz::FuzzConnection* each : connections)
            for (UInt32 reply : tqfuzz::TakeReplies(each))
                if (++answered[reply] > 1) tqfuzz::Finding("two replies with one id");
    }
    for (tqfuzz::FuzzConnection* c : connections) {
        gTarnDispatcher->CloseAll(c);
        c->Dispose();
    }
    return 0;
}
