/*
 * Dials a number through a modem on a serial line and exchanges bytes with it. SetParameters
 * stores the settings. Dial then opens the port, sends the modem commands and turns the awaited
 * reply into a result code. The descriptor itsFD is the shared state: it is negative while the
 * port is closed, and reading, writing and waiting test it. Arriving bytes collect in itsReceived,
 * where ExpectOneOf searches them; what a match leaves over stays for the next wait, and opening
 * the port empties it. Cancelled passes through Dial uncaught and leaves the port open until
 * HangUp or the destructor.
 */
#include "XSocketSerial.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "CArray.h"
#include "UString.h"
#include "XDateTime.h"
#include "XPlatform.h"

namespace {

// 38400 has no case of its own: it is reached through the default, as is any rate not listed. A
// rate of 0 therefore never becomes B0, which would ask the driver to drop the line.
speed_t SpeedOf(UInt32 baud) {
    switch (baud) {
        case 50: return B50;
        case 75: return B75;
        case 110: return B110;
        case 134: return B134;
        case 150: return B150;
        case 200: return B200;
        case 300: return B300;
        case 600: return B600;
        case 1200: return B1200;
        case 1800: return B1800;
        case 2400: return B2400;
        case 4800: return B4800;
        case 9600: return B9600;
        case 19200: return B19200;
        default: return B38400;
    }
}

// Shared by the whole process; empty means /sys/class/tty is read.
std::string gDeviceClassFolderOverride;

// A file that cannot be opened gives an empty string. IsSerialTerminal then finds no driver in it,
// and OpenSerialPort refuses the device.
std::string ReadTTYDrivers() {
    std::ifstream in("/proc/tty/drivers");
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// With position 0, rfind tests just the start of the name: "ttyS0" passes, "tty1" does not.
bool IsSerialName(const std::string& name) {
    return name.rfind("ttyS", 0) == 0 || name.rfind("ttyUSB", 0) == 0 || name.rfind("ttyACM", 0) == 0;
}

}  // namespace

XSocketSerial::XSocketSerial(DebugSink debug, CancelTest cancelled)
    : itsDebugSink(std::move(debug)), itsCancelled(std::move(cancelled)) {
    itsReceived.reserve(1024);
}

XSocketSerial::~XSocketSerial() {
    // The test keeps HangUp from tracing a missing descriptor for a port that is already closed.
    if (itsFD >= 0) HangUp();
}

// The sink goes before gDebug; with neither of them set the text is dropped.
void XSocketSerial::DebugMessage(const std::string& text) {
    if (!itsDebug) return;
    if (itsDebugSink)
        itsDebugSink(text);
    else if (gDebug)
        gDebug->PrintPtr(text.data(), SInt32(text.size()));
}

// The text passes through a length-prefixed Str255, which has room for 255 characters. Traces of
// port data can be longer, so Read and Write build a std::string and call DebugMessage directly.
template <typename... Args>
void XSocketSerial::DebugPrintf(const char* format, const Args&... args) {
    if (!itsDebug) return;
    Str255 text;
    UString::Printf(text, format, args...);
    DebugMessage(UString::PToStd(text));
}

// "<" is written as a code too, so a code in the trace cannot be confused with received text:
// "OK\r" becomes "OK<0D>" and "<" becomes "<3C>".
std::string XSocketSerial::Printable(const void* bytes, SInt32 length) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    const UInt8* p = static_cast<const UInt8*>(bytes);
    for (SInt32 i = 0; i < length; ++i) {
        if (p[i] >= 0x20 && p[i] < 0x7F && p[i] != '<') {
            out += char(p[i]);
        } else {
            out += '<';
            out += kHex[p[i] >> 4];
            out += kHex[p[i] & 15];
            out += '>';
        }
    }
    return out;
}

// ---------------------------------------------------------------------------
// Devices

