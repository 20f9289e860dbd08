/*
 * Turns queued pages into modem calls. Main-thread calls wrap each page or control text in an
 * Element and start the worker after the first one. The worker takes at most one element per Pass:
 * for a page it dials and logs on if itsCallState is on hook, sends the blocks and leaves the call
 * open for the next pass. A pass without a page signs off and hangs up. Failures travel back as
 * Report codes, which Poll turns into event lines through ReportFormat. IModemPageConnection must
 * run first, since it makes both queues.
 */
#include "CModemPageConnection.h"

#include <algorithm>
#include <new>

#include "CInternetDispatcher.h"
#include "UString.h"
#include "XSocketSerial.h"

namespace {

// Stands in for the pager number in reports made while no page is in hand. Pass sets it first,
// before it knows what the queue holds.
const char* const kUnknownPager = "unknown or unreliable";
constexpr char kSTX = 0x02, kETX = 0x03, kEOT = 0x04, kACK = 0x06, kNAK = 0x15, kESC = 0x1B, kRS = 0x1E,
               kUS = 0x1F, kCR = 0x0D;

// Lets control bytes and letters be written as one list; the length comes from the list, not from
// a terminating zero.
std::string Seq(std::initializer_list<char> bytes) { return std::string(bytes); }

}  // namespace

// ---------------------------------------------------------------------------
// Life (main thread)

void CModemPageConnection::IModemPageConnection(const modemPageServiceInfo& settings) {
    // No lock is needed here, because the worker does not exist until LaunchThread runs after the
    // first element is queued. Both settings start equal, so the first call can be dialled without
    // an update message.
    itsActive = settings;
    itsPending = settings;
    itsActiveServiceID = settings.serviceID;
    itsMessages = std::make_unique<XPOwnedQueue<Element>>(kQueueCapacity);
    itsReports = std::make_unique<XPOwnedQueue<Report>>(kQueueCapacity);
    itsCallState = kOnHook;
    itsDebugMode = FALSE;
    itsHasMessage = FALSE;
}

// The order matters: the flag comes first, so that LaunchThread starts no new worker and the
// running one sees the stop; then the join; only then do the queues go, since the worker uses both
// until it ends.
void CModemPageConnection::Dispose() {
    itsMutex.Lock();
    itsStopping = TRUE;
    itsMutex.Unlock();
    if (itsThread.Exists()) {
        // A full queue cannot take it; the flag alone then ends the worker.
        PostControl("CANCEL THREAD");
        itsThread.Join();
        itsThread.Forget();
    }
    // After the join nobody adds reports any more, so this one Poll empties the queue. The test
    // covers an object disposed of before its queues were made.
    if (itsReports) Poll();
    // What the worker left queued goes with the queues.
    itsMessages.reset();
    itsReports.reset();
    CObject::Dispose();
}

// Called on both threads: by LaunchThread on the main one, and on the worker through the callback
// given to XSocketSerial. Hence the lock even for one flag.
Boolean CModemPageConnection::IsStopping() {
    itsMutex.Lock();
    Boolean stopping = itsStopping;
    itsMutex.Unlock();
    return stopping;
}

// ---------------------------------------------------------------------------
// Queueing (main thread)

std::string CModemPageConnection::TranslateTAPText(const void* text, SInt32 length) {
    // Works byte for byte, so the length stays the same; null, or a length of zero or less, gives
    // an empty text. For example, byte 0x8D loses its top bit and becomes 0x0D, a CR, which is
    // then blanked.
    std::string out;
    if (text != nullptr && length > 0) out.assign(static_cast<const char*>(text), size_t(length));
    for (char& c : out) {
        // The top bit goes first, so that no Mac Roman letter becomes a
        // control byte after the blanking.
        c = char(c & 0x7F);
        switch (c) {
            case 2: case 3: case 4: case 10: case 13: case 23: case 26: case 27: case 31: c = ' '; break;
            default: break;
        }
    }
    return out;
}

// The page is copied and translated on the main thread, so the worker never touches the caller's
// buffers. A shortage of memory, in new or in the string copies, comes back as kErrMemFull with
// nothing queued.
SInt16 CModemPageConnection::EnqueueMessage(const unsigned char* pagerNumber, const void* text, SInt32 length) {
    if (pagerNumber == nullptr || pagerNumber[0] == 0) {
        gDebug->Printf("CModemPageConnection::EnqueueMessage called with empty pager number\r");
        return -1;
    }
    std::unique_ptr<Element> e(new (std::nothrow) Element);
    if (e == nullptr) return kErrMemFull;
    try {
        e->pager = UString::PToStd(pagerNumber);
        e->text = TranslateTAPText(text, length);
    } catch (const std::bad_alloc&) {
        return kErrMemFull;
    }
    if (!itsMessages->Enqueue(e, false)) {
        if (gInternetDispatcher)
            gInternetDispatcher->CustomLogPrintf(
                "ERR!"_p, "Modem Page Server Failure: Too many pages queued. Page not sent for pager number %#s.",
                pagerNumber);
        return 0;
    }
    // If the thread cannot be created, the page stays in the queue and the next page or control
    // message tries again.
    LaunchThread();
    return 0;
}

