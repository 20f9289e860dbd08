/*
 * Runs the sending side of an SNPP dialogue as a state machine over a queue of pages.
 * EnqueueMessage formats and queues a page; once the greeting has come, CheckMesgQueue takes one
 * page at a time and HandleReply moves it through PAGE, its text and SEND. itsState names the
 * reply being awaited, and Send and SendMesg advance it as they write. A refusal goes to
 * ReportFailure, which drops the page, and then to the next page or to QUIT.
 */
#include "CSNPPPageConnection.h"

#include <cctype>
#include <new>

#include "CSNPPPageServer.h"
#include "UMailText.h"
#include "UString.h"

namespace {

// "VERB argument", or the verb alone for an empty argument.
std::string Command(const char* verb, const std::string& argument) {
    return argument.empty() ? std::string(verb) : std::string(verb) + " " + argument;
}

}  // namespace

// ---------------------------------------------------------------------------
// Life

void CSNPPPageConnection::IStreamConnection(CStreamServer* server) {
    CReplyCodeConnection::IStreamConnection(server);
    SetProtocol("SNPP", 0);
    itsState = kWaitForGreeting;
    // A new connection assumes that the server knows DATA; a 500 reply to that command clears the
    // bit.
    itsOptions = kOptionCALL | kOptionDATA;
    itsCurrentPager.clear();
    itsServerHost[0] = 0;
    itsServerPort = 0;
}

CSNPPPageServer* CSNPPPageConnection::GetPageServer() const {
    return static_cast<CSNPPPageServer*>(GetStreamServer());
}

void CSNPPPageConnection::ConnectTo(const unsigned char* host, UInt16 port) {
    // Host and port are kept so that EqualServerAddress can match later pages to this connection.
    UString::CopyPString(host, itsServerHost, 255);
    itsServerPort = port;
    CStreamConnection::ConnectTo(host, port);
}

Boolean CSNPPPageConnection::EqualServerAddress(const unsigned char* host, UInt16 port) const {
    return port == itsServerPort && UString::EqualsCaseInsens(host, itsServerHost);
}

void CSNPPPageConnection::GetServerAddress(unsigned char* text) const {
    UString::Printf(text, "%#s:%u", itsServerHost, UInt32(itsServerPort));
}

// ---------------------------------------------------------------------------
// Texts

std::string CSNPPPageConnection::CreateMesgData(const void* text, SInt32 length) {
    return UMailText::CreateMesgBody(text, length);
}

std::string CSNPPPageConnection::MESSText(const std::string& data) {
    std::string line;
    line.reserve(data.size());
    for (size_t i = 0; i < data.size(); ++i) {
        char c = data[i];
        // CR LF counts as one line end and gives one blank, as does a lone CR or LF: "a", CR LF,
        // "b", CR, "c" becomes "a b c".
        if (c == '\r' && i + 1 < data.size() && data[i + 1] == '\n') ++i;
        line += (c == '\r' || c == '\n') ? ' ' : c;
    }
    // Cutting comes last, so a CR LF uses up one of the 255 bytes and not two.
    if (line.size() > kMaxMESSText) line.resize(kMaxMESSText);
    return line;
}

std::string CSNPPPageConnection::PAGEArgument(const std::string& pager) {
    std::string id;
    for (char c : pager)
        if (c != '\r' && c != '\n') id += c;
    bool blank = false;
    // The cast matters for bytes above 127: isspace is undefined for negative values other than
    // EOF, and char may be signed.
    for (char c : id) blank = blank || isspace(static_cast<unsigned char>(c));
    // The identifier front desk goes out in double quotes. One that already has a quote at either
    // end, or is a single byte, is left as it is.
    if (id.size() > 1 && blank && id.front() != '"' && id.back() != '"') id = "\"" + id + "\"";
    return id;
}

// ---------------------------------------------------------------------------
// Queueing