void XSocketSerial::SetDeviceClassFolderOverride(const char* path) {
    gDeviceClassFolderOverride = path ? path : "";
}

// The caller owns the array. A folder that cannot be opened gives an empty array, not an error.
CArray* XSocketSerial::EnumDevices() {
    CArray* devices = New<CArray>(&CArray::IArray, SInt32(sizeof(Str255)));
    std::vector<std::string> names;
    const std::string folder = gDeviceClassFolderOverride.empty() ? "/sys/class/tty" : gDeviceClassFolderOverride;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* e = readdir(dir)) {
            std::string name = e->d_name;
            if (!IsSerialName(name)) continue;
            struct stat st;
            // Only ports with hardware (or a driver's device) behind them.
            if (stat((folder + "/" + name + "/device").c_str(), &st) != 0) continue;
            names.push_back("/dev/" + name);
        }
        closedir(dir);
    }
    // readdir promises no order. The sort goes by bytes, so ttyS10 comes before ttyS2.
    std::sort(names.begin(), names.end());
    try {
        for (const std::string& name : names) {
            Str255 entry = {0};
            // The length byte can count to 255 at most, so a longer name is cut there.
            UString::CopyFromVoidPtr(name.data(), SInt32(std::min<size_t>(name.size(), 255)), entry);
            devices->InsertAtEnd(entry);
        }
    } catch (...) {
        // The caller never gets the array when an insert throws, so it is let go here before the
        // exception goes on.
        CObject::ForgetCObject(&devices);
        throw;
    }
    return devices;
}

// "ttyS0" becomes "/dev/ttyS0" and "/dev/ttyUSB0" stays as it is, while "serial/x" and ".." give
// nullptr. An absolute path may lie outside /dev; what it leads to is checked in OpenSerialPort.
char* XSocketSerial::GetDevicePathFromName(XSocketSerial*, const unsigned char* name) {
    std::string id = UString::PToStd(name);
    std::string path;
    if (!id.empty() && id[0] == '/')
        path = id;
    else if (!id.empty() && id.find('/') == std::string::npos && id != "." && id != "..")
        path = "/dev/" + id;
    else
        return nullptr;
    // malloc, because the caller releases the block with free(); the extra byte holds the closing
    // zero.
    char* block = static_cast<char*>(malloc(path.size() + 1));
    XThrowIfNULL(block);
    memcpy(block, path.c_str(), path.size() + 1);
    return block;
}

// Stores the values without touching an open port: line settings take effect at the next
// OpenSerialPort, the debug flag at once.
void XSocketSerial::SetParameters(UInt32 baud, UInt8 dataBits, UInt8 parity, UInt8 stopBits, UInt8 flowControl,
                                  const unsigned char* deviceID, const unsigned char* modemInit, Boolean debug) {
    itsBaud = baud;
    itsDataBits = dataBits;
    itsParity = parity;
    itsStopBits = stopBits;
    itsFlowControl = flowControl;
    itsDebug = debug;
    itsModemInit = UString::PToStd(modemInit);
    // Emptied first, so an id without a usable path does not leave the previous device in place;
    // OpenSerialPort then fails with ENOENT.
    itsDevicePath.clear();
    if (char* path = GetDevicePathFromName(this, deviceID)) {
        itsDevicePath = path;
        free(path);
    }
}

// ---------------------------------------------------------------------------
// The port

