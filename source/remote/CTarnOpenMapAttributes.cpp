// The attributes of an open map (KC_getattribute, KC_setattribute with a
// map key): per device the probe type and parameters, SNMP community,
// time-out, comment, subscriptions, interface behaviour, address and name
// resolution; per vertex the label format; for the map its default
// subscriptions and whether it uses its own colours.
//
// Parameters: reading takes the map, the key and the target list (the
// command's text); writing the map, the key, the value attribute, the text
// of the vertices child (the target list) and what the key's child element
// gave (see RTarnParamReaders). A target list is "v" ids separated by
// commas; white space is removed and every target written back is the token
// the client sent, escaped. Device keys count device vertices only; a
// target that names nothing is skipped. A change reaches each target
// vertex once however often the list names it, and asks the vertex for its
// device at every record, so a device that a probe type change replaced is
// found as its successor.
//
// Every text the map holds (community, comment, label format, names) is
// escaped in a reply, control bytes other than tab, line feed and carriage
// return left out, so a conforming client reads back the text it wrote.
//
// A subscription record must name a recipient of the recipient list: a
// list with a record that does not is refused with 406 and changes
// nothing. An address record's name string becomes the device's DNS or
// NBP name, its address string the device's address. A probe type with
// settable parameters needs the device's TCP probe record; a device
// without one is given one. A change of a device's settings marks the map
// changed. Main thread only.
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "CDeviceUserList.h"
#include "CGraphPane.h"
#include "CInternet.h"
#include "CNodeAddr.h"
#include "CNotifyUserList.h"
#include "CRouter.h"
#include "CTCPProbeInfo.h"
#include "CTCPStringMap.h"
#include "CTarnConnection.h"
#include "CTarnEvent.h"
#include "CTarnOpenMap.h"
#include "CVertexPane.h"
#include "RTarnParamReaders.h"
#include "SKForgetHandle.h"
#include "SKHandleLock.h"
#include "SKNodeAddr.h"
#include "UString.h"
#include "UTarnEscape.h"
#include "UTarnSettingsLists.h"
#include "XMemory.h"

namespace {

enum Key : SInt32 {
    kLabelFormat,
    kMapSpecificColors,
    kProbeData,
    kCommunity,
    kTimeout,
    kComment,
    kNotifyList,
    kDefaultNotifyList,
    kBehavior,
    kAddress,
    kUnknownKey
};

const char* const kKeyNames[] = {"labelformat", "mapspecificcolors", "probedata", "community", "timeout",
                                 "comment",     "notifylist",        "defaultnotifylist", "behavior", "address"};

Key FindKey(const unsigned char* key) {
    for (SInt32 k = 0; k < kUnknownKey; k++) {
        if (key[0] == strlen(kKeyNames[k]) && strncasecmp(reinterpret_cast<const char*>(key + 1), kKeyNames[k], key[0]) == 0)
            return Key(k);
    }
    return kUnknownKey;
}

// Event bits of a subscription record, in the record's order.
constexpr UInt16 kNotifyBits[] = {CUserMessage::kEventDown, CUserMessage::kEventUp,   CUserMessage::kEventAlarm,
                                  CUserMessage::kEventWarning, CUserMessage::kEventOK, CUserMessage::kEventTrap};
const char* const kNotifyNames[] = {"down", "up", "alarm", "warn", "okay", "trap"};

struct Function {
    SInt16 value;
    const char* text;
};
constexpr Function kFunctions[] = {{CRouter::kRouter, "Router"},
                                   {CRouter::kSwitch, "Switch"},
                                   {CRouter::kHub, "Hub"},
                                   {CRouter::kEndSystem, "End System"}};
// The behaviour record's flags after the mapping, and their bits.
constexpr UInt32 kBehaviorBits[] = {CRouter::kAttrDisplayUnnumbered, CRouter::kAttrIgnoreAppleTalk,
                                    CRouter::kAttrIgnoreDiscards, CRouter::kAttrIgnoreErrors};
const char* const kBehaviorNames[] = {"displayunnumberedinterfaces", "ignoreappletalk", "ignorediscards",
                                      "ignoreerrors"};

const char* HintText(NameQueryHint hint) {
    switch (hint) {
        case kNameQueryName: return "name";
        case kNameQueryAddress: return "address";
        default: return "never";
    }
}

// The text escaped, without the control bytes XML cannot carry.
std::string XmlText(const char* text, size_t length) {
    std::string kept;
    kept.reserve(length);
    for (size_t i = 0; i < length; i++)
        if (!CGraphPane::IsXMLControlByte(static_cast<unsigned char>(text[i]))) kept += text[i];
    return UTarnEscape::Escaped(kept);
}
std::string XmlText(const unsigned char* text) { return XmlText(reinterpret_cast<const char*>(text + 1), text[0]); }
std::string XmlText(const std::string& text) { return XmlText(text.data(), text.size()); }

std::string Bool(Boolean on) { return on ? "true" : "false"; }

Boolean IsExactly(const unsigned char* token, const char* text) {
    return token[0] == strlen(text) && memcmp(token + 1, text, token[0]) == 0;
}

// One attribute command of one connection on one open map.
class AttributeCommand {
public:
    AttributeCommand(CTarnOpenMap* map, CTarnEvent* event)
        : itsDoc(map->GetDocument()),
          itsGraph(map->GetGraph()),
          itsEvent(event),
          itsConnection(event->GetConnection()) {}

