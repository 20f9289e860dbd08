#include "CMailConnection.h"

#include <cctype>
#include <cstring>
#include <new>

#include "CHandleStream.h"
#include "CLineStream.h"
#include "CMailServer.h"
#include "RMesgDigest5.h"
#include "UBase64.h"
#include "UString.h"
#include "XApplicationFlags.h"

namespace {

std::string Base64(const std::string& bytes) {
    std::string out(size_t(UBase64::LengthAsBase64(SInt32(bytes.size()))), '\0');
    SInt32 n = UBase64::EncodeBase64(bytes.data(), SInt32(bytes.size()), out.data(), SInt32(out.size()));
    out.resize(size_t(n));
    return out;
}

std::string PString(const unsigned char* text) { return std::string(reinterpret_cast<const char*>(text + 1), text[0]); }

}  // namespace

// ---------------------------------------------------------------------------
// The queue

Boolean CMailQueue::NextMessage(Message* message) {
    if (itsMessages.empty()) return FALSE;
    *message = std::move(itsMessages.front());
    itsMessages.pop_front();
    return TRUE;
}

// ---------------------------------------------------------------------------
// Life

void CMailConnection::IStreamConnection(CStreamServer* server) {
    CStreamConnection::IStreamConnection(server);
    itsQueue = New<CMailQueue>(&CMailQueue::IMailQueue);
    // Lines up to the input line arrive whole; a longer one is noticed by
    // the cut count and ends the dialogue.
    SetMaxLineLength(kMaxReplyLine);
    SetIdleTicks(kIdleTicks);
    itsState = kWaitForGreeting;
    itsServerID = 0;
}

CMailServer* CMailConnection::GetMailServer() const { return static_cast<CMailServer*>(GetStreamServer()); }

void CMailConnection::Dispose() {
    if (itsQueue != nullptr) {
        // A message whose dialogue was cut off did not go out either.
        if (itsHasMessage) ReportUnsent(itsMessage);
        itsHasMessage = FALSE;
        CMailQueue::Message message;
        while (itsQueue->NextMessage(&message)) ReportUnsent(message);
        CObject::ForgetCObject(&itsQueue);
    }
    CStreamConnection::Dispose();
}

void CMailConnection::ReportUnsent(const CMailQueue::Message& message) {
    std::string list;
    for (const std::string& r : message.recipients) list += (list.empty() ? "" : ",") + r;
    if (GetMailServer() != nullptr) GetMailServer()->OtherFailure(this, list, "none", 0);
}

// ---------------------------------------------------------------------------
// Queueing

SInt16 CMailConnection::EnqueueMessage(const unsigned char* destinations, const unsigned char* subject,
                                       const void* body, SInt32 bodyLength) {
    SInt16 error = GetStreamError();
    if (error != 0) {
        gDebug->Printf("CMailConnection::EnqueueMessage called when stream status = %d\r", SInt32(error));
        return error;
    }
    std::string to = PString(destinations), topic = PString(subject);
    CMailQueue::Message message;
    message.recipients = UMailText::CopyEmailAddressList(to);
    if (message.recipients.empty()) {
        gDebug->Printf("CMailConnection::EnqueueMessage called with empty email address\r");
        return 0;
    }
    if (to.size() > UMailText::kMaxHeaderText || topic.size() > UMailText::kMaxHeaderText) {
        gDebug->Printf("CMailConnection::EnqueueMessage: destination or subject longer than %ld characters\r",
                       SInt32(UMailText::kMaxHeaderText));
        return 1;
    }
    try {
        UMailText::Header header;
        GetMailServer()->FillHeader(&header);
        header.to = to;
        header.subject = topic;
        message.data = UMailText::CreateEmailData(header, body, bodyLength);
        itsQueue->AddMessage(std::move(message));
    } catch (const std::bad_alloc&) {
        return kErrMemFull;
    } catch (...) {
        XCatchLog();
        return SInt16(XCaughtException());
    }
    return 0;
}

SInt16 CMailConnection::EnqueueMessages(CMailConnection* other) {
    SInt16 error = GetStreamError();
    if (error != 0) return error;
    if (itsQueue->GetCount() != 0) return -1;
    itsQueue->Swap(other->itsQueue);
    return 0;
}

// ---------------------------------------------------------------------------
// Replies

