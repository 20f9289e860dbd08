/*
 * Runs the client side of an SMTP dialogue as a state machine: a command is written, itsState
 * names the reply now awaited, and HandleReply chooses the next command from that state and the
 * reply code. EnqueueMessage formats a message before it joins the queue; CheckMailQueue takes one
 * at a time once the session is ready and sends QUIT when none is left. The recipient fields are
 * refilled from itsMessage at the start of a message and steer the RCPT round until DATA or RSET.
 */
#include "CMailConnection.h"

#include <cstring>
#include <new>

#include "CMailServer.h"
#include "RMesgDigest5.h"
#include "UBase64.h"
#include "UString.h"

namespace {

// The buffer gets the predicted length and is then cut to the count the encoder returns.
std::string Base64(const std::string& bytes) {
    std::string out(size_t(UBase64::LengthAsBase64(SInt32(bytes.size()))), '\0');
    SInt32 n = UBase64::EncodeBase64(bytes.data(), SInt32(bytes.size()), out.data(), SInt32(out.size()));
    out.resize(size_t(n));
    return out;
}

}  // namespace

// ---------------------------------------------------------------------------
// Life

void CMailConnection::IStreamConnection(CStreamServer* server) {
    CReplyCodeConnection::IStreamConnection(server);
    SetProtocol("SMTP", kMaxCommandLine);
    itsState = kWaitForGreeting;
    // No server chosen yet. CMailServer sets 1 or 2 before it connects; left at 0, the credential
    // lookup would read the backup server's text.
    itsServerID = 0;
}

// The cast holds because CMailServer::AllocStreamConnection is what creates this class.
CMailServer* CMailConnection::GetMailServer() const { return static_cast<CMailServer*>(GetStreamServer()); }

// Joins the recipients with commas, as in "a,b,c", so that one message gives one failure line.
// Step "none" and code 0 stand for a message with no reply to blame.
void CMailConnection::ReportUnsent(const CMailQueue::Message& message) {
    std::string list;
    for (const std::string& r : message.recipients) list += (list.empty() ? "" : ",") + r;
    if (GetMailServer() != nullptr) GetMailServer()->OtherFailure(this, list, "none", 0);
}

// Names the recipient asked last: empty before the first message, and for DATA or the message text
// the last of the list rather than all of them.
void CMailConnection::ReportFailure(const char* step, SInt32 code) {
    GetMailServer()->OtherFailure(this, itsCurrentRecipient, step, code);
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
    std::string to = UString::PToStd(destinations), topic = UString::PToStd(subject);
    CMailQueue::Message message;
    message.recipients = UMailText::CopyEmailAddressList(to);
    // Tested before the length, so an overlong text without a usable address returns 0 and not 1.
    if (message.recipients.empty()) {
        gDebug->Printf("CMailConnection::EnqueueMessage called with empty email address\r");
        return 0;
    }
    if (to.size() > UMailText::kMaxHeaderText || topic.size() > UMailText::kMaxHeaderText) {
        gDebug->Printf("CMailConnection::EnqueueMessage: destination or subject longer than %ld characters\r",
                       SInt32(UMailText::kMaxHeaderText));
        return 1;
    }
    // Formatting and queueing may throw, and the caller expects a code. AddMessage is the last
    // step, so a failure while formatting leaves the queue as it was.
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
    // The swap gives this connection's queue to other. Were it not empty, its messages would move
    // to the connection that is being given up.
    if (itsQueue->GetCount() != 0) return -1;
    itsQueue->Swap(other->itsQueue);
    return 0;
}

// ---------------------------------------------------------------------------
// Replies

void CMailConnection::NotifyConnected() {
    // An SMTP server speaks first, so no command is sent here; the dialogue starts when the 220
    // greeting reaches HandleReply.
    itsState = kWaitForGreeting;
    CReplyCodeConnection::NotifyConnected();
}