    void Get(Key key) {
        switch (key) {
            case kLabelFormat: DoGetLabelFormatAttribute(); break;
            case kMapSpecificColors: DoGetMapSpecificColorsAttribute(); break;
            case kProbeData: DoGetProbeDataAttribute(); break;
            case kCommunity: DoGetCommunityAttribute(); break;
            case kTimeout: DoGetTimeoutAttribute(); break;
            case kComment: DoGetCommentAttribute(); break;
            case kNotifyList: DoGetNotifyListAttribute(); break;
            case kDefaultNotifyList: DoGetDefaultNotifyListAttribute(); break;
            case kBehavior: DoGetBehaviorAttribute(); break;
            case kAddress: DoGetAddressAttribute(); break;
            case kUnknownKey: break;
        }
    }
    void Set(Key key) {
        switch (key) {
            case kMapSpecificColors: DoSetMapSpecificColorsAttribute(); break;
            case kProbeData: DoSetProbeDataAttribute(); break;
            case kCommunity: DoSetCommunityAttribute(); break;
            case kTimeout: DoSetTimeoutAttribute(); break;
            case kComment: DoSetCommentAttribute(); break;
            case kNotifyList: DoSetNotifyListAttribute(); break;
            case kDefaultNotifyList: DoSetDefaultNotifyListAttribute(); break;
            case kBehavior: DoSetBehaviorAttribute(); break;
            case kAddress: DoSetAddressAttribute(); break;
            default: break;
        }
    }

private:
    // --- Parameters and targets

