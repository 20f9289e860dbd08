/*
 * Runs TLS sessions over a TCP socket without waiting, through OpenSSL and a BIO that passes its
 * bytes to and from the socket. Progress depends on polling: IsConnected and IsDisconnected call
 * CheckState, which takes a connection from TCP open through session and handshake to the
 * completed state. Output is queued in itsPending and handed to OpenSSL by FlushPending, which the
 * state check, Read, Write and CanWrite all call. Client and server contexts are built when first
 * needed, from the certificates folder and, for the server, the preferences, and are then shared
 * until ShutdownSSL.
 */
#include "XSocketSSL.h"

#include <arpa/inet.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <sys/time.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "CCSRUtils.h"
#include "CTQPrefs.h"
#include "SKHandleLock.h"
#include "UString.h"
#include "XApplicationFlags.h"
#include "XFile.h"
#include "XFileHandle.h"
#include "XMemory.h"
#include "XPlatform.h"
#include "XPrefsReader.h"

// Each is built by the first session of its side and then reused, so certificate files changed
// later take effect only after ShutdownSSL.
SSL_CTX* XSocketSSL::sSSLClientContext = nullptr;
SSL_CTX* XSocketSSL::sSSLServerContext = nullptr;
Boolean XSocketSSL::sLibraryInited = FALSE;
// Counted in sixtieths of a second; 0 switches the time limit off.
UInt32 XSocketSSL::cHandshakeTicks = XSocketSSL::kDefaultHandshakeTicks;

