/*
 * Keeps an ordered list of access rules and answers from it whether a client address or a user may
 * come in. Text patterns are parsed into octet ranges by ParseAddress, MakeItem turns them into
 * fixed-size items, and the add, put and set methods store these in the inherited array. The
 * decision methods walk the array from index 1 and stop at the first rule that settles the
 * question, so the order of the rules is part of their meaning. Readers and writers convert the
 * same items to and from XML and two binary layouts. The id lookups used by the XML forms are
 * shared by all lists and should be installed before those forms are used with user or group ids.
 */
#include "CStreamAccessList.h"

#include <cstring>
#include <utility>

#include <string>

#include "CHandleStream.h"
#include "CStream.h"
#include "CUsersAndGroups.h"
#include "RXMLParser.h"
#include "RXMLWriter.h"
#include "UString.h"
#include "XMemory.h"

void CStreamAccessList::IStreamAccessList() {
    // The array has to know its item size before AddPermission can insert the first rule.
    IArray(sizeof(StreamAccessItem));
    AddPermission(kDeny, "*.*.*.*"_p);
}

// Runs over the characters once, collecting one part at a time and storing it at each ".". For
// example "10.0.5-1.*" gives low 10, 0, 1, 0 and high 10, 0, 5, 255. The pattern is a Pascal
// string with its length in byte 0. On FALSE the low and high arrays may be partly written, so
// callers must not use them.
Boolean CStreamAccessList::ParseAddress(const unsigned char* pattern, UInt8* low, UInt8* high) {
    SInt32 part = 0;
    SInt32 number = 0;
    // These three flags describe the current part only and are cleared at each "."; digits exists
    // to refuse a "*" that follows a number, as in "1*".
    Boolean digits = FALSE, star = FALSE, dash = FALSE;
    SInt32 lowValue = 0;
    // The text with a "." appended, so the fourth part ends like the others.
    for (SInt32 i = 1; i <= pattern[0] + 1 && part < 4; i++) {
        unsigned char c = i <= pattern[0] ? pattern[i] : '.';
        if (c >= '0' && c <= '9') {
            if (star) return FALSE;
            number = number * 10 + (c - '0');
            // Testing after every digit also keeps number small, so a long run of digits cannot
            // overflow it.
            if (number > 255) return FALSE;
            digits = TRUE;
        } else if (c == '*') {
            if (digits || dash || star) return FALSE;
            star = TRUE;
        } else if (c == '-') {
            if (dash || star) return FALSE;
            // The number read so far becomes the lower bound and number starts again for the upper
            // one. With nothing before the dash the bound is 0, so "-5" means 0 to 5.
            lowValue = number;
            number = 0;
            dash = TRUE;
        } else if (c == '.') {
            if (star) {
                low[part] = 0;
                high[part] = 255;
            } else if (dash) {
                low[part] = UInt8(lowValue);
                high[part] = UInt8(number);
            } else {
                low[part] = high[part] = UInt8(number);
            }
            // Matching needs low <= high in every octet; a range written as "5-1" would otherwise
            // match nothing.
            if (high[part] < low[part]) std::swap(low[part], high[part]);
            part++;
            number = 0;
            digits = star = dash = FALSE;
        }
    }
    // "10.0.5" ends with part at 3, even with the appended ".", and is refused.
    return part == 4;
}

// Starts with four null pointers, so each use tests its pointer before calling through it.
CStreamAccessList::IDLookup CStreamAccessList::cIDLookup;

// Replaces all four functions at once; a pointer left null in the argument switches that lookup
// off.
void CStreamAccessList::InstallIDLookup(const IDLookup& lookup) { cIDLookup = lookup; }

Boolean CStreamAccessList::CheckAddress(const unsigned char* pattern) {
    UInt8 low[4], high[4];
    return ParseAddress(pattern, low, high);
}