    std::string Param(SInt32 n) const { return CTarnOpenMap::ParamText(itsEvent, n); }
    struct Target {
        std::string token;
        CVertexPane* vertex;
    };
    // The targets of parameter n that name a vertex of the map, in the
    // list's order: its tokens, white space removed, looked up by their
    // numbers in a table of the map's vertices made once per command.
    std::vector<Target> Targets(SInt32 n) {
        if (itsVertices.empty())
            for (SInt32 v = 1; itsGraph != nullptr && v <= itsGraph->GetNumVertices(); v++)
                itsVertices.emplace(itsGraph->GetNthVertex(v)->GetObjectID(), itsGraph->GetNthVertex(v));
        std::string list;
        for (char c : Param(n))
            if (!isspace(static_cast<unsigned char>(c))) list += c;
        std::vector<Target> targets;
        size_t at = 0;
        while (at < list.size()) {
            size_t comma = std::min(list.find(',', at), list.size());
            std::string token = list.substr(at, comma - at);
            at = comma + 1;
            UInt32 id = 0;
            if (!CTarnOpenMap::ParseIDToken(token, 'v', &id)) continue;
            auto found = itsVertices.find(id);
            if (found != itsVertices.end()) targets.push_back({token, found->second});
        }
        return targets;
    }
    static CRouter* DeviceOf(CVertexPane* vertex) {
        return vertex->GetKind() == CVertexPane::kRouterVertex ? vertex->GetRouter() : nullptr;
    }
    // fn(token, device) for every target of parameter n that is a device
    // (the device it shows now); TRUE when one was.
    template <class Fn>
    Boolean ForDevices(SInt32 n, Fn fn) {
        Boolean any = FALSE;
        for (const Target& target : Targets(n)) {
            if (CRouter* device = DeviceOf(target.vertex)) {
                fn(target.token, device);
                any = TRUE;
            }
        }
        return any;
    }
    // The device vertices of parameter n, each once, in the list's order:
    // what a change applies to.
    std::vector<CVertexPane*> DeviceVertices(SInt32 n) {
        std::vector<CVertexPane*> vertices;
        std::unordered_set<CVertexPane*> seen;
        for (const Target& target : Targets(n))
            if (DeviceOf(target.vertex) != nullptr && seen.insert(target.vertex).second)
                vertices.push_back(target.vertex);
        return vertices;
    }
    // fn(device) for each of those, with the device each shows at the call;
    // TRUE when there was one.
    template <class Fn>
    static Boolean Change(const std::vector<CVertexPane*>& vertices, Fn fn) {
        for (CVertexPane* vertex : vertices)
            if (CRouter* device = DeviceOf(vertex)) fn(device);
        return !vertices.empty();
    }

    // --- Replies

    void Reply(const std::string& body) {
        itsConnection->KROpen(itsEvent, kTarnRespOkay);
        if (!body.empty()) itsConnection->WriteTarn(body.data(), SInt32(body.size()));
        itsConnection->KRClose();
    }
    void Refuse(const char* text) { itsConnection->KRMessageC(itsEvent, kTarnRespBadParameter, text); }
    void Refuse(const char* before, const std::string& quoted, const char* after) {
        Refuse((before + XmlText(quoted) + after).c_str());
    }
    // A value element per device target, the value already escaped.
    template <class Fn>
    void ReplyValues(Fn value) {
        std::string body;
        ForDevices(3, [&](const std::string& token, CRouter* device) {
            body += "<value target='" + XmlText(token) + "'>" + value(device) + "</value>";
        });
        Reply(body);
    }
    void Changed(Boolean any) {
        if (any) itsDoc.SetDirtyBit();
    }

    // --- Reading

