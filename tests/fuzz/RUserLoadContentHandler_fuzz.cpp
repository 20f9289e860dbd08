// libFuzzer entry point for the stored recipient list as XML (preference
// 2011 and the remote notification-list form).
//
// The input is read with LoadUserListXML into a fresh list. Whatever it
// reads must hold unique non-zero ids, and the list it makes must write an
// XML form that loads again into a list writing the same bytes. A finding
// is any sanitizer report, an assertion, a leak or a disagreement.
// Recipients of equal names may change places on the way (a recipient
// added goes in front of its equals), so the recipients' elements are
// compared as a set.
//
// Built by the fuzz build (see tests/fuzz/CMakeLists.txt).
#include <algorithm>
#include <cstdint>
#include <vector>
#include <set>
#include <string>

#include "CHandleStream.h"
#include "CNotifyUserList.h"
#include "CUser.h"
#include "FuzzSupport.h"
#include "XMemory.h"

namespace {

using tqfuzz::Finding;

std::string Saved(CNotifyUserList* list) {
    CHandleStream* out = CHandleStream::OpenOutputStream(nullptr, 2048);
    list->SaveUserListXML(out);
    Handle h = out->GetStreamHandle();
    std::string bytes(*h, size_t(XGetHandleSize(h)));
    CObject::ForgetCObject(&out);
    return bytes;
}

CNotifyUserList* Loaded(const std::string& bytes) {
    CNotifyUserList* list = New<CNotifyUserList>(&CNotifyUserList::INotifyUserList);
    Handle h = XNewHandle(bytes.data(), SInt32(bytes.size()));
    list->LoadUserListXML(h);
    XDisposeHandle(h);
    list->SetDirtyFlag();
    return list;
}

// The recipients' elements, sorted.
std::vector<std::string> Elements(const std::string& xml) {
    std::vector<std::string> elements;
    const std::string open = "<notification ", close = "</notification>";
    for (size_t at = xml.find(open); at != std::string::npos; at = xml.find(open, at + 1)) {
        size_t end = xml.find(close, at);
        if (end == std::string::npos) Finding("a written recipient is not closed");
        elements.push_back(xml.substr(at, end - at));
    }
    std::sort(elements.begin(), elements.end());
    return elements;
}

void Check(CNotifyUserList* list) {
    std::set<UInt32> ids;
    for (SInt32 i = 1; i <= list->GetNumItems(); ++i) {
        UInt32 id = list->GetUser(i)->GetID();
        if (id == 0 || !ids.insert(id).second) Finding("a recipient id is 0 or repeated");
        if (i > 1 && list->GetUser(i - 1)->CompareName(list->GetUser(i)) > 0) Finding("the names are out of order");
    }
}

}  // namespace

// The default templates are resources of the program file, found through
// the program's name.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    XPlatformParseArguments(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tqfuzz::Setup("RUserLoadContentHandler_fuzz", true);
    CNotifyUserList* first = Loaded(std::string(reinterpret_cast<const char*>(data), size));
    Check(first);
    const std::string saved = Saved(first);
    CNotifyUserList* second = Loaded(saved);
    if (second->GetNumItems() != first->GetNumItems()) Finding("the written list loads with another count");
    if (Elements(Saved(second)) != Elements(saved)) Finding("the written list does not write the same recipients again");
    // Nothing is written: there is no preference store.
    first->Dispose();
    second->Dispose();
    return 0;
}