// Builds a complete rule without touching the list, which lets callers give up on a bad pattern
// before they change anything. The item is zeroed first, so a null name becomes an empty one and
// no stray bytes remain for the memcmp in PutPermissionFirst. After FALSE the item is only partly
// filled.
Boolean CStreamAccessList::MakeItem(StreamAccessItem* item, StreamAccess access, const unsigned char* pattern,
                                    Boolean requiresAuth, StreamUserType userType, const unsigned char* name,
                                    Boolean readWrite, UInt8 reserved) {
    *item = StreamAccessItem{};
    if (!ParseAddress(pattern, item->low, item->high)) return FALSE;
    item->ipAccess = access;
    item->requiresAuth = requiresAuth ? 1 : 0;
    item->readWrite = readWrite ? 1 : 0;
    item->userType = userType;
    // The limit of 63 characters plus the length byte fills the 64-byte field exactly.
    if (name != nullptr) UString::CopyPString(name, item->name, kMaxNameLength);
    item->reserved = reserved;
    return TRUE;
}

// The rule goes to the end, so it catches only the addresses that no earlier rule matches.
void CStreamAccessList::AddDefaultPermission() { AddPermission(kDeny, "*.*.*.*"_p); }

void CStreamAccessList::AddEveryonePermission() { AddPermission(kAllow, "*.*.*.*"_p); }

Boolean CStreamAccessList::AddPermission(StreamAccess access, const unsigned char* pattern) {
    return AddPermission(access, pattern, FALSE, kUserNone, nullptr, FALSE, 0);
}

Boolean CStreamAccessList::AddPermission(StreamAccess access, const unsigned char* pattern, Boolean requiresAuth,
                                         StreamUserType userType, const unsigned char* name, Boolean readWrite,
                                         UInt8 reserved) {
    StreamAccessItem item;
    if (!MakeItem(&item, access, pattern, requiresAuth, userType, name, readWrite, reserved)) {
        gDebug->Printf("CStreamAccessList::AddPermission -- can't parse \"%#s\"\r", pattern);
        return FALSE;
    }
    InsertAtEnd(&item);
    return TRUE;
}

// Gives the new rule precedence over all others, since address decisions take the first match.
// Calling it again with the same arguments leaves one copy at the front, not two.
Boolean CStreamAccessList::PutPermissionFirst(StreamAccess access, const unsigned char* pattern) {
    StreamAccessItem rule;
    if (!MakeItem(&rule, access, pattern, FALSE, kUserNone, nullptr, FALSE, 0)) {
        gDebug->Printf("CStreamAccessList::PutPermissionFirst -- can't parse \"%#s\"\r", pattern);
        return FALSE;
    }
    // Walks backwards because deleting an item shifts those behind it down by one; going forwards
    // would skip the item after each deletion.
    for (SInt32 i = GetNumItems(); i >= 1; i--) {
        StreamAccessItem item = GetItem(i);
        // The struct consists of byte fields without padding, so comparing raw bytes compares
        // every field. A rule with the same ranges but a user name, a flag or another reserved
        // byte is different and stays.
        if (memcmp(&item, &rule, sizeof item) == 0) DeleteItem(i);
    }
    InsertAtIndex(&rule, 1);
    return TRUE;
}

// Resets the other fields as well: a rule that named a user or needed authentication loses both.
Boolean CStreamAccessList::SetPermission(SInt32 index, StreamAccess access, const unsigned char* pattern) {
    return SetPermission(index, access, pattern, FALSE, kUserNone, nullptr, FALSE, 0);
}

Boolean CStreamAccessList::SetPermission(SInt32 index, StreamAccess access, const unsigned char* pattern,
                                         Boolean requiresAuth, StreamUserType userType, const unsigned char* name,
                                         Boolean readWrite, UInt8 reserved) {
    StreamAccessItem item;
    if (!MakeItem(&item, access, pattern, requiresAuth, userType, name, readWrite, reserved)) {
        gDebug->Printf("CStreamAccessList::SetPermission -- can't parse \"%#s\"\r", pattern);
        return FALSE;
    }
    SetArrayItem(&item, index);
    return TRUE;
}

// Empties this list first, so other must be a different list.
void CStreamAccessList::CopyAccessList(CStreamAccessList* other) {
    EmptyContents();
    for (SInt32 i = 1; i <= other->GetNumItems(); i++) {
        StreamAccessItem item = other->GetItem(i);
        InsertAtEnd(&item);
    }
}

