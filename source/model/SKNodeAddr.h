// A scratch device address for one scope: made when the keeper is made
// (invalid, a copy of another address, or the sender of a socket's last
// datagram) and disposed when the scope ends, also when an exception
// leaves it. The address is the keeper's only field and is used directly:
//
//     SKNodeAddr sender(sock);
//     if (sender->IsIP()) ...
#pragma once

#include "CNodeAddr.h"

class SKNodeAddr {
public:
    SKNodeAddr() : itsAddr(New<CNodeAddr>([](CNodeAddr* a) { a->INodeAddr(); })) {}
    explicit SKNodeAddr(CNodeAddr* addr)
        : itsAddr(New<CNodeAddr>([](CNodeAddr* a, CNodeAddr* from) { a->INodeAddr(from); }, addr)) {}
    explicit SKNodeAddr(CSocket* sock)
        : itsAddr(New<CNodeAddr>(
              [](CNodeAddr* a, CSocket* from) {
                  a->INodeAddr();
                  a->SetPktAddress(from);
              },
              sock)) {}
    ~SKNodeAddr() {
        try {
            CObject::ForgetCObject(&itsAddr);
        } catch (...) {
            // A destructor must not throw; the failure is already reported.
            XCatchLog();
        }
    }
    SKNodeAddr(const SKNodeAddr&) = delete;
    SKNodeAddr& operator=(const SKNodeAddr&) = delete;

    CNodeAddr* Get() const { return itsAddr; }
    CNodeAddr* operator->() const { return itsAddr; }
    operator CNodeAddr*() const { return itsAddr; }

private:
    CNodeAddr* itsAddr;
};
