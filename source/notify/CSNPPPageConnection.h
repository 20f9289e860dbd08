// One outgoing SNPP (RFC 1861) connection of the paging service
// (CSNPPPageServer) to one paging server, with the pages queued for it. The
// stream base connects; the reply-code base reads the replies, writes the
// commands and keeps the queue (see CReplyCodeConnection for the bounds
// and what is never written); this class runs the dialogue: after the
// greeting, PAGE, then DATA and the text (or MESS with the text on one
// line) and SEND for each queued page, QUIT when the queue is empty.
//
// A server that answers DATA with 500 gets this page and every later page
// of the connection by MESS. A PAGE refused with 550 loses only that page;
// any other refusal, or a reply that cannot be read, ends the dialogue
// with QUIT. Each refusal is one failure line for its page; every page
// still queued when the connection goes is one "none Reply = 0" line. The
// reply to SEND plays no part. 421 is never acted on: the server closes.
//
// Outside text cannot start further commands: the pager identifier loses
// CR and LF, and the MESS line has every CR LF of the formatted text as a
// blank before it is cut to 255 bytes. Main thread only.
#pragma once

#include <string>

#include "CReplyCodeConnection.h"

class CSNPPPageServer;

class CSNPPPageConnection : public CReplyCodeConnection {
public:
    enum SendingState : SInt32 {
        kWaitForGreeting = 1,
        kWaitForPAGEReply = 4,
        kWaitForMESSReply = 5,
        kWaitForDATAReply = 6,
        kWaitForMesgReply = 7,
        kWaitForSENDReply = 8,
        kWaitForQUITReply = 9
    };
    enum : UInt32 { kOptionCALL = 1, kOptionDATA = 2 };
    static constexpr size_t kMaxMESSText = 255;
    static constexpr UInt32 kDebugTraceSNPP = kDebugTrace;

    void IStreamConnection(CStreamServer* server) override;
    void ConnectTo(const unsigned char* host, UInt16 port) override;

    // 0 queued (also for an empty pager identifier: nothing is queued);
    // the stream's error when the connection already failed; -108 when
    // memory runs out.
    SInt16 EnqueueMessage(const unsigned char* pager, const void* text, SInt32 length);

    // Same port and the same host without regard to case.
    Boolean EqualServerAddress(const unsigned char* host, UInt16 port) const;
    // "host:port".
    void GetServerAddress(unsigned char* text) const;
    SendingState GetSendingState() const { return itsState; }
    UInt32 GetOptions() const { return itsOptions; }

    // The formatted text of a page: 7-bit, wrapped at 80 with CR LF line
    // ends, leading dots doubled.
    static std::string CreateMesgData(const void* text, SInt32 length);
    // The MESS argument: CR and LF as blanks, at most 255 bytes.
    static std::string MESSText(const std::string& data);
    // The pager identifier as sent: CR and LF removed, quoted when it
    // holds white space and is not quoted already.
    static std::string PAGEArgument(const std::string& pager);

protected:
    ~CSNPPPageConnection() override = default;

    void HandleReply(SInt32 code, const char* line) override;
    const char* StepName() const override;
    // The failure line names the page in progress, which is then done with.
    void ReportFailure(const char* step, SInt32 code) override;
    void ReportUnsent(const CMailQueue::Message& message) override;
    Boolean IsQuitting() const override { return itsState == kWaitForQUITReply; }
    void SetQuitting() override { itsState = kWaitForQUITReply; }

private:
    CSNPPPageServer* GetPageServer() const;
    void CheckMesgQueue();
    // Writes the command; the state follows only when it was written.
    void Send(const std::string& command, SendingState next);
    void SendMesg();

    SendingState itsState = kWaitForGreeting;
    std::string itsCurrentPager;
    UInt32 itsOptions = kOptionCALL | kOptionDATA;
    Str255 itsServerHost = {0};
    UInt16 itsServerPort = 0;
};
