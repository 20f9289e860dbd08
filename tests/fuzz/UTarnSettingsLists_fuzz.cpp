// libFuzzer entry point for the writers of the lists the settings editor
// replaces: arbitrary parameter bytes, as no wire reader would build them,
// go as the colour table, the log-list stream, the notification stream or
// the two modem paging streams to the live lists of an in-process server
// core (the first-start event logs, a recipient list, a modem paging
// service with one service, the colour table), with the rotation decoder
// fed the same bytes as text.
//
// The first byte picks the writer; for the modem writer the next two bytes
// say where the services stream ends and the users stream begins.
//
// A finding is any sanitizer report, an assertion, or a command that is
// not answered exactly once (by the writer, or by its caller's plain or
// text reply when the writer says it has not answered).
//
// Built by the fuzz build (see tests/fuzz/CMakeLists.txt).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "CColorDefinitions.h"
#include "CEventLogFile.h"
#include "CEventLogFileList.h"
#include "CHandleStream.h"
#include "CList.h"
#include "CModemPageServer.h"
#include "CModemPageService.h"
#include "CNotifyUserList.h"
#include "CStreamServer.h"
#include "CTarnConnection.h"
#include "CTarnEvent.h"
#include "FuzzIconStore.h"
#include "FuzzSupport.h"
#include "SKHandleLock.h"
#include "UTarnSettingsLists.h"
#include "XMemory.h"

namespace {

CStreamServer* gServer = nullptr;
CTarnConnection* gConnection = nullptr;
CTarnEvent* gEvent = nullptr;

// Lists that grew past this are made afresh, so a long run stays small.
constexpr SInt32 kMostEntries = 40;

void MakeLists() {
    CEventLogFileList::InitEventLogList();
    CNotifyUserList* recipients = New<CNotifyUserList>(&CNotifyUserList::INotifyUserList);
    gUserList = recipients;
    recipients->AddUser(recipients->NewUser("Ops"_p));
    gModemPageServer = New<CModemPageServer>(&CModemPageServer::IModemPageServer);
    gModemPageServer->AddPageService(
        New<CModemPageService>(&CModemPageService::IModemPageService, UInt32(12345), static_cast<const unsigned char*>("Page"_p)));
}

void DisposeLists() {
    CEventLogFileList::DisposeEventLogList();
    auto* users = static_cast<CNotifyUserList*>(gUserList);
    gUserList = nullptr;
    CObject::ForgetCObject(&users);
    CObject::ForgetCObject(&gModemPageServer);
}

void Setup() {
    tqfuzz::Setup("UTarnSettingsLists_fuzz", true);
    if (gServer != nullptr) return;
    std::string icons = tqfuzz::SetUpIconStore();
    std::string scratch = icons.substr(0, icons.rfind('/'));
    CEventLogFile::SetLogFolderOverride((scratch + "/logs").c_str());
    CColorDefinitions::MakeGlobal();
    MakeLists();
    gServer = New<CStreamServer>(&CStreamServer::IStreamServer);
    gConnection = New<CTarnConnection>(&CTarnConnection::IStreamConnection, gServer);
    gEvent = New<CTarnEvent>(&CTarnEvent::ITarnEvent, gConnection);
}

std::string TakeOutput() {
    CHandleStream* out = gConnection->GetOutputStream();
    Handle h = out->GetBufferHandle();
    std::string text;
    {
        SKHandleLock lock(h);
        text.assign(*h, size_t(out->Size()));
    }
    out->ThrowAway(out->Size());
    return text;
}

size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) n++;
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    XPlatformParseArguments(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Setup();
    if (size < 1) return 0;
    using Writer = Boolean (*)(CTarnEvent*, Boolean*, std::string*);
    static const Writer kWriters[] = {UTarnSettingsLists::SetMapColors, UTarnSettingsLists::SetLogFileList,
                                      UTarnSettingsLists::SetNotificationList, UTarnSettingsLists::SetModemPageSettings};
    UInt8 pick = data[0];
    Writer writer = kWriters[pick % 4];
    std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    UTarnSettingsLists::Rotation rotation;
    UTarnSettingsLists::DecodeRotation(bytes, &rotation);
    if (rotation.enabled && rotation.perDay + rotation.perWeek == 0) tqfuzz::Finding("rotation on without times");

    gEvent->Reset();
    gEvent->SetEventID(7);
    gEvent->SetEventCode(0x10006);
    gEvent->AddParamC("list");
    gEvent->AddParamC("");
    // Bit 2 of the first byte: too few parameters.
    if ((pick & 4) == 0) {
        if (pick % 4 == 3 && bytes.size() >= 2) {
            size_t split = (UInt8(bytes[0]) << 8 | UInt8(bytes[1])) % (bytes.size() - 1);
            std::string rest = bytes.substr(2);
            split = std::min(split, rest.size());
            gEvent->AddParam(rest.data(), SInt32(split));
            gEvent->AddParam(rest.data() + split, SInt32(rest.size() - split));
        } else {
            gEvent->AddParam(bytes.data(), SInt32(bytes.size()));
        }
    }
    Boolean answered = FALSE;
    std::string text;
    writer(gEvent, &answered, &text);
    if (!answered) gConnection->KRMessageC(gEvent, 200, text.c_str());
    std::string out = TakeOutput();
    if (Count(out, "<KR ") != 1) tqfuzz::Finding("a command was not answered exactly once");

    if (gEventLogList->GetNumItems() > kMostEntries || gUserList->GetUserCount() > kMostEntries ||
        gModemPageServer->GetPageUserCount() > kMostEntries ||
        gModemPageServer->GetPageServiceList()->GetNumItems() > kMostEntries) {
        DisposeLists();
        MakeLists();
    }
    return 0;
}