namespace {

// The leading byte is the length in octal: \014 is 12 characters, and \011 in the next line is 9.
constexpr unsigned char kCertificatesFolder[] = "\014Certificates";
constexpr unsigned char kDefaultPassPhrase[] = "\011quartzlid";
// Output kept beyond what the connection layer writes at once means a
// caller that does not wait for CanWrite: the peer is dropped instead.
constexpr size_t kMaxPending = 4 * 65536;

// Where a session finds its socket (for the verification callback).
int gSessionIndex = -1;

// ---------------------------------------------------------------------------
// The "xsocket" BIO: OpenSSL's reads and writes go to an XSocketTCP and
// never wait. Its data pointer is the socket; the close flag says whether
// destroying the BIO closes the socket (we always leave it open).

XSocketTCP* SocketOf(BIO* b) { return static_cast<XSocketTCP*>(BIO_get_data(b)); }

int XSocketWrite(BIO* b, const char* data, int len) {
    XSocketTCP* socket = SocketOf(b);
    BIO_clear_retry_flags(b);
    // Without a socket the bytes are dropped but reported as written.
    if (socket == nullptr) return len;
    if (len <= 0) return 0;
    // The retry flag makes SSL_get_error answer SSL_ERROR_WANT_WRITE, which the callers here take
    // as "try again later" rather than as a failure.
    if (!socket->CanWrite()) {
        BIO_set_retry_write(b);
        return -1;
    }
    try {
        // What the kernel does not take stays in the socket's write buffer.
        socket->Write(data, len);
    } catch (...) {
        XCatchLog();
        // No retry flag is set on this path, so the session sees a real error and the connection
        // ends.
        return -1;
    }
    // Reports all bytes as taken, even those still in the socket's buffer, so OpenSSL does not
    // offer them again.
    return len;
}

int XSocketRead(BIO* b, char* buffer, int len) {
    if (buffer == nullptr) return 0;
    XSocketTCP* socket = SocketOf(b);
    BIO_clear_retry_flags(b);
    // A missing socket and a read that throws both leave -1 here and end as a retry, like a read
    // that finds no data.
    SInt32 n = -1;
    try {
        if (socket != nullptr) n = socket->Read(buffer, len);
    } catch (...) {
        XCatchLog();
    }
    if (n > 0) return int(n);
    // Also when the peer has closed: the session sees the end through the
    // socket's state.
    BIO_set_retry_read(b);
    return -1;
}

int XSocketPuts(BIO* b, const char* text) { return XSocketWrite(b, text, int(strlen(text))); }

int XSocketCreate(BIO* b) {
    BIO_set_data(b, nullptr);
    BIO_set_init(b, 0);
    BIO_set_shutdown(b, 0);
    return 1;
}

int XSocketDestroy(BIO* b) {
    if (b == nullptr) return 0;
    if (BIO_get_shutdown(b) && BIO_get_init(b) && SocketOf(b) != nullptr) {
        try {
            SocketOf(b)->Close();
        } catch (...) {
            XCatchLog();
        }
    }
    BIO_set_data(b, nullptr);
    BIO_set_init(b, 0);
    return 1;
}

long XSocketCtrl(BIO* b, int cmd, long num, void*) {
    switch (cmd) {
        case BIO_CTRL_GET_CLOSE:
            return BIO_get_shutdown(b);
        case BIO_CTRL_SET_CLOSE:
            BIO_set_shutdown(b, int(num));
            return 1;
        // OpenSSL flushes its BIO during the handshake and takes a result of 0 or less as failure,
        // so this has to answer 1 although the BIO itself holds nothing back.
        case BIO_CTRL_FLUSH:
        case BIO_CTRL_DUP:
            return 1;
        default:
            return 0;
    }
}

BIO_METHOD* XSocketMethod() {
    // Built on the first call and kept for the life of the program. A null from a failed
    // BIO_meth_new is kept too, so later calls also get null.
    static BIO_METHOD* method = [] {
        BIO_METHOD* m = BIO_meth_new(BIO_TYPE_SOCKET, "xsocket");
        if (m == nullptr) return m;
        BIO_meth_set_write(m, XSocketWrite);
        BIO_meth_set_read(m, XSocketRead);
        BIO_meth_set_puts(m, XSocketPuts);
        BIO_meth_set_ctrl(m, XSocketCtrl);
        BIO_meth_set_create(m, XSocketCreate);
        BIO_meth_set_destroy(m, XSocketDestroy);
        return m;
    }();
    return method;
}

BIO* BIO_new_xsocket(XSocketTCP* socket, int closeFlag) {
    BIO_METHOD* method = XSocketMethod();
    if (method == nullptr) return nullptr;
    BIO* b = BIO_new(method);
    if (b == nullptr) return nullptr;
    BIO_set_shutdown(b, closeFlag);
    BIO_set_data(b, socket);
    // OpenSSL refuses to read or write a BIO that is not marked as initialised, so this follows
    // once the socket is in place.
    BIO_set_init(b, 1);
    return b;
}

// ---------------------------------------------------------------------------

void LogOpenSSLQueue(const char* what) {
    // Logs the oldest entry of the queue and discards the rest, so that they cannot be blamed on a
    // later call.
    unsigned long e = ERR_get_error();
    char text[256];
    ERR_error_string_n(e, text, sizeof text);
    gDebug->Printf("%s: %s\r", what, text);
    ERR_clear_error();
}

// The PEM items of a handle, read one after another from a memory BIO.
class PemReader {
public:
    explicit PemReader(Handle data) : itsLock(data) {
        XAssertText(data, "pemDataH");
        // The BIO reads straight from the handle's block without copying it. The lock has to hold
        // the block in place for as long as the BIO lives; the destructor frees the BIO before the
        // lock member goes.
        itsBIO = BIO_new_mem_buf(*data, int(XGetHandleSize(data)));
        XThrowIfNULL(itsBIO);
    }
    ~PemReader() { BIO_free(itsBIO); }
    BIO* Get() const { return itsBIO; }

private:
    SKHandleLock itsLock;
    BIO* itsBIO = nullptr;
};

// True when the error queue holds only the end of the PEM items.
Boolean AtEndOfItems() {
    // PEM reading reports the end of the items as the error "no start line". It is removed here,
    // since it would otherwise look like a failure to the next caller that inspects the queue.
    unsigned long e = ERR_peek_last_error();
    if (ERR_GET_LIB(e) == ERR_LIB_PEM && ERR_GET_REASON(e) == PEM_R_NO_START_LINE) {
        ERR_clear_error();
        return TRUE;
    }
    return FALSE;
}

[[noreturn]] void CredentialFailed(const char* what) {
    // Saved before logging, which may change errno. Callers get this code when it is not 0 and
    // kErrParam otherwise.
    int error = errno;
    LogOpenSSLQueue(what);
    XThrow(error != 0 ? error : kErrParam);
}

void PrintTime(const ASN1_TIME* when, char* text, size_t size) {
    text[0] = 0;
    BIO* b = BIO_new(BIO_s_mem());
    if (b == nullptr) return;
    if (ASN1_TIME_print(b, when) > 0) {
        // One byte is held back for the terminator, and a failed read gives an empty text.
        int n = BIO_read(b, text, int(size - 1));
        text[n > 0 ? n : 0] = 0;
    }
    BIO_free(b);
}

// Every certificate of the data as a chain certificate of the context.
void AddChainCertificates(SSL_CTX* context, BIO* in) {
    for (;;) {
        X509* cert = PEM_read_bio_X509(in, nullptr, SSL_CTX_get_default_passwd_cb(context),
                                       SSL_CTX_get_default_passwd_cb_userdata(context));
        if (cert == nullptr) {
            if (AtEndOfItems()) return;
            CredentialFailed("UseCertificateChain");
        }
        // On success the context owns the certificate, so it is freed here only when adding fails.
        if (!SSL_CTX_add0_chain_cert(context, cert)) {
            X509_free(cert);
            CredentialFailed("UseCertificateChain");
        }
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Life

XSocketSSL::XSocketSSL() = default;

XSocketSSL::~XSocketSSL() {
    try {
        // The session frees its BIO, which leaves the socket open.
        if (itsSSL != nullptr) SSL_free(itsSSL);
        itsSSL = nullptr;
        // SSL_set_bio gave the BIO to the session, so it went with SSL_free and only the pointer
        // is dropped.
        itsBIO = nullptr;
        XSocketTCP::Close();
    } catch (...) {
        XCatchLog();
    }
}

// Starts the TCP connection only; the TLS session is made by a later CheckState, once that
// connection is up. The assertion means that an object which has had a session cannot be opened
// again.
void XSocketSSL::Open(UInt32 address, UInt16 port) {
    XAssertText(itsSSL == NULL, "itsSSL == NULL");
    XSocketTCP::Open(address, port);
    itsSSLState = kTCPConnectIssued;
}

void XSocketSSL::Open(const unsigned char* name, UInt16 port) {
    XAssertText(itsSSL == NULL, "itsSSL == NULL");
    XSocketTCP::Open(name, port);
    itsSSLState = kTCPConnectIssued;
}

void XSocketSSL::Open(UInt16 listeningPort) {
    XAssertText(itsSSL == NULL, "itsSSL == NULL");
    XSocketTCP::Open(listeningPort);
    itsSSLState = kTCPAcceptIssued;
}

void XSocketSSL::Close() {
    // A client session sends its closing notice here and does not wait for the peer's. Server
    // contexts have quiet shutdown set, so for their sessions nothing is sent.
    if (itsSSL != nullptr && itsSSLState == kSSLConnectCompleted) {
        SSL_shutdown(itsSSL);
        ERR_clear_error();
    }
    // Nothing of a session to end: a waiting listener leaves the list of
    // its port now.
    if (itsSSL == nullptr && XSocketTCP::IsListening()) XSocketTCP::Close();
    // Output not yet taken is given up. The session itself stays until the destructor, which also
    // closes the TCP connection beneath it.
    itsPending.clear();
    itsInFlight = 0;
    itsSSLState = kSSLClosed;
}

// ---------------------------------------------------------------------------
// The state, one step per question

Boolean XSocketSSL::IsConnected() {
    CheckState();
    return itsSSLState == kSSLConnectCompleted;
}

Boolean XSocketSSL::IsDisconnected() {
    CheckState();
    switch (itsSSLState) {
        case kTCPConnectFailed:
        case kSSLConnectFailed:
        case kSSLDisconnected:
        case kTCPAcceptFailed:
        case kSSLAcceptFailed:
        case kSSLClosed:
            return TRUE;
        default:
            return FALSE;
    }
}

// Only the two TCP states, the two handshake states and the completed state do any work. The
// failed and closed states are final, and kSSLInited waits for an Open.
void XSocketSSL::CheckState() {
    switch (itsSSLState) {
        case kTCPConnectIssued:
            StartWhenTCPConnected(FALSE);
            break;
        case kSSLConnectIssued:
            DoHandshake(FALSE);
            break;
        case kSSLConnectCompleted:
            XAssertText(itsSSL, "itsSSL");
            // Bytes already decrypted are read before the end is seen.
            FlushPending();
            if (XSocketTCP::IsDisconnected() && SSL_pending(itsSSL) == 0) itsSSLState = kSSLDisconnected;
            break;
        case kTCPAcceptIssued:
            StartWhenTCPConnected(TRUE);
            break;
        case kSSLAcceptIssued:
            DoHandshake(TRUE);
            break;
        case kSSLInited:
        case kTCPConnectFailed:
        case kSSLConnectFailed:
        case kSSLDisconnected:
        case kTCPAcceptFailed:
        case kSSLAcceptFailed:
        case kSSLClosed:
            break;
        default:
            XImpossible();
    }
}

// Client and server alike: once the TCP connection is up the session is
// made and its handshake begins; a TCP connection that failed first is
// the TCP failure of that side.
void XSocketSSL::StartWhenTCPConnected(Boolean server) {
    XAssertText(itsSSL == NULL, "itsSSL == NULL");
    XAssertText(itsBIO == NULL, "itsBIO == NULL");
    if (XSocketTCP::IsConnected()) {
        if (!StartSession(server)) {
            itsSSLState = server ? kSSLAcceptFailed : kSSLConnectFailed;
            return;
        }
        // Set before the handshake step, because DoHandshake compares the state with this value to
        // tell whether the handshake is still open.
        itsSSLState = server ? kSSLAcceptIssued : kSSLConnectIssued;
        DoHandshake(server);
    } else if (XSocketTCP::IsDisconnected()) {
        itsSSLState = server ? kTCPAcceptFailed : kTCPConnectFailed;
    }
}

Boolean XSocketSSL::StartSession(Boolean server) {
    // A session that cannot be made ends this connection, not the poll.
    try {
        MakeSession(server);
    } catch (...) {
        XCatchLog();
        // Frees what MakeSession had finished before it threw and clears the pointer, so that the
        // destructor does not free the session a second time.
        if (itsSSL != nullptr) SSL_free(itsSSL);
        itsSSL = nullptr;
        itsBIO = nullptr;
        return FALSE;
    }
    return TRUE;
}

void XSocketSSL::MakeSession(Boolean server) {
    InitSSLLibrary();
    if (server) {
        if (sSSLServerContext == nullptr) sSSLServerContext = NewServerContext();
    } else {
        if (sSSLClientContext == nullptr) sSSLClientContext = NewClientContext();
    }
    // Cleared first so that a value found after a failure comes from SSL_new; when there is none,
    // kErrMemFull is thrown.
    errno = 0;
    itsSSL = SSL_new(server ? sSSLServerContext : sSSLClientContext);
    if (itsSSL == nullptr) {
        LogOpenSSLQueue("SSL_new");
        XThrow(errno != 0 ? errno : kErrMemFull);
    }
    // Lets VerifyCallback find this object from the session. The index is created by
    // InitSSLLibrary, which is why that runs first.
    SSL_set_ex_data(itsSSL, gSessionIndex, this);
    if (!server && !itsVerifyHostName.empty()) {
        // Servers carry host names: the certificate must name the one
        // asked for, which the server also learns to pick its certificate.
        SSL_set_tlsext_host_name(itsSSL, itsVerifyHostName.c_str());
        // A wildcard in the certificate has to stand for a whole label: *.domain can match,
        // www*.domain cannot.
        X509_VERIFY_PARAM_set_hostflags(SSL_get0_param(itsSSL), X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
        X509_VERIFY_PARAM_set1_host(SSL_get0_param(itsSSL), itsVerifyHostName.c_str(), 0);
    } else if (!server) {
        // The certificate must name the address we connected to.
        unsigned char address[4];
        UInt32 remote = htonl(GetRemoteAddress());
        memcpy(address, &remote, sizeof address);
        X509_VERIFY_PARAM_set1_ip(SSL_get0_param(itsSSL), address, sizeof address);
    }
    itsBIO = BIO_new_xsocket(this, BIO_NOCLOSE);
    XThrowIfNULL(itsBIO);
    // One BIO serves both directions, and the session owns it from here on, so nothing else may
    // free it.
    SSL_set_bio(itsSSL, itsBIO, itsBIO);
    // The time limit runs from here, so the time TCP needed to connect does not count.
    itsHandshakeStart = XTickCount();
}

void XSocketSSL::DoHandshake(Boolean server) {
    XAssertText(itsSSL, "itsSSL");
    SocketState issued = server ? kSSLAcceptIssued : kSSLConnectIssued;
    SocketState failed = server ? kSSLAcceptFailed : kSSLConnectFailed;
    // Tested before each step, so a peer that stays silent is given up at the first poll after the
    // limit.
    if (HandshakeTimedOut()) {
        itsSSLState = failed;
        // Whole seconds: a limit of 90 ticks is reported as 1.
        itsHandshakeFailure = "no answer within " + std::to_string(cHandshakeTicks / 60) + " seconds";
        return;
    }
    // SSL_get_error also looks at the thread's error queue; an old entry there would turn a plain
    // retry into a failure.
    ERR_clear_error();
    int result = server ? SSL_accept(itsSSL) : SSL_connect(itsSSL);
    if (result <= 0) {
        // Read before CheckSSLErrorValue logs and clears the queue.
        const char* reason = ERR_reason_error_string(ERR_peek_last_error());
        itsHandshakeFailure = reason != nullptr ? reason : "the peer closed the connection";
    }
    if (result > 0) {
        itsSSLState = kSSLConnectCompleted;
        if (server && gDebugFlags == 4) {
            const SSL_CIPHER* cipher = SSL_get_current_cipher(itsSSL);
            gDebug->Printf("current cipher: %s (%d bits)\r", SSL_CIPHER_get_name(cipher),
                           SInt32(SSL_CIPHER_get_bits(cipher, nullptr)));
        }
        return;
    }
    // Leaves the state alone when OpenSSL only needs more data or room, and sets it to "failed"
    // otherwise.
    CheckSSLErrorValue(result, failed);
    // A peer that went away during the handshake ends it now.
    if (itsSSLState == issued && XSocketTCP::IsDisconnected()) itsSSLState = failed;
    // The reason was noted before it was known whether this was a failure. If the handshake is
    // merely waiting, it is removed again.
    if (itsSSLState != failed) itsHandshakeFailure.clear();
}

Boolean XSocketSSL::HandshakeTimedOut() {
    if (cHandshakeTicks == 0 || !RTickCount::IsPast(itsHandshakeStart + cHandshakeTicks)) return FALSE;
    gDebug->Printf("XSocketSSL: no handshake from port %u within %u ticks\r", UInt32(GetRemotePort()),
                   cHandshakeTicks);
    return TRUE;
}

void XSocketSSL::CheckSSLErrorValue(int result, SocketState failure) {
    XAssertText(result <= 0, "ret <= 0");
    int error = SSL_get_error(itsSSL, result);
    // Only a negative result can mean "not yet". With a result of 0 the state changes to the given
    // failure whatever the error is.
    if (result < 0 && (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE)) return;
    itsSSLState = failure;
    itsLastSSLError = error;
    // The peer ended the session in the regular way, so no error line is logged, though the state
    // still changes.
    if (result == 0 && error == SSL_ERROR_ZERO_RETURN)
        ERR_clear_error();
    else
        LogSSLErrorValue(error);
}

void XSocketSSL::LogSSLErrorValue(int sslError) {
    unsigned long e = ERR_get_error();
    char text[256];
    ERR_error_string_n(e, text, sizeof text);
    Str255 stamp;
    XDateTime now(0xFFFFFFFF);
    now.GetString_IUAbrevDate_IUAbrevTime(stamp);
    // The mask clears the top bit so that the code prints as a positive SInt32.
    gDebug->Printf("%#s SSLError(%d) - %ld = %s\r", static_cast<const unsigned char*>(stamp), SInt32(sslError),
                   SInt32(e & 0x7FFFFFFF), text);
    ERR_clear_error();
}

// ---------------------------------------------------------------------------
// Reading and writing

Boolean XSocketSSL::CanWrite() { return FlushPending() && XSocketTCP::CanWrite(); }

void XSocketSSL::Write(const void* data, SInt32 len) {
    if (len <= 0) return;
    // Written while the handshake is still under way: kept until the
    // session is up. After its end there is no one to send to.
    if (IsDisconnected()) return;
    // The limit is 4 * 65536 = 262144 bytes. With 262000 kept, 144 more are taken, while 145 drop
    // the connection and everything kept.
    if (itsPending.size() + size_t(len) > kMaxPending) {
        gDebug->Printf("XSocketSSL::Write(len=%ld) - output not taken, dropping the connection\r", len);
        itsPending.clear();
        itsInFlight = 0;
        itsSSLState = kSSLDisconnected;
        return;
    }
    // Behind anything kept: the order of the bytes never changes.
    itsPending.append(static_cast<const char*>(data), size_t(len));
    FlushPending();
}

Boolean XSocketSSL::FlushPending() {
    while (!itsPending.empty()) {
        // Output written before the handshake is complete waits here and goes out with the first
        // flush after it.
        if (itsSSL == nullptr || itsSSLState != kSSLConnectCompleted) return FALSE;
        // A retry offers the same bytes again; the buffer may have moved
        // (SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER).
        if (itsInFlight == 0) itsInFlight = SInt32(std::min<size_t>(itsPending.size(), 0x7FFFFFFF));
        ERR_clear_error();
        int result = SSL_write(itsSSL, itsPending.data(), itsInFlight);
        if (result > 0) {
            // Partial writes are not enabled on the contexts, so success means the whole of
            // itsInFlight was taken and the next round may choose a new length.
            itsPending.erase(0, size_t(result));
            itsInFlight = 0;
            continue;
        }
        int error = SSL_get_error(itsSSL, result);
        // Either direction can hold up a write, since TLS may have to receive before it can send.
        // itsInFlight keeps its value for the repeat.
        if (error == SSL_ERROR_WANT_WRITE || error == SSL_ERROR_WANT_READ) return FALSE;
        gDebug->Printf("XSocketSSL::Write(len=%ld) returned %d\r", itsInFlight, SInt32(result));
        gDebug->Printf("SSL_error(%d) = %d\r", SInt32(result), SInt32(error));
        ERR_clear_error();
        // After any other error the session cannot go on, so the rest of the output is dropped and
        // the state tells the caller.
        itsPending.clear();
        itsInFlight = 0;
        itsLastSSLError = error;
        itsSSLState = kSSLDisconnected;
        return FALSE;
    }
    return TRUE;
}

// Gives -1 both when there is nothing to read yet and when the connection has ended;
// IsDisconnected tells the two apart.
SInt32 XSocketSSL::Read(void* buffer, SInt32 len) {
    if (itsSSLState != kSSLConnectCompleted) return -1;
    XAssertText(itsSSL, "itsSSL");
    if (len <= 0) return -1;
    FlushPending();
    // The flush may just have ended the connection, so the state is tested a second time.
    if (itsSSLState != kSSLConnectCompleted) return -1;
    ERR_clear_error();
    int result = SSL_read(itsSSL, buffer, len);
    if (result > 0) return result;
    CheckSSLErrorValue(result, kSSLDisconnected);
    return -1;
}

void XSocketSSL::GetProtocolVersion(unsigned char* text) const {
    text[0] = 0;
    if (itsSSL != nullptr && itsSSLState == kSSLConnectCompleted)
        UString::CopyCStringToP(SSL_get_version(itsSSL), text, 255);
}

// ---------------------------------------------------------------------------
// The library and the contexts

void XSocketSSL::InitSSLLibrary() {
    if (sLibraryInited) return;
    if (OPENSSL_init_ssl(OPENSSL_INIT_LOAD_SSL_STRINGS | OPENSSL_INIT_LOAD_CRYPTO_STRINGS, nullptr) != 1)
        XThrow(kLibraryInitFailed);
    // One index for the whole program. sLibraryInited is set only after the seeding, so if a step
    // throws, the next session starts the set-up again.
    gSessionIndex = SSL_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
    SeedPRNG();
    sLibraryInited = TRUE;
}

void XSocketSSL::SeedPRNG() {
    // OpenSSL seeds itself from the kernel; this adds the same material the
    // program always gave it.
    unsigned char seed[48];
    // Zeroed so that the first 32 bytes are defined even when the read below fails. The four times
    // fill the other 16 of the 48.
    memset(seed, 0, sizeof seed);
    timeval before{}, after{};
    gettimeofday(&before, nullptr);
    XFile urandom("/dev/urandom");
    try {
        XFileHandle in;
        in.Open(&urandom, "r");
        in.Read(seed, 32);
    } catch (...) {
        // A failed read is only logged, since OpenSSL has its own seeding and the times are still
        // added.
        XCatchLog();
    }
    gettimeofday(&after, nullptr);
    UInt32 times[4] = {UInt32(before.tv_sec), UInt32(before.tv_usec), UInt32(after.tv_sec), UInt32(after.tv_usec)};
    memcpy(seed + 32, times, sizeof times);
    RAND_seed(seed, sizeof seed);
    XAssertText(RAND_status(), "RAND_status()");
    // Unlike a plain memset of a variable that is not used again, this clearing is not optimised
    // away.
    OPENSSL_cleanse(seed, sizeof seed);
}

// Sessions hold their own reference to their context, so those still open stay usable. The next
// new session builds a fresh context and reads the certificates again.
void XSocketSSL::ShutdownSSL() {
    SSL_CTX_free(sSSLClientContext);
    sSSLClientContext = nullptr;
    SSL_CTX_free(sSSLServerContext);
    sSSLServerContext = nullptr;
}

int XSocketSSL::VerifyCallback(int preverified, X509_STORE_CTX* store) {
    // OpenSSL calls this for certificates that pass as well as for errors; only an error needs a
    // decision. Returning 0 stops the handshake.
    if (preverified) return 1;
    // The store leads to the session and the session to the socket, through the index under which
    // MakeSession stored it.
    SSL* ssl = static_cast<SSL*>(X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
    XSocketSSL* socket = ssl != nullptr ? static_cast<XSocketSSL*>(SSL_get_ex_data(ssl, gSessionIndex)) : nullptr;
    int error = X509_STORE_CTX_get_error(store);
    X509* cert = X509_STORE_CTX_get_current_cert(store);
    // A self-signed certificate taken on purpose: it names itself and its
    // own key signed it, so nothing else about it can be checked.
    if (socket != nullptr && socket->itsAcceptSelfSigned && cert != nullptr &&
        X509_check_issued(cert, cert) == X509_V_OK && X509_STORE_CTX_get0_chain(store) != nullptr &&
        sk_X509_num(X509_STORE_CTX_get0_chain(store)) == 1)
        return 1;
    if (socket != nullptr) socket->itsVerifyFailure = X509_verify_cert_error_string(error);
    gDebug->Printf("XSocketSSL: server certificate refused at depth %d: %s\r",
                   SInt32(X509_STORE_CTX_get_error_depth(store)), X509_verify_cert_error_string(error));
    return 0;
}

SSL_CTX* XSocketSSL::NewClientContext() {
    errno = 0;
    SSL_CTX* context = SSL_CTX_new(TLS_client_method());
    if (context == nullptr) {
        LogOpenSSLQueue("SSL_CTX_new");
        XThrow(errno != 0 ? errno : kErrMemFull);
    }
    SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
    SSL_CTX_set_options(context, SSL_OP_ALL);
    // itsPending may move its bytes when more are appended. Without this mode OpenSSL rejects a
    // repeated write that comes from another address.
    SSL_CTX_set_mode(context, SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    SSL_CTX_set_verify(context, SSL_VERIFY_PEER, VerifyCallback);
    // Missing system certificates are not fatal, as the folder read next may supply the trusted
    // ones.
    if (!SSL_CTX_set_default_verify_paths(context)) ERR_clear_error();
    AddFolderTrust(context);
    return context;
}

SSL_CTX* XSocketSSL::NewServerContext() {
    errno = 0;
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    if (context == nullptr) {
        LogOpenSSLQueue("SSL_CTX_new");
        XThrow(errno != 0 ? errno : kErrMemFull);
    }
    try {
        SSL_CTX_set_quiet_shutdown(context, 1);
        // Set before the credentials are loaded, because the PEM readers fetch the callback from
        // the context to open an encrypted key.
        SSL_CTX_set_default_passwd_cb(context, PassPhraseCallback);
        SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
        SSL_CTX_set_options(context, SSL_OP_ALL);
        SSL_CTX_set_mode(context, SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
        SSL_CTX_set_dh_auto(context, 1);
        // Credentials that cannot be used are logged; the context then has
        // none and handshakes fail, as without files.
        try {
            InitSSLCertificates(context);
        } catch (...) {
            XCatchLog();
        }
        // This list governs TLS 1.2; the suites of TLS 1.3 are configured separately in OpenSSL.
        // If the list is refused, the context keeps its default one.
        if (!SSL_CTX_set_cipher_list(context, "ALL:!ADH:!LOW:!EXP:!MD5:@STRENGTH")) {
            gDebug->Printf("Error setting cipher list (no valid ciphers)\r");
            ERR_clear_error();
        }
    } catch (...) {
        SSL_CTX_free(context);
        throw;
    }
    return context;
}

int XSocketSSL::PassPhraseCallback(char* buffer, int size, int, void*) {
    if (size <= 0) return 0;
    Str255 phrase;
    GetKeyPassPhrase(phrase);
    // Leaves room for the terminator, so a phrase longer than size - 1 is cut.
    int n = std::min<int>(phrase[0], size - 1);
    memcpy(buffer, phrase + 1, size_t(n));
    buffer[n] = 0;
    OPENSSL_cleanse(phrase, sizeof phrase);
    return n;
}

void XSocketSSL::GetKeyPassPhrase(unsigned char* phrase) {
    phrase[0] = 0;
    if (gPrefsReader != nullptr) gPrefsReader->GetPrefString(kPrefKeyPassPhrase, phrase);
    // The built-in phrase serves when there is no preferences reader as well as when the
    // preference is empty.
    if (phrase[0] == 0) UString::CopyPString(kDefaultPassPhrase, phrase);
}

Boolean XSocketSSL::GetCertificatesFolder(XFile* folder, Boolean create) {
    if (gPrefs == nullptr) return FALSE;
    try {
        gPrefs->GetPrefFolderItem(kCertificatesFolder, folder);
        return folder->LocateDirectory(create);
    } catch (...) {
        XCatchLog();
        return FALSE;
    }
}

// Returns a new handle that the caller has to let go, or null when the file is missing, empty or
// unreadable; only the last of these is logged.
Handle XSocketSSL::LoadFileData(const XFile* file) {
    Handle data = nullptr;
    try {
        if (!file->Exists()) return nullptr;
        XFileHandle in;
        in.Open(file, "r");
        SInt32 length = in.GetLength();
        if (length <= 0) return nullptr;
        data = XNewHandle(length);
        XThrowIfNULL(data);
        SKHandleLock lock(data);
        if (in.Read(*data, length) != length) XThrow(kErrParam);
        // Old Mac text ends its lines with CR, while PEM reading looks for LF. One byte replaces
        // one byte, so the length holds.
        std::replace(*data, *data + length, '\r', '\n');
    } catch (...) {
        XCatchLog();
        // The block may already hold part of a key, so it goes through ForgetKey. The lock was
        // released when the try block was left.
        CCSRUtils::ForgetKey(data);
        return nullptr;
    }
    return data;
}

namespace {

// The named item of the folder, with ".pem" appended when that exists.
Handle LoadNamedItem(const XFile* folder, const char* name) {
    // The longest name passed in has 21 characters, so with ".pem" and the terminator it needs 26
    // bytes.
    char withPem[64];
    snprintf(withPem, sizeof withPem, "%s.pem", name);
    XFile file(folder, withPem);
    if (!file.Exists()) file.SpecifyFile(folder, name);
    return XSocketSSL::LoadFileData(&file);
}

}  // namespace

void XSocketSSL::InitSSLCertificates(SSL_CTX* context) {
    Boolean haveCertificate = FALSE;
    XFile folder;
    if (GetCertificatesFolder(&folder, FALSE)) {
        // Any of these texts may hold a private key: each is zeroed when
        // let go.
        SKForgetKey key(LoadNamedItem(&folder, "SSLCertificateKeyFile"));
        // A key that cannot be used throws out of this method, so neither the certificate files
        // nor the preference are tried after it.
        if (key.Get() != nullptr) UsePrivateKey(context, key.Get());
        SKForgetKey cert(LoadNamedItem(&folder, "SSLCertificateFile"));
        if (cert.Get() != nullptr) {
            UseCertificateChain(context, cert.Get());
            // Certificate and key in one file.
            if (key.Get() == nullptr) UsePrivateKey(context, cert.Get());
            haveCertificate = TRUE;
            SKForgetKey chain(LoadNamedItem(&folder, "SSLCACertificateFile"));
            if (chain.Get() != nullptr) AddCertificateChain(context, chain.Get());
        }
        // Diffie-Hellman parameters are chosen by the library to suit the
        // key (the old 512- and 1024-bit files are too weak to use).
    }
    // The preference is consulted only when no certificate came from the folder. A key file alone
    // does not count.
    if (haveCertificate) return;
    SKForgetKey pem(gPrefsReader != nullptr ? gPrefsReader->GetPrefHandle(kPrefSecureServerPEM) : nullptr);
    if (pem.Get() != nullptr && XGetHandleSize(pem.Get()) > 0) {
        // The preference holds certificate and key in one text, so the same handle is read twice,
        // each time from its start.
        UseCertificateChain(context, pem.Get());
        UsePrivateKey(context, pem.Get());
    } else {
        gDebug->Printf("No Secure Server pem file.\r");
    }
}

void XSocketSSL::AddFolderTrust(SSL_CTX* context) {
    XFile folder;
    if (!GetCertificatesFolder(&folder, FALSE)) return;
    X509_STORE* store = SSL_CTX_get_cert_store(context);
    // Every certificate in the folder's files is trusted; keys and
    // requests in them are passed over.
    struct Visitor : XFileVisitor {
        X509_STORE* store;
        Boolean Visit(XFile* file) override {
            if (!file->IsFile()) return FALSE;
            // The key file is in the folder too.
            SKForgetKey data(LoadFileData(file));
            if (data.Get() == nullptr) return FALSE;
            SKHandleLock lock(data.Get());
            BIO* in = BIO_new_mem_buf(*data.Get(), int(XGetHandleSize(data.Get())));
            if (in == nullptr) return FALSE;
            STACK_OF(X509_INFO)* items = PEM_X509_INFO_read_bio(in, nullptr, nullptr, nullptr);
            BIO_free(in);
            for (int i = 0; items != nullptr && i < sk_X509_INFO_num(items); i++) {
                X509_INFO* item = sk_X509_INFO_value(items, i);
                // The store takes its own reference, so all items can be freed below.
                if (item->x509 != nullptr) X509_STORE_add_cert(store, item->x509);
            }
            sk_X509_INFO_pop_free(items, X509_INFO_free);
            // Files without PEM items and certificates the store refuses may leave errors behind;
            // they are dropped so that the next OpenSSL call starts clear.
            ERR_clear_error();
            return FALSE;
        }
    } visitor;
    visitor.store = store;
    visitor.itsSkipDirectories = 1;
    visitor.itsSkipInvisible = 1;
    try {
        folder.DoForFiles(&visitor);
    } catch (...) {
        XCatchLog();
    }
}

void XSocketSSL::UseCertificateChain(SSL_CTX* context, Handle pemData) {
    XAssertText(context, "ctx");
    XAssertText(pemData, "pemDataH");
    PemReader in(pemData);
    ERR_clear_error();
    // The first certificate in the data becomes the server's own. Those behind it are read from
    // the same BIO and become its chain, so their order in the file matters.
    X509* cert = PEM_read_bio_X509(in.Get(), nullptr, SSL_CTX_get_default_passwd_cb(context),
                                   SSL_CTX_get_default_passwd_cb_userdata(context));
    if (cert == nullptr) CredentialFailed("UseCertificateChain");
    // The context takes its own reference, so the certificate is freed below whether or not this
    // worked.
    int used = SSL_CTX_use_certificate(context, cert);
    if (used) {
        char subject[512];
        X509_NAME_oneline(X509_get_subject_name(cert), subject, sizeof subject);
        gDebug->Printf("Use Certificate: %s\r", subject);
        char notBefore[64], notAfter[64];
        PrintTime(X509_get0_notBefore(cert), notBefore, sizeof notBefore);
        PrintTime(X509_get0_notAfter(cert), notAfter, sizeof notAfter);
        gDebug->Printf(" Not Before: %s, Not After: %s\r", notBefore, notAfter);
    }
    X509_free(cert);
    if (!used) CredentialFailed("UseCertificateChain");
    // Starts the chain anew, so certificates from an earlier call do not pile up.
    SSL_CTX_clear_chain_certs(context);
    AddChainCertificates(context, in.Get());
}

// Appends to the chain already there. It has to run after UseCertificateChain, which empties the
// chain first.
void XSocketSSL::AddCertificateChain(SSL_CTX* context, Handle pemData) {
    XAssertText(context, "ctx");
    XAssertText(pemData, "pemDataH");
    PemReader in(pemData);
    ERR_clear_error();
    AddChainCertificates(context, in.Get());
}

void XSocketSSL::UsePrivateKey(SSL_CTX* context, Handle pemData) {
    XAssertText(context, "sSSLServerContext");
    XAssertText(pemData, "pemDataH");
    PemReader in(pemData);
    ERR_clear_error();
    // Items of other kinds are skipped until a private key turns up, which is what lets one text
    // hold certificate and key.
    EVP_PKEY* key = PEM_read_bio_PrivateKey(in.Get(), nullptr, SSL_CTX_get_default_passwd_cb(context),
                                            SSL_CTX_get_default_passwd_cb_userdata(context));
    if (key == nullptr) CredentialFailed("UsePrivateKey");
    // When the context already has a certificate of this key type, OpenSSL compares the two and
    // refuses a key that does not belong to it.
    int used = SSL_CTX_use_PrivateKey(context, key);
    EVP_PKEY_free(key);
    if (!used) CredentialFailed("UsePrivateKey");
}