Boolean XSocketSerial::IsSerialTerminal(UInt32 major, UInt32 minor, const std::string& drivers) {
    // Takes the driver table line by line. For a line "serial /dev/ttyS 4 64-95 serial", device
    // 4:64 lies in the range 64 to 95 and gives TRUE; 4:10 does not, and the search goes on.
    size_t at = 0;
    while (at < drivers.size()) {
        size_t end = drivers.find('\n', at);
        // A last line without a newline ends at the text's end; at then passes the size and the
        // loop stops.
        if (end == std::string::npos) end = drivers.size();
        std::istringstream line(drivers.substr(at, end - at));
        at = end + 1;
        std::string name, node, majorText, minors, type;
        if (!(line >> name >> node >> majorText >> minors >> type)) continue;
        // Only lines to a modem: not the controlling terminal, the console
        // or the pty multiplexer ("system"), not a pty master.
        if (type != "serial" && type != "pty:slave") continue;
        char* stop = nullptr;
        unsigned long driverMajor = strtoul(majorText.c_str(), &stop, 10);
        if (*stop != 0 || driverMajor != major) continue;
        // A single minor such as "5" has no dash, so low and high are both 5.
        unsigned long low = strtoul(minors.c_str(), &stop, 10), high = low;
        if (*stop == '-') high = strtoul(stop + 1, &stop, 10);
        if (*stop != 0) continue;
        if (minor >= low && minor <= high) return TRUE;
    }
    return FALSE;
}

