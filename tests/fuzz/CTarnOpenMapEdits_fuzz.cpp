// libFuzzer entry point for the edits and attributes of an open map: the
// input is a series of edits and attribute commands (a row of the table
// below) with any parameters, handed
// to the dispatcher as the connection hands it what it reads. The map has
// two devices, a wire, a plain vertex and a link; an administrator's
// connection has it open and holds its edit lock, a user's connection has
// it open too and hears what the edits change.
//
// A finding is any sanitizer report, an assertion, output of either
// connection that is not ASCII text of whole KR and KU_ elements (see
// FuzzTarn.h), and an update whose element carries an attribute or a child
// element its row does not have: a quote or a '<' of the input that
// reached the stream unescaped.
//
// Pastes may carry the map's own clipboard records, whole or cut short.
// Edits that add devices or start a discovery are not in the table: the
// addresses they poll would come from the input. An address attribute may
// name a host; its look-up fails at once.
//
// Built by the fuzz build (see tests/fuzz/CMakeLists.txt).
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "CEdge.h"
#include "CIconDatabase.h"
#include "CInternetPane.h"
#include "CProbeTypeDatabase.h"
#include "CRouter.h"
#include "CStreamAccessList.h"
#include "CTQClipping.h"
#include "CTarnEvent.h"
#include "CVertexPane.h"
#include "FuzzIconStore.h"
#include "FuzzMapFile.h"
#include "FuzzSupport.h"
#include "FuzzTarn.h"
#include "FuzzUserList.h"
#include "RProbeTypeID.h"
#include "RXMLParser.h"
#include "SKForgetObject.h"
#include "SKNodeAddr.h"
#include "UStandardAlert.h"
#include "UString.h"
#include "XGraphics.h"
#include "XPlatform.h"
#include "../model/support/TestMapDoc.h"