    void DoGetLabelFormatAttribute() {
        std::string body;
        for (const Target& target : Targets(3)) {
            Str255 format;
            target.vertex->GetLabelFormatString(format);
            for (SInt32 i = 1; i <= format[0]; i++)
                if (format[i] == '\r') format[i] = '\n';
            body += "<value target='" + XmlText(target.token) + ",'>" + XmlText(format) + "</value>";
        }
        Reply(body);
    }
    void DoGetMapSpecificColorsAttribute() {
        itsConnection->KRMessageC(itsEvent, kTarnRespOkay, itsGraph->IsUsingColorDefinitions() ? "true" : "false");
    }
    void DoGetProbeDataAttribute() {
        std::string body;
        ForDevices(3, [&](const std::string& token, CRouter* device) {
            Str255 id, community;
            device->GetProbeTypeID().GetStringValue(id);
            device->GetCommunity(community);
            CTCPProbeInfo* info = device->FindTCPProbeInfo();
            body += "<probedata target='" + XmlText(token) + "' id='" + XmlText(id) + "' port='" +
                    std::to_string(info != nullptr ? info->GetTCPPort() : 0) + "' community='" + XmlText(community) +
                    "'><parameters>";
            Handle list = info != nullptr ? info->GetTCPData() : nullptr;
            for (SInt32 n = 1; list != nullptr && n <= CTCPStringMap::GetNumItemsInHandle(list); n++) {
                Str255 name, value;
                if (!CTCPStringMap::FindNthItemInHandle(list, n, name, value)) break;
                if (name[0] >= 6 && memcmp(name + 1, "_!TYPE", 6) == 0) continue;
                body += "<param name='" + XmlText(name) + "'>" + XmlText(value) + "</param>";
            }
            body += "</parameters></probedata>";
        });
        Reply(body);
    }
    void DoGetCommunityAttribute() {
        ReplyValues([](CRouter* device) {
            Str255 community;
            device->GetCommunity(community);
            return XmlText(community);
        });
    }
    void DoGetTimeoutAttribute() {
        ReplyValues([](CRouter* device) { return std::to_string(device->GetTimeout()); });
    }
    void DoGetCommentAttribute() {
        ReplyValues([](CRouter* device) {
            Handle comment = device->GetUserComment();
            if (comment == nullptr) return std::string();
            SKHandleLock lock(comment);
            return XmlText(*comment, size_t(XGetHandleSize(comment)));
        });
    }
    static std::string NotifyRecords(CDeviceUserList* list) {
        std::string body;
        for (SInt32 n = 1; list != nullptr && n <= list->GetNumUsers(); n++) {
            const RUserFilter& filter = list->NthUserFilter(n);
            body += "<notify id='" + UTarnSettingsLists::RecipientIDText(list->NthUserID(n)) + "'";
            for (size_t b = 0; b < 6; b++)
                body += std::string(" ") + kNotifyNames[b] + "='" + Bool((filter.itsEventFilter & kNotifyBits[b]) != 0) +
                        "'";
            body += " delay='" + std::to_string(filter.itsDelay) + "' repeat='" +
                    std::to_string(filter.itsRepeatInterval) + "' count='" + std::to_string(filter.itsRepeatCount) +
                    "'/>";
        }
        return body;
    }
    void DoGetNotifyListAttribute() {
        std::string body;
        ForDevices(3, [&](const std::string& token, CRouter* device) {
            body += "<notifylist target='" + XmlText(token) + "'>" + NotifyRecords(device->FindUserList()) +
                    "</notifylist>";
        });
        Reply(body);
    }
    void DoGetDefaultNotifyListAttribute() {
        CInternet* internet = itsDoc.GetInternet();
        Reply("<notifylist>" + NotifyRecords(internet != nullptr ? internet->GetDefaultUserList() : nullptr) +
              "</notifylist>");
    }
    void DoGetBehaviorAttribute() {
        std::string body;
        ForDevices(3, [&](const std::string& token, CRouter* device) {
            const char* mapping = "Router";
            for (const Function& f : kFunctions)
                if (f.value == device->GetFunction()) mapping = f.text;
            body += "<behaviorlist target='" + XmlText(token) + "'><behavior mapping='" + mapping + "'";
            for (size_t b = 0; b < 4; b++)
                body += std::string(" ") + kBehaviorNames[b] + "='" + Bool(device->HasAttribute(kBehaviorBits[b])) + "'";
            body += "/></behaviorlist>";
        });
        Reply(body);
    }
    void DoGetAddressAttribute() {
        std::string body;
        ForDevices(3, [&](const std::string& token, CRouter* device) {
            Str255 name, address;
            device->GetDNSNBPName(name);
            device->GetAddressStr(address);
            body += "<addressdata target='" + XmlText(token) + "' resolve='" + HintText(device->GetNameQueryHint()) +
                    "' name='" + XmlText(name) + "' address='" + XmlText(address) + "'/>";
        });
        Reply(body);
    }

    // --- Writing

    // FALSE, answered with the text, when the command has no more than
    // `most` parameters.
    Boolean Enough(SInt32 most, const char* text) {
        if (itsEvent->GetParamCount() > most) return TRUE;
        Refuse(text);
        return FALSE;
    }