// Returns 0 with itsFD open and set up, or kDialOpenFailed with both descriptors closed and itsFD
// at -1. The error number is passed to fail by value, so the close calls there cannot change what
// is reported.
SInt16 XSocketSerial::OpenSerialPort() {
    const char* path = itsDevicePath.c_str();
    int handle = -1;
    auto fail = [&](const char* format, int error) {
        DebugPrintf(format, path, strerror(error), SInt32(error));
        if (itsFD >= 0) close(itsFD);
        if (handle >= 0) close(handle);
        itsFD = -1;
        return SInt16(kDialOpenFailed);
    };
    // A settings mistake rather than a line fault: said even outside debug
    // mode.
    auto refuse = [&]() {
        // DebugMessage drops texts while itsDebug is off, so the flag is raised for this one
        // message and then put back.
        Boolean debug = itsDebug;
        itsDebug = TRUE;
        SInt16 result = fail("Device %s is not a serial line or terminal; it was not opened. (%s)(%d).\r", ENOTTY);
        itsDebug = debug;
        return result;
    };
    if (itsDevicePath.empty()) return fail("Error opening device %s. (%s)(%d).\r", ENOENT);
    // The device is looked at before it is opened for use: opening a
    // device can itself act (a FIFO's writer wakes, a watchdog starts), so
    // a path-only handle, which opens nothing, is asked first. A link is
    // followed (operators name modems by their stable links under
    // /dev/serial): what it leads to is what is checked and opened.
    handle = open(path, O_PATH | O_CLOEXEC);
    if (handle < 0) return fail("Error opening device %s. (%s)(%d).\r", errno);
    struct stat st;
    if (fstat(handle, &st) != 0) return fail("Error opening device %s. (%s)(%d).\r", errno);
    if (!S_ISCHR(st.st_mode) || !IsSerialTerminal(major(st.st_rdev), minor(st.st_rdev), ReadTTYDrivers()))
        return refuse();
    // The same device, not whatever the path names by now.
    const std::string again = "/proc/self/fd/" + std::to_string(handle);
    // O_NONBLOCK keeps the open from waiting for a carrier, which a modem that has not dialled
    // does not have. The flag is cleared again below.
    itsFD = open(again.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (itsFD < 0) return fail("Error opening device %s. (%s)(%d).\r", errno);
    close(handle);
    // Marks the handle as gone, so a later fail does not close the same number twice.
    handle = -1;
    struct stat opened;
    if (fstat(itsFD, &opened) != 0) return fail("Error opening device %s. (%s)(%d).\r", errno);
    if (opened.st_rdev != st.st_rdev || !S_ISCHR(opened.st_mode) || !isatty(itsFD)) return refuse();
    // From here on, further opens of the terminal by ordinary processes fail until CloseSerialPort
    // lifts this.
    if (ioctl(itsFD, TIOCEXCL) != 0) return fail("Cannot gain exclusive access to device %s. (%s)(%d).\r", errno);
    // Writes should block until the driver takes bytes, since Write treats EAGAIN as an error.
    // Reads still return at once because of VMIN and VTIME below.
    int flags = fcntl(itsFD, F_GETFL);
    if (flags < 0 || fcntl(itsFD, F_SETFL, flags & ~O_NONBLOCK) != 0)
        return fail("Error clearing O_NDELAY for device %s. (%s)(%d).\r", errno);
    if (tcgetattr(itsFD, &itsSavedAttributes) != 0)
        return fail("Error getting TTY attributes for device %s. (%s)(%d).\r", errno);

    struct termios t = itsSavedAttributes;
    t.c_iflag |= IGNBRK;
    // Without the CR and NL translations, "\r" and "\n" arrive as the modem sent them. IXON and
    // IXOFF are cleared here and set again below when software flow control is chosen.
    t.c_iflag &= ~tcflag_t(ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
    if (itsDataBits == 7) t.c_iflag |= ISTRIP;
    t.c_oflag = 0;
    // CLOCAL ignores the carrier line, so commands can be exchanged before a connection exists.
    t.c_cflag |= CREAD | CLOCAL | HUPCL;
    t.c_cflag &= ~tcflag_t(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    switch (itsDataBits) {
        case 5: t.c_cflag |= CS5; break;
        case 6: t.c_cflag |= CS6; break;
        case 7: t.c_cflag |= CS7; break;
        default: t.c_cflag |= CS8; break;
    }
    // 1 is even parity, 2 is odd, and other values mean none.
    if (itsParity == 1) t.c_cflag |= PARENB;
    if (itsParity == 2) t.c_cflag |= PARENB | PARODD;
    if (itsStopBits == 2) t.c_cflag |= CSTOPB;
    // 1 selects RTS/CTS; any other value, the initial 0 included, selects XON/XOFF.
    if (itsFlowControl == 1)
        t.c_cflag |= CRTSCTS;
    else
        t.c_iflag |= IXON | IXOFF;
    // Without ICANON bytes can be read before a line end comes, and without ECHO the modem's
    // replies are not sent back to it.
    t.c_lflag &= ~tcflag_t(ECHO | ECHOE | ECHOK | ECHONL | ICANON | ISIG);
    // With both at 0 a read returns at once with what is there, or 0. Read depends on this; the
    // waiting is done in WaitForInput.
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    cfsetispeed(&t, SpeedOf(itsBaud));
    cfsetospeed(&t, SpeedOf(itsBaud));
    if (tcsetattr(itsFD, TCSANOW, &t) != 0)
        return fail("Error setting TTY attributes for device %s. (%s)(%d).\r", errno);
    // A "CONNECT" left from an earlier call must not answer the next one.
    itsReceived.clear();
    return 0;
}

void XSocketSerial::CloseSerialPort() {
    if (itsFD < 0) return;
    // The attributes and the exclusive lock are reset through the descriptor, so both steps come
    // before close.
    tcsetattr(itsFD, TCSANOW, &itsSavedAttributes);
    ioctl(itsFD, TIOCNXCL);
    close(itsFD);
    itsFD = -1;
}

void XSocketSerial::HangUp() {
    if (itsFD < 0) {
        DebugMessage("XSocketSerial::HangUp: No file descriptor.\r");
        return;
    }
    // The port is closed whether or not this write succeeds. No cancel test runs on this path, so
    // the destructor can use it after a cancelled wait.
    Write(std::string("+++ATH0\r"));
    CloseSerialPort();
}

Boolean XSocketSerial::Write(const void* bytes, SInt32 length, const char* traceAs) {
    if (itsDebug) {
        std::string shown = traceAs ? std::string(traceAs) : Printable(bytes, length);
        DebugMessage("attempting to write " + shown + " (" + std::to_string(XTickCount()) + ")\r");
    }
    if (itsFD < 0) {
        DebugMessage("XSocketSerial::Write: No file descriptor.\r");
        return FALSE;
    }
    const char* p = static_cast<const char*>(bytes);
    SInt32 done = 0;
    // The kernel may take a part only: if 6 of 10 bytes go, the next round sends 4 from p + 6. A
    // signal repeats the call, and a result of 0 counts as EIO, so the loop cannot spin without
    // progress.
    while (done < length) {
        ssize_t n = write(itsFD, p + done, size_t(length - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            int error = n < 0 ? errno : EIO;
            DebugPrintf("XSocketSerial::Write: Error during write. (%s)(%d)\r", strerror(error), SInt32(error));
            return FALSE;
        }
        done += SInt32(n);
    }
    return TRUE;
}

SInt32 XSocketSerial::Read(void* buffer, SInt32 size) {
    if (itsFD < 0) {
        DebugMessage("XSocketSerial::Read: No file descriptor.\r");
        return 0;
    }
    ssize_t n = read(itsFD, buffer, size_t(size));
    // No data and a read error look the same to the caller; in ExpectOneOf both end in the time
    // limit.
    if (n <= 0) return 0;
    if (itsDebug) DebugMessage("Read: " + Printable(buffer, SInt32(n)) + " (" + std::to_string(n) + ")\r");
    return SInt32(n);
}

// ---------------------------------------------------------------------------
// Waits

void XSocketSerial::TestCancel() {
    if (itsCancelled && itsCancelled()) throw Cancelled();
}

void XSocketSerial::WaitTicks(UInt32 ticks) {
    UInt32 deadline = XTickCount() + ticks;
    for (;;) {
        TestCancel();
        UInt64 ns = XNanosecondsUntilTick(deadline);
        if (ns == 0) return;
        // The added millisecond rounds up, so a rest below 1 ms does not become a poll of 0 that
        // spins. With 250 ms to go the slices are about 100, 100 and 51 ms.
        UInt64 ms = std::min<UInt64>(kSliceMilliseconds, ns / 1000000 + 1);
        poll(nullptr, 0, int(ms));
    }
}

// Sleeps one slice at most and reports nothing: the caller reads again and tests cancel and
// deadline itself.
void XSocketSerial::WaitForInput(UInt32 deadline) {
    UInt64 ns = XNanosecondsUntilTick(deadline);
    int ms = int(std::min<UInt64>(kSliceMilliseconds, ns / 1000000 + 1));
    pollfd p = {itsFD, POLLIN, 0};
    if (itsFD < 0 || poll(&p, 1, ms) <= 0) {
        // Without a descriptor there is nothing to poll, but the slice is still slept, or the loop
        // in ExpectOneOf would run without pause.
        if (itsFD < 0) poll(nullptr, 0, ms);
        return;
    }
    // A hung-up line shows at once and for good: sleep the slice instead.
    if ((p.revents & POLLIN) == 0) poll(nullptr, 0, ms);
}

void XSocketSerial::AppendReceived(std::string* buffer, const char* bytes, size_t length) {
    buffer->append(bytes, length);
    // With 4000 bytes held and 256 added, the oldest 160 go. The newest are kept because the
    // awaited reply is among them.
    if (buffer->size() > kMaxReceived) buffer->erase(0, buffer->size() - kMaxReceived);
}

SInt32 XSocketSerial::MatchOneOf(std::string* buffer, const std::vector<std::string>& texts, std::string* matched) {
    if (buffer->empty()) return -1;
    // The order of the list decides, not the place in the buffer: if "BUSY" comes before "CONNECT"
    // in the bytes but after it in the list, "CONNECT" wins and the earlier "BUSY" is erased with
    // it.
    for (size_t i = 0; i < texts.size(); ++i) {
        if (texts[i].empty()) continue;
        size_t at = buffer->find(texts[i]);
        if (at == std::string::npos) continue;
        if (matched) *matched = texts[i];
        buffer->erase(0, at + texts[i].size());
        return SInt32(i);
    }
    return -1;
}

SInt32 XSocketSerial::ExpectOneOf(const std::vector<std::string>& texts, UInt32 seconds, std::string* matched) {
    // The tick clock runs at 60 ticks a second, so 30 seconds are 1800 ticks.
    UInt32 deadline = XTickCount() + seconds * 60;
    for (;;) {
        TestCancel();
        char bytes[256];
        SInt32 n = itsFD >= 0 ? Read(bytes, sizeof bytes) : 0;
        if (n > 0) AppendReceived(&itsReceived, bytes, size_t(n));
        size_t before = itsReceived.size();
        SInt32 found = MatchOneOf(&itsReceived, texts, matched);
        if (found >= 0) {
            const std::string& text = texts[size_t(found)];
            // MatchOneOf erased everything up to the match's end, so the loss in size is that end.
            // For "\r\nOK\r\n" the size goes from 6 to 2: the end is 4 and "OK" began at index 2.
            size_t end = before - itsReceived.size();
            DebugMessage("Expect: " + Printable(text.data(), SInt32(text.size())) + "; buffer size " +
                         std::to_string(before) + "; index " + std::to_string(end - text.size()) +
                         "; expect length " + std::to_string(text.size()) + "\r");
            DebugMessage("      : " + std::to_string(end) + " " + std::to_string(before) + "\r");
            return found;
        }
        // A reply may be split over several reads, so more is read at once while bytes come. The
        // deadline is tested after a read that brought nothing, so a wait of 0 seconds still
        // searches what has arrived.
        if (n > 0) continue;
        if (XNanosecondsUntilTick(deadline) == 0) return -1;
        WaitForInput(deadline);
    }
}

// ---------------------------------------------------------------------------
// Dialling

SInt16 XSocketSerial::Dial(const unsigned char* telephoneNumber) {
    // A port still open is closed without a hang-up command and opened anew, so changed settings
    // apply.
    if (itsFD >= 0) CloseSerialPort();
    if (OpenSerialPort() != 0) return kDialOpenFailed;
    if (!Write(std::string("ATZ\r"))) {
        DebugMessage("XSocketSerial::Dial: Error resetting the modem.\r");
        return kDialFailed;
    }
    // A missing OK costs up to 30 seconds but does not end the call; a failed write does.
    if (!Expect("OK", 30))
        DebugMessage("XSocketSerial::Dial: No OK returned from resetting the modem. We'll just go on.\r");
    if (!itsModemInit.empty()) {
        if (!Write(itsModemInit + "\r")) {
            DebugMessage("XSocketSerial::Dial: Error configuring the modem.\r");
            return kDialFailed;
        }
        if (!Expect("OK", 30))
            DebugMessage("XSocketSerial::Dial: No OK returned from configuring the modem. We'll just go on.\r");
    }
    if (!Write("ATDT" + UString::PToStd(telephoneNumber) + "\r")) {
        DebugMessage("XSocketSerial::Dial: Error dialing the number.\r");
        return kDialFailed;
    }
    // The cases are indexes into this list, so both must change together. "CONNECT 9600" matches
    // on "CONNECT", and the rest stays for the next wait. A time-out gives -1 and ends in the
    // default.
    switch (ExpectOneOf({"CONNECT", "NO CARRIER", "BUSY", "NO DIALTONE"}, 60)) {
        case 0: return kDialOK;
        case 1: DebugMessage("XSocketSerial::Dial: NO CARRIER returned from dialing the number.\r"); return kDialNoCarrier;
        case 2: DebugMessage("XSocketSerial::Dial: BUSY returned from dialing the number.\r"); return kDialBusy;
        case 3:
            DebugMessage("XSocketSerial::Dial: NO DIALTONE returned from dialing the number.\r");
            return kDialNoDialtone;
        default:
            DebugMessage("XSocketSerial::Dial: Unexpected message returned from dialing the number.\r");
            return kDialFailed;
    }
}
