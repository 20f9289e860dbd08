/*
 * Turns parameter elements of a message into parameters of its event, and reads packed token
 * streams back. Select finds the reader for an element name and prepares it with Begin; that
 * reader then takes elements and text until its root closes, and returns to its supervisor.
 * Results are plain values, string maps or streams of length-prefixed tokens. Once the event is
 * marked malformed, content is ignored but depth is still followed, so the reader finds its end.
 * RTarnTokenReader must ask for tokens, numbers and texts in the order they were written, since
 * the bytes carry no types.
 */
#include "RTarnParamReaders.h"

#include <cstring>
#include <utility>
#include <vector>

#include "CTarnEvent.h"
#include "UString.h"
#include "XByteOrder.h"

namespace {

// Compares a Pascal string with a C string, case included. The length test comes first, so memcmp
// stays inside the name.
Boolean Is(const unsigned char* name, const char* known) {
    size_t len = strlen(known);
    return name[0] == len && memcmp(name + 1, known, len) == 0;
}

// An absent attribute and an empty one both give an empty string. The length byte limits a value
// to 255 bytes.
std::string Attr(RXMLAttrList* attrs, const char* name) {
    Str255 key;
    UString::CtoPcopy(name, key);
    const unsigned char* value = attrs->GetAttrValue(key);
    return value == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(value + 1), value[0]);
}

// Character data can arrive in several pieces, so the limit applies to the total: with 250 bytes
// held, a limit of 255 and 10 more arriving, 5 are appended and later pieces are dropped.
void AppendCut(std::string& text, const char* data, SInt32 length, size_t most) {
    if (length <= 0 || text.size() >= most) return;
    text.append(data, std::min(size_t(length), most - text.size()));
}

// ---------------------------------------------------------------------------
// The common part of every reader: its root, the parameters it writes to.

class Reader : public RTarnSubHandler {
public:
    // The root name is kept as a pointer and must outlive the reader; the constructors below pass
    // literals.
    Reader(RTarnXmlHandler* main, const char* root) : RTarnSubHandler(main), itsRoot(root) {}

    // Selected for its root element, which StartElement gets next.
    virtual void Begin(RXMLParser::ContentHandler* supervisor) {
        // The same reader object serves later elements of its name, so the position and data of
        // the previous run are wiped here.
        SetSupervisor(supervisor);
        itsRootDepth = 0;
        Clear();
    }
    void StartElement(const unsigned char* name, RXMLAttrList* attrs) override {
        // The first element with the root's name fixes the depth, and a nested one of that name
        // does not move it. This comes before the malformed test, so EndElement can still
        // recognise the root's end in a marked message.
        if (itsRootDepth == 0 && Is(name, itsRoot)) itsRootDepth = Depth();
        if (!Event()->GetMalformed().empty()) return;
        Start(name, attrs);
    }
    void EndElement(const unsigned char* name) override {
        // At depth 0 the outermost element has closed, so the message is ended here instead of
        // control going back to the supervisor.
        if (Depth() == 0) {
            // Only a message that ends inside the reader gets here.
            Finish();
            EndMessage(name);
            return;
        }
        if (Event()->GetMalformed().empty()) End(name);
        // Depth() no longer counts the element that is closing: a root started at depth 3 closes
        // with Depth() at 2. An inner element of the same name closes deeper and does not end the
        // reader.
        if (Depth() == itsRootDepth - 1 && Is(name, itsRoot)) {
            // Runs for a malformed message too, so a map left open is written and closed before
            // control leaves.
            Finish();
            ReturnToSupervisor(name);
        }
    }
    void Characters(char* data, SInt32 length) override {
        if (Event()->GetMalformed().empty()) Text(data, length);
    }

protected:
    // Clear runs in Begin, and Finish when the root or the message ends. Start, End and Text run
    // while the event is not malformed, and Start also receives the root element itself.
    virtual void Clear() {}
    virtual void Start(const unsigned char* name, RXMLAttrList* attrs) = 0;
    virtual void End(const unsigned char*) {}
    virtual void Text(char*, SInt32) {}
    // Writes what is still open: streams and maps.
    virtual void Finish() {}

