#include "CSNPPPageConnection.h"

#include <cctype>
#include <new>

#include "CSNPPPageServer.h"
#include "UString.h"
#include "XApplicationFlags.h"

namespace {

Boolean Tracing() { return (gDebugFlags & CSNPPPageConnection::kDebugTraceSNPP) != 0; }

}  // namespace

// ---------------------------------------------------------------------------
// Life

void CSNPPPageConnection::IStreamConnection(CStreamServer* server) {
    CStreamConnection::IStreamConnection(server);
    itsQueue = New<CMailQueue>(&CMailQueue::IMailQueue);
    SetIdleTicks(kIdleTicks);
    itsState = kWaitForGreeting;
    itsOptions = kOptionCALL | kOptionDATA;
    itsCurrentPager.clear();
    itsHasMessage = FALSE;
    itsServerHost[0] = 0;
    itsServerPort = 0;
}

CSNPPPageServer* CSNPPPageConnection::GetPageServer() const {
    return static_cast<CSNPPPageServer*>(GetStreamServer());
}

void CSNPPPageConnection::Dispose() {
    itsHasMessage = FALSE;
    itsCurrentMessage.clear();
    CObject::ForgetCObject(&itsQueue);
    CStreamConnection::Dispose();
}

void CSNPPPageConnection::ConnectTo(const unsigned char* host, UInt16 port) {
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
        if (c == '\r' && i + 1 < data.size() && data[i + 1] == '\n') ++i;
        line += (c == '\r' || c == '\n') ? ' ' : c;
    }
    if (line.size() > kMaxMESSText) line.resize(kMaxMESSText);
    return line;
}

std::string CSNPPPageConnection::PAGEArgument(const std::string& pager) {
    std::string id;
    for (char c : pager)
        if (c != '\r' && c != '\n') id += c;
    bool blank = false;
    for (char c : id) blank = blank || isspace(static_cast<unsigned char>(c));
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
        page.data = CreateMesgData(text, text ? length : 0);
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

SInt32 CSNPPPageConnection::GetServerCode(const char* line) {
    for (int i = 0; i < 3; ++i)
        if (!isdigit(static_cast<unsigned char>(line[i]))) return 0;
    if (isdigit(static_cast<unsigned char>(line[3]))) return 0;
    return (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
}

void CSNPPPageConnection::NotifyReceivedLine(char* line) {
    CStreamConnection::NotifyReceivedLine(line);
    if (GetStreamState() == kStreamDisconnected) return;
    if (Tracing()) gDebug->Printf("Recv'd:  %s\r", line);
    SInt32 code = GetServerCode(line);
    if (code == 421) return;
    switch (itsState) {
        case kWaitForGreeting:
            if (code == 220)
                CheckMesgQueue();
            else
                UnexpectedReply("Connection Establishment", code), SendQUIT();
            break;
        case kWaitForPAGEReply:
            if (code == 250) {
                if (itsOptions & kOptionDATA)
                    SendDATA();
                else
                    SendMESS();
            } else if (code == 550) {
                UnexpectedReply("PAGE", code);
                CheckMesgQueue();
            } else {
                UnexpectedReply("PAGE", code), SendQUIT();
            }
            break;
        case kWaitForMESSReply:
            if (code == 250)
                SendSEND();
            else
                UnexpectedReply("MESS", code), SendQUIT();
            break;
        case kWaitForDATAReply:
            if (code == 354) {
                SendMesg();
            } else if (code == 500) {
                itsOptions &= ~UInt32(kOptionDATA);
                SendMESS();
            } else {
                UnexpectedReply("DATA", code), SendQUIT();
            }
            break;
        case kWaitForMesgReply:
            if (code == 250)
                SendSEND();
            else
                UnexpectedReply("Message", code), SendQUIT();
            break;
        case kWaitForSENDReply:
            CheckMesgQueue();
            break;
        case kWaitForQUITReply:
            if (code != 221) Close();
            break;
    }
}

void CSNPPPageConnection::UnexpectedReply(const char* step, SInt32 code) {
    Str255 pager;
    UString::StdToP(itsCurrentPager, pager);
    GetPageServer()->OtherFailure(this, pager, step, code);
}

void CSNPPPageConnection::CheckMesgQueue() {
    itsHasMessage = FALSE;
    itsCurrentMessage.clear();
    CMailQueue::Message page;
    if (!itsQueue->NextMessage(&page)) {
        SendQUIT();
        return;
    }
    itsHasMessage = TRUE;
    itsCurrentPager = PAGEArgument(page.recipients.empty() ? std::string() : page.recipients[0]);
    itsCurrentMessage = std::move(page.data);
    SendPAGE();
}

// ---------------------------------------------------------------------------
// Commands

void CSNPPPageConnection::WriteSNPPCommand(const std::string& command, const std::string& argument) {
    std::string line = argument.empty() ? command : command + " " + argument;
    if (Tracing()) {
        Str255 c, a;
        UString::StdToP(command, c);
        UString::StdToP(argument, a);
        if (argument.empty())
            gDebug->Printf("Send: %#s\r", c);
        else
            gDebug->Printf("Sent: %#s %#s\r", c, a);
    }
    line += "\r\n";
    WriteBytes(line.data(), SInt32(line.size()));
}

void CSNPPPageConnection::SendPAGE() {
    WriteSNPPCommand("PAGE", itsCurrentPager);
    itsState = kWaitForPAGEReply;
}

void CSNPPPageConnection::SendMESS() {
    WriteSNPPCommand("MESS", MESSText(itsCurrentMessage));
    itsState = kWaitForMESSReply;
}

void CSNPPPageConnection::SendDATA() {
    WriteSNPPCommand("DATA", "");
    itsState = kWaitForDATAReply;
}

void CSNPPPageConnection::SendMesg() {
    std::string text = itsCurrentMessage + "\r\n.\r\n";
    WriteBytes(text.data(), SInt32(text.size()));
    itsState = kWaitForMesgReply;
}

void CSNPPPageConnection::SendSEND() {
    WriteSNPPCommand("SEND", "");
    itsState = kWaitForSENDReply;
}

void CSNPPPageConnection::SendQUIT() {
    WriteSNPPCommand("QUIT", "");
    itsState = kWaitForQUITReply;
}