// Hands out a copy; changing it has no effect on the list until it is written back with
// SetArrayItem.
StreamAccessItem CStreamAccessList::GetItem(SInt32 index) const {
    StreamAccessItem item;
    GetArrayItem(&item, index);
    return item;
}

// ---------------------------------------------------------------------------
// Fields

void CStreamAccessList::NthAddress(SInt32 index, unsigned char* text) const {
    // Writes each octet in the shortest form ParseAddress reads back. Low 10, 0, 1, 0 with high
    // 10, 0, 5, 255 becomes "10.0.1-5.*". The longest result, four ranges of three-digit numbers,
    // is 31 characters.
    StreamAccessItem item = GetItem(index);
    text[0] = 0;
    for (SInt32 octet = 0; octet < 4; octet++) {
        if (octet > 0) UString::Concatf(text, ".");
        // Equal bounds are tested first, so an octet of exactly 0 prints as "0".
        if (item.low[octet] == item.high[octet])
            UString::Concatf(text, "%d", SInt32(item.low[octet]));
        else if (item.low[octet] == 0 && item.high[octet] == 255)
            UString::Concatf(text, "*");
        else
            UString::Concatf(text, "%d-%d", SInt32(item.low[octet]), SInt32(item.high[octet]));
    }
}

StreamAccess CStreamAccessList::NthAccess(SInt32 index) const {
    StreamAccessItem item = GetItem(index);
    // Holds because the binary loaders refuse other access bytes before they insert a rule.
    XAssert(item.ipAccess == kAllow || item.ipAccess == kDeny);
    return StreamAccess(item.ipAccess);
}

Boolean CStreamAccessList::NthRequiresAuth(SInt32 index) const { return GetItem(index).requiresAuth != 0; }

Boolean CStreamAccessList::NthReadWrite(SInt32 index) const { return GetItem(index).readWrite != 0; }

StreamUserType CStreamAccessList::NthUserType(SInt32 index) const {
    StreamAccessItem item = GetItem(index);
    XAssert(item.userType <= kGroup);
    return StreamUserType(item.userType);
}

void CStreamAccessList::NthUserName(SInt32 index, unsigned char* name) const {
    StreamAccessItem item = GetItem(index);
    UString::CopyPString(item.name, name);
}

// ---------------------------------------------------------------------------
// Decisions

namespace {

// The first octet sits in the top byte of the address: for 0x0A000501 the shifts 24, 16, 8 and 0
// give 10, 0, 5 and 1. Both bounds are inclusive, and all four octets must fit.
Boolean Matches(const StreamAccessItem& item, UInt32 address) {
    for (SInt32 octet = 0; octet < 4; octet++) {
        UInt8 value = UInt8(address >> (24 - 8 * octet));
        if (value < item.low[octet] || value > item.high[octet]) return FALSE;
    }
    return TRUE;
}

// Both bounds must equal the octet, so a rule with a range or "*" never counts, even when it
// contains the address.
Boolean MatchesExplicitly(const StreamAccessItem& item, UInt32 address) {
    for (SInt32 octet = 0; octet < 4; octet++) {
        UInt8 value = UInt8(address >> (24 - 8 * octet));
        if (item.low[octet] != value || item.high[octet] != value) return FALSE;
    }
    return TRUE;
}

Boolean CoversAll(const StreamAccessItem& item) {
    for (SInt32 octet = 0; octet < 4; octet++)
        if (item.low[octet] != 0 || item.high[octet] != 255) return FALSE;
    return TRUE;
}

}  // namespace

// Looks at the address alone: an allow rule that requires authentication answers TRUE here too,
// and the user is a separate question for the other IsPermitted.
Boolean CStreamAccessList::IsPermitted(UInt32 address) const {
    for (SInt32 i = 1; i <= GetNumItems(); i++) {
        StreamAccessItem item = GetItem(i);
        if (Matches(item, address)) return item.ipAccess == kAllow;
    }
    return FALSE;
}