    // An absent attribute still adds an empty parameter, so the parameters after it keep their
    // positions.
    void AddText(RXMLAttrList* attrs, const char* name) {
        std::string value = Attr(attrs, name);
        Event()->AddParam(value.data(), SInt32(value.size()));
    }
    // A stream: a new empty parameter, written by the Put functions.
    SInt32 OpenStream() {
        // A stream is known by its parameter number, which is the count just after adding it.
        // Numbers start at 1, which leaves 0 free to mean that no stream is open.
        Event()->AddParam(SInt32(0));
        return Event()->GetParamCount();
    }
    // Writes a length byte and then the text, so ab becomes 02 61 62. One byte cannot hold a
    // length above 255, hence the cut.
    void PutToken(SInt32 stream, const std::string& token) {
        unsigned char bytes[256];
        size_t len = std::min<size_t>(token.size(), 255);
        bytes[0] = UInt8(len);
        memcpy(bytes + 1, token.data(), len);
        Event()->AppendDataToParam(stream, bytes, SInt32(len + 1));
    }
    // Writes one token per name in list order, empty for an absent attribute, so whoever reads the
    // stream can count on a fixed number of tokens.
    void PutTokens(SInt32 stream, RXMLAttrList* attrs, const std::vector<const char*>& names) {
        for (const char* name : names) PutToken(stream, Attr(attrs, name));
    }
    // Four bytes with the high byte first: 258 becomes 00 00 01 02.
    void PutNumber(SInt32 stream, SInt32 value) {
        unsigned char bytes[4];
        PutBE32(bytes, UInt32(value));
        Event()->AppendDataToParam(stream, bytes, 4);
    }
    void PutText(SInt32 stream, const std::string* text) {
        // A length of -1 means there is no text, while 0 is an empty text; NextText keeps the two
        // apart.
        PutNumber(stream, text == nullptr ? -1 : SInt32(text->size()));
        if (text != nullptr) Event()->AppendDataToParam(stream, text->data(), SInt32(text->size()));
    }

    const char* itsRoot;
    // Depth of this reader's root element, 0 until it has started.
    SInt32 itsRootDepth = 0;
};

// A string map being filled: a parameter reserved where the map opened,
// written when it closes.
class MapBuilder {
public:
    // Parameter numbers start at 1, so 0 marks a closed map.
    Boolean IsOpen() const { return itsParam != 0; }
    // Takes the parameter number at once, so parameters added while the map fills come after it.
    // An empty map is written right away, which keeps the parameter readable as a map before
    // Close.
    void Open(CTarnEvent* event) {
        event->AddParam(SInt32(0));
        itsParam = event->GetParamCount();
        itsPairs.clear();
        Write(event);
    }
    // Keyed by position; false (the event marked) when the map is full.
    Boolean AddValue(CTarnEvent* event, const std::string& value) {
        // Keys count from 1, so the first value is stored under 1 and the fifth under 5.
        return AddPair(event, std::to_string(itsPairs.size() + 1), value, FALSE);
    }
    // Keyed by name: a name given twice keeps its place, takes the value.
    Boolean AddPair(CTarnEvent* event, const std::string& name, const std::string& value, Boolean byName) {
        // Position keys cannot repeat, so the search for an existing key is made for named pairs
        // alone.
        if (byName)
            for (auto& pair : itsPairs)
                if (pair.first == name) {
                    pair.second = value;
                    return TRUE;
                }
        // Tested after the search above, so a full map still takes a new value for a name it
        // already has.
        if (SInt32(itsPairs.size()) >= RTarnParamReaders::kMaxMapValues) {
            event->SetMalformed("Badly formed XML. Too many values in one list.");
            return FALSE;
        }
        // Cut so that each length fits the single byte Write gives it.
        itsPairs.emplace_back(name.substr(0, 255), value.substr(0, 255));
        return TRUE;
    }
    void Close(CTarnEvent* event) {
        // Closing a map that is not open does nothing, so Finish may call this after an end tag
        // has already closed the map.
        if (itsParam == 0) return;
        Write(event);
        itsParam = 0;
        itsPairs.clear();
    }
    // Unlike Close, this writes nothing: when a reader is cleared, the number kept here may belong
    // to an earlier event.
    void Forget() {
        itsParam = 0;
        itsPairs.clear();
    }

private:
    void Write(CTarnEvent* event) {
        std::string bytes(2, '\0');
        // The leading count is of strings, not pairs, so it is twice the number of pairs. The
        // single pair a and xy gives 00 02 01 61 02 78 79.
        PutBE16(reinterpret_cast<unsigned char*>(bytes.data()), UInt16(itsPairs.size() * 2));
        for (const auto& [name, value] : itsPairs) {
            bytes += char(name.size());
            bytes += name;
            bytes += char(value.size());
            bytes += value;
        }
        // Replaces the whole parameter, so the empty map from Open is overwritten, not extended.
        event->ReplaceParam(itsParam, bytes.data(), SInt32(bytes.size()));
    }
    SInt32 itsParam = 0;
    std::vector<std::pair<std::string, std::string>> itsPairs;
};

