// libFuzzer entry point for the older stored recipient records (preference
// 2000, the file "Topowatcher User List" and the built-in list).
//
// The input is read with LoadUserListResource into a fresh list. A damaged
// record fails with the stream's error; either way every recipient read
// must have a unique non-zero id and a method of 1 to 8, and the version-6
// records the list writes must read back into a list that writes the same
// records. A finding is any sanitizer report, an assertion, a leak or a
// disagreement.
//
// Built by the fuzz build (see tests/fuzz/CMakeLists.txt).
#include <cstdint>
#include <set>
#include <string>

#include "CHandleStream.h"
#include "CNotifyUserList.h"
#include "CUser.h"
#include "FuzzSupport.h"
#include "XMemory.h"

namespace {

using tqfuzz::Finding;

CNotifyUserList* Read(const std::string& bytes) {
    CNotifyUserList* list = New<CNotifyUserList>(&CNotifyUserList::INotifyUserList);
    Handle h = XNewHandle(bytes.data(), SInt32(bytes.size()));
    try {
        list->LoadUserListResource(h);
    } catch (const XPlatform_Exception&) {
    }
    XDisposeHandle(h);
    return list;
}

// Version-6 records of the whole list.
std::string Records(CNotifyUserList* list) {
    CHandleStream* out = CHandleStream::OpenOutputStream(nullptr, 2048);
    out->SafePutShort(6);
    out->SafePutStr255("6"_p);
    out->SafePutShort(SInt16(list->GetNumItems()));
    for (SInt32 i = 1; i <= list->GetNumItems(); ++i) list->GetUser(i)->Save(out);
    Handle h = out->GetStreamHandle();
    std::string bytes(*h, size_t(XGetHandleSize(h)));
    CObject::ForgetCObject(&out);
    return bytes;
}

}  // namespace

// The default templates are resources of the program file, found through
// the program's name.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    XPlatformParseArguments(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tqfuzz::Setup("CNotifyUserList_fuzz", true);
    CNotifyUserList* first = Read(std::string(reinterpret_cast<const char*>(data), size));
    std::set<UInt32> ids;
    for (SInt32 i = 1; i <= first->GetNumItems(); ++i) {
        CUser* user = first->GetUser(i);
        if (user->GetID() == 0 || !ids.insert(user->GetID()).second) Finding("a recipient id is 0 or repeated");
        if (user->GetNotifyMethod() < 1 || user->GetNotifyMethod() > CUser::kLastNotifyMethod)
            Finding("a method outside 1 to 8");
    }
    const std::string records = Records(first);
    CNotifyUserList* second = Read(records);
    if (second->GetNumItems() != first->GetNumItems()) Finding("the written records load with another count");
    if (Records(second) != records) Finding("the written records do not write the same bytes again");
    first->SetDirtyFlag();
    first->Dispose();
    second->Dispose();
    return 0;
}