// Range rules are passed over, so FALSE does not mean the address is permitted. An exact allow
// rule ahead of an exact deny rule for the same address also gives FALSE.
Boolean CStreamAccessList::IsDeniedExplicitly(UInt32 address) const {
    for (SInt32 i = 1; i <= GetNumItems(); i++) {
        StreamAccessItem item = GetItem(i);
        if (MatchesExplicitly(item, address)) return item.ipAccess == kDeny;
    }
    return FALSE;
}

// The rule's name goes to IsGroupMember whether its type is user or group. The first rule that
// fits ends the search, so a read-only rule ahead of a read-write one leaves *readWrite FALSE.
Boolean CStreamAccessList::IsPermitted(const unsigned char* user, Boolean* readWrite) const {
    *readWrite = FALSE;
    if (user[0] == 0) return FALSE;
    CUsersAndGroups* service = CUsersAndGroups::Get();
    if (service == nullptr) return FALSE;
    for (SInt32 i = 1; i <= GetNumItems(); i++) {
        StreamAccessItem item = GetItem(i);
        // Without a login requirement, a type and a name, a rule says nothing about a particular
        // user.
        if (item.ipAccess != kAllow || !item.requiresAuth || item.userType == kUserNone || item.name[0] == 0)
            continue;
        if (!service->IsGroupMember(user, item.name)) continue;
        *readWrite = item.readWrite != 0;
        return TRUE;
    }
    return FALSE;
}

Boolean CStreamAccessList::Overshadows(SInt32 earlier, SInt32 later) const {
    StreamAccessItem a = GetItem(earlier), b = GetItem(later);
    // Such a rule also depends on who logs in, so its ranges alone don't make a later rule
    // pointless.
    if (a.ipAccess == kAllow && a.requiresAuth) return FALSE;
    for (SInt32 octet = 0; octet < 4; octet++)
        if (a.low[octet] > b.low[octet] || b.high[octet] > a.high[octet]) return FALSE;
    return TRUE;
}

// Each earlier rule is tested alone; a rule covered only by several earlier ones together answers
// FALSE. The first rule has none before it and is never overshadowed.
Boolean CStreamAccessList::IsRuleOvershadowed(SInt32 index) const {
    for (SInt32 i = 1; i < index; i++)
        if (Overshadows(i, index)) return TRUE;
    return FALSE;
}

// An empty list is TRUE, as no address matches. Narrow deny rules are passed over, and a deny over
// everything ends the search because later rules cannot be reached: deny "10.*.*.*", deny
// "*.*.*.*", allow "*.*.*.*" is TRUE at the second rule.
Boolean CStreamAccessList::IsDenyAll() const {
    for (SInt32 i = 1; i <= GetNumItems(); i++) {
        StreamAccessItem item = GetItem(i);
        if (item.ipAccess == kAllow) return FALSE;
        if (item.ipAccess == kDeny && CoversAll(item)) return TRUE;
    }
    return TRUE;
}

// ---------------------------------------------------------------------------
// The users-and-groups shortcuts

Boolean CStreamAccessList::IsValidPassword(const unsigned char* user, const unsigned char* password) {
    CUsersAndGroups* service = CUsersAndGroups::Get();
    return service != nullptr && service->AuthenticateUser(user, password);
}

Boolean CStreamAccessList::IsAdministrator(const unsigned char* user) {
    CUsersAndGroups* service = CUsersAndGroups::Get();
    // The empty name is turned away before the service is asked, as in the two checks below.
    return service != nullptr && user[0] != 0 && service->IsGroupMember(user, "Administrators"_p);
}

Boolean CStreamAccessList::IsWebAdmin(const unsigned char* user) {
    CUsersAndGroups* service = CUsersAndGroups::Get();
    return service != nullptr && user[0] != 0 &&
           (service->IsGroupMember(user, "Administrators"_p) || service->IsGroupMember(user, "FullWebAccess"_p));
}

Boolean CStreamAccessList::IsTelnetAdmin(const unsigned char* user) {
    CUsersAndGroups* service = CUsersAndGroups::Get();
    return service != nullptr && user[0] != 0 &&
           (service->IsGroupMember(user, "Administrators"_p) ||
            service->IsGroupMember(user, "FullTelnetAccess"_p));
}

