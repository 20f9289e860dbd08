// Access-list rules stored as a preference, in the binary form the servers
// load at start.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "CStreamAccessList.h"
#include "CTQPrefs.h"
#include "TestSupport.h"
#include "XMemory.h"

namespace tqtest {

using AccessRules = std::vector<std::pair<StreamAccess, std::string>>;

inline void StoreAccessListPref(CTQPrefs* prefs, SInt16 number, const AccessRules& rules) {
    CStreamAccessList* list = New<CStreamAccessList>(&CStreamAccessList::IStreamAccessList);
    list->EmptyContents();
    for (const auto& rule : rules) list->AddPermission(rule.first, MakeP(rule.second).data());
    Handle h = XNewHandle(0);
    list->GetAccessListDataNEW(h);
    prefs->SetPrefHandle(number, h);
    XDisposeHandle(h);
    list->Dispose();
}

}  // namespace tqtest
