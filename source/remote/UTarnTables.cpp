/*
 * Holds the constant tables that describe commands, edits, the response and updates, and finds
 * their rows by name or by code. A name is handled in two steps: LookupEventType takes the type
 * from its first two letters, and FindRow uses that type to choose the one table to search.
 * Updates have two tables with different row types: kIncomingUpdates is searched by name through
 * FindRow, kUpdates by code through FindUpdate. CountNames and NthName take apart the
 * comma-separated lists in the form the rows use. Names passed in and out carry their length in
 * the first byte, while the tables hold C strings. Nothing here changes at run time, so the
 * lookups need no setup and no order among themselves.
 */
#include "UTarnTables.h"

#include <cstring>

#include "UString.h"

namespace {

// The codes run without a gap from 0x10000 to 0x1002B, 44 rows. The array size comes from
// kCommandCount, so a new row needs that constant raised too: too many rows do not compile, while
// too few leave zeroed rows at the end that the searches still visit. Write the lists without
// blanks, because NthName cuts only at commas and would keep a blank as part of the name.
constexpr TarnEventInfo kCommands[UTarnTables::kCommandCount] = {
    {0x10000, "KC_version", "", kTarnContentText, ""},
    {0x10001, "KC_login", "user", kTarnContentText, ""},
    {0x10002, "KC_logout", "user", kTarnContentNone, ""},
    {0x10003, "KC_authenticate", "user", kTarnContentText, ""},
    {0x10004, "KC_quit", "", kTarnContentNone, ""},
    {0x10005, "KC_getproperty", "name,value", kTarnContentStructured, "*"},
    {0x10006, "KC_setproperty", "name,value", kTarnContentStructured, "*"},
    {0x10007, "KC_openserversettings", "", kTarnContentNone, ""},
    {0x10008, "KC_closeserversettings", "", kTarnContentNone, ""},
    {0x10009, "KC_openmaplist", "user", kTarnContentNone, ""},
    {0x1000A, "KC_closemaplist", "user", kTarnContentNone, ""},
    {0x1000B, "KC_openmap", "name,compress", kTarnContentNone, ""},
    {0x1000C, "KC_closemap", "name", kTarnContentNone, ""},
    {0x1000D, "KC_openmapstatus", "name", kTarnContentNone, ""},
    {0x1000E, "KC_closemapstatus", "name", kTarnContentNone, ""},
    {0x1000F, "KC_openfilelist", "", kTarnContentNone, ""},
    {0x10010, "KC_closefilelist", "", kTarnContentNone, ""},
    {0x10011, "KC_openloglist", "user", kTarnContentNone, ""},
    {0x10012, "KC_closeloglist", "user", kTarnContentNone, ""},
    {0x10013, "KC_openlog", "name,lines", kTarnContentNone, ""},
    {0x10014, "KC_closelog", "name", kTarnContentNone, ""},
    {0x10015, "KC_opensoundsetlist", "", kTarnContentNone, ""},
    {0x10016, "KC_closesoundsetlist", "", kTarnContentNone, ""},
    {0x10017, "KC_opennotificationlist", "", kTarnContentNone, ""},
    {0x10018, "KC_closenotificationlist", "", kTarnContentNone, ""},
    {0x10019, "KC_testnotification", "", kTarnContentStructured, "*"},
    {0x1001A, "KC_getsound", "name", kTarnContentNone, ""},
    {0x1001B, "KC_geticonset", "name", kTarnContentNone, ""},
    {0x1001C, "KC_geticon", "name", kTarnContentNone, ""},
    {0x1001D, "KC_openpopup", "name,target", kTarnContentNone, ""},
    {0x1001E, "KC_closepopup", "name,target", kTarnContentNone, ""},
    {0x1001F, "KC_acquirelock", "name,force", kTarnContentNone, ""},
    {0x10020, "KC_releaselock", "name", kTarnContentNone, ""},
    {0x10021, "KC_getattribute", "name,key", kTarnContentText, ""},
    {0x10022, "KC_setattribute", "name,key,value", kTarnContentStructured, "*"},
    {0x10023, "KC_nametoaddr", "", kTarnContentText, ""},
    {0x10024, "KC_killmap", "name,force", kTarnContentNone, ""},
    {0x10025, "KC_loadmap", "name", kTarnContentNone, ""},
    {0x10026, "KC_createmap", "", kTarnContentNone, ""},
    {0x10027, "KC_savemap", "name,title", kTarnContentNone, ""},
    {0x10028, "KC_deletemap", "name", kTarnContentNone, ""},
    {0x10029, "KC_renamemap", "name,title", kTarnContentNone, ""},
    {0x1002A, "KC_importmap", "", kTarnContentFile, ""},
    {0x1002B, "KC_exportmap", "name", kTarnContentNone, ""},
};

// Edits have their own code block, 0x80000 to 0x8001E, apart from the commands at 0x10000, the
// response at 0x20000 and the updates at 0x40000. That lets LookupEventCodeName search by code
// alone without knowing the type.
constexpr TarnEventInfo kEdits[UTarnTables::kEditCount] = {
    {0x80000, "KE_acknowledge", "name", kTarnContentStructured, "msg,vertices"},
    {0x80001, "KE_unacknowledge", "name", kTarnContentStructured, "vertices"},
    {0x80002, "KE_colortablechange", "name", kTarnContentColorTable, "colortable"},
    {0x80003, "KE_translate", "name,dx,dy", kTarnContentText, ""},
    {0x80004, "KE_labelpositionchange", "name,pos", kTarnContentText, ""},
    {0x80005, "KE_fontchange", "name,font,size,style", kTarnContentText, ""},
    {0x80006, "KE_shapechange", "name,shape,iconid", kTarnContentText, ""},
    {0x80007, "KE_wireresize", "name,dsx,dsy,dex,dey", kTarnContentText, ""},
    {0x80008, "KE_refreshdevice", "name", kTarnContentText, ""},
    {0x80009, "KE_moveedge", "name,old,new", kTarnContentText, ""},
    {0x8000A, "KE_showvertex", "name", kTarnContentText, ""},
    {0x8000B, "KE_hidevertex", "name", kTarnContentText, ""},
    {0x8000C, "KE_colorchange", "name,color", kTarnContentText, ""},
    {0x8000D, "KE_addedge", "name", kTarnContentEdge, "edge"},
    {0x8000E, "KE_removeedge", "name", kTarnContentText, ""},
    {0x8000F, "KE_showedge", "name", kTarnContentText, ""},
    {0x80010, "KE_hideedge", "name", kTarnContentText, ""},
    {0x80011, "KE_labelformatchange", "name", kTarnContentStructured, "labelformat,vertices"},
    {0x80012, "KE_showlabel", "name", kTarnContentText, ""},
    {0x80013, "KE_hidelabel", "name", kTarnContentText, ""},
    {0x80014, "KE_removevertex", "name", kTarnContentText, ""},
    {0x80015, "KE_addnetwork", "name", kTarnContentText, ""},
    {0x80016, "KE_adddevice", "name", kTarnContentStructured, "addresses,probedata"},
    {0x80017, "KE_autodiscover", "name,address,community,hops", kTarnContentStructured, "filters"},
    {0x80018, "KE_autodiscoverycancel", "name", kTarnContentNone, ""},
    {0x80019, "KE_pollintervalchange", "name,seconds", kTarnContentNone, ""},
    {0x8001A, "KE_setbackground", "name", kTarnContentFile, ""},
    {0x8001B, "KE_addreference", "name", kTarnContentText, ""},
    {0x8001C, "KE_removereference", "name", kTarnContentText, ""},
    {0x8001D, "KE_copy", "name", kTarnContentText, ""},
    {0x8001E, "KE_paste", "name", kTarnContentFlavor, ""},
};

// An array of one row, so that Search and SearchCode can treat it like the longer tables.
constexpr TarnEventInfo kResponse[1] = {{0x20000, "KR", "response", kTarnContentStructured, ""}};

// Three of these codes are also in kUpdates with other lists: KU_mapstatuschange has "name" first
// here but starts with "status" there. KU_goodbye, 0x40010, is in this table only. A change to a
// shared code or name has to be made in both tables.
constexpr TarnEventInfo kIncomingUpdates[UTarnTables::kIncomingUpdateCount] = {
    {0x40036, "KU_version", "", kTarnContentText, ""},
    {0x40003, "KU_mapstatuschange", "name,status,down,alarm,warn,okay", kTarnContentNone, ""},
    {0x40004, "KU_closemapstatus", "name", kTarnContentNone, ""},
    {0x40010, "KU_goodbye", "", kTarnContentText, ""},
};

// The codes run from 0x40000 to 0x4003B except for 0x40010, which belongs to KU_goodbye in
// kIncomingUpdates. Because of that gap a row's position is not its code minus 0x40000 after
// 0x4000F, so rows have to be found by comparing codes.
constexpr TarnUpdateInfo kUpdates[UTarnTables::kUpdateCount] = {
    {0x40000, "KU_addmap", "user", "*"},
    {0x40001, "KU_removemap", "user", ""},
    {0x40002, "KU_renamemap", "user", "*"},
    {0x40003, "KU_mapstatuschange", "status,down?,alarm?,warn?,okay?", ""},
    {0x40004, "KU_closemapstatus", "", ""},
    {0x40005, "KU_addfile", "", "*"},
    {0x40006, "KU_removefile", "", ""},
    {0x40007, "KU_renamefile", "", "*"},
    {0x40008, "KU_addlog", "user", "*"},
    {0x40009, "KU_removelog", "user", ""},
    {0x4000A, "KU_renamelog", "user", "*"},
    {0x4000B, "KU_log", "", "*"},
    {0x4000C, "KU_closelog", "", ""},
    {0x4000D, "KU_acknowledge", "", "msg,vertices"},
    {0x4000E, "KU_unacknowledge", "", "vertices"},
    {0x4000F, "KU_closemap", "", ""},
    {0x40011, "KU_releaselock", "", ""},
    {0x40012, "KU_addlock", "", ""},
    {0x40013, "KU_removelock", "", ""},
    {0x40014, "KU_statuschange", "status,sound(5),delay(5)", "*"},
    {0x40015, "KU_notify", "sound,delay", "*"},
    {0x40016, "KU_colortablechange", "", "*"},
    {0x40017, "KU_translate", "dx,dy", "*"},
    {0x40018, "KU_addvertex", "", "+"},
    {0x40019, "KU_removevertex", "", "*"},
    {0x4001A, "KU_addedge", "", "*"},
    {0x4001B, "KU_removeedge", "", "*"},
    {0x4001C, "KU_popupclose", "target", ""},
    {0x4001D, "KU_popupchange", "target", "*"},
    {0x4001E, "KU_linechange", "width,style,dimmed", "*"},
    {0x4001F, "KU_markchange", "type,color", "*"},
    {0x40020, "KU_halochange", "color", "*"},
    {0x40021, "KU_antschange", "left?,right?,start?,end?", "*"},
    {0x40022, "KU_showvertex", "", "*"},
    {0x40023, "KU_hidevertex", "", "*"},
    {0x40024, "KU_showlabel", "", "*"},
    {0x40025, "KU_hidelabel", "", "*"},
    {0x40026, "KU_showedge", "", "*"},
    {0x40027, "KU_hideedge", "", "*"},
    {0x40028, "KU_colorchange", "color", "*"},
    {0x40029, "KU_labelpositionchange", "pos", "*"},
    {0x4002A, "KU_fontchange", "font?,size?,style?", "*"},
    {0x4002B, "KU_labelchange", "target", "*"},
    {0x4002C, "KU_shapechange", "shape,iconid?", "*"},
    {0x4002D, "KU_wireresize", "dsx,dsy,dex,dey", "*"},
    {0x4002E, "KU_moveedge", "old,new", "*"},
    {0x4002F, "KU_pollintervalchange", "seconds", ""},
    {0x40030, "KU_addsoundset", "", "*"},
    {0x40031, "KU_removesoundset", "", ""},
    {0x40032, "KU_soundsetchange", "", "*"},
    {0x40033, "KU_addnotification", "", "*"},
    {0x40034, "KU_removenotification", "", ""},
    {0x40035, "KU_notificationchange", "", "*"},
    {0x40036, "KU_version", "", "*"},
    {0x40037, "KU_autodiscoverystatus", "status,queued,subnets,left,total", ""},
    {0x40038, "KU_addreference", "", "*"},
    {0x40039, "KU_removereference", "", "*"},
    {0x4003A, "KU_shadowchange", "shadow", "vertices?,edges?"},
    {0x4003B, "KU_urlchange", "url+", "*"},
};

// Compares a length-prefixed name with a C string, case included. The lengths must agree before
// any bytes are compared, so the 10 letters of "KC_openmap" do not match the 14 of
// "KC_openmaplist", and memcmp never reads past the length the name states.
Boolean SameName(const unsigned char* name, const char* text) {
    size_t len = strlen(text);
    return name[0] == len && memcmp(name + 1, text, len) == 0;
}

// Walks the rows in order and gives the first match, or null when no row has the name. The result
// points into the constant table itself, so it stays valid for the whole run and nobody frees it.
const TarnEventInfo* Search(const TarnEventInfo* rows, SInt32 count, const unsigned char* name) {
    for (SInt32 i = 0; i < count; i++)
        if (SameName(name, rows[i].name)) return &rows[i];
    return nullptr;
}

// The same walk as Search, by code; the order of the rows does not matter to it.
const TarnEventInfo* SearchCode(const TarnEventInfo* rows, SInt32 count, TarnEventCode code) {
    for (SInt32 i = 0; i < count; i++)
        if (rows[i].code == code) return &rows[i];
    return nullptr;
}

}  // namespace

