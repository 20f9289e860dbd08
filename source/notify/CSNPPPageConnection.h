// One outgoing SNPP (RFC 1861) connection of the paging service
// (CSNPPPageServer) to one paging server, with the pages queued for it. The
// stream base connects, reads reply lines and writes; this class runs the
// dialogue: after the greeting, PAGE, then DATA and the text (or MESS with
// the text on one line) and SEND for each queued page, QUIT when the queue
// is empty.
//
// A server that answers DATA with 500 gets this page and every later page
// of the connection by MESS. A PAGE refused with 550 loses only that page;
// any other refusal ends the dialogue with QUIT, and the pages still queued
// are dropped when the connection goes. The reply to SEND plays no part.
// 421 is never acted on: the server closes.
//
// Outside text cannot start further commands: the pager identifier loses
// CR and LF, and the MESS line has every CR LF of the formatted text as a
// blank before it is cut to 255 bytes. Main thread only.
#pragma once

#include <string>

#include "CMailConnection.h"

class CSNPPPageServer;

class CSNPPPageConnection : public CStreamConnection {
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
    static constexpr UInt32 kIdleTicks = 14400;
    static constexpr size_t kMaxMESSText = 255;
    static constexpr UInt32 kDebugTraceSNPP = 0x40;

    void IStreamConnection(CStreamServer* server) override;
    // Drops every page still queued, without a report.
    void Dispose() override;
    void ConnectTo(const unsigned char* host, UInt16 port) override;
    void NotifyReceivedLine(char* line) override;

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
    SInt32 GetQueuedCount() const { return itsQueue ? itsQueue->GetCount() : 0; }

    // The three-digit code of a reply line; 0 for a line without one.
    static SInt32 GetServerCode(const char* line);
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

private:
    CSNPPPageServer* GetPageServer() const;
    void CheckMesgQueue();
    void UnexpectedReply(const char* step, SInt32 code);
    void WriteSNPPCommand(const std::string& command, const std::string& argument);
    void SendPAGE();
    void SendMESS();
    void SendDATA();
    void SendMesg();
    void SendSEND();
    void SendQUIT();

    SendingState itsState = kWaitForGreeting;
    CMailQueue* itsQueue = nullptr;
    std::string itsCurrentPager;
    Boolean itsHasMessage = FALSE;
    std::string itsCurrentMessage;
    UInt32 itsOptions = kOptionCALL | kOptionDATA;
    Str255 itsServerHost = {0};
    UInt16 itsServerPort = 0;
};