// ---------------------------------------------------------------------------
// probedata: id, port, community; a map for each "parameters" child.

class ProbeDataReader : public Reader {
public:
    explicit ProbeDataReader(RTarnXmlHandler* main) : Reader(main, "probedata") {}

protected:
    void Clear() override {
        itsMap.Forget();
        itsInParam = FALSE;
    }
    void Start(const unsigned char* name, RXMLAttrList* attrs) override {
        if (Is(name, "probedata")) {
            for (const char* a : {"id", "port", "community"}) AddText(attrs, a);
        } else if (Is(name, "parameters")) {
            // Opening the map again would lose the pairs and the parameter number of the one being
            // filled, so nesting marks the event instead.
            if (itsMap.IsOpen()) {
                Event()->SetMalformed("Badly formed probedata XML. Nested parameters tags.");
                return;
            }
            itsMap.Open(Event());
        } else if (Is(name, "param")) {
            // The name waits here until the end tag, when the text that forms the value is
            // complete.
            itsName = Attr(attrs, "name");
            itsValue.clear();
            itsInParam = TRUE;
        }
    }
    void End(const unsigned char* name) override {
        if (Is(name, "param")) {
            // A param outside a parameters element is dropped here. The result of AddPair can be
            // ignored, because a full map marks the event and the base class then stops passing
            // content on.
            if (itsMap.IsOpen()) itsMap.AddPair(Event(), itsName, itsValue, TRUE);
            itsInParam = FALSE;
        } else if (Is(name, "parameters")) {
            itsMap.Close(Event());
        }
    }
    void Text(char* data, SInt32 length) override {
        // Text outside a param element, such as line breaks between tags, is not collected.
        if (itsInParam) AppendCut(itsValue, data, length, 255);
    }
    // Writes a map whose end tag was not handled, as happens once the event is malformed.
    void Finish() override { itsMap.Close(Event()); }

private:
    MapBuilder itsMap;
    std::string itsName, itsValue;
    Boolean itsInParam = FALSE;
};

// ---------------------------------------------------------------------------
// accesslist: four values a rule (allow, address, user, readwrite). Also
// the part of a server element inside it.

class AccessRules {
public:
    void Clear() { itsMap.Forget(); }
    void Start(CTarnEvent* event, const unsigned char* name, RXMLAttrList* attrs) {
        if (Is(name, "accesslist")) {
            if (itsMap.IsOpen()) {
                event->SetMalformed("Badly formed access XML. Nested accesslist tags.");
                return;
            }
            itsMap.Open(event);
        } else if (Is(name, "access") && itsMap.IsOpen()) {
            // A rule adds its four values in this order, so rule 2 has the keys 5 to 8. An absent
            // attribute adds an empty value, which keeps later rules aligned.
            for (const char* a : {"allow", "address", "user", "readwrite"})
                if (!itsMap.AddValue(event, Attr(attrs, a))) return;
        }
    }
    void End(CTarnEvent* event, const unsigned char* name) {
        if (Is(name, "accesslist")) itsMap.Close(event);
    }
    void Finish(CTarnEvent* event) { itsMap.Close(event); }

private:
    MapBuilder itsMap;
};