Boolean CStreamAccessList::IsGuest(UInt32 address, unsigned char* user) {
    // Cleared first, so the caller finds an empty name when no service is installed.
    user[0] = 0;
    CUsersAndGroups* service = CUsersAndGroups::Get();
    return service != nullptr && service->IdentifyGuest(address, user);
}

Boolean CStreamAccessList::GetPassword(const unsigned char* user, unsigned char* password) {
    // Cleared first for the same reason as the name in IsGuest.
    password[0] = 0;
    CUsersAndGroups* service = CUsersAndGroups::Get();
    return service != nullptr && service->GetPassword(user, password);
}

// ---------------------------------------------------------------------------
// XML forms

void CStreamAccessList::SaveXML(CStream* stream) const {
    stream->Printf("<accesslist>");
    for (SInt32 i = 1; i <= GetNumItems(); i++) {
        StreamAccessItem item = GetItem(i);
        Str255 address;
        NthAddress(i, address);
        Str255 user;
        user[0] = 0;
        // A rule may carry this literal name; it is written as an empty user attribute, like a
        // rule without a name.
        if (UString::EqualsCaseInsens(item.name, "<None>"_p)) {
            // no user
        } else if (item.userType == kUser) {
            // An id of 0, from a missing lookup or an unknown name, is still written, as "u0".
            UInt32 id = cIDLookup.findUserID != nullptr ? cIDLookup.findUserID(item.name) : 0;
            UString::Printf(user, "u%x", id);
        } else if (item.userType == kGroup) {
            UInt32 id = cIDLookup.findGroupID != nullptr ? cIDLookup.findGroupID(item.name) : 0;
            UString::Printf(user, "g%x", id);
        } else {
            UString::CopyPString(item.name, user);
        }
        // Names can hold characters that XML reserves. The address needs no encoding, being made
        // of digits, ".", "-" and "*".
        RXMLWriter::EncodeString(user);
        stream->Printf("<access allow=\"%#s\" address=\"%#s\" user=\"%#s\" readwrite=\"%#s\"/>",
                       item.ipAccess == kAllow ? "true"_p : "false"_p, address, user,
                       item.readWrite ? "true"_p : "false"_p);
    }
    stream->Printf("</accesslist>");
}

void CStreamAccessList::SaveShortXML(CStream* stream) const {
    stream->Printf("<accesslist>");
    for (SInt32 i = 1; i <= GetNumItems(); i++) {
        StreamAccessItem item = GetItem(i);
        // Deny rules leave no trace in this form, so the reader cannot tell where they stood.
        if (item.ipAccess != kAllow) continue;
        Str255 user;
        UInt32 id = cIDLookup.findUserID != nullptr ? cIDLookup.findUserID(item.name) : 0;
        UString::Printf(user, "u%x", id);
        stream->Printf("<access user=\"%#s\" readwrite=\"%#s\"/>", user, item.readWrite ? "true"_p : "false"_p);
    }
    stream->Printf("</accesslist>");
}

// Reads the "access" elements of an "accesslist" into the list.
class RStreamAccessContentHandler : public RXMLParser::ContentHandler {
public:
    explicit RStreamAccessContentHandler(CStreamAccessList* list) : itsList(list) {}

    void StartElement(const unsigned char* name, RXMLAttrList* attrs) override {
        if (UString::EqualsExactMatch(name, "accesslist"_p)) {
            // Only "access" elements between this start tag and its end tag count; the same name
            // elsewhere in the document is ignored.
            itsInList = TRUE;
        } else if (itsInList && UString::EqualsExactMatch(name, "access"_p)) {
            BeginAccess(attrs);
        }
    }
    void EndElement(const unsigned char* name) override {
        if (UString::EqualsExactMatch(name, "accesslist"_p)) itsInList = FALSE;
    }
    void Characters(char*, SInt32) override {}
    // Only logs; LoadXML learns of a failure from the parser's state afterwards.
    void Error(const char* message) override { gDebug->Printf("Error: %s\r", message); }

private:
    static Boolean IsTrue(const unsigned char* value) {
        return value != nullptr && UString::EqualsExactMatch(value, "true"_p);
    }