// The pointers returned here and below carry no length: callers must stop at the matching count
// constant in UTarnTables, or after one row for Response.
const TarnEventInfo* UTarnTables::Commands() { return kCommands; }
const TarnEventInfo* UTarnTables::Edits() { return kEdits; }
const TarnEventInfo* UTarnTables::Response() { return kResponse; }
const TarnEventInfo* UTarnTables::IncomingUpdates() { return kIncomingUpdates; }
const TarnUpdateInfo* UTarnTables::Updates() { return kUpdates; }

// Judges only the first two letters, so a type is no proof that the name exists: "KC_xyz" counts
// as a command, yet FindRow returns null for it. Letters must be capitals.
TarnEventType UTarnTables::LookupEventType(const unsigned char* name) {
    // The length test comes first because name[1] and name[2] hold part of the name only when it
    // has at least two characters.
    if (name[0] < 2 || name[1] != 'K') return kTarnEventTypeNone;
    switch (name[2]) {
        case 'C':
            return kTarnEventTypeCommand;
        case 'R':
            return kTarnEventTypeResponse;
        case 'U':
            return kTarnEventTypeUpdate;
        case 'E':
            return kTarnEventTypeEdit;
        default:
            return kTarnEventTypeNone;
    }
}

// The type must belong to the name, since only that type's table is searched: "KE_copy" looked up
// as a command gives null. For updates only the incoming table counts, so "KU_addmap" gives null
// as well.
const TarnEventInfo* UTarnTables::FindRow(TarnEventType type, const unsigned char* name) {
    switch (type) {
        case kTarnEventTypeCommand:
            return Search(kCommands, kCommandCount, name);
        case kTarnEventTypeEdit:
            return Search(kEdits, kEditCount, name);
        case kTarnEventTypeResponse:
            return Search(kResponse, 1, name);
        case kTarnEventTypeUpdate:
            return Search(kIncomingUpdates, kIncomingUpdateCount, name);
        default:
            return nullptr;
    }
}