// Uses AccessRules for a list that is itself the root; ServerReader uses the same rules for a list
// inside its element.
class AccessListReader : public Reader {
public:
    explicit AccessListReader(RTarnXmlHandler* main) : Reader(main, "accesslist") {}

protected:
    void Clear() override { itsRules.Clear(); }
    void Start(const unsigned char* name, RXMLAttrList* attrs) override { itsRules.Start(Event(), name, attrs); }
    void End(const unsigned char* name) override { itsRules.End(Event(), name); }
    void Finish() override { itsRules.Finish(Event()); }

private:
    AccessRules itsRules;
};

// server: kind, active, port, secure, log; the access map of its list.
class ServerReader : public Reader {
public:
    explicit ServerReader(RTarnXmlHandler* main) : Reader(main, "server") {}

protected:
    void Clear() override { itsRules.Clear(); }
    void Start(const unsigned char* name, RXMLAttrList* attrs) override {
        // The depth test lets just the root add the five parameters. An inner server element goes
        // on to the rules, which ignore it.
        if (Is(name, "server") && Depth() == itsRootDepth) {
            for (const char* a : {"kind", "active", "port", "secure", "log"}) AddText(attrs, a);
            return;
        }
        // The map follows the five values. A server without an accesslist element adds no map
        // parameter.
        itsRules.Start(Event(), name, attrs);
    }
    void End(const unsigned char* name) override { itsRules.End(Event(), name); }
    void Finish() override { itsRules.Finish(Event()); }

private:
    AccessRules itsRules;
};

// ---------------------------------------------------------------------------
// usersgroups: a users map (id, delete, name, password, guest a user) and a
// groups map (id, delete, name, members a group).

class UsersGroupsReader : public Reader {
public:
    explicit UsersGroupsReader(RTarnXmlHandler* main) : Reader(main, "usersgroups") {}

protected:
    void Clear() override {
        itsUsers.Forget();
        itsGroups.Forget();
        itsInGroup = FALSE;
    }
    void Start(const unsigned char* name, RXMLAttrList* attrs) override {
        if (Is(name, "usersgroups")) {
            OpenMaps();
        } else if (Is(name, "user")) {
            if (!itsUsers.IsOpen()) OpenMaps();
            // Held until the end tag adds them to the map. A user has five values, so the second
            // user has the keys 6 to 10.
            itsUser.clear();
            for (const char* a : {"id", "delete", "name", "password", "guest"}) itsUser.push_back(Attr(attrs, a));
        } else if (Is(name, "group")) {
            if (!itsGroups.IsOpen()) OpenMaps();
            itsGroup.clear();
            for (const char* a : {"id", "delete", "name"}) itsGroup.push_back(Attr(attrs, a));
            itsMembers.clear();
            itsInGroup = TRUE;
        }
    }
    void End(const unsigned char* name) override {
        if (Is(name, "user") && itsUsers.IsOpen()) {
            for (const std::string& v : itsUser)
                if (!itsUsers.AddValue(Event(), v)) return;
        } else if (Is(name, "group") && itsGroups.IsOpen()) {
            itsInGroup = FALSE;
            // The members are the element's text, complete just now, and become the fourth value.
            // The second group therefore has the keys 5 to 8.
            itsGroup.push_back(itsMembers);
            for (const std::string& v : itsGroup)
                if (!itsGroups.AddValue(Event(), v)) return;
        }
    }
    void Text(char* data, SInt32 length) override {
        // The 255-byte limit covers the whole member text of a group, however many pieces it comes
        // in.
        if (itsInGroup) AppendCut(itsMembers, data, length, 255);
    }
    void Finish() override {
        itsUsers.Close(Event());
        itsGroups.Close(Event());
    }

private:
    void OpenMaps() {
        // The two maps open and close together, so one still open means a usersgroups element
        // inside another.
        if (itsUsers.IsOpen() || itsGroups.IsOpen()) {
            Event()->SetMalformed("Badly formed users/groups XML. Nested usersgroups tags.");
            return;
        }
        // Both numbers are taken together, so the users map comes directly before the groups map
        // whatever the order of the elements, and an empty map still holds its place.
        itsUsers.Open(Event());
        itsGroups.Open(Event());
    }
    MapBuilder itsUsers, itsGroups;
    std::vector<std::string> itsUser, itsGroup;
    std::string itsMembers;
    Boolean itsInGroup = FALSE;
};

// ---------------------------------------------------------------------------
// preflist: a stream of key tokens, each followed by its value's text.

