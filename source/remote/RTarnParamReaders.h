// The readers of structured command content: the parameter handler of a
// message hands each child it selects by name ("probedata", "server",
// "usersgroups", "accesslist", "preflist", "value", "logfilelist",
// "notificationlist", "modempagesettings", "csrinfo", "notifylist",
// "behaviorlist") to one of these, which turns the element and its
// children into event parameters of a fixed form, read by position by the
// command that carries them:
//
//   text         one attribute's value; an absent attribute is empty
//   string map   a CTCPStringMap block; consumers read values by position.
//                Each value's key is its position in the map ("1", "2",
//                ...), so no value ever replaces another however long the
//                list; a map holds at most kMaxMapValues values
//   token stream tokens (a length byte and at most 255 bytes), text blocks
//                (32-bit length, high byte first, then the bytes; -1 when
//                no text came) and 32-bit numbers, high byte first
//   raw text     the bytes of character data
//
// Element names compare exactly. Absent attributes give empty values;
// elements a reader does not name are ignored. Collected text (a
// preference value, a recipient's message) is cut at kMaxCollected bytes,
// attribute-sized values (a parameter's value, a group's members) at 255.
//
// No client byte reaches an assertion: a "parameters", "accesslist" or
// "usersgroups" that starts while its reader's list is still open, and a
// map that would pass kMaxMapValues, mark the event malformed
// (CTarnEvent::SetMalformed) and add nothing more; the dispatcher refuses
// such a command with 406.
//
// RTarnTokenReader reads a token stream back, bounded by the parameter:
// a cut token or text block ends the stream.
#pragma once

#include <memory>
#include <string>

#include "RTarnXmlHandler.h"

class RTarnParamReaders {
public:
    static constexpr SInt32 kMaxCollected = 1 << 20;
    static constexpr SInt32 kMaxMapValues = 16000;

    explicit RTarnParamReaders(RTarnXmlHandler* main);
    ~RTarnParamReaders();
    RTarnParamReaders(const RTarnParamReaders&) = delete;
    RTarnParamReaders& operator=(const RTarnParamReaders&) = delete;

    // The reader for an element name, told its supervisor and ready for
    // the element itself; NULL for a name no reader takes.
    RTarnSubHandler* Select(const unsigned char* name, RXMLParser::ContentHandler* supervisor);

private:
    struct Readers;
    std::unique_ptr<Readers> itsReaders;
};

// Reads a token stream parameter from its start.
class RTarnTokenReader {
public:
    RTarnTokenReader(const char* bytes, SInt32 size) : itsBytes(bytes), itsSize(size) {}
    explicit RTarnTokenReader(const std::string& bytes) : RTarnTokenReader(bytes.data(), SInt32(bytes.size())) {}

    Boolean AtEnd() const { return itsAt >= itsSize; }
    // False at the end of the stream (the output is then empty).
    Boolean NextToken(unsigned char* token);
    // False at the end; *present is false for the "no text" block.
    Boolean NextText(std::string* text, Boolean* present = nullptr);
    Boolean NextNumber(SInt32* value);
    // Closes the stream: every later read is at the end.
    void Close() { itsAt = itsSize; }

private:
    const char* itsBytes;
    SInt32 itsSize;
    SInt32 itsAt = 0;
};