// Tells of failure only through its result, so Dispose can use it without an event line or a
// worker start; EnqueueControl adds both. Pass recognises the message by the pager member.
Boolean CModemPageConnection::PostControl(const char* control) {
    std::unique_ptr<Element> e(new (std::nothrow) Element);
    if (e == nullptr) return FALSE;
    e->control = TRUE;
    e->pager = control;
    e->text = control;
    return itsMessages->Enqueue(e, false);
}

void CModemPageConnection::EnqueueControl(const char* control) {
    if (!PostControl(control)) {
        Str255 p;
        UString::StdToP(control, p);
        if (gInternetDispatcher)
            gInternetDispatcher->CustomLogPrintf(
                "ERR!"_p, "Modem Page Server Failure: Too many pages queued. Page not sent for pager number %#s.", p);
        return;
    }
    LaunchThread();
}

// The new settings are only put aside here. The worker fetches them when it reaches the message,
// between two passes, so they never change in the middle of a page.
void CModemPageConnection::ReloadServiceInfo(const modemPageServiceInfo& settings) {
    itsMutex.Lock();
    itsPending = settings;
    itsMutex.Unlock();
    // This copy of the ID belongs to the main thread, so GetServiceID needs no lock.
    itsActiveServiceID = settings.serviceID;
    EnqueueControl("UPDATE SERVICE INFO");
}

// Keeps each connection to one worker. It sleeps on its queue between calls instead of ending, so
// later calls return at this first test.
void CModemPageConnection::LaunchThread() {
    if (itsThread.Exists() || IsStopping()) return;
    try {
        itsThread.CreateJoinable(&CModemPageConnection::ThreadFunc, this);
    } catch (...) {
        gDebug->Printf("Thread creation failed in CModemPageConnection.\r");
    }
}

// ---------------------------------------------------------------------------
// Reports

const char* CModemPageConnection::ReportFormat(SInt16 code) {
    // Poll hands each format the same two arguments, a Pascal string and then a number, so a new
    // text must keep "%#s" before "%d". Pass uses the result of Dial directly as a code; one
    // without a text here gets the default.
    switch (code) {
        case 1: return "Modem Page Server Failure: No line devices available. Page not sent for pager number %#s. (Reply = %d)";
        case 2: return "Modem Page Server Failure: Line in use (type 1). Page not sent for pager number %#s. (Reply = %d)";
        case 3: return "Modem Page Server Failure: Line in use (type 2). Page not sent for pager number %#s. (Reply = %d)";
        case 4: return "Modem Page Server Failure: Incorrect line type. Page not sent for pager number %#s. (Reply = %d)";
        case 5: return "Modem Page Server Failure: Error retrieving device capabilities. Page not sent for pager number %#s. (Reply = %d)";
        case 6: return "Modem Page Server Failure: Line error. Page not sent for pager number %#s. (Reply = %d)";
        case 7: return "Modem Page Server Failure: Line in use (type 3). Page not sent for pager number %#s. (Reply = %d)";
        case 8: return "Modem Page Server Failure: Wait aborted. Page not sent for pager number %#s. (Reply = %d)";
        case 9: return "Modem Page Server Failure: Error while dialing. Page not sent for pager number %#s. (Reply = %d)";
        case 10: return "Modem Page Server Failure: Error getting call status on hangup for pager number %#s. (Reply = %d)";
        case 11: return "Modem Page Server Failure: Internal error: could not initialize TAPI. Page not sent for pager number %#s. (Reply = %d)";
        case 12: return "Modem Page Server Failure: Modem reported line busy. Page not sent for pager number %#s. (Reply = %d)";
        case 13: return "Modem Page Server Failure: Modem reported no carrier. Page not sent for pager number %#s. (Reply = %d)";
        case 14: return "Modem Page Server Failure: Modem reported no dialtone. Page not sent for pager number %#s. (Reply = %d)";
        case 100: return "Modem Page Server Failure: Protocol error trying to start TAP session. Page not sent for pager number %#s. (Reply = %d)";
        case 101: return "Modem Page Server Failure: Protocol error trying to send TAP message. Page may not have been sent for pager number %#s. (Reply = %d)";
        case 102: return "Modem Page Server Failure: Protocol error trying to signoff TAP session. Page may not have been sent for pager number %#s. (Reply = %d)";
        case 103: return "Modem Page Server Failure: Internal error. Page may not have been sent for pager number %#s. (Reply = %d)";
        case 104: return "Modem Page Server Failure: Internal error accessing pager message queue. Page may not have been sent for pager number %#s. (Reply = %d)";
        default: return "Modem Page Server Failure: Unknown error. Page not sent for pager number %#s. (Reply = %d)";
    }
}