class PrefListReader : public Reader {
public:
    explicit PrefListReader(RTarnXmlHandler* main) : Reader(main, "preflist") {}

protected:
    void Clear() override {
        itsStream = 0;
        DropValue();
    }
    void Start(const unsigned char* name, RXMLAttrList* attrs) override {
        if (Is(name, "preflist")) {
            itsStream = OpenStream();
        } else if (Is(name, "pref")) {
            if (itsStream == 0) itsStream = OpenStream();
            itsKey = Attr(attrs, "key");
        }
    }
    void End(const unsigned char* name) override {
        if (!Is(name, "pref") || itsStream == 0) return;
        // The key token goes first and its value's text right after, so reading back alternates
        // NextToken and NextText.
        PutToken(itsStream, itsKey);
        PutText(itsStream, itsHasValue ? &itsValue : nullptr);
        DropValue();
    }
    // Text between two prefs begins the next value.
    void Text(char* data, SInt32 length) override {
        if (length <= 0) return;
        itsHasValue = TRUE;
        // Text beyond the limit is dropped without marking the event; the pref is still written
        // with what was kept.
        AppendCut(itsValue, data, length, RTarnParamReaders::kMaxCollected);
    }
    void Finish() override { itsStream = 0; }

private:
    void DropValue() {
        itsValue.clear();
        // The reader lives on after the message, and clear alone may keep a large buffer, so the
        // string is asked to give its memory back.
        itsValue.shrink_to_fit();
        itsHasValue = FALSE;
    }
    SInt32 itsStream = 0;
    std::string itsKey, itsValue;
    Boolean itsHasValue = FALSE;
};

// value: its character data as one raw parameter.
class MassExecReader : public Reader {
public:
    explicit MassExecReader(RTarnXmlHandler* main) : Reader(main, "value") {}

protected:
    void Clear() override { itsParam = 0; }
    void Start(const unsigned char* name, RXMLAttrList*) override {
        // Opened at the start tag, so an element without text still gives an empty parameter. The
        // test for 0 keeps a nested value element from opening a second one.
        if (Is(name, "value") && itsParam == 0) itsParam = OpenStream();
    }
    void Text(char* data, SInt32 length) override {
        if (itsParam == 0) itsParam = OpenStream();
        // Pieces go straight into the parameter in the order they arrive, with no collecting
        // string and no cut here.
        Event()->AppendDataToParam(itsParam, data, length);
    }
    void Finish() override { itsParam = 0; }

private:
    SInt32 itsParam = 0;
};

// logfilelist: per logfile id, name, delete, rotate, deletefile tokens and
// deletefileafter as a number.
class LogFileListReader : public Reader {
public:
    explicit LogFileListReader(RTarnXmlHandler* main) : Reader(main, "logfilelist") {}

protected:
    void Clear() override { itsStream = 0; }
    void Start(const unsigned char* name, RXMLAttrList* attrs) override {
        if (Is(name, "logfilelist")) {
            itsStream = OpenStream();
        } else if (Is(name, "logfile")) {
            if (itsStream == 0) itsStream = OpenStream();
            itsEntry.clear();
            for (const char* a : {"id", "name", "delete", "rotate", "deletefile", "deletefileafter"})
                itsEntry.push_back(Attr(attrs, a));
        }
    }
    void End(const unsigned char* name) override {
        // The size test protects the fixed indexes below. The entry is emptied once written, so
        // the same values are not written twice.
        if (!Is(name, "logfile") || itsStream == 0 || itsEntry.size() != 6) return;
        // Each logfile is five tokens followed by one number, and must be read back in that order.
        for (size_t i = 0; i < 5; i++) PutToken(itsStream, itsEntry[i]);
        Str255 after;
        // The value came from Attr and has at most 255 bytes, so it fits the Str255.
        UString::CtoPcopy(itsEntry[5].c_str(), after);
        PutNumber(itsStream, UString::ParseNumber(after));
        itsEntry.clear();
    }
    void Finish() override { itsStream = 0; }

private:
    SInt32 itsStream = 0;
    std::vector<std::string> itsEntry;
};

