// A TLS session of the OpenSSL library over a non-blocking XSocketTCP.
//
// OpenSSL reaches the socket through a BIO of our own ("xsocket") that
// never waits: the handshake and every record advance only when the owner
// asks (IsConnected, IsDisconnected, CanWrite, Read, Write), exactly as a
// plain connection does. A client session starts once the TCP connect is
// up, a server session once a connection was accepted into this worker.
//
// Server credentials come from the "Certificates" folder of the settings
// folder (key "SSLCertificateKeyFile", certificate "SSLCertificateFile",
// chain "SSLCACertificateFile", each with ".pem" appended or without), or
// from preference 6000 (certificate and key in one PEM text). An encrypted
// key is opened with the pass phrase of preference 6003, "quartzlid" when
// unset. The pass phrase is never logged.
//
// Sessions speak TLS 1.2 or later. A client verifies the server's
// certificate chain against the system's trust store and the certificates
// found in the "Certificates" folder, and the certificate must name the
// server's host name when one is given (SetVerifyHostName, also sent as
// the server name indication), else the dotted address connected to;
// SetAcceptSelfSigned lets one connection
// take a self-signed server certificate instead. A handshake that does not
// finish within the handshake time-out (600 ticks unless changed) fails,
// so a client that connects and says nothing cannot hold a listener.
//
// Output that the session cannot take at once (OpenSSL asks for a retry
// while the socket's write buffer is still busy) is kept and written
// before anything later; CanWrite is false until it is gone.
//
// The contexts live until ShutdownSSL (which nothing in the program calls;
// tests use it to start again with other files): new certificate files
// take effect after a restart. Failures of the session end in a failure
// state (the owner sees IsDisconnected) with OpenSSL's reason in the debug
// log; unexpected system failures throw XPlatform_Exception. Main thread
// only.
#pragma once

#include <string>

#include "XSocketTCP.h"

typedef struct ssl_st SSL;
typedef struct bio_st BIO;
typedef struct ssl_ctx_st SSL_CTX;

class XFile;

class XSocketSSL : public XSocketTCP {
public:
    enum SocketState : SInt32 {
        kSSLInited = 0,
        kTCPConnectIssued = 1,
        kTCPConnectFailed = 2,
        kSSLConnectIssued = 3,
        kSSLConnectCompleted = 4,
        kSSLConnectFailed = 5,
        kSSLDisconnected = 6,
        kTCPAcceptIssued = 7,
        kTCPAcceptFailed = 8,
        kSSLAcceptIssued = 9,
        kSSLAcceptFailed = 10,
        kSSLClosed = 11
    };
    enum : SInt16 {
        kPrefSecureServerPEM = 6000,  // block: certificate and key, PEM
        kPrefKeyPassPhrase = 6003     // string: pass phrase of an encrypted key
    };
    static constexpr UInt32 kDefaultHandshakeTicks = 600;
    static constexpr SInt32 kLibraryInitFailed = 999999999;

    XSocketSSL();
    ~XSocketSSL();

    void Open(UInt32 address, UInt16 port);
    // A host name (looked up first, as XSocketTCP does) or dotted address.
    void Open(const unsigned char* name, UInt16 port);
    void Open(UInt16 listeningPort);
    // Ends the session (no close alert on the server side); the TCP socket
    // of a connection stays open until the object is deleted.
    void Close();

    Boolean IsListening() const { return itsSSLState == kTCPAcceptIssued || itsSSLState == kSSLAcceptIssued; }
    Boolean IsConnected();
    Boolean IsDisconnected();
    // True when nothing waits to be sent.
    Boolean CanWrite();
    // Before the session is up the bytes wait for it; after its end they
    // are dropped.
    void Write(const void* data, SInt32 len);
    // Decrypted bytes (> 0), or -1 when there are none now.
    SInt32 Read(void* buffer, SInt32 len);