    void DoSetMapSpecificColorsAttribute() {
        Str255 value;
        itsEvent->GetNthParam(3, value);
        const Boolean own = UString::EqualsCaseInsens(value, "true"_p);
        itsGraph->SetUsingColorDefinitions(own);
        itsConnection->KROkay(itsEvent);
        if (!own) itsDoc.ApplyBackgroundColor(TRUE);
        itsDoc.SetDirtyBit();
    }

    void DoSetProbeDataAttribute() {
        const SInt32 count = itsEvent->GetParamCount();
        RProbeTypeID type;
        UInt32 port = 0;
        if (count >= 5) {
            Str255 id;
            itsEvent->GetNthParam(5, id);
            type = RProbeTypeID(id);
            if (!type.Exists()) return Refuse("Unrecognized probe type.");
        }
        if (count >= 6) {
            Str255 text;
            itsEvent->GetNthParam(6, text);
            port = UInt32(UString::ParseNumber(text));
            if (port >= 65536) return Refuse("Bad port number value.");
        }
        static const char kBadlyFormed[] =
            "Badly formed probedata XML. Did you forget the probedata, parameters, or param tags?";
        if (!Enough(7, kBadlyFormed)) return;
        Handle params = itsEvent->GetNthParam(8);
        if (!CTCPStringMap::IsValidHandle(params)) return Refuse(kBadlyFormed);
        Str255 community;
        itsEvent->GetNthParam(7, community);
        const Boolean settable = type.HasSettableParameters();
        const std::vector<CVertexPane*> vertices = DeviceVertices(4);
        for (CVertexPane* vertex : vertices) {
            CRouter* device = DeviceOf(vertex);
            if (device == nullptr) continue;
            if (!settable) {
                CRouter* now = device->ChangeProtocol(type);
                if (now == nullptr) continue;
                now->SetCommunity(community);
                now->SetTCPProbeInfo(0, type, nullptr);
                continue;
            }
            SKForgetHandle list(type.ValidateParameters(params, device->GetTCPProbeInfo()->GetTCPData()));
            device->SetTCPProbeInfo(UInt16(port), type, list.Get());
            CRouter* now = device->ChangeProtocol(type);
            if (now == nullptr) continue;
            now->SetCommunity(community);
            now->SetTCPProbeInfo(UInt16(port), type, list.Get());
            now->ResetStatusUnknown();
        }
        Changed(!vertices.empty());
        itsConnection->KROkay(itsEvent);
    }

    void DoSetCommunityAttribute() {
        if (!Enough(3, "Badly formed community XML. Did you forget the vertices tag or community tag?")) return;
        Str255 community;
        itsEvent->GetNthParam(3, community);
        Changed(Change(DeviceVertices(4), [&](CRouter* device) { device->SetCommunity(community); }));
        itsConnection->KROkay(itsEvent);
    }

    void DoSetTimeoutAttribute() {
        if (!Enough(3, "Badly formed timeout XML. Did you forget the vertices tag?")) return;
        Str255 text;
        itsEvent->GetNthParam(3, text);
        const SInt16 seconds = SInt16(UString::ParseNumber(text) & 0xFFFF);
        Changed(Change(DeviceVertices(4), [&](CRouter* device) { device->SetTimeout(seconds); }));
        itsConnection->KROkay(itsEvent);
    }

    void DoSetCommentAttribute() {
        if (!Enough(4, "Badly formed comment XML. Did you forget the vertices tag or comment tag?")) return;
        Handle comment = itsEvent->GetNthParam(5);
        Changed(Change(DeviceVertices(4), [&](CRouter* device) { device->SetUserComment(comment); }));
        itsConnection->KROkay(itsEvent);
    }

    // --- Subscriptions