// The code decides how Poll reads the text: as debug output or as a pager number. When memory is
// short the report is lost, and the call goes on.
void CModemPageConnection::SendReport(const std::string& text, SInt16 code) {
    std::unique_ptr<Report> r(new (std::nothrow) Report);
    if (r == nullptr) return;
    r->text = text;
    r->code = code;
    // A full queue drops the report.
    itsReports->Enqueue(r, false);
}

// Empties the queue without waiting for more. Debug text goes out by pointer and length, not as a
// format string.
void CModemPageConnection::Poll() {
    while (std::unique_ptr<Report> r = itsReports->Dequeue(false)) {
        if (r->code == kReportDebug || r->code == kReportDebugAlways) {
            if (gDebug) gDebug->PrintPtr(r->text.data(), SInt32(r->text.size()));
        } else if (gInternetDispatcher) {
            Str255 pager;
            UString::StdToP(r->text, pager);
            gInternetDispatcher->CustomLogPrintf("ERR!"_p, ReportFormat(r->code), pager, SInt32(r->code));
        }
    }
}

// ---------------------------------------------------------------------------
// The worker

void* CModemPageConnection::ThreadFunc(void* connection) {
    static_cast<CModemPageConnection*>(connection)->ThreadLoop();
    return nullptr;
}

// One port on the worker's stack serves all calls of the connection. It gets two callbacks: one
// for its trace lines, one that asks whether to stop.
void CModemPageConnection::ThreadLoop() {
    XSocketSerial port([this](const std::string& text) { SendReport(text, kReportDebug); },
                       [this] { return IsStopping(); });
    try {
        for (;;) {
            try {
                Pass(&port);
            } catch (const XSocketSerial::Cancelled&) {
                // Has to come before the catch-all: otherwise a stop would count as an internal
                // error and the loop would go on.
                throw;
            } catch (...) {
                // Any other exception costs only the page in hand. itsCallState stays as it was,
                // so the next pass carries on with an open call or signs it off.
                SendReport(itsCurrentPager, kReportInternal);
                itsHasMessage = FALSE;
                itsCurrentMessage.clear();
            }
        }
    } catch (const XSocketSerial::Cancelled&) {
    }
    // The port's destructor hangs up a line still open.
}