    SocketState GetSSLState() const { return itsSSLState; }
    SInt32 GetLastSSLError() const { return itsLastSSLError; }
    // Before the handshake: a self-signed server certificate is taken
    // without a trusted issuer or a matching address.
    void SetAcceptSelfSigned(Boolean accept) { itsAcceptSelfSigned = accept; }
    // Before the handshake of a connection out: the server's name, sent as
    // the server name indication; the certificate must then name it
    // instead of the dotted address. Empty: the address.
    void SetVerifyHostName(const std::string& name) { itsVerifyHostName = name; }
    // Why the server's certificate was refused (OpenSSL's words); empty
    // when it was not.
    const std::string& GetVerifyFailure() const { return itsVerifyFailure; }
    // Why the handshake failed (OpenSSL's reason, the peer closing, or the
    // time-out); empty while it has not.
    const std::string& GetHandshakeFailure() const { return itsHandshakeFailure; }
    Boolean GetAcceptSelfSigned() const { return itsAcceptSelfSigned; }
    // The negotiated protocol ("TLSv1.3"), empty before a session.
    void GetProtocolVersion(unsigned char* text) const;

    static void InitSSLLibrary();
    static void SeedPRNG();
    static void ShutdownSSL();
    static void SetHandshakeTicks(UInt32 ticks) { cHandshakeTicks = ticks; }
    static UInt32 GetHandshakeTicks() { return cHandshakeTicks; }

    // The server's credentials from PEM text. UseCertificateChain makes the
    // first certificate the server's and every further one a chain
    // certificate (the chain cleared first); AddCertificateChain only adds.
    // Failures are logged and throw the error number when one is set.
    static void UseCertificateChain(SSL_CTX* context, Handle pemData);
    static void AddCertificateChain(SSL_CTX* context, Handle pemData);
    static void UsePrivateKey(SSL_CTX* context, Handle pemData);
    // The pass phrase for keys read by the server (preference 6003).
    static void GetKeyPassPhrase(unsigned char* phrase);
    // The "Certificates" folder of the settings folder; false without a
    // preference store.
    static Boolean GetCertificatesFolder(XFile* folder, Boolean create);
    // A file's bytes with every CR made LF; NULL when it is missing or
    // empty (read errors are logged).
    static Handle LoadFileData(const XFile* file);

private:
    void CheckState();
    // False (logged) when no session could be made.
    void StartWhenTCPConnected(Boolean server);
    Boolean StartSession(Boolean server);
    void MakeSession(Boolean server);
    // One step of SSL_accept (server) or SSL_connect.
    void DoHandshake(Boolean server);
    Boolean HandshakeTimedOut();
    void CheckSSLErrorValue(int result, SocketState failure);
    void LogSSLErrorValue(int sslError);
    // Sends kept output; false while some of it is still waiting.
    Boolean FlushPending();

    static SSL_CTX* NewClientContext();
    static SSL_CTX* NewServerContext();
    static void InitSSLCertificates(SSL_CTX* context);
    static void AddFolderTrust(SSL_CTX* context);
    static int VerifyCallback(int preverified, struct x509_store_ctx_st* store);
    static int PassPhraseCallback(char* buffer, int size, int rwflag, void* user);

    SocketState itsSSLState = kSSLInited;
    SInt32 itsLastSSLError = 0;
    SSL* itsSSL = nullptr;
    BIO* itsBIO = nullptr;
    UInt32 itsHandshakeStart = 0;
    Boolean itsAcceptSelfSigned = FALSE;
    std::string itsVerifyHostName;
    std::string itsVerifyFailure;
    std::string itsHandshakeFailure;
    // Output OpenSSL asked to retry, and the length of the write in flight
    // (a retry must offer the same bytes).
    std::string itsPending;
    SInt32 itsInFlight = 0;

    static SSL_CTX* sSSLClientContext;
    static SSL_CTX* sSSLServerContext;
    static Boolean sLibraryInited;
    static UInt32 cHandshakeTicks;
};