namespace {

using tqfuzz::Finding;

// What the fuzzer may send: the code and how many parameters the grammar
// gives it, the map's name first. Another command on the open map is one
// more row.
struct Row {
    TarnEventCode code;
    int params;
};
const Row kRows[] = {
    {0x80000, 3},  // KE_acknowledge: msg, vertices
    {0x80001, 2},  // KE_unacknowledge
    {0x80002, 2},  // KE_colortablechange
    {0x80003, 4},  // KE_translate: dx, dy, vertices
    {0x80004, 3},  // KE_labelpositionchange
    {0x80005, 5},  // KE_fontchange: font, size, style, vertices
    {0x80006, 4},  // KE_shapechange: shape, icon, vertices
    {0x80007, 6},  // KE_wireresize
    {0x80008, 2},  // KE_refreshdevice
    {0x80009, 4},  // KE_moveedge: old, new, edge
    {0x8000A, 2},  // KE_showvertex
    {0x8000B, 2},  // KE_hidevertex
    {0x8000C, 3},  // KE_colorchange
    {0x8000D, 5},  // KE_addedge: start, end, width, style
    {0x8000E, 2},  // KE_removeedge
    {0x8000F, 2},  // KE_showedge
    {0x80010, 2},  // KE_hideedge
    {0x80011, 3},  // KE_labelformatchange
    {0x80012, 2},  // KE_showlabel
    {0x80013, 2},  // KE_hidelabel
    {0x80014, 2},  // KE_removevertex
    {0x80015, 2},  // KE_addnetwork
    {0x80018, 1},  // KE_autodiscoverycancel
    {0x80019, 2},  // KE_pollintervalchange
    {0x8001B, 2},  // KE_addreference
    {0x8001C, 2},  // KE_removereference
    {0x8001D, 2},  // KE_copy
    {0x8001E, 3},  // KE_paste: type, data
    {0x10021, 3},  // KC_getattribute: key, targets
    {0x10022, 5},  // KC_setattribute: key, value, targets, data
    {0x10022, 8},  // KC_setattribute of probe data: ..., id, port, community, parameters
};

// Texts that reach past the look-ups; the map's own ids are added per run.
const char* const kWords[] = {"",       "red",     "Blue",  "nosuch", "icon",       "ICON",  "rect",
                              "wire",   "hexagon", "oval",  "cloud",  "text",       "top",   "bottomright",
                              "bold",   "plain",   "Geneva", "128.png", "Custom Icons.big.png", "5",
                              "-1",     "0",       "40000", "-2147483648", "2147483647", "red=ff0000,blue=00ff00,",
                              "a\nb",   "tQ!r",    "'\"<&>", "10.1.2.0/24", "e0", "v0"};

// Attribute keys and the data their readers give: token streams of
// subscription, behaviour and address records, a probe parameter list.
std::vector<std::string> AttributeWords() {
    using namespace std::string_literals;
    return {"labelformat", "mapspecificcolors", "probedata", "community", "timeout", "comment", "notifylist",
            "defaultnotifylist", "behavior", "address", "TimeOut", "webaccess", "com.quillbay.ping",
            "com.quillbay.tcp.http", "com.quillbay.snmp", "65536", "8080", "true", "TRUE",
            "\x01" "3\x04true\x00\x04TRUE\x05" "false\x00\x04true\x02" "60\x00\x01" "3"s,
            "\x01" "0\x00\x00\x00\x00\x00\x00\x00\x00\x00"s,
            "\x06switch\x04true\x00\x04TRUE\x05" "false"s, "\x06" "bridge\x00\x00\x00\x00"s,
            "\x04name\x0c" "core.example\x08" "10.9.9.9"s, "\x07" "address\x00\x05" "12/34"s,
            "\x05" "never\x05" "a'b<&\x00"s, "\x04name\x04host\x09host.test"s,
            "\x00\x04\x08URL Path\x02/x\x0a_!TYPE4001\x01" "2"s};
}

// A host name in an address is looked up by the daemon without waiting;
// here every look-up fails at once.
SInt32 NoHost(unsigned char*, UInt32*) { return -23044; }

// Every update's element has only its row's attributes, and children only
// where its row has them.
class UpdateShape : public RXMLParser::ContentHandler {
public:
    void StartElement(const unsigned char* name, RXMLAttrList* attrs) override {
        SInt32 depth = itsParser->GetElementDepth();
        if (depth == 1) {
            itsRow = nullptr;
            itsFree = FALSE;
            std::string element(reinterpret_cast<const char*>(name + 1), name[0]);
            if (element.rfind("KU_", 0) != 0) return;
            // The connection's own farewell, with its reason.
            itsGoodbye = element == "KU_goodbye";
            itsText.clear();
            if (itsGoodbye) return;
            for (SInt32 i = 0; i < UTarnTables::kUpdateCount; i++)
                if (element == UTarnTables::Updates()[i].name) itsRow = &UTarnTables::Updates()[i];
            if (itsRow == nullptr) Finding(("an update of no row: " + element).c_str());
            // Their content is the server's own XML of the map's objects.
            itsFree = element == "KU_addvertex" || element == "KU_addedge" || element == "KU_colortablechange";
            for (SInt32 a = 1; a <= attrs->GetAttrCount(); a++) {
                const unsigned char* attribute = attrs->GetAttrName(a);
                if (!Has(itsRow->attributes, attribute, TRUE) && !UString::EqualsExactMatch(attribute, "name"_p))
                    Finding("an update with an attribute its row does not have");
            }
            return;
        }
        if (itsGoodbye) Finding("a goodbye with an element inside");
        if (itsRow == nullptr || itsFree) return;
        if (depth > 2 || !Has(itsRow->content, name, FALSE))
            Finding("an update with an element its row does not have");
    }
    void EndElement(const unsigned char*) override {
        if (!itsGoodbye) return;
        itsGoodbye = FALSE;
        if (itsText.rfind("Protocol Error: ", 0) != 0 && itsText != "Connection idle for too long.")
            Finding(("a goodbye the connection did not say: " + itsText).c_str());
    }
    void Characters(char* text, SInt32 length) override {
        if (itsGoodbye) itsText.append(text, size_t(length));
    }
    void Error(const char*) override { Finding("output that does not parse"); }
    RXMLParser* itsParser = nullptr;

private:
    // The name among the row's list, its markers ("?", "(5)", "+") aside.
    static Boolean Has(const char* list, const unsigned char* name, Boolean attributes) {
        if (!attributes && strcmp(list, "*") == 0) return FALSE;
        for (SInt32 n = 1; n <= UTarnTables::CountNames(list); n++) {
            Str255 entry;
            UTarnTables::NthName(list, n, entry);
            std::string bare(reinterpret_cast<const char*>(entry + 1), entry[0]);
            bare = bare.substr(0, bare.find_first_of("?(+"));
            if (bare.size() == name[0] && memcmp(bare.data(), name + 1, name[0]) == 0) return TRUE;
        }
        return FALSE;
    }
    const TarnUpdateInfo* itsRow = nullptr;
    Boolean itsFree = FALSE;
    Boolean itsGoodbye = FALSE;
    std::string itsText;
};

void CheckOutput(CTarnConnection* c) {
    CHandleStream* out = c->GetOutputStream();
    Handle h = out->GetBufferHandle();
    std::string output(*h, size_t(out->Size()));
    UpdateShape shape;
    RXMLParser parser(&shape, kXMLParseDocStrictInit);
    shape.itsParser = &parser;
    if (!output.empty()) parser.Parse(output.data(), SInt32(output.size()));
    // ASCII, whole elements, replies with their id and code.
    tqfuzz::TakeReplies(c);
}

void IgnoreAlert(SInt16, const unsigned char* const*) {}

CStreamServer* gServer = nullptr;
tqfuzz::DocApp* gApp = nullptr;

void Setup() {
    if (gServer != nullptr) return;
    tqfuzz::Setup("CTarnOpenMapEdits_fuzz", true);
    tqfuzz::SetUpIconStore();
    gIconDatabase = New<CIconDatabase>(&CIconDatabase::IIconDatabase);
    gUserList = New<tqfuzz::FuzzUserList>(&tqfuzz::FuzzUserList::IUserList);
    gProbeTypeDatabase = New<tqfuzz::FuzzProbes>(&CProbeTypeDatabase::IProbeTypeDatabaseEmpty);
    UStandardAlert::SetRecorder(IgnoreAlert);
    gXGraphics = new XGraphics(16, 16);
    gApp = tqfuzz::StartDispatcher(&gServer, "bob"_p);
    CNodeAddr::SetHostLookup(NoHost);
}

CRouter* AddDevice(tqtest::MapDoc* doc, const unsigned char* address) {
    SKNodeAddr at;
    SInt16 error = 0;
    at->SpecifyAddress(address, &error);
    CRouter* device = doc->itsInternet->AddRouter(RProbeTypeID("com.quillbay.ping"_p), at, nullptr, 0);
    if (device == nullptr) Finding("no device");
    return device;
}

std::string Token(char letter, UInt32 id) {
    char text[16];
    snprintf(text, sizeof text, "%c%lx", letter, static_cast<unsigned long>(id));
    return text;
}

void Feed(CTarnConnection* c, const std::string& text) {
    std::string bytes = text;
    c->NotifyReceivedData(bytes.data(), SInt16(bytes.size()));
}

// The map's own clipboard records of the vertices, as a copy makes them.
std::string CopiedRecords(tqtest::MapDoc* doc, const std::vector<CVertexPane*>& vertices) {
    for (CVertexPane* vertex : vertices) doc->itsGraph->SelectVertex(vertex, TRUE);
    Handle block = XNewHandle(0);
    SKForgetObject<CTQClipping> clipping(New<CTQClipping>(&CTQClipping::ITQClipping));
    clipping->SaveSelection(RTQDoc(doc), block);
    std::string records(*block, size_t(XGetHandleSize(block)));
    XDisposeHandle(block);
    doc->itsGraph->EmptySelection();
    return records;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    XPlatformParseArguments(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Setup();
    if (size > (1 << 14)) return 0;
    auto* doc = New<tqtest::MapDoc>(&tqtest::MapDoc::IMapDoc);
    doc->GetTarnAccessList()->AddPermission(kAllow, "*.*.*.*"_p, TRUE, kUser, "bob"_p, TRUE);
    gApp->itsDocs = {doc};
    CVertexPane* d1 = doc->itsGraph->AddRouter(AddDevice(doc, "10.0.0.1"_p), FALSE);
    CVertexPane* d2 = doc->itsGraph->AddRouter(AddDevice(doc, "10.0.0.2"_p), FALSE);
    CVertexPane* wire = doc->itsGraph->AddRouter(AddDevice(doc, "10.0.0.3"_p), FALSE);
    wire->SetShape(CVertexPane::kShapeWireFalling);
    CVertexPane* note = doc->itsGraph->AddGenericVertex();
    CEdge* link = doc->itsGraph->AddEdge(d1, d2);
    std::vector<std::string> words(std::begin(kWords), std::end(kWords));
    for (const std::string& word : AttributeWords()) words.push_back(word);
    const std::string v1 = Token('v', d1->GetObjectID()), v2 = Token('v', d2->GetObjectID()),
                      v3 = Token('v', wire->GetObjectID()), v4 = Token('v', note->GetObjectID()),
                      e1 = Token('e', link->GetObjectID());
    for (const std::string& word : {v1, v2, v3, v4, e1, v1 + "," + v2 + ",", " " + v3 + " ,\n" + v4 + ",e0,",
                                    e1 + "," + v1, v1 + "'/><KU_goodbye/>,"})
        words.push_back(word);
    // Whole records paste devices; records cut short are refused part-way,
    // and what they made must go again.
    const std::string records = CopiedRecords(doc, {d1, d2, note});
    for (const std::string& word : {records, records.substr(0, records.size() / 2), records.substr(0, 200)})
        words.push_back(word);

    uint8_t flags = data != nullptr && size > 0 ? data[0] : 0;
    auto* owner = tqfuzz::NewLoggedIn(gServer, "ann"_p, TRUE);
    auto* other = tqfuzz::NewLoggedIn(gServer, "bob"_p, FALSE);
    if (flags & 1) Feed(other, "<KC_version id='1'>0.4</KC_version>");
    Feed(owner, "<KC_openmap id='2' name='Map'/><KC_acquirelock id='3' name='Map'/>");
    Feed(other, "<KC_openmap id='2' name='Map'/>");
    CheckOutput(owner);
    CheckOutput(other);
    const std::string map = "g0";

    tqfuzz::Input in(data, size);
    in.Byte();
    for (int n = 0; n < 64 && in.More(); n++) {
        const Row& row = kRows[in.Byte() % std::size(kRows)];
        // Mostly the owner; sometimes the other client, who holds no lock.
        uint8_t head = in.Byte();
        tqfuzz::FuzzConnection* from = head & 0x80 ? other : owner;
        int count = row.params + (head & 0x40 ? int(head % 3) - 1 : 0);
        CTarnEvent* event = New<CTarnEvent>(&CTarnEvent::ITarnEvent, static_cast<CTarnConnection*>(from));
        event->SetEventCode(row.code);
        if (count > 0) event->AddParamC(head & 0x20 ? "Map" : map.c_str());
        for (int p = 2; p <= count; p++) {
            uint8_t pick = in.Byte();
            std::string value = pick & 0x80 ? words[pick % words.size()] : in.Bytes(pick % 64);
            event->AddParam(value.data(), SInt32(value.size()));
        }
        gTarnDispatcher->DoTarnEvent(event);
        event->Dispose();
        CheckOutput(owner);
        CheckOutput(other);
    }
    for (tqfuzz::FuzzConnection* c : {owner, other}) {
        gTarnDispatcher->CloseAll(c);
        c->Dispose();
    }
    // The closed map leaves the dispatcher's list before its document goes.
    gTarnDispatcher->FindTarnOpenMap("g0"_p);
    gApp->itsDocs.clear();
    doc->Dispose();
    return 0;
}
