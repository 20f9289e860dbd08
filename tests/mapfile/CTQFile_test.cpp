// The map file writer and reader on maps built in memory: saved maps load
// back to the same bytes, the header's fields, selections pasted into the
// view, rewriting the extras, unique and graph IDs, and streams cut short.
// The map document's file on disk: its creation date, saves alike, a safe
// save killed part-way, rewriting the extras, backup copies.
#include <gtest/gtest.h>

#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <vector>

#include "CFileStream.h"
#include "CNodeList.h"
#include "CTQFile.h"
#include "CGraphPaneUtil.h"
#include "CInternetPane.h"
#include "TaskKeeper.h"
#include "XGraphics.h"
#include "support/SampleMap.h"
#include "support/SettingsFolder.h"
#include "UTQFileFormat.h"
#include "XFile.h"

using namespace tqtest;

namespace {

// Reads four bytes as a big-endian number: 00 00 00 21 gives 33. Each char passes through UInt8
// first, because a signed char of 0x80 or more would widen with its sign and spoil the higher
// bytes. Nothing checks the range, so at + 3 must lie inside the string.
UInt32 LongAt(const std::string& bytes, size_t at) {
    return (UInt32(UInt8(bytes[at])) << 24) | (UInt32(UInt8(bytes[at + 1])) << 16) |
           (UInt32(UInt8(bytes[at + 2])) << 8) | UInt8(bytes[at + 3]);
}

// The lambda captures nothing, so it can be passed as a plain function pointer, and the vector
// reaches it through the untyped second argument. The result keeps the order in which the map
// visits its devices, which the tests rely on when they index it.
std::vector<CRouter*> DevicesOf(CInternet* map) {
    std::vector<CRouter*> all;
    map->DoForRouters1([](CObject* r, void* v) { static_cast<std::vector<CRouter*>*>(v)->push_back(static_cast<CRouter*>(r)); },
                       &all);
    return all;
}

class CTQFileTest : public MapFileFixture {};

TEST_F(CTQFileTest, EmptyMapHeaderHoldsVersionEndCountAndDate) {
    MapDoc* doc = NewDoc();
    std::string bytes = SaveBytes(doc, 0x5F001234);
    ASSERT_GT(bytes.size(), 30u);
    // The length is given because the text holds zero bytes, at which a plain literal would end.
    // After the five-byte signature come a tag byte and the format version as a long, 0x21 or 33.
    EXPECT_EQ(bytes.substr(0, 10), std::string("\xF7TQh0\xF7\x00\x00\x00\x21", 10));
    // The long at 10 is the offset just past 'END0', where the main part stops. The extras follow
    // it and close with 'END1', so it must be less than the file's size.
    UInt32 end = LongAt(bytes, 10);
    ASSERT_LT(end, bytes.size());
    // The literal is split because E is a hex digit and would otherwise be read as part of the
    // \xF7 escape.
    EXPECT_EQ(bytes.substr(end - 5, 5), "\xF7" "END0");
    EXPECT_EQ(LongAt(bytes, 14), 11u);
    // The date is stored with its bits inverted: 0x5F001234 is written as 0xA0FFEDCB.
    EXPECT_EQ(LongAt(bytes, 18), ~UInt32(0x5F001234));
    // 0xF3 is the tag ahead of a string. The length byte of the writer's version follows at 23 and
    // its text at 24.
    EXPECT_EQ(UInt8(bytes[22]), 0xF3);
    EXPECT_EQ(bytes.substr(bytes.size() - 5), "\xF7" "END1");
}

TEST_F(CTQFileTest, PopulatedMapSavesTwiceAlikeAndLoadsBackToTheSameBytes) {
    MapDoc* doc = NewDoc();
    BuildSampleMap(doc, this, itsUsers);
    std::string first = SaveBytes(doc);
    EXPECT_EQ(SaveBytes(doc), first);
    // 11 fixed records, 3 devices, 2 networks, 6 vertices, 3 links, 4 edges
    // and a chart.
    EXPECT_EQ(LongAt(first, 14), 30u);
    // The first map has to be closed before its bytes are loaded. While it is open it holds graph
    // ID 4242, the loader would give the new map another, and the second save would differ.
    itsApp->Remove(doc);

    MapDoc* loaded;
    ASSERT_EQ(LoadBytes(first, &loaded), 0) << Lines().size();
    EXPECT_TRUE(gAlerts.empty());
    // SaveBytes without a date writes 0x5F000000, so this value can only match if the inverted
    // date was turned back on loading.
    EXPECT_EQ(itsCreationDate, 0x5F000000u);
    EXPECT_EQ(SaveBytes(loaded), first);

    // What the saved bytes came back as, object by object.
    CInternet* map = loaded->itsInternet;
    ASSERT_EQ(map->GetNumRouters(), 3);
    ASSERT_EQ(map->GetNumNetworks(), 3 - 1);
    EXPECT_EQ(map->GetNumLinks(), 3);
    CRouter* alpha = DevicesOf(map)[0];
    Str255 text;
    alpha->GetUserDefinedName(text);
    EXPECT_EQ(P(text), "alpha");
    EXPECT_EQ(alpha->GetUniqueID(), 101u);
    EXPECT_TRUE(alpha->IsAcknowledged());
    alpha->GetAckMessage(text);
    EXPECT_EQ(P(text), "on it");
    EXPECT_EQ(alpha->GetUserList()->GetNumUsers(), 1);
    EXPECT_EQ(map->GetPollingInterval(), 60);
    CInternetPane* view = loaded->itsGraph;
    ASSERT_EQ(view->GetNumVertices(), 6);
    const CVertexPane::VertexKind kinds[6] = {CVertexPane::kRouterVertex,  CVertexPane::kBackgroundVertex,
                                              CVertexPane::kNetworkVertex, CVertexPane::kRouterVertex,
                                              CVertexPane::kNetworkVertex, CVertexPane::kRouterVertex};
    for (int i = 0; i < 6; i++) EXPECT_EQ(view->GetNthVertex(i + 1)->GetKind(), kinds[i]) << i;
    // Compares pointers, not contents: the vertex must refer to the very device the map holds, so
    // the references between records were joined up again.
    EXPECT_EQ(view->GetNthVertex(1)->GetRouter(), alpha);
    EXPECT_EQ(view->GetNthVertex(2)->GetImageFile(), "sky.png");
    EXPECT_EQ(view->GetReferencePoint(), view->GetNthVertex(2));
    EXPECT_EQ(view->GetUniqueGraphID(), 4242u);
    ASSERT_EQ(view->GetNumEdges(), 4);
    EXPECT_EQ(view->GetNthEdge(4)->GetV2(), view->GetNthVertex(6));
    ASSERT_EQ(loaded->itsCharts.size(), 1u);
    auto& sets = loaded->itsCharts[0]->DataSets();
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(sets[0].provider, view->GetNthEdge(1)->GetLink());
    // The provider is held as a pointer to a base class, so the device is converted to that base
    // before the two are compared.
    EXPECT_EQ(sets[1].provider, static_cast<CNetCollaborator*>(DevicesOf(map)[1]));
    EXPECT_TRUE(loaded->itsCharts[0]->Settings().hidden);
    EXPECT_EQ(loaded->itsFolder, "MyMap");
    // The two addresses differ only in their third byte, 3 against 6, so the rules must have come
    // back with their ranges and not merely in the right number.
    EXPECT_TRUE(loaded->itsTarn->IsPermitted(0xC0A80301));
    EXPECT_FALSE(loaded->itsTarn->IsPermitted(0xC0A80601));
}

TEST_F(CTQFileTest, ALongerOldFileKeepsNothingAfterTheEnd) {
    TempDir dir;
    std::string path = dir.File("map");
    // The old content is far longer than the map, so a save that overwrote the start without
    // cutting the file would leave a tail of x's, and the comparison of whole files would fail.
    WriteFileBytes(path, std::string(100000, 'x'));
    MapDoc* doc = NewDoc();
    BuildSampleMap(doc, this, itsUsers);
    XFile file(path.c_str());
    CFileStream* stream = New<CFileStream>(&CFileStream::IFileStream, nullptr, 4096);
    stream->SpecifyFile(&file);
    CTQFileSaver* saver = New<CTQFileSaver>(&CTQFileSaver::ITQFileSaver, stream);
    // The date is the one SaveBytes uses by default; any other would make the two headers differ.
    saver->Save(RTQDoc(doc), XDateTime(0x5F000000u));
    saver->Dispose();
    stream->Dispose();
    EXPECT_EQ(ReadFileBytes(path), SaveBytes(doc));
}

TEST_F(CTQFileTest, UndoingEveryEditOfTheMapViewBringsBackItsFileBytes) {
    // The map view edited as a client would, on a surface of its own; each
    // edit is undone, redone and undone again, and the map file written
    // after it must be the first one byte for byte.
    XGraphics surface(100, 100);
    // The drawing surface is a global and the new one lives in this function's frame, so the old
    // pointer is kept to be put back at the end.
    XGraphics* previous = gXGraphics;
    gXGraphics = &surface;
    MapDoc* doc = NewDoc();
    BuildSampleMap(doc, this, itsUsers);
    CInternetPane* view = doc->itsGraph;
    TaskKeeper* keeper = New<TaskKeeper>(&TaskKeeper::ITaskKeeper);
    view->SetSupervisor(keeper);
    ASSERT_GE(view->GetNumVertices(), 3);
    ASSERT_GE(view->GetNumEdges(), 1);
    CVertexPane* a = view->GetNthVertex(1);
    CVertexPane* b = view->GetNthVertex(2);
    CVertexPane* c = view->GetNthVertex(3);
    // Clears the selection before adding to it, so an edit doesn't also act on the vertices chosen
    // for the one before.
    auto select = [view](std::initializer_list<CVertexPane*> vertices) {
        view->EmptySelection();
        for (CVertexPane* v : vertices) view->SelectVertex(v, TRUE);
    };
    const std::string first = SaveBytes(doc);
    // The last edit makes no selection of its own and runs with what the star layout left, so the
    // order of this list matters.
    std::vector<std::function<void()>> edits = {
        [&] { select({a, b}), view->DoColorVertices(7); },
        [&] { select({b, c}), view->DoRotate(45); },
        [&] { select({a, b, c}), view->DoAlignment(CGraphPaneUtil::kAlignTop, CGraphPaneUtil::kPackHoriz); },
        [&] { select({c}), view->DoShapeVertices(CVertexPane::kShapeOval); },
        [&] { select({a}), view->DoHide(); },
        [&] { view->EmptySelection(), view->DoStarLayout(); },
        [&] { view->DoVertBusLayout(); },
    };
    for (size_t i = 0; i < edits.size(); ++i) {
        SCOPED_TRACE(i);
        edits[i]();
        ASSERT_NE(keeper->itsTask, nullptr);
        const std::string changed = SaveBytes(doc);
        // Without this check an edit that did nothing would pass, since undoing it would trivially
        // give the first bytes again.
        EXPECT_NE(changed, first);
        // Undo works as a toggle on the kept task: the first call undoes the edit, the second
        // redoes it, which must give the changed bytes, and the third undoes it again.
        keeper->Undo();
        keeper->Undo();
        EXPECT_EQ(SaveBytes(doc), changed);
        keeper->Undo();
        CObject::ForgetCObject(&keeper->itsTask);
        EXPECT_EQ(SaveBytes(doc), first);
    }
    // The view lets go of the keeper before the keeper is disposed, or it would be left pointing
    // at a dead supervisor.
    view->SetSupervisor(nullptr);
    CObject::ForgetCObject(&keeper);
    gXGraphics = previous;
}

TEST_F(CTQFileTest, SecondDeviceWithAnIDTakenGetsNoneAndTheLastIDRises) {
    MapDoc* doc = NewDoc();
    SampleMap m = BuildSampleMap(doc, this, itsUsers);
    // 101 is already the first device's ID, so the saved file holds it twice. On loading, the
    // device read first keeps it and the later one ends up with 0.
    m.routers[2]->SetUniqueID(101);
    // 50 is below the IDs in use, so the loader can't take the saved counter as it stands. It has
    // to raise it to the highest ID met, or IDs handed out later could repeat existing ones.
    doc->itsLastID = 50;
    std::string bytes = SaveBytes(doc);
    itsApp->Remove(doc);
    MapDoc* loaded;
    ASSERT_EQ(LoadBytes(bytes, &loaded), 0);
    std::vector<CRouter*> routers = DevicesOf(loaded->itsInternet);
    EXPECT_EQ(routers[0]->GetUniqueID(), 101u);
    EXPECT_EQ(routers[2]->GetStoredUniqueID(), 0u);
    EXPECT_TRUE(Logged("dbug|UniqueID (router) 101 removed."));
    EXPECT_EQ(loaded->itsLastID, 300u);  // the chart's ID is the highest met
}

TEST_F(CTQFileTest, AGraphIDAnotherOpenMapHasMovesUp) {
    MapDoc* doc = NewDoc();
    BuildSampleMap(doc, this, itsUsers);
    MapDoc* other = NewDoc();
    // The sample map is still open with 4242 and this one takes the next number. The loaded map
    // arrives with 4242 as well and has to step past both, to 4244.
    other->itsGraph->SetUniqueGraphID(4243);
    MapDoc* loaded;
    ASSERT_EQ(LoadBytes(SaveBytes(doc), &loaded), 0);
    EXPECT_EQ(loaded->itsGraph->GetUniqueGraphID(), 4244u);
    EXPECT_TRUE(Logged("dbug|GraphID is not unique."));
}

TEST_F(CTQFileTest, PollingIntervalsBelowThirtyReadAsThirty) {
    MapDoc* doc = NewDoc();
    doc->itsInternet->SetPollingInterval(10);
    std::string bytes = SaveBytes(doc);
    MapDoc* loaded;
    ASSERT_EQ(LoadBytes(bytes, &loaded), 0);
    EXPECT_EQ(loaded->itsInternet->GetPollingInterval(), 30);
    // The short interval is raised, not taken to mean that polling is off.
    EXPECT_TRUE(loaded->itsInternet->IsPollingEnabled());
}

TEST_F(CTQFileTest, AStreamCutAnywhereIsRefusedAsABadFile) {
    MapDoc* doc = NewDoc();
    BuildSampleMap(doc, this, itsUsers);
    std::string bytes = SaveBytes(doc);
    // Tries each length from 0 to one byte short of the whole. Even the last byte matters, since a
    // file without its complete 'END1' is refused too.
    for (size_t n = 0; n < bytes.size(); n++) {
        gAlerts.clear();
        MapDoc* loaded;
        ASSERT_EQ(LoadBytes(bytes.substr(0, n), &loaded), 1) << n;
        ASSERT_EQ(gAlerts.size(), 1u) << n;
        // The signature is five bytes long. With less than that the stream isn't recognised as a
        // map at all and gets 7127; from five bytes on it is a map that breaks off, 7114.
        EXPECT_EQ(gAlerts[0], n < 5 ? 7127 : 7114) << n;
        // LoadBytes hands back a map even when the load fails. It is removed here so that failed
        // maps don't pile up over the rounds.
        itsApp->Remove(loaded);
    }
}

// The header's version text is what the file says of its writer: a newer
// file's alert names it, while a damaged file's names this program, the
// one that cannot read it.
std::vector<std::pair<SInt16, std::string>> gVersionAlerts;
// Stands in for the alert and keeps its number with the second of its four texts, the version. The
// texts are Pascal strings, with the length in byte 0 and the characters from byte 1; a null one
// is recorded as empty.
void RecordVersionAlert(SInt16 number, const unsigned char* const texts[4]) {
    gVersionAlerts.push_back({number, texts[1] ? std::string(reinterpret_cast<const char*>(texts[1] + 1), texts[1][0]) : ""});
}

TEST_F(CTQFileTest, ADamagedFileNamesThisProgramsVersionAndANewerOneItsWriters) {
    MapDoc* doc = NewDoc();
    std::string bytes = SaveBytes(doc);
    // Replaces the version string together with its length byte, hence the + 1. The new literal is
    // split because 9 is a hex digit and would run into the \x03 escape.
    bytes.replace(23, size_t(UInt8(bytes[23])) + 1, std::string("\x03" "9.9"));
    std::string newer = bytes;
    newer[9] = 34;  // the format version's low byte, after 0xF7 'TQh0' and its tag
    ASSERT_EQ(LongAt(newer, 6), 34u);
    Str255 ours;
    XGetApplicationVersionStr(ours);
    const std::string program(reinterpret_cast<const char*>(ours + 1), ours[0]);
    // If this program were itself version 9.9, the two cases below could not be told apart.
    ASSERT_NE(program, "9.9");
    UStandardAlert::Recorder previous = UStandardAlert::SetRecorder(RecordVersionAlert);
    struct Case { std::string file; SInt16 alert; std::string version; };
    // Both files say 9.9 in the header. The first has lost three bytes of 'END1' and must name
    // this program; the second is whole but in format 34, one above the 33 this program writes,
    // and must name 9.9.
    for (const Case& c : {Case{bytes.substr(0, bytes.size() - 3), 7114, program}, Case{newer, 7115, "9.9"}}) {
        gVersionAlerts.clear();
        MapDoc* loaded;
        EXPECT_EQ(LoadBytes(c.file, &loaded), 1);
        EXPECT_EQ(gVersionAlerts, (std::vector<std::pair<SInt16, std::string>>{{c.alert, c.version}}));
        itsApp->Remove(loaded);
    }
    UStandardAlert::SetRecorder(previous);
}

TEST_F(CTQFileTest, UnknownRecordIsLoggedAndItsFieldsEndTheLoad) {
    MapDoc* doc = NewDoc();
    std::string bytes = SaveBytes(doc);
    // Offset 23 holds the length of the version string, so this is the first byte after the
    // header, where the first record begins.
    size_t header = 23 + UInt8(bytes[23]) + 1;
    // A record carries no length that would let the loader step over it. The name is logged, then
    // the bytes 1, 2 and 3 stand where a record should start and the load ends as a bad file.
    bytes.insert(header, std::string("\xF7XyZ0\x01\x02\x03", 8));
    MapDoc* loaded;
    EXPECT_EQ(LoadBytes(bytes, &loaded), 1);
    EXPECT_TRUE(Logged("dbug|Unrecognized record type: 'XyZ0'"));
    EXPECT_EQ(gAlerts, std::vector<SInt16>{7114});
}

TEST_F(CTQFileTest, PastedSelectionMakesNewObjectsCentredInTheView) {
    MapDoc* doc = NewDoc();
    SampleMap m = BuildSampleMap(doc, this, itsUsers);
    m.vertices[0]->SetSelected(TRUE);
    m.vertices[2]->SetSelected(TRUE);
    doc->itsGraph->GetNthEdge(1)->SetSelected(TRUE);
    std::string clip = SaveSelectionBytes(doc);
    // A selection ends at 'END0': it has no extras and no 'END1'.
    EXPECT_EQ(clip.substr(clip.size() - 5), "\xF7" "END0");

    MapDoc* target = NewDoc();
    // A Point takes the vertical value first, so this centre is at v 300, h 500.
    target->itsGraph->SetVisibleCenter(Point{300, 500});
    // Pastes the same clip twice. Each round must add one device, two vertices and one edge of its
    // own and not join up with those of the round before.
    for (int paste = 1; paste <= 2; paste++) {
        Handle ch = XNewHandle(clip.data(), SInt32(clip.size()));
        CHandleStream* in = New<CHandleStream>(&CHandleStream::IHandleStream, ch, 4096);
        CTQFileLoader* loader = New<CTQFileLoader>(&CTQFileLoader::ITQFileLoader, in, "<Clipboard>"_p);
        loader->LoadSelection(RTQDoc(target));
        loader->Dispose();
        in->Dispose();
        // The stream was given this handle and doesn't free it. It goes last, after the loader and
        // the stream that read from it.
        XDisposeHandle(ch);
        ASSERT_EQ(target->itsInternet->GetNumRouters(), paste);
        ASSERT_EQ(target->itsGraph->GetNumVertices(), 2 * paste);
        ASSERT_EQ(target->itsGraph->GetNumEdges(), paste);
    }
    EXPECT_EQ(DevicesOf(target->itsInternet)[1]->GetStoredUniqueID(), 0u);
    // The oval sized by its two label lines is 80 x 37 around (16, 36): the
    // selection spans left -24..112 (network vertex at 80 plus 32) and top
    // 18..72, and its centre lands on the view's (h 500, v 300).
    VertexInfo first, second;
    // Vertices 3 and 4 are those of the second paste. It lands on the same centre as the first,
    // with no shift between the two.
    target->itsGraph->GetNthVertex(3)->GetVertexInfo(&first);
    target->itsGraph->GetNthVertex(4)->GetVertexInfo(&second);
    EXPECT_EQ(first.width, 80);
    EXPECT_EQ(first.height, 37);
    // Half of the width, -24 to 112 or 136, is 68, and half of the height, 18 to 72 or 54, is 27.
    // The left edge is thus at 432 and the top at 273. The network vertex lies 80 + 24 = 104 to
    // the right of that edge, at 536.
    EXPECT_EQ(first.left, 500 - 68);
    EXPECT_EQ(first.top, 300 - 27);
    EXPECT_EQ(second.left, 500 - 68 + 80 + 24);
    EXPECT_TRUE(target->itsGraph->GetNthVertex(3)->IsSelected());
}

TEST_F(CTQFileTest, ExtrasAreRewrittenOnlyBehindAMainPartTheyRecognise) {
    MapDoc* doc = NewDoc();
    BuildSampleMap(doc, this, itsUsers);
    std::string bytes = SaveBytes(doc);
    // Runs the rewriting on a copy of the given bytes and returns what the handle holds
    // afterwards. Address and size are both read after the save, since the block may have moved,
    // grown or shrunk.
    auto rewrite = [&](const std::string& before) {
        Handle h = XNewHandle(before.data(), SInt32(before.size()));
        CHandleStream* stream = New<CHandleStream>(&CHandleStream::IHandleStream, h, 4096);
        CTQFileSaver* saver = New<CTQFileSaver>(&CTQFileSaver::ITQFileSaver, stream);
        saver->SaveExtrasOnly(RTQDoc(doc));
        saver->Dispose();
        stream->Dispose();
        std::string after(*h, size_t(XGetHandleSize(h)));
        XDisposeHandle(h);
        return after;
    };
    // Other extras, longer: written again after 'END0', nothing left behind.
    UInt32 end = LongAt(bytes, 10);
    std::string otherExtras = bytes.substr(0, end) + std::string("\xF7WRct", 5) + std::string(300, '\x01');
    EXPECT_EQ(rewrite(otherExtras), bytes);
    EXPECT_FALSE(Logged("dbug|Can't save extra info to file. Unrecognized file contents."));

    std::string wrongOffset = bytes;
    // The offset now points one byte past the end of 'END0', so the marker isn't found in the five
    // bytes before it.
    wrongOffset[13] = char(wrongOffset[13] + 1);
    std::string oldVersion = bytes;
    oldVersion[9] = 15;
    for (const std::string& before : {wrongOffset, oldVersion, std::string("\xF7TQh0", 5)}) {
        // Each case must log the line itself, so the lines of the one before are cleared.
        Lines().clear();
        EXPECT_EQ(rewrite(before), before);
        EXPECT_TRUE(Logged("dbug|Can't save extra info to file. Unrecognized file contents."));
    }
}

TEST(CStreamAccessListStored, KeepsRulesAndRefusesOtherCodesAndVersions) {
    CStreamAccessList* list = New<CStreamAccessList>(&CStreamAccessList::IStreamAccessList);
    list->EmptyContents();
    list->AddPermission(kAllow, "10.1-9.*.5"_p);
    list->AddPermission(kDeny, "*.*.*.*"_p);
    CHandleStream* out = New<CHandleStream>(&CHandleStream::IHandleStream, nullptr, 64);
    out->Open(WriteStream);
    list->Save(out);
    Handle h = out->GetStreamHandle();
    // The stream made this handle itself, as it was given none, so the bytes are copied out before
    // the stream is disposed.
    std::string bytes(*h, size_t(XGetHandleSize(h)));
    out->Dispose();
    // 'AcLs', version 2, two rules.
    EXPECT_EQ(bytes.substr(0, 8), std::string("AcLs\x00\x02\x00\x02", 8));
    // Eight bytes of code, version and count, then 14 for each rule: two addresses of four bytes,
    // four flags, a string tag and the zero length of an empty name.
    EXPECT_EQ(bytes.size(), 8u + 2 * 14);

    // Loads a list from the bytes and returns the exception's code, or 0 when none came. The
    // exception is caught inside, so the stream and the handle are disposed either way.
    auto load = [](const std::string& b, CStreamAccessList* into) {
        Handle in = XNewHandle(b.data(), SInt32(b.size()));
        CHandleStream* stream = New<CHandleStream>(&CHandleStream::IHandleStream, in, 64);
        stream->Open(ReadStream);
        SInt32 code = 0;
        try {
            into->Load(stream);
        } catch (const XPlatform_Exception& e) {
            code = e.code;
        }
        stream->Dispose();
        XDisposeHandle(in);
        return code;
    };
    CStreamAccessList* copy = New<CStreamAccessList>(&CStreamAccessList::IStreamAccessList);
    ASSERT_EQ(load(bytes, copy), 0);
    ASSERT_EQ(copy->GetNumItems(), 2);
    Str255 text;
    copy->NthAddress(1, text);
    EXPECT_EQ(P(text), "10.1-9.*.5");
    // The bytes are 10, 3, 9 and 5: 3 lies in 1-9 and the star takes the 9. The address matches
    // the rule that denies everything as well, and the allowing rule ahead of it wins.
    EXPECT_TRUE(copy->IsPermitted(0x0A030905));

    // Version 3 carries a fifth flag byte per rule.
    std::string v3 = std::string("AcLs\x00\x03\x00\x01", 8) + std::string("\x0A\x00\x00\x00\x0A\xFF\xFF\xFF\x01\x00\x00\x00\x07", 13) +
                     std::string("\xF3\x04" "name", 6);
    ASSERT_EQ(load(v3, copy), 0);
    // The second byte is 0x12, or 18, outside the 1-9 of the rules loaded before, which would
    // refuse this address. That it is permitted shows the new rule in force.
    EXPECT_TRUE(copy->IsPermitted(0x0A123456));
    std::string badCode = bytes, badVersion = bytes, badCount = bytes;
    badCode[0] = 'X';
    badVersion[5] = 4;
    // Sets the high byte of the count, which then claims 0x7F02 or 32514 rules where two follow,
    // so the load runs out of bytes.
    badCount[6] = char(0x7F);
    for (const std::string& b : {badCode, badVersion, badCount}) EXPECT_EQ(load(b, copy), 2052);
    list->Dispose();
    copy->Dispose();
}

// ---------------------------------------------------------------------------
// The document's file

// A device whose record stops the save: it tells the test through a pipe
// and waits to be killed.
class StallingDevice : public MapDevice {
public:
    // With sSignal at -1 the device saves like any other. Otherwise one byte on the pipe says the
    // save has come this far, and the call never returns.
    void Save(CStream* stream) override {
        if (sSignal >= 0) {
            (void)!write(sSignal, "x", 1);
            // pause comes back after a signal that was handled, so it is called in a loop; the
            // process stays here until it is killed.
            for (;;) pause();
        }
        MapDevice::Save(stream);
    }
    // The pipe end to write to, or -1 for no stalling. The child sets it after the fork, so the
    // parent's own copy stays at -1 and its saves run through.
    static inline int sSignal = -1;

protected:
    ~StallingDevice() override = default;
};

class StallingProbes : public FakeProbeDatabase {
public:
    // Type kStall gets the device that stops the save; the other types are made as usual.
    CRouter* AllocRouter(SInt32 id) override {
        return id == kStall ? new StallingDevice : FakeProbeDatabase::AllocRouter(id);
    }
    enum : SInt32 { kStall = 9 };

protected:
    ~StallingProbes() override = default;
};

class CTQDocumentFileTest : public MapFileFixture {
protected:
    // The files made through NewFile belong to the fixture and are disposed before its base is
    // taken down, so tests must not dispose them.
    void TearDown() override {
        for (CTQFile* file : itsFiles) file->Dispose();
        MapFileFixture::TearDown();
    }
    // Ties a file object to a name in the test's folder. Nothing needs to exist under that name
    // yet.
    CTQFile* NewFile(const std::string& name) {
        CTQFile* file = New<CTQFile>(&CTQFile::ITQFile);
        XFile where(itsDir.File(name).c_str());
        file->SpecifyFile(&where);
        itsFiles.push_back(file);
        return file;
    }
    // The exception code the call ended with, 0 when none.
    template <typename F>
    static SInt32 CodeOf(F call) {
        try {
            call();
        } catch (const XPlatform_Exception& e) {
            return e.code;
        }
        return 0;
    }

