// The vocabulary of the remote-access protocol: event codes, the tables of
// the elements a peer may send (commands, edits, the reply and the updates a
// client side accepts), the table the update writer uses, and the response
// codes.
//
// An event code's high half is its class (command 0x0001, response 0x0002,
// update 0x0004, edit 0x0008), its low half the element's row. The class of
// a received element comes from its name alone: "K" then "C", "R", "U" or
// "E" and at least two characters. Lookups are exact (case counts). The
// tables are constant; nothing here keeps state.
#pragma once

#include "XTypes.h"

using TarnEventCode = UInt32;

enum TarnEventType : UInt32 {
    kTarnEventTypeNone = 0,
    kTarnEventTypeCommand = 0x10000,
    kTarnEventTypeResponse = 0x20000,
    kTarnEventTypeUpdate = 0x40000,
    kTarnEventTypeEdit = 0x80000
};

// Content kinds of a received element.
enum TarnContentKind : SInt32 {
    kTarnContentNone = 0,
    kTarnContentText = 1,
    kTarnContentStructured = 2,
    kTarnContentEdge = 3,
    kTarnContentColorTable = 4,
    kTarnContentFile = 5,
    kTarnContentFlavor = 6
};

enum : TarnEventCode {
    KC_version = 0x10000,
    KC_login = 0x10001,
    KC_logout = 0x10002,
    KC_authenticate = 0x10003,
    KC_quit = 0x10004,
    KC_getproperty = 0x10005,
    KC_setproperty = 0x10006,
    KC_importmap = 0x1002A,
    KR_response = 0x20000,
    KU_version = 0x40036,
    KU_mapstatuschange = 0x40003,
    KU_closemapstatus = 0x40004,
    KU_goodbye = 0x40010,
    KU_statuschange = 0x40014,
    KU_popupclose = 0x4001C,
    KU_popupchange = 0x4001D,
    KU_fontchange = 0x4002A,
    KU_shadowchange = 0x4003A,
    KU_urlchange = 0x4003B,
    KE_setbackground = 0x8001A,
    KE_paste = 0x8001E
};

enum TarnRespCode : SInt32 {
    kTarnRespOkay = 200,
    kTarnRespOkayWithName = 201,
    kTarnRespOkayWithWarning = 202,
    kTarnRespNoSuchProperty = 300,
    kTarnRespAuthRequired = 301,
    kTarnRespUnknownUser = 303,
    kTarnRespBadPassword = 305,
    kTarnRespDecisionMissing = 307,
    kTarnRespPermissionDenied = 401,
    kTarnRespAlreadyLocked = 402,
    kTarnRespLoginState = 403,
    kTarnRespNotFound = 404,
    kTarnRespOtherUser = 405,
    kTarnRespBadParameter = 406,
    kTarnRespSettingsNotOpen = 407,
    kTarnRespUnknownFormat = 409,
    kTarnRespFailed = 500,
    kTarnRespBadVersion = 501,
    kTarnRespUnknownEvent = 599
};

// One row of a table of received elements.
struct TarnEventInfo {
    TarnEventCode code;
    const char* name;
    // Attribute names that become parameters, comma-separated, in order.
    const char* attributes;
    TarnContentKind kind;
    // Kind 2: "*" or the expected children, comma-separated, in order.
    const char* content;
};

// One row of the update writer's table (see CTarnUpdate).
struct TarnUpdateInfo {
    TarnEventCode code;
    const char* name;
    const char* attributes;
    const char* content;
};

class UTarnTables {
public:
    static constexpr SInt32 kCommandCount = 44;
    static constexpr SInt32 kEditCount = 31;
    static constexpr SInt32 kIncomingUpdateCount = 4;
    static constexpr SInt32 kUpdateCount = 59;

    static const TarnEventInfo* Commands();
    static const TarnEventInfo* Edits();
    static const TarnEventInfo* Response();
    static const TarnEventInfo* IncomingUpdates();
    static const TarnUpdateInfo* Updates();

    // The class of an element name; kTarnEventTypeNone for no protocol
    // element.
    static TarnEventType LookupEventType(const unsigned char* name);
    // The row of `name` in the table of its class, or NULL.
    static const TarnEventInfo* FindRow(TarnEventType type, const unsigned char* name);
    // The element name of a received code (commands, edits, the reply,
    // incoming updates, in that order), else "UNKNOWN:%8.8lX".
    static void LookupEventCodeName(TarnEventCode code, unsigned char* name);
    static const TarnUpdateInfo* FindUpdate(TarnEventCode code);
    // Counts the comma-separated names of a list ("" has none).
    static SInt32 CountNames(const char* list);
    // The n-th name (1-based) of a comma-separated list, with any marker.
    static void NthName(const char* list, SInt32 n, unsigned char* name);
};
