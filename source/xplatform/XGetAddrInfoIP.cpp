// Host-name lookups on worker threads.
#include "XGetAddrInfoIP.h"

#include <arpa/inet.h>
#include <cxxabi.h>
#include <netdb.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "UString.h"
#include "XDateTime.h"
#include "XPlatform.h"

std::atomic<SInt32> XGetAddrInfoIP::sLiveBlocks{0};

namespace {

// The most storage a lookup's answer may take (aliases and addresses).
constexpr size_t kMaxLookupStorage = 1 << 20;

// Takes a result only when it is IPv4; copies the official name.
SInt32 TakeResult(const hostent* h, UInt32* address, char* canonical) {
    if (h == nullptr || h->h_addrtype != AF_INET) return NO_DATA;
    if (address != nullptr && h->h_addr_list != nullptr && h->h_addr_list[0] != nullptr) {
        UInt32 netOrder;
        std::memcpy(&netOrder, h->h_addr_list[0], 4);
        *address = ntohl(netOrder);
    }
    if (h->h_name != nullptr) UString::CopyCString(h->h_name, canonical, 255);
    return 0;
}

// The worker threads of destroyed lookups, not yet joined. Owners may be
// on any thread; the workers never touch the list.
struct Workers {
    std::mutex mutex;
    std::vector<XPThread> threads;
};

Workers& HandedOver() {
    static auto* workers = new Workers;
    return *workers;
}

// True when the thread is joined, or cannot be (it leaves the list then).
Boolean JoinOrDrop(XPThread& thread, UInt32 ticks) {
    try {
        return thread.JoinWithin(ticks);
    } catch (...) {
        XCatchLog();
        return TRUE;
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Owner's side

XGetAddrInfoIP::XGetAddrInfoIP(const unsigned char* host) {
    XAssertText(host != nullptr, "host");
    XGetAddrInfoIP_Param* param = new (std::nothrow) XGetAddrInfoIP_Param;
    XThrowIfNULL(param);
    param->itsByName = TRUE;
    UString::PtoCcopy(host, param->itsHostName);
    Start(param);
}

XGetAddrInfoIP::XGetAddrInfoIP(UInt32 address) {
    XGetAddrInfoIP_Param* param = new (std::nothrow) XGetAddrInfoIP_Param;
    XThrowIfNULL(param);
    param->itsAddress = address;
    Start(param);
}

void XGetAddrInfoIP::Start(XGetAddrInfoIP_Param* param) {
    JoinEndedWorkers();
    ++sLiveBlocks;
    try {
        itsThread.CreateJoinable(SafeThreadFunc, param);
    } catch (...) {
        FreeBlock(param);
        throw;
    }
    itsParam = param;
}

XGetAddrInfoIP::~XGetAddrInfoIP() {
    XAssertText(itsParam != nullptr, "itsParam");
    XGetAddrInfoIP_Param* param = itsParam;
    itsParam = nullptr;
    param->itsMutex.Lock();
    // The flag hands the block over: clear means the worker still runs and
    // will free it when it comes back; set means the result is in and the
    // worker is gone.
    Boolean workerFrees = !param->itsDone;
    param->itsDone = TRUE;
    param->itsMutex.Unlock();
    if (!workerFrees) FreeBlock(param);
    {
        Workers& workers = HandedOver();
        std::lock_guard<std::mutex> lock(workers.mutex);
        try {
            workers.threads.push_back(itsThread);
        } catch (...) {
            // No room to keep it: the thread is let go as before.
            try {
                itsThread.Detach();
            } catch (...) {
                XCatchLog();
            }
        }
    }
    itsThread.Forget();
    JoinEndedWorkers();
}

void XGetAddrInfoIP::JoinEndedWorkers() {
    Workers& workers = HandedOver();
    std::lock_guard<std::mutex> lock(workers.mutex);
    std::erase_if(workers.threads, [](XPThread& thread) { return JoinOrDrop(thread, 0); });
}

Boolean XGetAddrInfoIP::JoinWorkers(UInt32 ticks) {
    Workers& workers = HandedOver();
    // Joined outside the lock: an owner on another thread may meanwhile
    // destroy its lookup.
    std::vector<XPThread> threads;
    {
        std::lock_guard<std::mutex> lock(workers.mutex);
        threads.swap(workers.threads);
    }
    const UInt32 start = XTickCount();
    std::erase_if(threads, [&](XPThread& thread) {
        UInt32 spent = XTickCount() - start;
        return JoinOrDrop(thread, spent < ticks ? ticks - spent : 0);
    });
    std::lock_guard<std::mutex> lock(workers.mutex);
    const Boolean allEnded = threads.empty() && workers.threads.empty();
    workers.threads.insert(workers.threads.end(), threads.begin(), threads.end());
    return allEnded;
}

Boolean XGetAddrInfoIP::IsDone() const {
    itsParam->itsMutex.Lock();
    Boolean done = itsParam->itsDone;
    itsParam->itsMutex.Unlock();
    return done;
}

UInt32 XGetAddrInfoIP::GetAddress() const {
    itsParam->itsMutex.Lock();
    UInt32 address = itsParam->itsDone ? itsParam->itsAddress : 0;
    itsParam->itsMutex.Unlock();
    return address;
}

SInt32 XGetAddrInfoIP::GetError() const {
    itsParam->itsMutex.Lock();
    SInt32 error = itsParam->itsDone ? itsParam->itsError : 0;
    itsParam->itsMutex.Unlock();
    return error;
}

void XGetAddrInfoIP::GetCanonicalName(unsigned char* name) const {
    name[0] = 0;
    itsParam->itsMutex.Lock();
    if (itsParam->itsDone) UString::CopyCStringToP(itsParam->itsHostName, name, 255);
    itsParam->itsMutex.Unlock();
}

void XGetAddrInfoIP::FreeBlock(XGetAddrInfoIP_Param* param) {
    delete param;
    --sLiveBlocks;
}

// ---------------------------------------------------------------------------
// Worker's side

// The forced unwind carries no C++ object (see XPThread_BSD.cpp).
__attribute__((no_sanitize("null"))) void* XGetAddrInfoIP::SafeThreadFunc(void* block) {
    try {
        ThreadFunc(static_cast<XGetAddrInfoIP_Param*>(block));
    } catch (abi::__forced_unwind&) {
        throw;
    } catch (...) {
        // A lookup that fails in an unexpected way simply never reports;
        // its owner stops waiting when it gives up.
    }
    return nullptr;
}

void XGetAddrInfoIP::ThreadFunc(XGetAddrInfoIP_Param* param) {
    // Only the owner's destructor touches the block meanwhile, and it writes
    // nothing but the done flag, so the inputs are read without the mutex.
    UInt32 address = 0;
    char canonical[256] = {0};
    SInt32 error;
    if (param->itsByName)
        error = GetHostByName(param->itsHostName, &address, canonical);
    else
        error = GetHostByAddr(param->itsAddress, canonical);

    param->itsMutex.Lock();
    if (param->itsDone) {
        // Abandoned: the owner is gone and left the block to us.
        param->itsMutex.Unlock();
        FreeBlock(param);
        return;
    }
    param->itsError = error;
    param->itsAddress = address;
    UString::CopyCString(canonical, param->itsHostName, 255);
    param->itsDone = TRUE;
    param->itsMutex.Unlock();
}

// The reentrant calls, each with storage of its own: one slow name never
// holds up the lookups of other names running beside it.
SInt32 XGetAddrInfoIP::GetHostByName(const char* name, UInt32* address, char* canonical) {
    *address = 0;
    canonical[0] = 0;
    std::vector<char> storage(8192);
    for (;;) {
        hostent entry;
        hostent* result = nullptr;
        int herr = 0;
        int rc = gethostbyname_r(name, &entry, storage.data(), storage.size(), &result, &herr);
        if (rc == ERANGE && storage.size() < kMaxLookupStorage) {
            storage.resize(storage.size() * 2);
            continue;
        }
        if (result == nullptr) return herr != 0 ? herr : NO_RECOVERY;
        return TakeResult(result, address, canonical);
    }
}

SInt32 XGetAddrInfoIP::GetHostByAddr(UInt32 address, char* canonical) {
    canonical[0] = 0;
    UInt32 netOrder = htonl(address);
    std::vector<char> storage(8192);
    for (;;) {
        hostent entry;
        hostent* result = nullptr;
        int herr = 0;
        int rc = gethostbyaddr_r(&netOrder, 4, AF_INET, &entry, storage.data(), storage.size(), &result, &herr);
        if (rc == ERANGE && storage.size() < kMaxLookupStorage) {
            storage.resize(storage.size() * 2);
            continue;
        }
        if (result == nullptr) return herr != 0 ? herr : NO_RECOVERY;
        return TakeResult(result, nullptr, canonical);
    }
}