    // Turns one element into one rule, appended in document order. A missing address or a pattern
    // that does not parse drops this element only, and reading goes on with the next.
    void BeginAccess(RXMLAttrList* attrs) {
        const unsigned char* address = attrs->GetAttrValue("address"_p);
        if (address == nullptr) return;
        const unsigned char* allow = attrs->GetAttrValue("allow"_p);
        // A missing attribute means allow, but a present one must be exactly "true"; any other
        // value makes a deny rule.
        StreamAccess access = allow == nullptr || IsTrue(allow) ? kAllow : kDeny;
        Str255 user;
        user[0] = 0;
        if (const unsigned char* value = attrs->GetAttrValue("user"_p)) {
            UString::CopyPString(value, user);
            // "u" or "g" and a hexadecimal id name a user or a group; the
            // text stays when no such one exists.
            if (user[0] >= 2 && (user[1] == 'u' || user[1] == 'g')) {
                UInt32 id = 0;
                Boolean hex = TRUE;
                // Takes at most eight digits, positions 2 to 9, which is all a 32-bit id can hold.
                // "u1f" gives 1, then 31. A name that happens to look like an id is tried too:
                // "gabe" asks for group 2750 and stays "gabe" if there is none.
                for (SInt32 i = 2; i <= user[0] && hex; i++) {
                    SInt32 digit = UString::HexValue(user[i]);
                    if (digit < 0 || i > 9) hex = FALSE;
                    // For a bad digit this mixes in -1, which does no harm: hex is already FALSE
                    // and the id is not used.
                    id = id << 4 | UInt32(digit);
                }
                Str255 found;
                auto lookup = user[1] == 'u' ? CStreamAccessList::cIDLookup.findUserName
                                             : CStreamAccessList::cIDLookup.findGroupName;
                if (hex && lookup != nullptr && lookup(id, found)) UString::CopyPString(found, user);
            }
        }
        // The type comes from "usertype" alone; a "u" or "g" before the id does not set it.
        StreamUserType type = kUserNone;
        if (const unsigned char* value = attrs->GetAttrValue("usertype"_p)) {
            if (UString::EqualsExactMatch(value, "user"_p))
                type = kUser;
            else if (UString::EqualsExactMatch(value, "group"_p))
                type = kGroup;
        }
        // IsTrue answers FALSE for a missing attribute, so both flags default to off.
        itsList->AddPermission(access, address, IsTrue(attrs->GetAttrValue("requireauth"_p)), type, user,
                               IsTrue(attrs->GetAttrValue("readwrite"_p)));
    }

    CStreamAccessList* itsList;
    Boolean itsInList = FALSE;
};

Boolean CStreamAccessList::LoadXML(Handle xml) {
    // The old rules go even if the text proves unreadable; a null handle simply leaves an empty
    // list and counts as success.
    EmptyContents();
    if (xml == nullptr) return TRUE;
    RStreamAccessContentHandler handler(this);
    RXMLParser parser(&handler, kXMLParseDocInit);
    SInt32 size = XGetHandleSize(xml);
    // The parser reads a copy: it may not write into the caller's block.
    std::string copy(*xml, size_t(size));
    parser.Parse(copy.data(), size);
    // Between elements (or before the first) the text was read whole.
    const RXMLParserState state = parser.GetState();
    return state == kXMLParseDocInit || state == kXMLParseDocReady || state == kXMLParsePCData;
}

// ---------------------------------------------------------------------------
// Binary form

static constexpr UInt32 kAccessListCode = FourCC("AcLs");

// Writes the layout that Load reads, field by field in the same order, so a change here needs its
// counterpart there. Version 2 has no place for the reserved byte, which is therefore not stored.
void CStreamAccessList::Save(CStream* stream) const {
    stream->PutLong(SInt32(kAccessListCode));
    stream->PutShort(2);
    // The count keeps its 16 bits although the type is signed: 40000 goes out as -25536 and Load's
    // cast to UInt16 restores 40000. Above 65535 it would wrap.
    stream->PutShort(SInt16(GetNumItems()));
    for (SInt32 i = 1; i <= GetNumItems(); i++) {
        StreamAccessItem item = GetItem(i);
        stream->Put(item.low, 4);
        stream->Put(item.high, 4);
        const UInt8 flags[4] = {item.ipAccess, item.requiresAuth, item.readWrite, item.userType};
        stream->Put(flags, 4);
        stream->SafePutStr255(item.name);
    }
}