void CMailConnection::HandleContinuation(SInt32 code, const char* line) {
    // An EHLO reply has several lines: "250-" lines arrive here, the final "250 " line in
    // HandleReply. Both pass through NoteAuthLine, as AUTH can stand on either.
    if (itsState == kWaitForEHLOReply && code == 250) NoteAuthLine(line);
}

// Names the awaited step for failure lines. The two RSET waits share a name, as do the two halves
// of CRAM-MD5, so such a line does not tell them apart.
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
    // Code and separator take 4 characters and "AUTH " takes 5, so the words start at offset 9:
    // "250-AUTH PLAIN LOGIN" leaves "PLAIN LOGIN". A line of 9 characters or fewer has no word to
    // read.
    if (n <= 9) return;
    if (strncasecmp(line + 4, "auth ", 5) != 0) return;
    std::string words(line + 9);
    size_t at = 0;
    while (at < words.size()) {
        // Two spaces in a row give an empty word, which matches no name. For the last word end is
        // the full size, so the step past it ends the loop.
        size_t end = words.find(' ', at);
        if (end == std::string::npos) end = words.size();
        std::string word = words.substr(at, end - at);
        if (UString::EqualsCaseInsensC(word.c_str(), "PLAIN")) itsOfferedAuth |= kAuthPLAIN;
        if (UString::EqualsCaseInsensC(word.c_str(), "LOGIN")) itsOfferedAuth |= kAuthLOGIN;
        if (UString::EqualsCaseInsensC(word.c_str(), "CRAM-MD5")) itsOfferedAuth |= kAuthCRAM_MD5;
        at = end + 1;
    }
}

void CMailConnection::HandleReply(SInt32 code, const char* line) {
    // Must come before the switch: CheckAuthentication reads the flags, and this last line may be
    // the one that carries AUTH.
    if (itsState == kWaitForEHLOReply && code == 250) NoteAuthLine(line);
    switch (itsState) {
        case kWaitForGreeting:
            if (code == 220)
                SendEHLO();
            else
                ReportFailure("Connection Establishment", code), Send("QUIT", kWaitForQUITReply);
            break;
        case kWaitForEHLOReply:
            // 500 means the server does not know EHLO. That is no failure yet: RSET, then HELO, is
            // tried before anything is reported.
            if (code == 250)
                CheckAuthentication();
            else if (code == 500)
                Send("RSET", kWaitForRSETHELOReply);
            else
                ReportFailure("EHLO", code), Send("QUIT", kWaitForQUITReply);
            break;
        case kWaitForHELOReply:
            if (code == 250)
                CheckMailQueue();
            else
                ReportFailure("HELO", code), Send("QUIT", kWaitForQUITReply);
            break;
        case kWaitForMAILReply:
            if (!itsHasMessage) break;  // a stray reply while nothing is sent
            if (code == 250) {
                SendRCPT();
            } else {
                std::string sender = GetMailServer()->GetReversePath();
                GetMailServer()->MailFromFailed(this, sender, code);
                // MailFromFailed has already reported this message. Dropping it keeps it from
                // being reported again as unsent when the connection is disposed.
                DropMessage();
                Send("QUIT", kWaitForQUITReply);
            }
            break;
        case kWaitForRCPTReply:
            // 251 means the server will forward the mail, which counts as accepted. Replies 250,
            // 550, 251 for three recipients leave a count of 2: one is reported and the message
            // still goes to the others.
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
                ReportFailure("DATA", code), Send("RSET", kWaitForRSETReply);
            break;
        case kWaitForMesgReply:
            if (code != 250 && code != 251) ReportFailure("Message Text", code);
            // Delivered, or refused and reported: either way it is done.
            DropMessage();
            // The session stays open, so the next queued message starts at MAIL without a new
            // greeting.
            CheckMailQueue();
            break;
        case kWaitForQUITReply:
            // After 221 the server closes the connection; after another answer this end must do
            // it.
            if (code != 221) Close();
            break;
        case kWaitForRSETReply:
            // HELO also clears the server's mail transaction, so it serves as the second way to a
            // fresh start when RSET is refused.
            if (code == 250)
                CheckMailQueue();
            else
                ReportFailure("RSET", code), SendHELO();
            break;
        case kWaitForRSETHELOReply:
            // Any code leads on, because the reply to HELO decides whether the session can
            // continue.
            SendHELO();
            break;
        case kWaitForAUTH_PLAINReply:
        case kWaitForAUTH_CRAM_MD5Reply:
            if (code == 235) {
                CheckMailQueue();
            } else {
                // GetUserPassword fills both strings, but the report takes just the user name.
                std::string user, password;
                GetMailServer()->GetUserPassword(itsServerID, &user, &password);
                GetMailServer()->AuthFailed(this, user, code);
                Send("QUIT", kWaitForQUITReply);
            }
            break;
        case kWaitForAUTH_CRAM_MD5Challenge:
            // 334 carries the Base64 challenge in the rest of the line.
            if (code == 334)
                SendCRAMResponse(line);
            else
                ReportFailure("AUTH CRAM-MD5", code), Send("QUIT", kWaitForQUITReply);
            break;
    }
}