SInt32 CMailConnection::GetServerCode(const char* line, Boolean* continued) {
    *continued = FALSE;
    if (!isdigit((unsigned char)line[0]) || !isdigit((unsigned char)line[1]) || !isdigit((unsigned char)line[2]))
        return 0;
    char fourth = line[3];
    if (fourth != 0 && fourth != ' ' && fourth != '-') return 0;
    *continued = fourth == '-';
    return (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
}

void CMailConnection::NotifyConnected() {
    itsState = kWaitForGreeting;
    CStreamConnection::NotifyConnected();
}

void CMailConnection::NotifyReceivedLine(char* line) {
    CStreamConnection::NotifyReceivedLine(line);
    if (GetStreamState() == kStreamDisconnected) return;
    if ((gDebugFlags & kDebugTraceSMTP) != 0) gDebug->Printf("Recv'd:  %s\r", line);
    Boolean continued = FALSE;
    SInt32 code = GetServerCode(line, &continued);
    UInt32 cuts = GetLineStream()->GetCutCount();
    if (cuts != itsCutCount) {
        itsCutCount = cuts;
        BadReply(code);
        return;
    }
    if (code == 421) return;
    if (continued) {
        if (++itsContinuations > kMaxContinuationLines) {
            BadReply(code);
            return;
        }
        if (itsState == kWaitForEHLOReply && code == 250) NoteAuthLine(line);
        return;
    }
    itsContinuations = 0;
    if (itsState == kWaitForEHLOReply && code == 250) NoteAuthLine(line);
    HandleFinalReply(code, line);
}

void CMailConnection::BadReply(SInt32 code) {
    if (itsState != kWaitForQUITReply) GetMailServer()->OtherFailure(this, itsCurrentRecipient, StepName(), code);
    itsState = kWaitForQUITReply;
    Close();
}

const char* CMailConnection::StepName() const {
    switch (itsState) {
        case kWaitForGreeting: return "Connection Establishment";
        case kWaitForEHLOReply: return "EHLO";
        case kWaitForHELOReply: return "HELO";
        case kWaitForMAILReply: return "MAIL FROM";
        case kWaitForRCPTReply: return "RCPT TO";
        case kWaitForDATAReply: return "DATA";
        case kWaitForMesgReply: return "Message Text";
        case kWaitForQUITReply: return "QUIT";
        case kWaitForRSETReply:
        case kWaitForRSETHELOReply: return "RSET";
        case kWaitForAUTH_PLAINReply: return "AUTH PLAIN";
        case kWaitForAUTH_CRAM_MD5Challenge:
        case kWaitForAUTH_CRAM_MD5Reply: return "AUTH CRAM-MD5";
    }
    return "none";
}

void CMailConnection::NoteAuthLine(const char* line) {
    // "250-AUTH word word" or "250 AUTH ...", any case.
    size_t n = strlen(line);
    if (n <= 9) return;
    if (strncasecmp(line + 4, "auth ", 5) != 0) return;
    std::string words(line + 9);
    size_t at = 0;
    while (at < words.size()) {
        size_t end = words.find(' ', at);
        if (end == std::string::npos) end = words.size();
        std::string word = words.substr(at, end - at);
        if (UString::EqualsCaseInsensC(word.c_str(), "PLAIN")) itsOfferedAuth |= kAuthPLAIN;
        if (UString::EqualsCaseInsensC(word.c_str(), "LOGIN")) itsOfferedAuth |= kAuthLOGIN;
        if (UString::EqualsCaseInsensC(word.c_str(), "CRAM-MD5")) itsOfferedAuth |= kAuthCRAM_MD5;
        at = end + 1;
    }
}

void CMailConnection::HandleFinalReply(SInt32 code, const char* line) {
    switch (itsState) {
        case kWaitForGreeting:
            if (code == 220)
                SendEHLO();
            else
                UnexpectedReply("Connection Establishment", code), SendQUIT();
            break;
        case kWaitForEHLOReply:
            if (code == 250)
                CheckAuthentication();
            else if (code == 500)
                SendRSETHELO();
            else
                UnexpectedReply("EHLO", code), SendQUIT();
            break;
        case kWaitForHELOReply:
            if (code == 250)
                CheckMailQueue();
            else
                UnexpectedReply("HELO", code), SendQUIT();
            break;
        case kWaitForMAILReply:
            if (!itsHasMessage) break;  // a stray reply while nothing is sent
            if (code == 250) {
                SendRCPT();
            } else {
                std::string sender = GetMailServer()->GetReversePath();
                GetMailServer()->MailFromFailed(this, sender, code);
                itsHasMessage = FALSE;
                itsMessage = {};
                SendQUIT();
            }
            break;
        case kWaitForRCPTReply:
            if (code == 250 || code == 251)
                itsAcceptedRecipients++;
            else
                GetMailServer()->RcptUnknown(this, itsCurrentRecipient, code);
            NextRecipient();
            break;
        case kWaitForDATAReply:
            if (code == 354)
                SendMesg();
            else
                UnexpectedReply("DATA", code), SendRSET();
            break;
        case kWaitForMesgReply:
            if (code != 250 && code != 251) UnexpectedReply("Message Text", code);
            // Delivered, or refused and reported: either way it is done.
            itsHasMessage = FALSE;
            itsMessage = {};
            CheckMailQueue();
            break;
        case kWaitForQUITReply:
            if (code != 221) Close();
            break;
        case kWaitForRSETReply:
            if (code == 250)
                CheckMailQueue();
            else
                UnexpectedReply("RSET", code), SendHELO();
            break;
        case kWaitForRSETHELOReply:
            SendHELO();
            break;
        case kWaitForAUTH_PLAINReply:
        case kWaitForAUTH_CRAM_MD5Reply:
            if (code == 235) {
                CheckMailQueue();
            } else {
                std::string user, password;
                GetMailServer()->GetUserPassword(itsServerID, &user, &password);
                GetMailServer()->AuthFailed(this, user, code);
                SendQUIT();
            }
            break;
        case kWaitForAUTH_CRAM_MD5Challenge:
            if (code == 334)
                SendCRAMResponse(line);
            else
                UnexpectedReply("AUTH CRAM-MD5", code), SendQUIT();
            break;
    }
}

void CMailConnection::UnexpectedReply(const char* step, SInt32 code) {
    GetMailServer()->OtherFailure(this, itsCurrentRecipient, step, code);
}

void CMailConnection::CheckAuthentication() {
    if (GetMailServer()->IsPasswordAvailable(itsServerID)) {
        if (itsOfferedAuth & kAuthCRAM_MD5) return SendAUTH_CRAM_MD5();
        if (itsOfferedAuth & kAuthPLAIN) return SendAUTH_PLAIN();
    }
    CheckMailQueue();
}

void CMailConnection::CheckMailQueue() {
    itsHasMessage = FALSE;
    itsMessage = {};
    if (!itsQueue->NextMessage(&itsMessage)) {
        SendQUIT();
        return;
    }
    itsHasMessage = TRUE;
    itsRecipients = itsMessage.recipients;
    itsAcceptedRecipients = 0;
    itsNextRecipient = 1;
    itsCurrentRecipient = itsRecipients.empty() ? std::string() : itsRecipients[0];
    SendMAIL();
}

void CMailConnection::NextRecipient() {
    if (itsNextRecipient < itsRecipients.size()) {
        itsCurrentRecipient = itsRecipients[itsNextRecipient++];
        SendRCPT();
    } else if (itsAcceptedRecipients > 0) {
        SendDATA();
    } else {
        // Nobody takes it: dropped, the queue goes on after the RSET.
        itsHasMessage = FALSE;
        itsMessage = {};
        SendRSET();
    }
}

// ---------------------------------------------------------------------------
// Commands

void CMailConnection::Trace(const std::string& text) {
    if ((gDebugFlags & kDebugTraceSMTP) == 0) return;
    Str255 p;
    UString::CopyFromVoidPtr(text.data(), SInt32(std::min<size_t>(text.size(), 255)), p);
    gDebug->Printf("Sent: %#s\r", p);
}

void CMailConnection::WriteSMTPCommand(const std::string& command, const std::string& argument,
                                       const char* traceAs) {
    std::string line = command + argument;
    if (line.size() > kMaxCommandLine) {
        gDebug->Printf("CMailConnection::WriteSMTPCommand -- cmd line too long.\r");
        line.resize(kMaxCommandLine);
    }
    Trace(traceAs ? std::string(traceAs) : line);
    line += "\r\n";
    WriteBytes(line.data(), SInt32(line.size()));
}

void CMailConnection::WriteSMTPLine(const std::string& line) { WriteBytes(line.data(), SInt32(line.size())); }

void CMailConnection::GetMyDomainName(std::string* name) {
    if (itsDomainName.empty()) {
        Str255 dotted;
        UInt32 a = GetLocalAddress();
        UString::Printf(dotted, "[%ld.%ld.%ld.%ld]", SInt32(a >> 24), SInt32((a >> 16) & 255),
                        SInt32((a >> 8) & 255), SInt32(a & 255));
        itsDomainName = PString(dotted);
    }
    *name = itsDomainName;
}

void CMailConnection::SendEHLO() {
    std::string name;
    GetMyDomainName(&name);
    itsOfferedAuth = 0;
    WriteSMTPCommand("EHLO ", name);
    itsState = kWaitForEHLOReply;
}

void CMailConnection::SendHELO() {
    std::string name;
    GetMyDomainName(&name);
    // No authentication after HELO.
    itsOfferedAuth = 0;
    WriteSMTPCommand("HELO ", name);
    itsState = kWaitForHELOReply;
}

void CMailConnection::SendAUTH_PLAIN() {
    std::string user, password;
    GetMailServer()->GetUserPassword(itsServerID, &user, &password);
    std::string token = Base64(std::string(1, '\0') + user + std::string(1, '\0') + password);
    if (token.size() > 255) {
        GetMailServer()->CredentialsTooLong(this);
        SendQUIT();
        return;
    }
    WriteSMTPCommand("AUTH ", "PLAIN " + token, "AUTH PLAIN ****");
    itsState = kWaitForAUTH_PLAINReply;
}

void CMailConnection::SendAUTH_CRAM_MD5() {
    WriteSMTPCommand("AUTH ", "CRAM-MD5");
    itsState = kWaitForAUTH_CRAM_MD5Challenge;
}

std::string CMailConnection::CramMD5Response(const std::string& user, const std::string& password,
                                             const std::string& challengeBase64) {
    std::string challenge(size_t(UBase64::ApproxLengthAsRawData(SInt32(challengeBase64.size()))), '\0');
    challenge.resize(size_t(UBase64::DecodeBase64(challengeBase64.data(), SInt32(challengeBase64.size()),
                                                  challenge.data(), SInt32(challenge.size()))));
    // HMAC-MD5 (RFC 2104) keyed with the password.
    UInt8 key[64] = {0};
    if (password.size() > 64)
        RMesgDigest5::MakeDigest(password.data(), SInt32(password.size()), key);
    else
        memcpy(key, password.data(), password.size());
    UInt8 pad[64], inner[16], digest[16];
    RMesgDigest5 md5;
    for (int i = 0; i < 64; ++i) pad[i] = UInt8(key[i] ^ 0x36);
    md5.Update(pad, 64);
    md5.Update(challenge.data(), SInt32(challenge.size()));
    md5.Finish(inner);
    md5.Init();
    for (int i = 0; i < 64; ++i) pad[i] = UInt8(key[i] ^ 0x5C);
    md5.Update(pad, 64);
    md5.Update(inner, 16);
    md5.Finish(digest);
    memset(key, 0, sizeof key);
    memset(pad, 0, sizeof pad);
    static const char kHex[] = "0123456789abcdef";
    std::string text = user + " ";
    for (UInt8 b : digest) {
        text += kHex[b >> 4];
        text += kHex[b & 15];
    }
    return Base64(text);
}

void CMailConnection::SendCRAMResponse(const char* line) {
    std::string user, password;
    GetMailServer()->GetUserPassword(itsServerID, &user, &password);
    std::string challenge = strlen(line) > 4 ? std::string(line + 4) : std::string();
    std::string response = CramMD5Response(user, password, challenge);
    if (response.size() > 255) {
        GetMailServer()->CredentialsTooLong(this);
        SendQUIT();
        return;
    }
    Trace("****");
    WriteSMTPLine(response + "\r\n");
    itsState = kWaitForAUTH_CRAM_MD5Reply;
}

void CMailConnection::SendMAIL() {
    std::string sender = GetMailServer()->GetReversePath();
    WriteSMTPCommand("MAIL FROM:", sender);
    itsState = kWaitForMAILReply;
}

void CMailConnection::SendRCPT() {
    WriteSMTPCommand("RCPT TO:", itsCurrentRecipient);
    itsState = kWaitForRCPTReply;
}

void CMailConnection::SendDATA() {
    WriteSMTPCommand("DATA", "");
    itsState = kWaitForDATAReply;
}

void CMailConnection::SendMesg() {
    WriteSMTPLine(itsMessage.data);
    itsState = kWaitForMesgReply;
}

void CMailConnection::SendRSET() {
    WriteSMTPCommand("RSET", "");
    itsState = kWaitForRSETReply;
}

void CMailConnection::SendRSETHELO() {
    WriteSMTPCommand("RSET", "");
    itsState = kWaitForRSETHELOReply;
}

void CMailConnection::SendQUIT() {
    WriteSMTPCommand("QUIT", "");
    itsState = kWaitForQUITReply;
}