SInt16 CSNPPPageConnection::EnqueueMessage(const unsigned char* pager, const void* text, SInt32 length) {
    SInt16 error = GetStreamError();
    if (error != 0) {
        gDebug->Printf("CSNPPPageConnection::EnqueueMessage called when stream status = %d\r", SInt32(error));
        return error;
    }
    if (pager == nullptr || pager[0] == 0) {
        gDebug->Printf("CSNPPPageConnection::EnqueueMessage called with empty pager ID\r");
        return 0;
    }
    try {
        CMailQueue::Message page;
        page.recipients.push_back(UString::PToStd(pager));
        // A null text counts as empty whatever length says.
        page.data = CreateMesgData(text, text ? length : 0);
        // Queueing is the last step, so running out of memory while the page is being built leaves
        // the queue as it was.
        itsQueue->AddMessage(std::move(page));
    } catch (const std::bad_alloc&) {
        return kErrMemFull;
    } catch (...) {
        XCatchLog();
        return SInt16(XCaughtException());
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Replies

void CSNPPPageConnection::HandleReply(SInt32 code, const char*) {
    // The code and the state alone decide the next step. Where a step fails, ReportFailure has to
    // run before CheckMesgQueue, because it names itsCurrentPager and drops the current message,
    // and CheckMesgQueue replaces both.
    switch (itsState) {
        case kWaitForGreeting:
            if (code == 220)
                CheckMesgQueue();
            else
                ReportFailure("Connection Establishment", code), Send("QUIT", kWaitForQUITReply);
            break;
        case kWaitForPAGEReply:
            if (code == 250) {
                if (itsOptions & kOptionDATA)
                    Send("DATA", kWaitForDATAReply);
                else
                    Send(Command("MESS", MESSText(itsMessage.data)), kWaitForMESSReply);
            } else if (code == 550) {
                ReportFailure("PAGE", code);
                CheckMesgQueue();
            } else {
                ReportFailure("PAGE", code), Send("QUIT", kWaitForQUITReply);
            }
            break;
        case kWaitForMESSReply:
            if (code == 250)
                Send("SEND", kWaitForSENDReply);
            else
                ReportFailure("MESS", code), Send("QUIT", kWaitForQUITReply);
            break;
        case kWaitForDATAReply:
            if (code == 354) {
                SendMesg();
            } else if (code == 500) {
                // The page is not lost: its text is still in itsMessage and goes out by MESS now.
                // With the bit cleared, later pages skip DATA after their PAGE is accepted.
                itsOptions &= ~UInt32(kOptionDATA);
                Send(Command("MESS", MESSText(itsMessage.data)), kWaitForMESSReply);
            } else {
                ReportFailure("DATA", code), Send("QUIT", kWaitForQUITReply);
            }
            break;
        case kWaitForMesgReply:
            if (code == 250)
                Send("SEND", kWaitForSENDReply);
            else
                ReportFailure("Message", code), Send("QUIT", kWaitForQUITReply);
            break;
        case kWaitForSENDReply:
            // The page is finished whatever the code says, so it is dropped before the next one is
            // taken.
            DropMessage();
            CheckMesgQueue();
            break;
        case kWaitForQUITReply:
            // After 221 nothing is done here; any other reply makes this side close the
            // connection.
            if (code != 221) Close();
            break;
    }
}

const char* CSNPPPageConnection::StepName() const {
    switch (itsState) {
        case kWaitForGreeting: return "Connection Establishment";
        case kWaitForPAGEReply: return "PAGE";
        case kWaitForMESSReply: return "MESS";
        case kWaitForDATAReply: return "DATA";
        case kWaitForMesgReply: return "Message";
        case kWaitForSENDReply: return "SEND";
        case kWaitForQUITReply: return "QUIT";
    }
    return "none";
}

void CSNPPPageConnection::ReportFailure(const char* step, SInt32 code) {
    Str255 pager;
    UString::StdToP(itsCurrentPager, pager);
    GetPageServer()->OtherFailure(this, pager, step, code);
    // Reported once: the queue's report at the end does not name it again.
    DropMessage();
}

void CSNPPPageConnection::ReportUnsent(const CMailQueue::Message& message) {
    if (GetPageServer() == nullptr) return;
    Str255 pager;
    // itsCurrentPager may belong to another page, so the identifier is rebuilt from this message's
    // own recipient.
    UString::StdToP(PAGEArgument(message.recipients.empty() ? std::string() : message.recipients[0]), pager);
    GetPageServer()->OtherFailure(this, pager, "none", 0);
}

void CSNPPPageConnection::CheckMesgQueue() {
    if (!TakeNextMessage()) {
        // With no page in progress, a failure reported during QUIT must not name the last pager.
        itsCurrentPager.clear();
        Send("QUIT", kWaitForQUITReply);
        return;
    }
    // A message without recipients gives an empty identifier, and the command is then a bare PAGE.
    itsCurrentPager = PAGEArgument(itsMessage.recipients.empty() ? std::string() : itsMessage.recipients[0]);
    Send(Command("PAGE", itsCurrentPager), kWaitForPAGEReply);
}

// ---------------------------------------------------------------------------
// Commands

void CSNPPPageConnection::Send(const std::string& command, SendingState next) {
    if (WriteCommand(command)) itsState = next;
}

void CSNPPPageConnection::SendMesg() {
    // The page's text is no command: the formatter made its line ends CR LF
    // and doubled its leading dots.
    std::string text = itsMessage.data + "\r\n.\r\n";
    // Text and terminator are written as raw bytes. The line with a lone dot ends the message, and
    // the doubled leading dots keep a line of the page from being taken for that end.
    WriteBytes(text.data(), SInt32(text.size()));
    itsState = kWaitForMesgReply;
}
