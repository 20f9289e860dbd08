// The one place that names the concrete socket classes: every datagram
// socket and every TCP stream of the program is made here.
//
// The Create operations return new, uninitialised objects (the caller runs
// the initialiser and disposes the object when that fails), or NULL when
// none can be made. CreateICMPSocketImplementation returns the ICMP echo
// implementation already opened, or raises the open's error.
#pragma once

#include "XTypes.h"

class CNetStream;
class CNetworkServicesBase;
class CUDPSocketX;
class CDDPSocketX;
class CICMPSocket;
class ICMPSocket;

class CNetSocketFactory {
public:
    static CUDPSocketX* CreateUDPSocket();
    static CDDPSocketX* CreateDDPSocket();
    // The daemon always has IP networking, so there is always one.
    static CICMPSocket* CreateICMPSocket();
    static ICMPSocket* CreateICMPSocketImplementation();
    // A plain TCP stream (CStreamX).
    static CNetStream* CreateTCPStream();
    // A TLS stream (CStreamSSL).
    static CNetStream* CreateSecureStream();
    // True for a TLS stream.
    static Boolean IsSecureStream(CNetStream* stream);
};

// Makes the platform object behind the local-address queries.
class CNetworkServicesFactory {
public:
    static CNetworkServicesBase* CreateNetworkServices();
};
