// The devices named by pasted text, as the device import reads them: one
// entry per accepted line, each a name (a DNS name, an NBP name
// "object:type@zone", or empty) and a numeric address (IP, or AppleTalk
// network << 16 | node << 8; 0 when only the name is known).
//
// The text is Mac Roman (the clipboard's 'TEXT'); only ASCII letters and
// digits count as such. It is read in lines of at most 749 bytes (a
// 750-byte buffer with its terminator): a line ends at a return or a line
// feed (so CR LF leaves an empty line between, which no form accepts), the
// rest of a longer line is read as the next line, and the last line needs
// no end. Each line is offered first to the tab-separated form of a ping
// utility's host list, then to the free-text form:
//
// - Tab-separated (at least three tabs; runs of tabs count as one): field
//   3, else field 4, an IP address and field 1 a DNS name gives an IP
//   entry named by field 1; else field 4 an AppleTalk address and fields
//   1 to 3 of at most 32 bytes give an AppleTalk entry named
//   object:type@zone (empty when the type is "Unknown"). A line that fits
//   neither goes on to the free-text form holding only its first field.
// - Free text: the first place an IP address can be read, and the first
//   place a DNS name can be read; neither declines the line.
//
// An IP address is four decimal numbers of at most 255 joined by points
// (0.0.0.0 and 255.255.255.255 refused; a number too large for 32 bits is
// refused, never wrapped); anything may follow. An AppleTalk address is
// network/node in decimal, hexadecimal after "$" or octal after "o",
// network at most 65535, node 1 to 255. A DNS name begins with a letter,
// goes on with letters, digits, hyphens and points, ends at the first
// other byte, has 2 to 255 bytes, no empty label and no label of 64 bytes
// or more. A name that is itself an IP address becomes empty.
//
// A non-zero address already in the list (same kind) adds nothing, though
// its line counts as accepted; entries without an address are never
// duplicates. The list owns each entry's name and address (a record of
// two pointers) and frees them when it goes. Nothing here asserts on the
// text.
#pragma once

#include "CArray.h"
#include "CNodeAddr.h"
#include "XMemory.h"

class CImportDeviceList : public CArray {
public:
    enum : SInt32 { kLineBufferSize = 750, kMaxNBPField = 32 };

    struct Record {
        StringHandle permAddr;       // the name, a length-prefixed string
        CNodeAddr* dynamicAddress;  // the address; value 0 when none
    };

    void IImportDeviceList();
    // Asserts that no import is under way.
    void Dispose() override;

    // Reads the text's lines; TRUE when at least one was accepted. The
    // text stays the caller's.
    Boolean ImportDevices(Handle text);
    // Entry n (1-based): its name and its address, which stays the list's.
    void GetNthDevice(SInt32 n, unsigned char* name, CNodeAddr** address) const;

    // The two line forms; the line may be cut into fields in place.
    Boolean ParseOnePingUtilityLine(char* line);
    Boolean ParseOneLine(char* line);

    void AddIPDevice(const char* name, UInt32 address);
    void AddAppleTalkDevice(const char* object, const char* type, const char* zone, UInt32 address);
    void AddDevice(const unsigned char* name, NodeAddrType kind, UInt32 address);
    Boolean IsDuplicateAddress(NodeAddrType kind, UInt32 address) const;

    // --- Recognisers (each reads from the start of its text)
    static Boolean IsIPAddress(const char* text, UInt32* address);
    static Boolean IsATAddress(const char* text, UInt32* address);
    static Boolean IsDNSName(const char* text, SInt16* length);
    static Boolean IsNBPField(const char* text);
    static Boolean IsZoneName(const char* text);
    // The first position of text where an IP address or a DNS name can be
    // read. out holds at least 256 bytes and gets the name, C string.
    static Boolean GrepIPAddress(const char* text, UInt32* address);
    static Boolean GrepDomainName(const char* text, char* out);

    // --- Reading lines
    void PrepareToImport(Handle text);
    // The next line into buffer (at most size - 1 bytes and a
    // terminator); FALSE when the text is used up.
    Boolean GetLine(char* buffer, SInt32 size);
    void DoneImporting(Handle text);
    // Frees every entry's name and address and empties the list.
    void DisposeImportedDevices();

protected:
    ~CImportDeviceList() override = default;

private:
    const char* itsPtr = nullptr;
    SInt32 itsLength = 0;
    XHandleState itsTextState = 0;
};