    struct NotifyRecord {
        UInt32 user;
        Str255 fields[9];  // the six flags, delay, repeat, count
    };
    // The records of the stream in parameter n; FALSE, answered, when one
    // names no recipient.
    Boolean ReadNotifyRecords(SInt32 n, std::vector<NotifyRecord>* records) {
        const std::string stream = Param(n);
        RTarnTokenReader reader(stream);
        CNotifyUserList* recipients = GetNotifyUserList();
        Str255 id;
        while (reader.NextToken(id)) {
            NotifyRecord record;
            Boolean whole = TRUE;
            for (unsigned char* field : record.fields) whole = whole && reader.NextToken(field);
            if (!whole) break;
            record.user = 0;
            if (!UTarnSettingsLists::ReadRecipientID(std::string(reinterpret_cast<char*>(id + 1), id[0]), &record.user) ||
                (recipients != nullptr && recipients->FindUserByID(record.user) == nullptr)) {
                Refuse("Unknown notification recipient '", std::string(reinterpret_cast<char*>(id + 1), id[0]), "'.");
                return FALSE;
            }
            records->push_back(record);
        }
        return TRUE;
    }
    static void ApplyNotifyRecord(CDeviceUserList* list, const NotifyRecord& record) {
        if (list == nullptr) return;
        RUserFilter filter;
        list->GetUserFilter(record.user, &filter);
        for (size_t b = 0; b < 6; b++) {
            const unsigned char* flag = record.fields[b];
            if (flag[0] == 0) continue;
            if (IsExactly(flag, "true"))
                filter.itsEventFilter |= kNotifyBits[b];
            else
                filter.itsEventFilter &= UInt16(~kNotifyBits[b]);
        }
        if (record.fields[6][0] > 0) filter.itsDelay = UInt32(UString::ParseNumber(record.fields[6]));
        if (record.fields[7][0] > 0) filter.itsRepeatInterval = UInt16(UString::ParseNumber(record.fields[7]));
        if (record.fields[8][0] > 0) filter.itsRepeatCount = UInt16(UString::ParseNumber(record.fields[8]));
        list->SetUserFilter(record.user, filter);
    }
    void DoSetNotifyListAttribute() {
        if (!Enough(4, "Badly formed notify list XML. Did you forget the vertices tag or notifylist tag?")) return;
        std::vector<NotifyRecord> records;
        if (!ReadNotifyRecords(5, &records)) return;
        const std::vector<CVertexPane*> vertices = DeviceVertices(4);
        for (const NotifyRecord& record : records)
            Change(vertices, [&](CRouter* device) { ApplyNotifyRecord(device->GetUserList(), record); });
        Changed(!records.empty() && !vertices.empty());
        itsConnection->KROkay(itsEvent);
    }
    void DoSetDefaultNotifyListAttribute() {
        if (!Enough(3, "Badly formed notifylist XML. Did you forget the vertices tag or notifylist tag?")) return;
        std::vector<NotifyRecord> records;
        if (!ReadNotifyRecords(4, &records)) return;
        CInternet* internet = itsDoc.GetInternet();
        for (const NotifyRecord& record : records)
            ApplyNotifyRecord(internet != nullptr ? internet->GetDefaultUserList() : nullptr, record);
        Changed(!records.empty());
        itsConnection->KROkay(itsEvent);
    }

    // --- Behaviour and address

    void DoSetBehaviorAttribute() {
        if (!Enough(4, "Badly formed comment XML. Did you forget the vertices tag or behavior tag?")) return;
        const std::string stream = Param(5);
        RTarnTokenReader reader(stream);
        Str255 mapping, flags[4];
        Boolean any = FALSE;
        const std::vector<CVertexPane*> vertices = DeviceVertices(4);
        while (reader.NextToken(mapping)) {
            Boolean whole = TRUE;
            for (unsigned char* flag : flags) whole = whole && reader.NextToken(flag);
            if (!whole) break;
            const Function* function = nullptr;
            for (const Function& f : kFunctions)
                if (mapping[0] == strlen(f.text) &&
                    strncasecmp(reinterpret_cast<const char*>(mapping + 1), f.text, mapping[0]) == 0)
                    function = &f;
            if (function == nullptr) {
                Changed(any);
                return Refuse("Unknown mapping type '", std::string(reinterpret_cast<char*>(mapping + 1), mapping[0]),
                              "' sent.");
            }
            any = Change(vertices, [&](CRouter* device) {
                device->SetFunction(function->value);
                for (size_t b = 0; b < 4; b++) device->SetAttribute(kBehaviorBits[b], IsExactly(flags[b], "true"));
            }) || any;
        }
        Changed(any);
        itsConnection->KROkay(itsEvent);
    }