// notificationlist: tokens at the start and end of each element, text
// blocks of the collected character data at the end of message, script
// and server.
class NotificationListReader : public Reader {
public:
    explicit NotificationListReader(RTarnXmlHandler* main) : Reader(main, "notificationlist") {}

protected:
    // The element name is matched in the XML, the token is the name written to the stream, and the
    // attributes are written in the order listed.
    struct Block {
        const char* element;
        const char* token;
        std::vector<const char*> attrs;
    };
    // The two names can differ: an snpppager element is written as networkpager. Changing an
    // attribute list changes the number of tokens a reader of the stream has to expect.
    static const std::vector<Block>& Blocks() {
        // Built on the first call and kept, so the pointers that Find returns stay valid.
        static const std::vector<Block> kBlocks = {
            {"notification", "notification", {"id", "name", "method", "delete"}},
            {"weeklyschedule", "weeklyschedule", {"active", "bitmap"}},
            {"smtpmail", "smtpmail", {"address"}},
            {"applescript", "applescript", {}},
            {"macpager", "macpager", {"subscriber", "signature"}},
            {"audible", "audible", {"down", "up", "alarm", "warning", "okay", "trap"}},
            {"snmptrap", "snmptrap", {"address", "community"}},
            {"snpppager", "networkpager", {"pagerid"}},
            {"modempager", "modempager", {"pagerid"}},
            {"winpopup", "winpopup", {"popupid"}}};
        return kBlocks;
    }
    void Clear() override {
        itsStream = 0;
        DropText();
    }
    void Start(const unsigned char* name, RXMLAttrList* attrs) override {
        if (Is(name, "notificationlist")) {
            itsStream = OpenStream();
            return;
        }
        const Block* block = Find(name);
        Boolean textElement = Is(name, "message") || Is(name, "script") || Is(name, "server");
        // Unknown elements write nothing and do not open the stream.
        if (block == nullptr && !textElement) return;
        if (itsStream == 0) itsStream = OpenStream();
        if (block != nullptr) {
            // An audible element gives the token begin audible and six attribute tokens here, and
            // end audible at its end tag. Whatever is written for elements inside it lies between
            // the two.
            PutToken(itsStream, std::string("begin ") + block->token);
            PutTokens(itsStream, attrs, block->attrs);
        } else if (Is(name, "message")) {
            // The subject goes out at the start tag and the body at the end tag, so the token
            // comes before its text block. For script and server there is just the text block.
            PutToken(itsStream, Attr(attrs, "subject"));
        }
    }
    void End(const unsigned char* name) override {
        if (itsStream == 0) return;
        if (const Block* block = Find(name)) {
            PutToken(itsStream, std::string("end ") + block->token);
        } else if (Is(name, "message") || Is(name, "script") || Is(name, "server")) {
            // An element that collected no text still writes a block, with length -1, so the
            // sequence of items stays the same.
            PutText(itsStream, itsHasText ? &itsText : nullptr);
            DropText();
        }
    }
    void Text(char* data, SInt32 length) override {
        if (length <= 0) return;
        itsHasText = TRUE;
        AppendCut(itsText, data, length, RTarnParamReaders::kMaxCollected);
    }
    void Finish() override { itsStream = 0; }

private:
    static const Block* Find(const unsigned char* name) {
        for (const Block& b : Blocks())
            if (Is(name, b.element)) return &b;
        return nullptr;
    }
    void DropText() {
        itsText.clear();
        itsText.shrink_to_fit();
        itsHasText = FALSE;
    }
    SInt32 itsStream = 0;
    std::string itsText;
    Boolean itsHasText = FALSE;
};