    TempDir itsDir;
    std::vector<CTQFile*> itsFiles;
};

TEST_F(CTQDocumentFileTest, ANewMapKeepsItsCreationDateAndSavesTheSameBytesTwice) {
    MapDoc* doc = NewDoc();
    BuildSampleMap(doc, this, itsUsers);
    const UInt32 created = XDateTime(XDateTime::kNow).GetSeconds();
    CTQFile* file = NewFile("map");
    EXPECT_EQ(file->GetCreationDate().GetSeconds(), created);
    EXPECT_FALSE(file->IsFormatOldVersion());
    file->SaveDocument(RTQDoc(doc));
    std::string first = ReadFileBytes(itsDir.File("map"));
    EXPECT_EQ(LongAt(first, 18), ~created);
    // Moves the test's clock on by three days at 60 ticks a second. The second save would show it
    // if the date were taken from the clock again and not kept from the first.
    itsTicks.Set(3 * 86400 * 60);
    file->SaveDocument(RTQDoc(doc));
    WriteFileBytes(itsDir.File("first"), first);
    // An outside cmp compares the two files, so the result doesn't rest on the test's own reading
    // of them.
    EXPECT_EQ(OracleLine("cmp '" + itsDir.File("map") + "' '" + itsDir.File("first") + "' && echo same"), "same");
    ASSERT_NE(XDateTime(XDateTime::kNow).GetSeconds(), created);

    // Loaded days later, once the map is closed (its graph ID is free
    // again), and saved again: the same date, the same bytes.
    itsApp->Remove(doc);
    MapDoc* loaded = NewDoc();
    CTQFile* again = NewFile("map");
    again->LoadDocument(RTQDoc(loaded));
    EXPECT_EQ(again->GetFormatVersion(), 33);
    EXPECT_FALSE(again->IsFormatOldVersion());
    // The clock has moved on, so this date can only have come from the file's header.
    EXPECT_EQ(again->GetCreationDate().GetSeconds(), created);
    EXPECT_EQ(loaded->itsInternet->GetNumRouters(), 3);
    again->SaveDocument(RTQDoc(loaded));
    EXPECT_EQ(ReadFileBytes(itsDir.File("map")), first);
}

TEST_F(CTQDocumentFileTest, ASafeSaveKilledPartWayLeavesTheOldFileAsItWas) {
    MapDoc* small = NewDoc();
    BuildSampleMap(small, this, itsUsers);
    NewFile("map")->SaveDocument(RTQDoc(small));
    const std::string old = ReadFileBytes(itsDir.File("map"));

    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A large map whose last device stops the save after the rest has
        // gone to the new file.
        close(pipeFds[0]);
        StallingProbes* probes = New<StallingProbes>(&FakeProbeDatabase::IFakeProbeDatabase);
        probes->itsTypes[StallingProbes::kStall] = {"Stall", "com.quillbay.stall", kIPTransport, false, false};
        gProbeTypeDatabase = probes;
        MapDoc* big = NewDoc();
        // Makes 4001 devices, of which the last, i = 4000, is the stalling one. The addresses
        // count from i + 1 and carry into the third number at 256, so no two are alike: the last
        // ends in 15 and 161.
        for (UInt32 i = 0; i <= 4000; i++) {
            SKNodeAddr addr;
            SInt16 error = 0;
            std::string text = "10.0." + std::to_string((i + 1) / 256) + "." + std::to_string((i + 1) % 256);
            addr->SpecifyAddress(MakeP(text).data(), &error);
            big->itsInternet->AddRouter(RProbeTypeID(i == 4000 ? SInt32(StallingProbes::kStall) : SInt32(kPing)), addr,
                                        "a device with a name long enough to fill the file"_p, 0);
        }
        CTQFile* file = NewFile("map");
        // Set only now, when the map is built and the save is next.
        StallingDevice::sSignal = pipeFds[1];
        try {
            file->Open(CFile::kReadWritePermission);
            XFile oldFile;
            // The save goes to a new file from here on, and the old one is replaced at the commit,
            // which the stalled device keeps the child from reaching.
            file->BeginSafeSave(CTQFile::kFileCreator, CTQFile::kFileType, &oldFile);
            file->SaveDocument(RTQDoc(big));
            file->CommitSafeSave(&oldFile);
        } catch (...) {
        }
        // Reached only if the save didn't stall. _exit ends the child at once, so it doesn't go on
        // to run the parent's checks or the remaining tests.
        _exit(3);
    }
    // The parent closes its own writing end. Otherwise the pipe would stay open after the child's
    // death, and the parent would not learn of it.
    close(pipeFds[1]);
    struct pollfd wait = {pipeFds[0], POLLIN, 0};
    // Waits two minutes at most. A child that ends without stalling also wakes the poll, but then
    // the read below gets 0 bytes and the test fails.
    ASSERT_EQ(poll(&wait, 1, 120000), 1);
    char got = 0;
    ASSERT_EQ(read(pipeFds[0], &got, 1), 1);
    close(pipeFds[0]);

