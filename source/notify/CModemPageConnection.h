// Delivers the pages of one modem paging service. The main thread only
// queues pages (EnqueueMessage) and settings (ReloadServiceInfo); a worker
// thread of the connection's own dials the service with the local modem
// (XSocketSerial), logs on to the paging terminal with TAP, sends each
// page as TAP blocks, signs off and hangs up. Pages that follow each other
// closely go out in one call: the call ends at the first pass of the
// worker that finds no page waiting.
//
// The two threads meet in two queues of 64 owned elements (pages and
// control messages to the worker; reports back, drained by Poll on the
// main thread into debug output or "ERR!" event lines; each element has
// one owner at a time, see XPOwnedQueue), in the pending
// settings under the connection's mutex, and in the stop flag. The worker
// is never cancelled: Dispose sets the flag under the mutex, queues
// "CANCEL THREAD" and joins; every wait of the worker lasts at most 100 ms
// before it looks at the flag, so Dispose returns promptly even while a
// reply is awaited for a minute. Control messages are marked as such in
// their element: a pager number that spells one is still a page.
//
// Text for a pager is made 7-bit first, then the bytes TAP and the line
// give meaning to (STX, ETX, EOT, LF, CR, ETB, SUB, ESC, US) become
// blanks, so no text (a device's Mac Roman name included) can end a field
// or a block. The TAP password is never traced: the log-on shows as
// "<1B>PG1****<0D>". A log-on or a block the terminal keeps asking for
// again is sent at most 4 times.
#pragma once

#include <string>
#include <vector>

#include "CModemPageService.h"
#include <memory>

#include "XPMutex.h"
#include "XPOwnedQueue.h"
#include "XPThread.h"

class XSocketSerial;

class CModemPageConnection : public CObject {
public:
    enum CallState : SInt32 { kOnHook = 1, kCallOpen = 4 };
    enum : SInt16 {
        kReportLineError = 6,
        kReportDialError = 9,
        kReportBusy = 12,
        kReportNoCarrier = 13,
        kReportNoDialtone = 14,
        kReportDebug = 98,
        kReportLogOn = 100,
        kReportMessage = 101,
        kReportSignOff = 102,
        kReportInternal = 103,
        kReportQueue = 104,
        kReportDebugAlways = 198
    };
    static constexpr UInt32 kQueueCapacity = 64;
    static constexpr UInt32 kDialAttempts = 3;
    static constexpr UInt32 kRedialTicks = 600;
    static constexpr SInt32 kMaxBlockText = 248;
    static constexpr SInt32 kMaxSends = 4;

    void IModemPageConnection(const modemPageServiceInfo& settings);
    // Stops and joins the worker, then reports what it left queued.
    void Dispose() override;

    // 0 (also when the queue is full: the page is dropped with an event
    // line); -1 for an empty pager number.
    SInt16 EnqueueMessage(const unsigned char* pagerNumber, const void* text, SInt32 length);
    // "START DEBUG MODE", "STOP DEBUG MODE", "UPDATE SERVICE INFO" or
    // "CANCEL THREAD".
    void EnqueueControl(const char* control);
    void ReloadServiceInfo(const modemPageServiceInfo& settings);
    UInt32 GetServiceID() const { return itsActiveServiceID; }
    // The worker's reports, oldest first.
    void Poll();

    // The text a page carries (see above).
    static std::string TranslateTAPText(const void* text, SInt32 length);
    // The blocks of one page, each with its checksum and CR.
    static std::vector<std::string> MakeTAPBlocks(const std::string& pagerNumber, const std::string& text);
    // Low 7 bits of each byte summed, low 12 bits of the sum.
    static UInt32 CalcTAPChecksum(const void* bytes, SInt32 length);
    // The event line of a report code ("%#s" the pager number, "%d" the
    // code).
    static const char* ReportFormat(SInt16 code);

protected:
    ~CModemPageConnection() override = default;

private:
    // A page, or a control message to the worker.
    struct Element {
        Boolean control = FALSE;
        std::string pager;  // the pager number, or the control text
        std::string text;
    };
    // A report to the main thread: a pager number and its code, or debug
    // text.
    struct Report {
        std::string text;
        SInt16 code = 0;
    };

    void LaunchThread();
    Boolean PostControl(const char* control);
    static void* ThreadFunc(void* connection);
    void ThreadLoop();
    void Pass(XSocketSerial* port);
    Boolean IsStopping();
    void SendReport(const std::string& text, SInt16 code);
    void Debug(const std::string& text) { SendReport(text, kReportDebugAlways); }
    Boolean StartTAPSession(XSocketSerial* port);
    Boolean SendTAPMessage(XSocketSerial* port);
    Boolean SignoffTAPSession(XSocketSerial* port);

    // Worker side.
    modemPageServiceInfo itsActive;
    std::string itsCurrentPager;
    std::string itsCurrentMessage;
    Boolean itsHasMessage = FALSE;
    CallState itsCallState = kOnHook;
    Boolean itsDebugMode = FALSE;

    // Shared.
    XPMutex itsMutex;
    modemPageServiceInfo itsPending;
    Boolean itsStopping = FALSE;
    std::unique_ptr<XPOwnedQueue<Element>> itsMessages;
    std::unique_ptr<XPOwnedQueue<Report>> itsReports;

    // Main side.
    UInt32 itsActiveServiceID = 0;
    XPThread itsThread;
};
