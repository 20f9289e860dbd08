// libFuzzer entry point for the event log list's stored forms.
//
// The first input byte chooses the form: even, the rest is a stored list
// (preference 2001, tagged form) read with Load into a fresh list; odd,
// it is a "<logfilelist>" text read with ReadXML. A stored list that
// loads must hold legal, unique names in sorted order, and write a form
// that loads again into the same form; a damaged one fails with an
// exception and leaves nothing behind but what was complete. An XML text
// that reads must give legal names, rotation points in range and a
// keep-last count below 0xFFFF. The logs have no folder, so nothing is
// written to disk. A finding is any sanitizer report, an assertion or a
// disagreement.
//
// Built by the fuzz build (see tests/fuzz/CMakeLists.txt).
#include <cstdint>
#include <string>
#include <vector>

#include "CEventLogFileList.h"
#include "CHandleStream.h"
#include "FuzzSupport.h"
#include "UString.h"
#include "XMemory.h"

namespace {

using tqfuzz::Finding;

void Empty(CEventLogFileList* list) {
    while (list->GetNumItems() > 0) {
        CEventLogFile* log = list->GetLog(list->GetNumItems());
        list->RemoveEventLog(log);
        log->Dispose();
    }
}

std::string Saved(CEventLogFileList* list) {
    CHandleStream* out = CHandleStream::OpenOutputStream(nullptr, 256);
    list->Save(out);
    Handle h = out->GetStreamHandle();
    std::string bytes(*h, size_t(XGetHandleSize(h)));
    CObject::ForgetCObject(&out);
    return bytes;
}

// Loads bytes into the (empty) list; false when they are damaged.
bool LoadInto(CEventLogFileList* list, const std::string& bytes) {
    Handle h = XNewHandle(bytes.data(), SInt32(bytes.size()));
    CHandleStream* in = CHandleStream::OpenInputStream(h, 256);
    bool ok = true;
    try {
        list->Load(in);
    } catch (const XPlatform_Exception&) {
        ok = false;
    }
    CObject::ForgetCObject(&in);
    XDisposeHandle(h);
    return ok;
}

void CheckList(CEventLogFileList* list) {
    for (SInt32 i = 1; i <= list->GetNumItems(); ++i) {
        CEventLogFile* log = list->GetLog(i);
        if (!CEventLogFile::IsLegalName(log->GetNamePtr())) Finding("illegal name loaded");
        if (list->EqualNameCount(log->GetNamePtr(), log) != 0) Finding("duplicate name loaded");
        if (i > 1 && list->GetLog(i - 1)->CompareName(log) > 0) Finding("list out of order");
        if (log->IsLogging()) Finding("a log without a folder has a file");
        Str255 text;
        log->GetRotateTimes(text);
        log->GetDescription(text);
    }
}

CEventLogFileList* gList = nullptr;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tqfuzz::Setup("CEventLogFileList_fuzz", true);
    if (size < 1) return 0;
    if (gList == nullptr) {
        // No log folder can be made under a file.
        CEventLogFile::SetLogFolderOverride("/dev/null/Topowatcher Logs");
        gList = New<CEventLogFileList>(&CEventLogFileList::IEventLogFileList);
    }
    std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    if ((data[0] & 1) == 0) {
        Empty(gList);
        if (LoadInto(gList, bytes)) {
            CheckList(gList);
            std::string first = Saved(gList);
            Empty(gList);
            if (!LoadInto(gList, first)) Finding("a saved list does not load");
            if (Saved(gList) != first) Finding("the saved form changed on reloading");
        } else {
            CheckList(gList);
        }
        Empty(gList);
        return 0;
    }
    std::vector<CEventLogFileList::LogSettings> logs;
    if (CEventLogFileList::ReadXML(bytes.data(), SInt32(bytes.size()), &logs)) {
        for (const CEventLogFileList::LogSettings& s : logs) {
            unsigned char name[256];
            if (s.name.size() > 255) Finding("name too long");
            UString::CtoPcopy(s.name.c_str(), SInt32(s.name.size()), name);
            if (!CEventLogFile::IsLegalName(name)) Finding("illegal name read");
            for (int i = 0; i < 2; ++i)
                if (s.hour[i] > 23 || s.minute[i] > 59 || s.dayOfWeek[i] < 1 || s.dayOfWeek[i] > 7)
                    Finding("rotation point out of range");
            if (s.deleteFiles && s.keepLast == CEventLogFile::kKeepAll) Finding("keep-last out of range");
        }
    } else if (!logs.empty()) {
        Finding("a refused text left logs behind");
    }
    return 0;
}