// modempagesettings: a services stream and a users stream.
class ModemPageReader : public Reader {
public:
    explicit ModemPageReader(RTarnXmlHandler* main) : Reader(main, "modempagesettings") {}

protected:
    void Clear() override { itsServices = itsUsers = 0; }
    void Start(const unsigned char* name, RXMLAttrList* attrs) override {
        if (Is(name, "modempagesettings")) {
            OpenBoth();
        } else if (Is(name, "modempageservice")) {
            if (itsServices == 0) OpenBoth();
            // Eleven tokens for each service, empty ones included, so the rows can be read back
            // without separators.
            PutTokens(itsServices, attrs,
                      {"id", "delete", "name", "databits", "parity", "stopbits", "baud", "phone", "password",
                       "modeminit", "deviceid"});
        } else if (Is(name, "modempageuser")) {
            if (itsUsers == 0) OpenBoth();
            // Six tokens for each user, in the second stream, so users and services may be mixed
            // in the XML.
            PutTokens(itsUsers, attrs, {"id", "delete", "name", "service", "servicename", "pagerid"});
        }
    }
    void Finish() override { itsServices = itsUsers = 0; }

private:
    void OpenBoth() {
        // Services take the first parameter and users the next. Both are opened together, so a
        // missing kind still leaves an empty stream in its place.
        itsServices = OpenStream();
        itsUsers = OpenStream();
    }
    SInt32 itsServices = 0, itsUsers = 0;
};

// A list element whose children each write a fixed row of tokens:
// csrinfo (the element itself), notifylist, behaviorlist.
class TokenRowReader : public Reader {
public:
    // The list is copied into the vector, but as pointers: the strings themselves must outlive the
    // reader, as literals do.
    TokenRowReader(RTarnXmlHandler* main, const char* root, const char* row, std::initializer_list<const char*> attrs)
        : Reader(main, root), itsRow(row), itsAttrs(attrs) {}

protected:
    void Clear() override { itsStream = 0; }
    void Start(const unsigned char* name, RXMLAttrList* attrs) override {
        if (Is(name, itsRoot)) itsStream = OpenStream();
        // Not an else branch: for csrinfo the root is also the row, so one tag opens the stream
        // and writes nine tokens. For notifylist the root opens the stream and each notify adds
        // ten.
        if (Is(name, itsRow)) {
            if (itsStream == 0) itsStream = OpenStream();
            for (const char* a : itsAttrs) PutToken(itsStream, Attr(attrs, a));
        }
    }
    void Finish() override { itsStream = 0; }

private:
    const char* itsRow;
    std::vector<const char*> itsAttrs;
    SInt32 itsStream = 0;
};

// addressdata: each element a new parameter of three tokens, resolve
// ("never" when absent), name and address; text inside is ignored.
class RTarnAddressInfoXmlHandler : public Reader {
public:
    explicit RTarnAddressInfoXmlHandler(RTarnXmlHandler* main) : Reader(main, "addressdata") {}

protected:
    void Start(const unsigned char* name, RXMLAttrList* attrs) override {
        // Just the element that started this reader counts; a nested addressdata adds no
        // parameter.
        if (!Is(name, itsRoot) || Depth() != itsRootDepth) return;
        SInt32 stream = OpenStream();
        std::string resolve = Attr(attrs, "resolve");
        // Attr cannot tell an absent attribute from an empty one, so HasAttr decides: absent
        // becomes never, while an empty resolve stays an empty token.
        if (!HasAttr(attrs, "resolve")) resolve = "never";
        PutToken(stream, resolve);
        PutToken(stream, Attr(attrs, "name"));
        PutToken(stream, Attr(attrs, "address"));
    }

private:
    static Boolean HasAttr(RXMLAttrList* attrs, const char* name) {
        Str255 key;
        UString::CtoPcopy(name, key);
        return attrs->GetAttrValue(key) != nullptr;
    }
};

}  // namespace

// ---------------------------------------------------------------------------

struct RTarnParamReaders::Readers {
    // Holds one object of each reader for as long as RTarnParamReaders lives, bound to the same
    // main handler. Begin resets a reader between uses.
    explicit Readers(RTarnXmlHandler* main)
        : probeData(main),
          server(main),
          usersGroups(main),
          accessList(main),
          prefList(main),
          massExec(main),
          logFileList(main),
          notificationList(main),
          modemPage(main),
          csrInfo(main, "csrinfo", "csrinfo",
                  {"name", "organization", "unit", "country", "state", "city", "newkey", "keytype", "keysize"}),
          attach(main, "notifylist", "notify",
                 {"id", "down", "up", "alarm", "warn", "okay", "trap", "delay", "repeat", "count"}),
          behavior(main, "behaviorlist", "behavior",
                   {"mapping", "displayunnumberedinterfaces", "ignoreappletalk", "ignorediscards", "ignoreerrors"}),
          addressInfo(main) {}
    ProbeDataReader probeData;
    ServerReader server;
    UsersGroupsReader usersGroups;
    AccessListReader accessList;
    PrefListReader prefList;
    MassExecReader massExec;
    LogFileListReader logFileList;
    NotificationListReader notificationList;
    ModemPageReader modemPage;
    // Three roots share one class and differ in the root, row and attribute names given to the
    // constructor.
    TokenRowReader csrInfo, attach, behavior;
    RTarnAddressInfoXmlHandler addressInfo;
};

