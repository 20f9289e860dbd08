/*
 * Makes the program's sockets, streams and network services object behind static calls, so that
 * callers need not include the concrete classes. The plain socket and stream calls use nothrow new
 * and return null when memory is short.
 */
#include "CNetSocketFactory.h"

#include <new>

#include "CDDPSocket.h"
#include "CICMPSocket.h"
#include "CNetworkServicesX.h"
#include "CStreamSSL.h"
#include "CStreamX.h"
#include "CUDPSocket.h"
#include "ICMPSocket.h"

CUDPSocketX* CNetSocketFactory::CreateUDPSocket() { return new (std::nothrow) CUDPSocketX; }

CDDPSocketX* CNetSocketFactory::CreateDDPSocket() { return new (std::nothrow) CDDPSocketX; }

CICMPSocket* CNetSocketFactory::CreateICMPSocket() { return new (std::nothrow) CICMPSocket; }

ICMPSocket* CNetSocketFactory::CreateICMPSocketImplementation() {
    ICMPSocketX* s = new (std::nothrow) ICMPSocketX;
    // Unlike the other socket calls here, a failed allocation is raised as an error, so the caller
    // has no null to test for.
    XThrowIfNULL(s);
    return s;
}

CNetStream* CNetSocketFactory::CreateTCPStream() { return new (std::nothrow) CStreamX; }

CNetStream* CNetSocketFactory::CreateSecureStream() { return new (std::nothrow) CStreamSSL; }

Boolean CNetSocketFactory::IsSecureStream(CNetStream* stream) {
    XAssertText(stream, "stream");
    return dynamic_cast<CStreamSSL*>(stream) != nullptr;
}

CNetworkServicesBase* CNetworkServicesFactory::CreateNetworkServices() {
    return New<CNetworkServicesX>(&CNetworkServicesX::INetworkServicesX);
}