// Called after the last EHLO line, when the offers are complete. CRAM-MD5 is preferred because it
// sends a digest, while PLAIN sends the password itself in Base64. Without credentials, or when
// neither is offered, mail is tried without a login and the server may refuse the recipients with
// 530.
void CMailConnection::CheckAuthentication() {
    if (GetMailServer()->IsPasswordAvailable(itsServerID)) {
        if (itsOfferedAuth & kAuthCRAM_MD5) return Send("AUTH CRAM-MD5", kWaitForAUTH_CRAM_MD5Challenge);
        if (itsOfferedAuth & kAuthPLAIN) return SendAUTH_PLAIN();
    }
    CheckMailQueue();
}

void CMailConnection::CheckMailQueue() {
    if (!TakeNextMessage()) {
        Send("QUIT", kWaitForQUITReply);
        return;
    }
    itsRecipients = itsMessage.recipients;
    itsAcceptedRecipients = 0;
    // Recipient 0 is already current and goes out after the MAIL reply, so NextRecipient continues
    // at 1. With two recipients it sends index 1, then finds 2 equal to the size and goes on to
    // DATA.
    itsNextRecipient = 1;
    itsCurrentRecipient = itsRecipients.empty() ? std::string() : itsRecipients[0];
    SendMAIL();
}

// Runs after each RCPT reply, accepted or not. DATA is sent when the list is used up and at least
// one recipient was accepted.
void CMailConnection::NextRecipient() {
    if (itsNextRecipient < itsRecipients.size()) {
        itsCurrentRecipient = itsRecipients[itsNextRecipient++];
        SendRCPT();
    } else if (itsAcceptedRecipients > 0) {
        Send("DATA", kWaitForDATAReply);
    } else {
        // Nobody takes it: dropped, the queue goes on after the RSET.
        DropMessage();
        Send("RSET", kWaitForRSETReply);
    }
}

// ---------------------------------------------------------------------------
// Commands

void CMailConnection::Send(const std::string& command, SendingState next, const char* traceAs) {
    if (WriteCommand(command, traceAs)) itsState = next;
}

void CMailConnection::GetMyDomainName(std::string* name) {
    if (itsDomainName.empty()) {
        Str255 dotted;
        UInt32 a = GetLocalAddress();
        UString::Printf(dotted, "[%ld.%ld.%ld.%ld]", SInt32(a >> 24), SInt32((a >> 16) & 255),
                        SInt32((a >> 8) & 255), SInt32(a & 255));
        itsDomainName = UString::PToStd(dotted);
    }
    *name = itsDomainName;
}

void CMailConnection::SendEHLO() {
    std::string name;
    GetMyDomainName(&name);
    // Cleared before the command, so the flags hold just what this reply offers.
    itsOfferedAuth = 0;
    Send("EHLO " + name, kWaitForEHLOReply);
}

void CMailConnection::SendHELO() {
    std::string name;
    GetMyDomainName(&name);
    // No authentication after HELO.
    itsOfferedAuth = 0;
    Send("HELO " + name, kWaitForHELOReply);
}