RTarnParamReaders::RTarnParamReaders(RTarnXmlHandler* main) : itsReaders(std::make_unique<Readers>(main)) {}

// Defined here because unique_ptr needs the complete Readers type to delete it.
RTarnParamReaders::~RTarnParamReaders() = default;

RTarnSubHandler* RTarnParamReaders::Select(const unsigned char* name, RXMLParser::ContentHandler* supervisor) {
    Readers& r = *itsReaders;
    // Runs parallel to kRoots: entry 9 is csrInfo here and csrinfo there. A new reader needs the
    // same index in both arrays, and its own root name must match, or it will not notice its end.
    Reader* all[] = {&r.probeData,   &r.server,   &r.usersGroups, &r.accessList, &r.prefList, &r.massExec,
                     &r.logFileList, &r.notificationList, &r.modemPage, &r.csrInfo, &r.attach, &r.behavior,
                     &r.addressInfo};
    static const char* const kRoots[] = {"probedata",   "server",           "usersgroups",       "accesslist",
                                         "preflist",    "value",            "logfilelist",       "notificationlist",
                                         "modempagesettings", "csrinfo",    "notifylist",        "behaviorlist",
                                         "addressdata"};
    for (size_t i = 0; i < sizeof kRoots / sizeof kRoots[0]; i++) {
        if (!Is(name, kRoots[i])) continue;
        // Must come before the reader gets the start tag, because it resets the root depth which
        // that tag sets.
        all[i]->Begin(supervisor);
        return all[i];
    }
    // For an unknown name no reader has been touched, and the caller gets null.
    return nullptr;
}

// ---------------------------------------------------------------------------
// Reading a token stream back

Boolean RTarnTokenReader::NextToken(unsigned char* token) {
    // The caller's buffer must have room for 256 bytes. It is emptied first, so a failed call
    // leaves an empty string.
    token[0] = 0;
    // The ordinary end of the data. An empty token also leaves length 0 but returns TRUE, so the
    // result, not the length, tells the caller when to stop.
    if (itsAt >= itsSize) return FALSE;
    // Where char is signed, a length above 127 would become negative without the cast.
    SInt32 len = UInt8(itsBytes[itsAt]);
    // The extra 1 is the length byte itself: at position 2 of 5 bytes, a length of 2 just fits and
    // 3 fails.
    if (len > itsSize - itsAt - 1) {
        Close();
        return FALSE;
    }
    memcpy(token + 1, itsBytes + itsAt + 1, size_t(len));
    token[0] = UInt8(len);
    itsAt += 1 + len;
    return TRUE;
}

Boolean RTarnTokenReader::NextNumber(SInt32* value) {
    *value = 0;
    // Fewer than four bytes left cannot be a number, so the call fails and the value stays 0.
    if (itsSize - itsAt < 4) {
        Close();
        return FALSE;
    }
    *value = SInt32(GetBE32(reinterpret_cast<const unsigned char*>(itsBytes + itsAt)));
    itsAt += 4;
    return TRUE;
}

Boolean RTarnTokenReader::NextText(std::string* text, Boolean* present) {
    text->clear();
    if (present != nullptr) *present = FALSE;
    SInt32 len;
    if (!NextNumber(&len)) return FALSE;
    // No text was stored. This still counts as success, with present left FALSE, so the caller can
    // go on to the next item.
    if (len == -1) return TRUE;
    // Other negative lengths are refused. Comparing with the bytes that remain, instead of adding
    // to itsAt, keeps a very large length from overflowing.
    if (len < 0 || len > itsSize - itsAt) {
        Close();
        return FALSE;
    }
    text->assign(itsBytes + itsAt, size_t(len));
    itsAt += len;
    if (present != nullptr) *present = TRUE;
    return TRUE;
}