    // The part written so far is in the new file beside the old one.
    off_t written = 0;
    DIR* dir = opendir(itsDir.Path().c_str());
    // Looks for whatever lies beside "map", since the name of the new file isn't known here.
    while (struct dirent* entry = readdir(dir))
        if (entry->d_name[0] != '.' && std::string(entry->d_name) != "map") {
            struct stat info;
            if (stat(itsDir.File(entry->d_name).c_str(), &info) == 0) written = info.st_size;
        }
    closedir(dir);
    // Shows that the kill comes in the middle of real writing. If nothing had reached the disk
    // yet, an unchanged old file would prove little.
    EXPECT_GT(written, 100000);

    ASSERT_EQ(kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Dying by SIGKILL rules out that the child had already left through _exit(3) with the save
    // finished or failed.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    EXPECT_EQ(ReadFileBytes(itsDir.File("map")), old);
    MapDoc* loaded = NewDoc();
    NewFile("map")->LoadDocument(RTQDoc(loaded));
    EXPECT_EQ(loaded->itsInternet->GetNumRouters(), 3);
}

TEST_F(CTQDocumentFileTest, RewritingTheExtrasNeverThrowsAndLeavesOtherFilesAlone) {
    MapDoc* doc = NewDoc();
    BuildSampleMap(doc, this, itsUsers);
    CTQFile* file = NewFile("map");
    file->SaveDocument(RTQDoc(doc));
    const std::string saved = ReadFileBytes(itsDir.File("map"));
    file->SaveExtraInfo(RTQDoc(doc));
    // The document hasn't changed since the save, so the rewritten extras give the same file
    // again.
    EXPECT_EQ(ReadFileBytes(itsDir.File("map")), saved);

    WriteFileBytes(itsDir.File("other"), "not a map at all");
    NewFile("other")->SaveExtraInfo(RTQDoc(doc));
    EXPECT_EQ(ReadFileBytes(itsDir.File("other")), "not a map at all");
    EXPECT_TRUE(Logged("dbug|Can't save extra info to file. Unrecognized file contents."));

    // With no file there the call must neither throw nor create one.
    EXPECT_EQ(CodeOf([&] { NewFile("missing")->SaveExtraInfo(RTQDoc(doc)); }), 0);
    EXPECT_FALSE(PathExists(itsDir.File("missing")));
}

// A map closed without saving keeps its main part as it is on disk, whatever
// the document holds now; only the extras behind it are new, and they reach
// the disk as a new file put in the old one's place, never written in place.
TEST_F(CTQDocumentFileTest, RewritingTheExtrasKeepsTheMainPartAndReplacesTheFileWhole) {
    MapDoc* doc = NewDoc();
    BuildSampleMap(doc, this, itsUsers);
    const std::string saved = SaveBytes(doc);
    const UInt32 end = LongAt(saved, 10);
    ASSERT_LT(end, saved.size());
    // Extras another run wrote, longer than the document's.
    WriteFileBytes(itsDir.File("map"), saved.substr(0, end) + std::string("\xF7WRct", 5) + std::string(300, '\x01'));
    struct stat before {};
    ASSERT_EQ(stat(itsDir.File("map").c_str(), &before), 0);
    // A change the user declined to save.
    doc->SetLastUniqueID(doc->GetLastUniqueID() + 1000);
    NewFile("map")->SaveExtraInfo(RTQDoc(doc));

    // The saved bytes were taken before the last ID was raised by 1000. Equality shows that the
    // change stayed out of the main part and that the longer extras were replaced without a
    // remainder.
    EXPECT_EQ(ReadFileBytes(itsDir.File("map")), saved);
    struct stat after {};
    ASSERT_EQ(stat(itsDir.File("map").c_str(), &after), 0);
    // Another inode number means that a new file took the name; writing in place would have kept
    // the old one.
    EXPECT_NE(after.st_ino, before.st_ino);
    // The mask keeps the permission bits and leaves out the file type. The new file must take
    // these over from the one it replaces.
    EXPECT_EQ(after.st_mode & 07777, before.st_mode & 07777);
    std::vector<std::string> names;
    DIR* dir = opendir(itsDir.File("").c_str());
    ASSERT_NE(dir, nullptr);
    while (struct dirent* entry = readdir(dir))
        if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..") names.push_back(entry->d_name);
    closedir(dir);
    // The new file was renamed or moved into place, so no temporary one may be left in the folder.
    EXPECT_EQ(names, std::vector<std::string>{"map"});
}

TEST_F(CTQDocumentFileTest, BackupCopiesGoToOldMapsUnderTheFileNameThenAUniqueOne) {
    SettingsFolder settings;
    WriteFileBytes(itsDir.File("map"), "the old map");
    CTQFile* file = NewFile("map");
    testing::internal::CaptureStderr();
    file->SaveDocumentBackupCopy();
    WriteFileBytes(itsDir.File("map"), "the old map, changed");
    file->SaveDocumentBackupCopy();
    std::string shown = testing::internal::GetCapturedStderr();
    EXPECT_EQ(ReadFileBytes(settings.Item("Old Maps/map")), "the old map");
    // The name "map" is taken by the first copy, so the second gets a number and the first keeps
    // its older content.
    EXPECT_EQ(ReadFileBytes(settings.Item("Old Maps/map.1")), "the old map, changed");
    const std::string saved = "dbug|Saved backup copy of \"map\" in \"Topowatcher Settings:Old Maps\" folder.";
    // Both lines give the file's own name; the number added to the second copy doesn't appear in
    // the log.
    EXPECT_EQ(std::count(Lines().begin(), Lines().end(), saved), 2);
    EXPECT_NE(shown.find("TQ> Saving backup copy of \"map\" in \"Topowatcher Settings:Old Maps\" folder.\n"),
              std::string::npos)
        << shown;

    // The file has gone: the error is logged, nothing thrown.
    unlink(itsDir.File("map").c_str());
    Lines().clear();
    EXPECT_EQ(CodeOf([&] { file->SaveDocumentBackupCopy(); }), 0);
    EXPECT_EQ(Lines(), std::vector<std::string>{
                           "dbug|An error occurred while attempting to save backup copy of \"map\"."});
}

TEST_F(CTQDocumentFileTest, NoBackupFolderMeansNoCopy) {
    WriteFileBytes(itsDir.File("map"), "the old map");
    const std::string line = "dbug|Can't locate backup folder to save backup copy of \"map\".";
    // No settings folder at all, then an "Old Maps" that is a file.
    NewFile("map")->SaveDocumentBackupCopy();
    EXPECT_TRUE(Logged(line));
    // Created only here, because the first attempt above has to run while there is no settings
    // folder.
    SettingsFolder settings;
    WriteFileBytes(settings.Item("Old Maps"), "in the way");
    Lines().clear();
    XFile folder;
    EXPECT_FALSE(NewFile("map")->GetBackupFolder(&folder));
    NewFile("map")->SaveDocumentBackupCopy();
    // Compares the whole log, so the failed attempt must leave this one line and no message of a
    // copy made.
    EXPECT_EQ(Lines(), std::vector<std::string>{line});
    EXPECT_EQ(ReadFileBytes(settings.Item("Old Maps")), "in the way");
}

}  // namespace