    void DoSetAddressAttribute() {
        if (!Enough(4, "Badly formed address XML. Did you forget the vertices tag or addressdata tag?")) return;
        SKNodeAddr address;
        Boolean any = FALSE;
        const std::vector<Target> targets = Targets(4);
        const std::vector<CVertexPane*> vertices = DeviceVertices(4);
        // Each addressdata element is a parameter of its own.
        for (SInt32 n = 5; n <= itsEvent->GetParamCount(); n++) {
            const std::string stream = Param(n);
            RTarnTokenReader reader(stream);
            Str255 hintText, name, addressText;
            while (reader.NextToken(hintText)) {
                if (!reader.NextToken(name) || !reader.NextToken(addressText)) break;
                NameQueryHint hint = kNameQueryNever;
                if (IsExactly(hintText, "name")) hint = kNameQueryName;
                if (IsExactly(hintText, "address")) hint = kNameQueryAddress;
                address->SetNodeAddr(kNoTransport, 0);
                SInt16 error = 0;
                if (addressText[0] > 0 && !address->SpecifyAddress(addressText, &error)) {
                    Changed(any);
                    return Refuse("Can't parse address '",
                                  std::string(reinterpret_cast<char*>(addressText + 1), addressText[0]), "'.");
                }
                // A device is never given an address its probe cannot poll.
                for (const Target& target : targets) {
                    CRouter* device = DeviceOf(target.vertex);
                    if (device == nullptr || !address->IsValid() || device->GetProbeTypeID().IsAddressLegal(address))
                        continue;
                    Changed(any);
                    return Refuse("Can't use address '",
                                  std::string(reinterpret_cast<char*>(addressText + 1), addressText[0]) + "' for " +
                                      target.token,
                                  ".");
                }
                any = Change(vertices, [&](CRouter* device) {
                    if (address->IsValid()) device->SetAddress(address.Get());
                    if (name[0] > 0 || address->IsAppleTalk()) device->SetDNSNBPName(name);
                    device->SetNameQueryHint(hint);
                    device->ResetNameResolver();
                    device->ForceImmediateAndCompletePoll();
                }) || any;
            }
        }
        Changed(any);
        itsConnection->KROkay(itsEvent);
    }

    std::unordered_map<UInt32, CVertexPane*> itsVertices;
    RTQDoc itsDoc;
    CGraphPane* itsGraph;
    CTarnEvent* itsEvent;
    CTarnConnection* itsConnection;
};

}  // namespace

namespace {

// The command's key once it may go on; kUnknownKey when it was answered:
// 406 for a key it cannot have (the label format is written by its edit,
// never as an attribute), else the lock's gate.
Key AdmittedKey(CTarnOpenMap* map, CTarnEvent* event, Boolean writing) {
    CTarnConnection* c = event->GetConnection();
    XAssertText(c, "conn");
    Str255 name;
    event->GetNthParam(2, name);
    const Key key = FindKey(name);
    if (key == kUnknownKey || (writing && key == kLabelFormat)) {
        c->KRMessageC(event, kTarnRespBadParameter, "Unrecognized key.");
        return kUnknownKey;
    }
    if (map->IsDone()) {
        c->KRMessageC(event, kTarnRespNotFound, "Map not found.");
        return kUnknownKey;
    }
    return map->CheckLockOwner(event) ? key : kUnknownKey;
}

}  // namespace

void CTarnOpenMap::DoTarnGetAttribute(CTarnEvent* event) {
    const Key key = AdmittedKey(this, event, FALSE);
    if (key != kUnknownKey) AttributeCommand(this, event).Get(key);
}

void CTarnOpenMap::DoTarnSetAttribute(CTarnEvent* event) {
    const Key key = AdmittedKey(this, event, TRUE);
    if (key != kUnknownKey) AttributeCommand(this, event).Set(key);
}
