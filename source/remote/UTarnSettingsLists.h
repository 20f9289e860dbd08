// Four lists the administrator holding the remote settings editor reads and
// replaces: the map status colours (gColorDefs), the event logs with their
// rotation and clean-up (gEventLogList), the notification recipients with
// their delivery methods (gUserList) and the modem paging services and
// subscribers (gModemPageServer). The editor checks the lock and then calls
// these; each reader answers the list's own XML, each writer takes the
// parameters the structured readers made of the same XML.
//
// Writers follow the editor's convention: one that answers itself (every
// failure does) sets *answered; otherwise the caller answers 200 with the
// reply text, or the plain 200 when the text is empty. Every command gets
// exactly one reply.
//
// No client byte reaches an assertion, and nothing changes before a list
// is known to be whole: the log, recipient and paging writers read their
// whole stream first and refuse with 406 an id that names nothing, a new
// log whose name another log has (or that is no legal log name), a
// malformed recipient stream or a paging entry without a name, before
// anything is applied. A rotation text that is malformed still leaves the
// log without rotation and the other entries applied, and the one reply
// is the 406, its text followed by the ids of the logs made ("L..,").
//
// Rotation text: a count (0 none, 1 or 2; an empty text none), then per
// close time ",HH:MM" (daily) or ",HH:MM:D" (weekly). The log list writes
// the day 1 to 7 with Sunday 1; 0 is also read as Sunday, so both a text
// the list wrote and one counting the days from 0 on Sunday are taken, and
// what the list writes reads back the same.
#pragma once

#include <string>

#include "XTypes.h"

class CTarnEvent;
class CUser;

class UTarnSettingsLists {
public:
    struct Rotation {
        Boolean enabled = FALSE;
        UInt8 perDay = 0, perWeek = 0;
        UInt8 hour[2] = {0, 0}, minute[2] = {0, 0}, day[2] = {1, 1};  // day 1..7, Sunday 1
    };
    // False when the text is malformed (the rotation is then off).
    static Boolean DecodeRotation(const std::string& text, Rotation* rotation);

    static void GetMapColors(CTarnEvent* event);
    static Boolean SetMapColors(CTarnEvent* event, Boolean* answered, std::string* replyText);
    static void GetLogFileList(CTarnEvent* event);
    static Boolean SetLogFileList(CTarnEvent* event, Boolean* answered, std::string* replyText);
    static void GetNotificationList(CTarnEvent* event);
    static Boolean SetNotificationList(CTarnEvent* event, Boolean* answered, std::string* replyText);
    // The recipient a test notification describes (parameter 1, the first
    // entry of a notification stream; its id and delete mark unused) as a
    // new recipient in no list, owned by the caller; NULL when the stream
    // is malformed, which has been answered with 406.
    static CUser* ReadTestRecipient(CTarnEvent* event);
    // Recipient ids in remote texts. Replies write them signed ("%d", so a
    // new id above 0x7FFFFFFF is negative) where the recipient list writes
    // them unsigned ("%lu"): the reader takes both forms of the same 32-bit
    // id, with no blanks; false for 0, a number outside both ranges or any
    // other text.
    static std::string RecipientIDText(UInt32 id);
    static Boolean ReadRecipientID(const std::string& text, UInt32* id);

    static void GetModemPageSettings(CTarnEvent* event);
    static Boolean SetModemPageSettings(CTarnEvent* event, Boolean* answered, std::string* replyText);

    // The method number of a recipient method word (any case); 4, audible,
    // for any other word.
    static SInt16 ConvertNotifyStringToShort(const unsigned char* text);
};