void CStreamAccessList::Load(CStream* stream) {
    // From here on a failure leaves the new rules read so far, not the old list.
    EmptyContents();
    if (UInt32(stream->GetLong()) != kAccessListCode) stream->FailStream(kStreamErrBadData);
    SInt16 version = stream->GetShort();
    if (version != 2 && version != 3) stream->FailStream(kStreamErrBadData);
    // The size test below cannot overflow: the largest count, 65535, times 14 is 917490. A count
    // of 100 needs at least 1400 bytes left in the stream.
    UInt16 count = UInt16(stream->GetShort());
    // Each rule takes at least 14 bytes (12 fixed, an empty tagged name):
    // a count past the end is refused before any rule is read.
    if (SInt32(count) * 14 > stream->Size() - stream->Position()) stream->FailStream(kStreamErrBadData);
    for (UInt16 n = 0; n < count; n++) {
        // Zeroed, so a version 2 rule gets 0 in its reserved byte.
        StreamAccessItem item{};
        stream->Get(item.low, 4);
        stream->Get(item.high, 4);
        UInt8 flags[5];
        stream->Get(flags, version == 3 ? 5 : 4);
        item.ipAccess = flags[0];
        item.requiresAuth = flags[1];
        item.readWrite = flags[2];
        item.userType = flags[3];
        if (version == 3) item.reserved = flags[4];
        // The field accessors assert these ranges: stored bytes outside
        // them are a damaged list, never an assertion.
        if ((item.ipAccess != kAllow && item.ipAccess != kDeny) || item.requiresAuth > 1 || item.readWrite > 1 ||
            item.userType > kGroup)
            stream->FailStream(kStreamErrBadData);
        stream->SafeGetStr255(item.name, kMaxNameLength);
        InsertAtEnd(&item);
    }
}

void CStreamAccessList::GetAccessListDataNEW(Handle h) const {
    // Opened outside the try block: if this fails there is no stream to dispose.
    CHandleStream* stream = CHandleStream::OpenOutputStream(h, 256);
    try {
        Save(stream);
        // Closing cuts the handle to what was written.
        stream->Close();
    } catch (...) {
        // The stream is disposed on both paths, and the caller still gets the exception.
        stream->Dispose();
        throw;
    }
    stream->Dispose();
}

void CStreamAccessList::SetAccessListDataNEW(Handle h) {
    // Null until the open succeeds, so the clean-up below can tell whether there is a stream. If
    // the open fails, Load never ran and the previous rules stay.
    CHandleStream* stream = nullptr;
    try {
        stream = CHandleStream::OpenInputStream(h, 256);
        Load(stream);
    } catch (...) {
        SInt32 code = XCaughtException();
        // The caller gets no sign of the failure beyond this line. If it struck before the first
        // rule was read, the list is empty and IsPermitted refuses every address.
        gDebug->Printf("Error loading access list. (err = %ld)\r", code);
    }
    if (stream != nullptr) stream->Dispose();
}

void CStreamAccessList::SetAccessListDataOLD(Handle h) {
    EmptyContents();
    if (h == nullptr) return;
    // Rounds down, so a handle of 35 bytes gives three rules and its last five bytes are ignored.
    SInt32 count = XGetHandleSize(h) / 10;
    for (SInt32 n = 0; n < count; n++) {
        // The handle is dereferenced anew for each rule, so no pointer into its block is kept
        // across InsertAtEnd.
        const UInt8* rule = reinterpret_cast<const UInt8*>(*h) + 10 * n;
        StreamAccessItem item{};
        memcpy(item.low, rule, 4);
        memcpy(item.high, rule + 4, 4);
        item.ipAccess = rule[8];
        // Throws to the caller, unlike SetAccessListDataNEW; the rules inserted before the bad one
        // remain.
        if (item.ipAccess != kAllow && item.ipAccess != kDeny) XThrow(kErrBadAccessList);
        InsertAtEnd(&item);
    }
}