// Tries the tables one after another until a row is found; no code is in two of these four, so the
// order does not affect the result. A code found in none of them is written as hex, for example
// 0x50000 as "UNKNOWN:00050000". The caller's buffer needs room for the longest name, the 24
// characters of KC_closenotificationlist, and the length byte.
void UTarnTables::LookupEventCodeName(TarnEventCode code, unsigned char* name) {
    const TarnEventInfo* row = SearchCode(kCommands, kCommandCount, code);
    if (row == nullptr) row = SearchCode(kEdits, kEditCount, code);
    if (row == nullptr) row = SearchCode(kResponse, 1, code);
    if (row == nullptr) row = SearchCode(kIncomingUpdates, kIncomingUpdateCount, code);
    if (row != nullptr)
        UString::CtoPcopy(row->name, name);
    else
        UString::Printf(name, "UNKNOWN:%8.8lX", code);
}

// Searches by code and returns null for a code without a row, which includes 0x40010; callers must
// test for that.
const TarnUpdateInfo* UTarnTables::FindUpdate(TarnEventCode code) {
    for (const TarnUpdateInfo& row : kUpdates)
        if (row.code == code) return &row;
    return nullptr;
}

// Counts the commas and adds one, so "name,dx,dy" gives 3 and "*" gives 1. The empty list needs
// its own test, or it would count as one name.
SInt32 UTarnTables::CountNames(const char* list) {
    if (list[0] == 0) return 0;
    SInt32 n = 1;
    for (const char* p = list; *p != 0; p++)
        if (*p == ',') n++;
    return n;
}

// Copies the nth name of a list, counting from 1; an n below 1 gives the first name too. For n = 2
// in "name,dx,dy" the loop moves p to "dx,dy", the next comma ends the name after 2 characters,
// and the result is "dx". Marks stay attached, so "down?" comes out with its question mark.
void UTarnTables::NthName(const char* list, SInt32 n, unsigned char* name) {
    // Set first, so that the early return below leaves an empty name rather than the buffer's old
    // contents.
    name[0] = 0;
    const char* p = list;
    // The null test ends the loop once the commas run out; strchr must not be called with a null
    // pointer.
    for (SInt32 i = 1; i < n && p != nullptr; i++) {
        p = strchr(p, ',');
        // Steps over the comma, otherwise the next strchr would find the same one again.
        if (p != nullptr) p++;
    }
    // Null means n is past the last name; a zero byte means the list is empty or ends in a comma.
    if (p == nullptr || *p == 0) return;
    const char* end = strchr(p, ',');
    // The last name has no comma after it and runs to the end of the list.
    size_t len = end == nullptr ? strlen(p) : size_t(end - p);
    UString::CtoPcopy(p, SInt32(len), name);
}
