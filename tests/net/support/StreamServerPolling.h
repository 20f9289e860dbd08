// Driving a stream server in a test: polling it until something holds, and
// an access list that lets only 127.0.0.1 in.
#pragma once

#include <unistd.h>

#include <chrono>
#include <functional>

#include "CStreamAccessList.h"
#include "CStreamServer.h"

namespace tqtest {

// Polls the server (about every millisecond) until `done` holds; false
// when `ms` milliseconds passed first.
inline bool PollServerUntil(CStreamServer* server, const std::function<bool()>& done, int ms) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        server->Poll();
        usleep(1000);
    }
    return true;
}

inline void AllowLoopbackOnly(CStreamServer* server) {
    CStreamAccessList* list = New<CStreamAccessList>(&CStreamAccessList::IStreamAccessList);
    list->EmptyContents();
    list->AddPermission(kAllow, "127.0.0.1"_p);
    list->AddPermission(kDeny, "*.*.*.*"_p);
    server->GetServerAccessList()->CopyAccessList(list);
    CObject::ForgetCObject(&list);
}

}  // namespace tqtest