void CMailConnection::SendAUTH_PLAIN() {
    std::string user, password;
    GetMailServer()->GetUserPassword(itsServerID, &user, &password);
    // PLAIN wants an authorization name, user and password separated by zero bytes; the first is
    // left empty. User "ann" with password "pw" gives 1 + 3 + 1 + 2 = 7 bytes. The zero bytes are
    // built by count because a "\0" literal would add nothing.
    std::string token = Base64(std::string(1, '\0') + user + std::string(1, '\0') + password);
    if (token.size() > 255) {
        GetMailServer()->CredentialsTooLong(this);
        Send("QUIT", kWaitForQUITReply);
        return;
    }
    Send("AUTH PLAIN " + token, kWaitForAUTH_PLAINReply, "AUTH PLAIN ****");
}

std::string CMailConnection::CramMD5Response(const std::string& user, const std::string& password,
                                             const std::string& challengeBase64) {
    // Sized by an upper estimate, then cut to the decoded count, since extra bytes would change
    // the digest.
    std::string challenge(size_t(UBase64::ApproxLengthAsRawData(SInt32(challengeBase64.size()))), '\0');
    challenge.resize(size_t(UBase64::DecodeBase64(challengeBase64.data(), SInt32(challengeBase64.size()),
                                                  challenge.data(), SInt32(challenge.size()))));
    // HMAC-MD5 (RFC 2104) keyed with the password.
    UInt8 key[64] = {0};
    // HMAC needs a 64-byte key. A longer password is replaced by its 16-byte MD5 digest; in both
    // cases the rest of the key stays zero.
    if (password.size() > 64)
        RMesgDigest5::MakeDigest(password.data(), SInt32(password.size()), key);
    else
        memcpy(key, password.data(), password.size());
    UInt8 pad[64], inner[16], digest[16];
    RMesgDigest5 md5;
    // The inner digest covers the key masked with 0x36, followed by the challenge.
    for (int i = 0; i < 64; ++i) pad[i] = UInt8(key[i] ^ 0x36);
    md5.Update(pad, 64);
    md5.Update(challenge.data(), SInt32(challenge.size()));
    md5.Finish(inner);
    // Restarts the same object for the outer digest, which covers the key masked with 0x5C and the
    // 16 inner bytes.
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
        // High half first: 0xA3 becomes "a3".
        text += kHex[b >> 4];
        text += kHex[b & 15];
    }
    return Base64(text);
}

void CMailConnection::SendCRAMResponse(const char* line) {
    std::string user, password;
    GetMailServer()->GetUserPassword(itsServerID, &user, &password);
    // Skips "334 ". A line with nothing after the code gives an empty challenge, which is still
    // answered.
    std::string challenge = strlen(line) > 4 ? std::string(line + 4) : std::string();
    std::string response = CramMD5Response(user, password, challenge);
    // Depends on the user name alone, as the digest is 32 digits for any password. A 156-character
    // name gives 156 + 1 + 32 = 189 bytes, or 252 in Base64, and still fits.
    if (response.size() > 255) {
        GetMailServer()->CredentialsTooLong(this);
        Send("QUIT", kWaitForQUITReply);
        return;
    }
    // Bounded above and never cut: a cut response is a wrong one.
    if (WriteCommand(response, "****", FALSE)) itsState = kWaitForAUTH_CRAM_MD5Reply;
}

void CMailConnection::SendMAIL() { Send("MAIL FROM:" + GetMailServer()->GetReversePath(), kWaitForMAILReply); }

void CMailConnection::SendRCPT() { Send("RCPT TO:" + itsCurrentRecipient, kWaitForRCPTReply); }

void CMailConnection::SendMesg() {
    // The message data is no command: its lines were made safe by the
    // formatter and end in the terminator.
    WriteBytes(itsMessage.data.data(), SInt32(itsMessage.data.size()));
    itsState = kWaitForMesgReply;
}