void CModemPageConnection::Pass(XSocketSerial* port) {
    itsCurrentPager = kUnknownPager;
    port->TestCancel();
    // On hook with nothing to do, the worker sleeps on its queue: every
    // change of plan (a page, new settings, the stop) arrives there.
    Boolean waitForWork = itsCallState == kOnHook;
    std::unique_ptr<Element> e = itsMessages->Dequeue(waitForWork);
    Boolean page = FALSE;
    if (e != nullptr) {
        if (e->control) {
            // The same exception as from the port's own cancel test, so both ways of stopping end
            // in the outer catch of ThreadLoop.
            if (e->pager == "CANCEL THREAD") throw XSocketSerial::Cancelled();
            if (e->pager == "UPDATE SERVICE INFO") {
                // The main thread may be writing itsPending at this moment, hence the lock around
                // the copy.
                itsMutex.Lock();
                itsActive = itsPending;
                itsMutex.Unlock();
            } else if (e->pager == "START DEBUG MODE") {
                itsDebugMode = TRUE;
            } else if (e->pager == "STOP DEBUG MODE") {
                itsDebugMode = FALSE;
            }
        } else {
            page = TRUE;
            itsCurrentPager = e->pager;
            itsCurrentMessage = e->text;
            itsHasMessage = TRUE;
        }
    }

    // An empty queue and a control message both come here. Since settings and debug mode reach the
    // port only through SetParameters before dialling, ending the open call makes the next page
    // use the new ones.
    if (!page) {
        if (itsCallState == kCallOpen) {
            // The pages of this call were finished in earlier passes, so a failed sign-off is
            // reported under kUnknownPager. The line is hung up either way.
            if (!SignoffTAPSession(port)) SendReport(itsCurrentPager, kReportSignOff);
            port->HangUp();
            itsCallState = kOnHook;
        }
        itsHasMessage = FALSE;
        itsCurrentMessage.clear();
        return;
    }

    if (itsCallState == kOnHook) {
        port->SetParameters(itsActive.baud, itsActive.dataBits, itsActive.parity, itsActive.stopBits,
                            itsActive.flowControl, itsActive.deviceID, itsActive.modemInit, itsDebugMode);
        Str255 number;
        UString::CopyPString(itsActive.telNo, number);
        SInt16 result = 0;
        // The result kept is that of the last attempt: two busy lines and then a failed log-on
        // report 100, a failed log-on and then two busy lines report 12. The pause falls only
        // between attempts, so at most twice.
        for (UInt32 attempt = 1; attempt <= kDialAttempts; ++attempt) {
            result = port->Dial(number);
            if (result == 0) {
                itsCallState = kCallOpen;
                if (StartTAPSession(port)) break;
                Debug("Could not start TAP session.\r");
                port->HangUp();
                result = kReportLogOn;
                itsCallState = kOnHook;
            } else {
                port->HangUp();
                std::string tel = UString::PToStd(number);
                switch (result) {
                    case kReportBusy: Debug("Could not send page: " + tel + " busy.\r"); break;
                    case kReportNoCarrier: Debug("Could not send page: no carrier on " + tel + ".\r"); break;
                    case kReportNoDialtone: Debug("Could not send page: no dialtone on " + tel + ".\r"); break;
                    default:
                        Debug("Could not send page: dialing " + tel + " failed. (" + std::to_string(result) + ")\r");
                        break;
                }
            }
            if (attempt < kDialAttempts) {
                port->TestCancel();
                port->WaitTicks(kRedialTicks);
                port->TestCancel();
            }
        }
        // The page is given up with one report, not queued again. The next page starts its own
        // three attempts.
        if (itsCallState != kCallOpen) {
            SendReport(itsCurrentPager, result);
            itsHasMessage = FALSE;
            itsCurrentMessage.clear();
            return;
        }
    }

    // After a failure the line is dropped without a sign-off and the page is not repeated; the
    // next page dials anew. After a success itsCallState remains kCallOpen, so a waiting page goes
    // out in the same call.
    if (!SendTAPMessage(port)) {
        Debug("Could not send TAP message.\r");
        port->HangUp();
        SendReport(itsCurrentPager, kReportMessage);
        itsCallState = kOnHook;
    }
    itsHasMessage = FALSE;
    itsCurrentMessage.clear();
}

// ---------------------------------------------------------------------------
// TAP

Boolean CModemPageConnection::StartTAPSession(XSocketSerial* port) {
    // Sends a CR up to three times, until the terminal answers with its "ID=" prompt.
    Boolean sawID = FALSE;
    for (int i = 0; i < 3 && !sawID; ++i) {
        if (!port->Write(Seq({kCR}))) return FALSE;
        sawID = port->Expect("ID=", 2);
    }
    if (!sawID) {
        Debug("CModemPageConnection::StartTAPSession: Did not receive ID=.\r");
        return FALSE;
    }
    const std::string password = UString::PToStd(itsActive.password);
    const std::string logOn = Seq({kESC}) + "PG1" + password + Seq({kCR});
    // Without a password the stars are left out, so the trace still tells whether one is set.
    const std::string shown = password.empty() ? "<1B>PG1<0D>" : "<1B>PG1****<0D>";
    // A break out of the switch repeats the send. A request to resend is met after sends 1 to 3;
    // after send 4 the log-on fails.
    for (SInt32 sends = 1;; ++sends) {
        if (!port->Write(logOn, shown.c_str())) return FALSE;
        // The case numbers are positions in this list, so the two must change together. No match
        // in time falls to the default.
        switch (port->ExpectOneOf({Seq({kCR, kACK, kCR}), Seq({kCR, kNAK, kCR}), "ID=", Seq({kCR, kESC, kEOT, kCR})},
                                  10)) {
            case 0:
                // The acknowledgement alone does not open the session; the go-ahead sequence must
                // follow before a block is sent.
                if (port->Expect(Seq({kESC, '[', 'p', kCR}), 10)) return TRUE;
                Debug("CModemPageConnection::StartTAPSession: Did not receive go ahead message.\r");
                return FALSE;
            case 1:
            case 2:
                Debug("CModemPageConnection::StartTAPSession: Paging terminal requested resend.\r");
                if (sends >= kMaxSends) {
                    Debug("CModemPageConnection::StartTAPSession: Did not receive logon acknowledgement.\r");
                    return FALSE;
                }
                break;
            case 3:
                Debug("CModemPageConnection::StartTAPSession: Paging terminal forced disconnect.\r");
                return FALSE;
            default:
                Debug("CModemPageConnection::StartTAPSession: Did not receive logon acknowledgement.\r");
                return FALSE;
        }
    }
}

