// The serial port a modem paging worker dials out on: device lookup, port
// set-up with termios, Hayes modem commands, reads with time limits and
// matching of expected replies. Used by one thread only.
//
// Devices: EnumDevices lists the serial devices the kernel shows under
// /sys/class/tty (ttyS, ttyUSB, ttyACM with a device behind them) as
// "/dev/<name>". A device id is such a path, any absolute path, or a bare
// name taken under /dev. The id comes from the settings a remote
// administrator writes, so the path is first taken without being opened
// (a link is followed to what it names, but nothing of the device's own
// opening is run) and its type checked: only a character device of one of
// the kernel's serial or pseudo-terminal slave drivers (/proc/tty/drivers)
// is then opened, through that same handle, without becoming the
// controlling terminal and without blocking, and kept only when it is a
// terminal. Anything else fails with
// 6 (and a debug line naming it) before a byte is read or written.
//
// Waits (the replies awaited up to 60 s) use the tick clock, which tests
// may replace, in slices of at most 100 ms; before each slice the cancel
// test runs, and when it answers true the wait throws Cancelled, so the
// owner of the thread never waits long for it.
//
// Debug texts go to the debug sink, and only in debug mode. A write may be
// traced in another form (the TAP log-on hides its password).
#pragma once

#include <termios.h>

#include <functional>
#include <string>
#include <vector>

#include "XTypes.h"

class CArray;

class XSocketSerial {
public:
    enum : SInt16 { kDialOK = 0, kDialOpenFailed = 6, kDialFailed = 9, kDialBusy = 12, kDialNoCarrier = 13,
                    kDialNoDialtone = 14 };
    static constexpr UInt32 kSliceMilliseconds = 100;
    static constexpr size_t kMaxReceived = 4096;

    struct Cancelled {};
    using DebugSink = std::function<void(const std::string&)>;
    using CancelTest = std::function<bool()>;

    XSocketSerial(DebugSink debug = nullptr, CancelTest cancelled = nullptr);
    // Hangs up.
    ~XSocketSerial();
    XSocketSerial(const XSocketSerial&) = delete;
    XSocketSerial& operator=(const XSocketSerial&) = delete;

    void SetParameters(UInt32 baud, UInt8 dataBits, UInt8 parity, UInt8 stopBits, UInt8 flowControl,
                       const unsigned char* deviceID, const unsigned char* modemInit, Boolean debug);
    // 0 connected, else 6, 9, 12, 13 or 14. The port stays open after any
    // result but 6 until HangUp.
    SInt16 Dial(const unsigned char* telephoneNumber);
    // "+++ATH0\r" and closed, the saved attributes set back.
    void HangUp();
    Boolean IsOpen() const { return itsFD >= 0; }
    // True when written whole; traced as traceAs when given.
    Boolean Write(const void* bytes, SInt32 length, const char* traceAs = nullptr);
    Boolean Write(const std::string& bytes, const char* traceAs = nullptr) {
        return Write(bytes.data(), SInt32(bytes.size()), traceAs);
    }
    // What the port has now, up to size bytes; 0 for nothing or an error.
    SInt32 Read(void* buffer, SInt32 size);
    // Waits up to seconds for the first text of the list found in what
    // arrived; its index, or -1 when the time ran out (what arrived stays
    // for the next wait). The received bytes up to the end of the match
    // are consumed; the matched bytes go to *matched when given.
    SInt32 ExpectOneOf(const std::vector<std::string>& texts, UInt32 seconds, std::string* matched = nullptr);
    Boolean Expect(const std::string& text, UInt32 seconds) { return ExpectOneOf({text}, seconds) == 0; }
    // Waits the ticks on the tick clock, in slices with the cancel test.
    void WaitTicks(UInt32 ticks);
    // Throws Cancelled when the cancel test says so.
    void TestCancel();

    // The search of ExpectOneOf over received bytes: the index of the first
    // text of the list found anywhere in buffer, which then keeps only
    // what follows the match; -1 leaves it as it is. Texts are not empty.
    static SInt32 MatchOneOf(std::string* buffer, const std::vector<std::string>& texts, std::string* matched);
    // Received bytes beyond the limit drop their oldest part.
    static void AppendReceived(std::string* buffer, const char* bytes, size_t length);
    // Bytes for a trace line: printable ones as they are, others as <XX>.
    static std::string Printable(const void* bytes, SInt32 length);

    // Serial devices as 256-byte length-prefixed strings (see above).
    static CArray* EnumDevices();
    // Tests may name another folder to read in place of /sys/class/tty;
    // nullptr gives it back.
    static void SetDeviceClassFolderOverride(const char* path);
    // True when the device major:minor belongs to a driver of type
    // "serial" or "pty:slave" in drivers (the text of /proc/tty/drivers).
    static Boolean IsSerialTerminal(UInt32 major, UInt32 minor, const std::string& drivers);
    // The path of a device id (a new block the caller frees with free()),
    // or NULL for an empty id or a relative one holding "/" or dots only.
    static char* GetDevicePathFromName(XSocketSerial* port, const unsigned char* name);

private:
    SInt16 OpenSerialPort();
    void CloseSerialPort();
    void DebugMessage(const std::string& text);
    template <typename... Args>
    void DebugPrintf(const char* format, const Args&... args);
    // Sleeps until data may be there, the deadline or one slice.
    void WaitForInput(UInt32 deadline);

    DebugSink itsDebugSink;
    CancelTest itsCancelled;
    UInt8 itsDataBits = 8;
    UInt8 itsParity = 0;
    UInt8 itsStopBits = 1;
    UInt8 itsFlowControl = 0;
    UInt32 itsBaud = 9600;
    std::string itsDevicePath;
    int itsFD = -1;
    struct termios itsSavedAttributes = {};
    std::string itsReceived;
    std::string itsModemInit;
    Boolean itsDebug = FALSE;
};