UInt32 CModemPageConnection::CalcTAPChecksum(const void* bytes, SInt32 length) {
    UInt32 sum = 0;
    const UInt8* p = static_cast<const UInt8*>(bytes);
    for (SInt32 i = 0; i < length; ++i) sum += p[i] & 0x7F;
    // A full block can exceed 12 bits: 248 letters "a" (97 each) sum to 24056, of which the mask
    // leaves 3576.
    return sum & 0xFFF;
}

// Only the first block carries the pager number, which takes its share of the 248 characters. With
// a 10-digit number, 500 characters of text split into 238, 248 and 14. The loop runs at least
// once, so an empty text still gives one block.
std::vector<std::string> CModemPageConnection::MakeTAPBlocks(const std::string& pagerNumber,
                                                            const std::string& text) {
    std::vector<std::string> blocks;
    size_t at = 0;
    bool first = true;
    do {
        std::string block(1, kSTX);
        size_t room = kMaxBlockText;
        if (first) {
            block += pagerNumber + kCR;
            // The test keeps the unsigned subtraction from wrapping. A number of 248 characters or
            // more leaves no room, and the text starts in the second block.
            room = pagerNumber.size() < size_t(kMaxBlockText) ? kMaxBlockText - pagerNumber.size() : 0;
        }
        size_t take = std::min(room, text.size() - at);
        block.append(text, at, take);
        at += take;
        // US tells the terminal that the text goes on in another block; CR and ETX end the page.
        if (at < text.size())
            block += kUS;
        else
            block += Seq({kCR, kETX});
        // Summed before the digits are added, from STX to the end mark. Number "123" with text
        // "ABC" sums to 379, hex 17B, sent as "17;": each digit is 0x30 plus four bits, so B
        // becomes 0x3B.
        UInt32 sum = CalcTAPChecksum(block.data(), SInt32(block.size()));
        block += char(0x30 + ((sum >> 8) & 15));
        block += char(0x30 + ((sum >> 4) & 15));
        block += char(0x30 + (sum & 15));
        block += kCR;
        blocks.push_back(block);
        first = false;
    } while (at < text.size());
    return blocks;
}

// Sends one block at a time and waits for the reply before the next. Each block has its own count
// of sends.
Boolean CModemPageConnection::SendTAPMessage(XSocketSerial* port) {
    for (const std::string& block : MakeTAPBlocks(itsCurrentPager, itsCurrentMessage)) {
        for (SInt32 sends = 1;; ++sends) {
            if (!port->Write(block)) return FALSE;
            SInt32 reply = port->ExpectOneOf({Seq({kCR, kACK, kCR}), Seq({kCR, kNAK, kCR}), Seq({kCR, kRS, kCR})}, 10);
            if (reply == 1) {
                Debug("CModemPageConnection::StartTAPSession: Paging terminal requested resend.\r");
                // A terminal that refuses a block for good ends the page.
                if (sends >= kMaxSends) return FALSE;
                continue;
            }
            if (reply == 2) {
                Debug("CModemPageConnection::StartTAPSession: Paging terminal is abandonning the current "
                      "transaction.\r");
                return FALSE;
            }
            // Silence is only traced: the next block follows, and the page does not fail for it.
            if (reply < 0) Debug("CModemPageConnection::SendTAPMessage: Did not receive what next message.\r");
            break;
        }
    }
    return TRUE;
}

Boolean CModemPageConnection::SignoffTAPSession(XSocketSerial* port) {
    if (!port->Write(Seq({kEOT, kCR}))) return FALSE;
    std::string matched;
    if (port->ExpectOneOf({Seq({kESC, kEOT, kCR})}, 30, &matched) < 0) {
        Debug("CModemPageConnection::SignoffTAPSession: Difficulty signing off.\r");
        return FALSE;
    }
    Debug("CModemPageConnection::SignoffTAPSession Signoff message sequence:\r");
    std::string line = "\t";
    // The matched reply consists of control bytes, so it goes through Printable before it is
    // traced.
    line += XSocketSerial::Printable(matched.data(), SInt32(matched.size()));
    Debug(line + "\r");
    return TRUE;
}
