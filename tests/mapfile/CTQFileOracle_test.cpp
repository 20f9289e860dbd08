// The map file against an independent Python codec of the format
// (data/tqmapfile.py): an empty map is byte for byte what the codec
// writes; a populated map and a selection read back through it; files the
// codec makes in every format version load with their fields; crafted
// files are refused with alert 7114 and exception 1.
#include <gtest/gtest.h>

#include <dirent.h>

#include <sstream>

#include "CDeviceUserList.h"
#include "CLink.h"
#include "CNetwork.h"
#include "CNetworkID.h"
#include "CRouter.h"
#include "CTQFile.h"
#include "CVertexPane.h"
#include "TestPeers.h"
#include "XPlatform.h"
#include "support/SampleMap.h"

using namespace tqtest;

namespace {

// The codec is run as a program to encode JSON into a map file; the checker scripts import the
// same file as a module to decode.
const std::string kCodec = std::string(TQ_TEST_DATA_DIR) + "/tqmapfile.py";
const std::string kSamples = std::string(TQ_TEST_DATA_DIR) + "/tqmapsamples.py";

// Checks dotted paths of the decoded file against expected JSON values:
// "CODE#n.key.0.key" (n-th record of that code, 1-based) or "codes" (the
// record codes joined by commas). Prints "ok" or each mismatch.
const char* kChecker = R"PY(
import json, sys
sys.path.insert(0, sys.argv[1])
import tqmapfile
doc = tqmapfile.decode(open(sys.argv[2], "rb").read())
bad = []
for line in open(sys.argv[3]):
    path, _, want = line.rstrip("\n").partition("\t")
    want = json.loads(want)
    if path == "codes":
        got = ",".join(r[0] for r in doc["records"])
    else:
        head, *rest = path.split(".")
        code, _, n = head.partition("#")
        recs = [r[1] for r in doc["records"] if r[0] == code]
        got = recs[int(n or 1) - 1] if len(recs) >= int(n or 1) else None
        for key in rest:
            if got is None:
                break
            got = got[int(key)] if key.isdigit() else got.get(key)
    if got != want:
        bad.append("%s: got %r, want %r" % (path, got, want))
print("\n".join(bad) or "ok")
)PY";

std::string Json(const std::string& s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        if (c < 0x20 || c >= 0x7F) {
            char buf[8];
            snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += char(c);
        }
    }
    return out + "\"";
}
// Taking a long long keeps 32-bit unsigned values positive: 0xC0000201 is written as 3221225985,
// not as a negative number.
std::string Json(long long n) { return std::to_string(n); }

// Tests queue expectations with Expect and then hand the file's bytes to Check, which decodes them
// in Python and compares every queued path at once. Sample supplies input files made by the Python
// side. Both work in the same temporary folder.
class CTQFileOracle : public MapFileFixture {
protected:
    // One line for each expectation, with a tab between path and value. The checker splits at the
    // first tab and reads line by line, so the JSON must stay on one line; Json escapes control
    // characters and keeps to that.
    void Expect(const std::string& path, const std::string& json) { itsExpect += path + "\t" + json + "\n"; }
    // The mismatches the checker found ("ok" when none).
    std::string Check(const std::string& bytes) {
        WriteFileBytes(itsDir.File("file.bin"), bytes);
        WriteFileBytes(itsDir.File("expect.txt"), itsExpect);
        WriteFileBytes(itsDir.File("check.py"), kChecker);
        // Emptied after writing, so that a test that checks several files in a loop starts each
        // with no expectations left from the one before.
        itsExpect.clear();
        // The data folder goes in as the first argument because the checker puts it on Python's
        // module path before importing the codec.
        return OracleLine("/usr/bin/python3 '" + itsDir.File("check.py") + "' '" + TQ_TEST_DATA_DIR + "' '" +
                          itsDir.File("file.bin") + "' '" + itsDir.File("expect.txt") + "'");
    }
    std::string Sample(const std::string& name) {
        // One run of the script writes the samples into the folder, and later calls only read from
        // it. The flag starts false in each test because gtest builds a new fixture object, with
        // its own folder, for every test.
        if (!itsSamplesMade) {
            RunOracle("/usr/bin/python3 '" + kSamples + "' '" + itsDir.Path() + "'");
            itsSamplesMade = true;
        }
        return ReadFileBytes(itsDir.File(name));
    }

    TempDir itsDir;
    std::string itsExpect;
    bool itsSamplesMade = false;
};

std::vector<CRouter*> RoutersOf(CInternet* map) {
    std::vector<CRouter*> all;
    // A lambda without captures converts to the plain function pointer wanted here, so the vector
    // has to travel through the void* argument.
    map->DoForRouters1([](CObject* r, void* v) { static_cast<std::vector<CRouter*>*>(v)->push_back(static_cast<CRouter*>(r)); },
                       &all);
    return all;
}

TEST_F(CTQFileOracle, EmptyMapIsWhatThePythonCodecWrites) {
    MapDoc* doc = NewDoc();
    // Set by hand so that the LUid record has a known value, 17, to match in the JSON.
    doc->itsLastID = 17;
    std::string ours = SaveBytes(doc, 0x61234567);

    // The version text, thresholds, colours and polling interval are asked from the running
    // program instead of being spelled out. The test pins down how they are laid out in the file,
    // not what the defaults are.
    Str255 version;
    XGetApplicationVersionStr(version);
    InterThreshSettings t;
    doc->itsInternet->GetThresholds(&t);
    SInt32 marks[4];
    doc->itsGraph->GetLinkThresholds(marks);
    std::string colors = "[";
    for (SInt32 i = 0; i < CGraphPane::kColorCount; i++) {
        // The comma is written before each entry but the first, because JSON allows none after the
        // last.
        const RGBColor& c = doc->itsGraph->GetColor(i);
        colors += std::string(i ? "," : "") + "[" + Json(c.red) + "," + Json(c.green) + "," + Json(c.blue) + "]";
    }
    colors += "]";
    // A new access list is the one rule that denies every address.
    const std::string denyAll = "{\"version\": 2, \"rules\": [[[0,0,0,0],[255,255,255,255],[2,0,0,0],\"\"]]}";
    // The records are listed in file order, since the result is compared byte for byte and a
    // record out of place would fail it. Version 33 is the format the program writes now.
    std::string json = "{\"records\": [";
    json += "[\"TQh0\", {\"version\": 33, \"date\": " + Json(0x61234567) + ", \"app\": " + Json(P(version)) + "}],";
    json += "[\"LUid\", {\"id\": 17}],";
    json += "[\"ITh0\", {\"version\": " + Json(t.version) + ", \"maxlost\": " + Json(t.maxLostPkts) +
            ", \"alarm\": " + Json(t.alarmInterfaceErrors) + ", \"warning\": " + Json(t.warningInterfaceErrors) + "}],";
    json += "[\"IWm0\", {\"values\": [" + Json(marks[0]) + "," + Json(marks[1]) + "," + Json(marks[2]) + "," +
            Json(marks[3]) + "]}],";
    json += "[\"PCm0\", {\"map\": []}], [\"Icf0\", {\"icons\": [], \"images\": []}],";
    json += "[\"Grp0\", {\"use_colors\": 0, \"colors\": " + colors + ", \"graph_id\": 0}],";
    json += "[\"Irt0\", {\"users\": []}], [\"RfP0\", {\"vertex\": 0}], [\"BIm0\", {\"block\": null}],";
    json += "[\"IPo1\", {\"interval\": " + Json(doc->itsInternet->GetPollingInterval()) + ", \"enabled\": 1}],";
    json += "[\"WAc0\", {\"acl\": " + denyAll + ", \"folder\": \"\"}], [\"KAc0\", {\"acl\": " + denyAll + "}],";
    // The header and END0 also hold offsets, which the JSON leaves out: the codec works them out
    // itself, so the comparison tests the program's offsets too.
    json += "[\"END0\", {}], [\"WRct\", {\"rect\": [0,0,0,0]}], [\"PrRc\", {\"block\": null}],";
    json += "[\"GrPo\", {\"h\": 0, \"v\": 0}], [\"END1\", {}]]}";
    WriteFileBytes(itsDir.File("empty.json"), json);
    RunOracle("/usr/bin/python3 '" + kCodec + "' encode '" + itsDir.File("empty.json") + "' '" +
              itsDir.File("empty.bin") + "'");
    EXPECT_EQ(ours, ReadFileBytes(itsDir.File("empty.bin")));
}

TEST_F(CTQFileOracle, PopulatedMapReadsBackThroughThePythonCodec) {
    MapDoc* doc = NewDoc();
    // The sample map gives its records differing values, so a field read from the wrong place or a
    // link to the wrong record shows up in the checks below.
    SampleMap m = BuildSampleMap(doc, this, itsUsers);
    std::string bytes = SaveBytes(doc);

    Expect("codes",
           "\"TQh0,LUid,ITh0,IWm0,PCm0,Icf0,Grp0,Irt0,Rtr1,Rtr1,Rtr1,Net0,Net0,RVx0,BVx0,NVx0,RVx0,NVx0,RVx0,"
           "Lnk0,Lnk0,Lnk0,LEg0,LEg0,LEg0,GEg0,RfP0,BIm0,ChW0,IPo1,WAc0,KAc0,END0,WRct,PrRc,GrPo,ChRc,END1\"");
    Expect("TQh0.count", "30");
    Expect("LUid.id", "500");
    // Records are numbered from 1 in the checker's paths and in the file's own num field, while
    // m.routers counts from 0: routers[0] is Rtr1#1 with num 1.
    for (int i = 0; i < 3; i++) {
        CRouter* r = m.routers[i];
        std::string at = "Rtr1#" + std::to_string(i + 1);
        Str255 text;
        Expect(at + ".num", Json(i + 1));
        Expect(at + ".probe", Json(r->GetProbeTypeID().GetProbeTypeID()));
        // The stored ID is read, not GetUniqueID, because a device gets its ID when first asked
        // for one. Asking now, after the save, could hand out an ID the file does not have.
        Expect(at + ".device.uid", Json(r->GetStoredUniqueID()));
        // The one text buffer serves all the strings of a device; each is turned into JSON before
        // the next call overwrites it.
        r->GetUserDefinedName(text);
        Expect(at + ".device.name", Json(P(text)));
        Expect(at + ".device.addr", Json(r->GetAddress()->GetAddress()));
        r->GetCommunity(text);
        Expect(at + ".device.community", Json(P(text)));
        Expect(at + ".device.interval", Json(r->GetPollInterval()));
        Expect(at + ".device.acked", Json(r->IsAcknowledged() ? 1 : 0));
        Expect(at + ".device.attrs", Json(r->GetAttributes()));
        Expect(at + ".device.tcp_port", Json(r->GetTCPPort()));
        r->GetAckMessage(text);
        Expect(at + ".device.ack_msg", Json(P(text)));
    }
    Expect("Rtr1.device.sys", "[\"alpha.example\", \"\", \"\", \"rack 4\"]");
    Expect("Rtr1.device.users", "[[3, 10, 77, 60, 2]]");
    // Raw data is decoded to hex text, so the expected value is a JSON string of hex digits and
    // not the data itself.
    Expect("Rtr1.device.comment", Json("666972737420666c6f6f72"));
    Expect("Rtr1#2.device.tcp_data", Json("0002016b0176"));
    Expect("PCm0.map", "[[3, \"com.quillbay.ping\"], [4, \"com.quillbay.snmp\"], [7, \"com.quillbay.tcp.http\"]]");
    Expect("Icf0.icons", "[[1, \"Shapes\"], [2, \"Devices\"]]");
    Expect("Icf0.images", "[[1, \"sky.png\"]]");
    Expect("Net0.name", "\"lan\"");
    Expect("Net0.ids", "[[2, 167772160, 0, 4294967040, 0]]");
    // The second network's range sits in the upper 16 bits: 327680 is 5 times 65536 and 655360 is
    // 10 times 65536, under the mask 0xFFFF0000.
    Expect("Net0#2.ids", "[[1, 327680, 655360, 4294901760, 0]]");
    Expect("Net0.comment", Json("636f7265"));
    // All kinds of vertices share one numbering in the order they are written. The background
    // vertex comes second in the list of codes, so it is number 2.
    Expect("BVx0.num", "2");
    Expect("BVx0.shape", "128");
    Expect("BVx0.icon_file", "1");
    Expect("BVx0.image_file", "1");
    // obj counts the devices only, apart from the vertex numbers: the second device vertex is the
    // fourth vertex, but shows device 2.
    Expect("RVx0#2.obj", "2");
    Expect("RVx0#2.icon_file", "2");
    Expect("RVx0#2.image_file", "0");
    Expect("NVx0#2.obj", "2");
    Expect("NVx0.left", "80");
    Expect("NVx0.icon_file", "null");
    // A link names its device and network by their record numbers, so the third link joins Rtr1#2
    // and Net0#2.
    Expect("Lnk0#3.router", "2");
    Expect("Lnk0#3.network", "2");
    Expect("Lnk0#3.ifindex", "3");
    Expect("Lnk0.speed", "100000000");
    Expect("LEg0#3.link", "3");
    Expect("LEg0.thickness", "2");
    // Edge ends use the common vertex numbers: 2 is the background vertex and 6 the last device
    // vertex.
    Expect("GEg0.v1", "2");
    Expect("GEg0.v2", "6");
    Expect("GEg0.style", "3");
    Expect("RfP0.vertex", "2");
    Expect("Grp0.graph_id", "4242");
    // Digits after a dot index a list from 0, unlike the #n of a record, so this is the thirteenth
    // colour.
    Expect("Grp0.colors.12", "[12000, 65523, 12]");
    Expect("ChW0.uid", "300");
    Expect("ChW0.title", "\"Load\"");
    Expect("ChW0.bytes.1", "129");
    Expect("ChW0.sets", "[[\"tLnk\", 1, 3, [65535, 0, 0], 2, \"in\"], [\"tRtr\", 2, 5, [0, 0, 65535], 1, \"\"]]");
    Expect("ChW0.log", "\"Chart Log\"");
    Expect("IPo1.interval", "60");
    Expect("WAc0.folder", "\"MyMap\"");
    Expect("KAc0.acl.rules", "[[[192, 168, 1, 0], [192, 168, 5, 255], [1, 0, 0, 0], \"\"]]");
    Expect("ChRc.id", "300");
    EXPECT_EQ(Check(bytes), "ok");
}

TEST_F(CTQFileOracle, SelectionHoldsItsRecordsInOrder) {
    MapDoc* doc = NewDoc();
    SampleMap m = BuildSampleMap(doc, this, itsUsers);
    m.vertices[0]->SetSelected(TRUE);
    std::string clip = SaveSelectionBytes(doc);
    // A selection leaves out what belongs to the whole map, such as the last ID, thresholds,
    // colours and access lists, and ends at END0 with no window records after it. The header's end
    // offset and count are 0.
    Expect("codes", "\"TQh0,PCm0,Icf0,Rtr1,SelR,RVx0,END0\"");
    Expect("TQh0.end", "0");
    Expect("TQh0.count", "0");
    // The oval sized by its two label lines, 80 x 37 around (16, 36).
    Expect("SelR.rect", "[18, -24, 55, 56]");
    Expect("RVx0.obj", "1");
    EXPECT_EQ(Check(clip), "ok");
}

// The fields each format version holds, as the reader keeps them.
TEST_F(CTQFileOracle, EveryFormatVersionLoadsWithItsFields) {
    itsUsers->itsUsers["ops"] = 77;
    // The versions stand on both sides of the changes tested below. Fields that came with version
    // 12, 16, 17, 20, 21, 22 or 23 are tried in that version and the one before; those of 1 to 10
    // differ between 0 and 11, and those of 14 and 15 between 12 and 15.
    for (int v : {0, 11, 12, 15, 16, 17, 19, 20, 21, 22, 23, 30, 32, 33}) {
        SCOPED_TRACE("version " + std::to_string(v));
        MapDoc* doc;
        gAlerts.clear();
        ASSERT_EQ(LoadBytes(Sample("v" + std::to_string(v) + ".map"), &doc), 0);
        EXPECT_TRUE(gAlerts.empty());
        // The header holds a date only from version 16 on; 0 means that none was read.
        EXPECT_EQ(itsCreationDate, v > 15 ? 0x12345678u : 0u);
        std::vector<CRouter*> routers = RoutersOf(doc->itsInternet);
        ASSERT_EQ(routers.size(), 1u);
        CRouter* r = routers[0];
        Str255 text;
        r->GetUserDefinedName(text);
        EXPECT_EQ(P(text), "edge-gw");
        // The map's interval, read after the device, applies to every device.
        EXPECT_EQ(r->GetPollInterval(), 90);
        EXPECT_EQ(r->GetMaxLostPkts(), 5);
        EXPECT_EQ(r->GetUserList()->GetNumUsers(), 1);
        // In the checks that follow, a condition on v marks the first version that stores the
        // field. The other value is what the reader leaves in place for an older file.
        EXPECT_EQ(r->GetNameQueryHint(), v >= 1 ? kNameQueryAddress : kNameQueryNever);
        EXPECT_EQ(r->GetUserComment() != nullptr, v >= 2);
        // Older files keep a new device's bit 0x1 (function still automatic).
        EXPECT_EQ(r->GetAttributes(), v >= 2 ? 0x10u : UInt32(CRouter::kAttrAutoFunction));
        EXPECT_EQ(r->GetTCPPort(), v >= 6 ? 25 : 0);
        EXPECT_EQ(r->GetStoredUniqueID(), v >= 19 ? 41u : 0u);
        EXPECT_TRUE(r->IsAcknowledged());
        r->GetAckMessage(text);
        // The acknowledged state is loaded in every version, but its message is stored only from
        // 12 on, so older files get a substitute text.
        EXPECT_EQ(P(text), v >= 12 ? "known" : "Preacknowledged: Message not saved.");
        EXPECT_EQ(doc->itsInternet->GetNumNetworks(), 1);
        CInternetPane* view = doc->itsGraph;
        ASSERT_EQ(view->GetNumVertices(), 3);
        VertexInfo info;
        view->GetNthVertex(1)->GetVertexInfo(&info);
        // A negative size is not kept as it stands: the stored -3 loads as 5.
        EXPECT_EQ(info.width, 5);  // stored -3
        // From version 15 on the file says the label is hidden; before that there is no such field
        // and labels show.
        EXPECT_EQ(info.labelVisible, v < 15);
        EXPECT_EQ(view->GetNthVertex(1)->GetIconFile(), v >= 14 ? "Shapes" : "");
        EXPECT_EQ(view->GetNthVertex(1)->GetImageFile(), v >= 32 ? "sky.png" : "");
        // The background vertex names an icon file the map does not have.
        view->GetNthVertex(3)->GetVertexInfo(&info);
        // From version 14 on the named icon file cannot be found and the shape falls back to
        // 0x7FFF. Version 12 and older hold no icon file name, so the stored number 500 stays.
        EXPECT_EQ(info.shape, v >= 14 ? 0x7FFF : 500);
        EXPECT_EQ(view->IsUsingColorDefinitions(), v >= 11);
        EXPECT_EQ(view->GetUniqueGraphID(), v >= 17 ? 777u : 0u);
        ASSERT_EQ(view->GetNumEdges(), 2);
        EXPECT_EQ(view->GetNthEdge(1)->GetThickness(), 3);
        EXPECT_EQ(view->GetReferencePoint(), view->GetNthVertex(3));
        CLink* link = view->GetNthEdge(1)->GetLink();
        // An assertion and not an expectation, since the lines below dereference the link.
        ASSERT_NE(link, nullptr);
        EXPECT_EQ(link->GetPreferredSpeed(), v >= 1 ? 100000000u : 0u);
        // The file stores polling as off from version 2 on; an older one lacks the field and the
        // link polls.
        EXPECT_EQ(link->IsPolling(), v < 2);
        EXPECT_EQ(link->HasConnector(), v < 23);  // stored 0 from 23 on
        link->GetIfName(text);
        EXPECT_EQ(P(text), v >= 23 ? "eth0" : "");
        ASSERT_EQ(doc->itsCharts.size(), 1u);
        CStripChartWindow* chart = doc->itsCharts[0];
        EXPECT_EQ(chart->GetUniqueID(), v >= 20 ? 43u : 0u);
        EXPECT_EQ(chart->GetTitle(), "Traffic");
        ASSERT_EQ(chart->DataSets().size(), 2u);
        // Compares pointers: the data set must be tied to the link object just loaded, not to an
        // equal copy.
        EXPECT_EQ(chart->DataSets()[0].provider, link);
        // Line widths are stored from version 21 on. Older files get 1, and so does the first data
        // set, whose stored width is 0.
        EXPECT_EQ(chart->DataSets()[1].lineWidth, v >= 21 ? 3 : 1);
        EXPECT_EQ(chart->DataSets()[0].lineWidth, 1);  // stored 0
        EXPECT_EQ(chart->GetEventLogName(), v >= 22 ? "Chart Log" : "");
        EXPECT_EQ(doc->itsInternet->GetPollingInterval(), 90);
        EXPECT_EQ(doc->itsFolder, v >= 10 ? "gwmap" : "");
        EXPECT_TRUE(doc->itsWeb->IsPermitted(0x0A000001));
        EXPECT_TRUE(doc->itsTarn->IsPermitted(0xC0A80001));
        EXPECT_EQ(doc->itsLastID, 60u);
        // The map is taken out before the next version loads. The samples from version 17 on all
        // bring graph ID 777, and the reader moves an ID that an open map already holds.
        itsApp->Remove(doc);
    }
}

// An old device record of a TCP script names its script by number: the
// number picks the probe type; the port and parameters go to the device's
// TCP probe record.
TEST_F(CTQFileOracle, OldScriptNumberPicksTheProbeTypeOfAVersion12Device) {
    // Stands in for the table of old script numbers: the pair 11 and 2 leads to the HTTP probe
    // type, which the loaded device must then have.
    itsProbes->itsOldCodes[{11, 2}] = kHTTP;
    MapDoc* doc;
    ASSERT_EQ(LoadBytes(Sample("v12script.map"), &doc), 0);
    std::vector<CRouter*> routers = RoutersOf(doc->itsInternet);
    ASSERT_EQ(routers.size(), 1u);
    EXPECT_EQ(routers[0]->GetProbeTypeID(), RProbeTypeID(kHTTP));
    EXPECT_EQ(routers[0]->GetTCPPort(0), 25);
    Str255 text;
    routers[0]->GetAckMessage(text);
    EXPECT_EQ(P(text), "known");
}

TEST_F(CTQFileOracle, Version15EndsAtItsMainPartAndANewerVersionIsRefused) {
    MapDoc* doc;
    EXPECT_EQ(LoadBytes(Sample("v15trail.map"), &doc), 0);
    EXPECT_EQ(RoutersOf(doc->itsInternet).size(), 1u);
    EXPECT_TRUE(gAlerts.empty());
    // Version 34 is one past the current 33. It gets an alert of its own, 7115, apart from 7127
    // for data that is no map file and 7114 for a damaged one.
    EXPECT_EQ(LoadBytes(Sample("v34.map"), &doc), 1);
    EXPECT_EQ(gAlerts, std::vector<SInt16>{7115});
    EXPECT_EQ(doc->itsInternet->GetNumRouters(), 0);
    // Alerts pile up in gAlerts and the whole list is compared, so the earlier one has to go
    // first.
    gAlerts.clear();
    EXPECT_EQ(LoadBytes("\xF7TQh1", &doc), 1);
    EXPECT_EQ(gAlerts, std::vector<SInt16>{7127});
}

TEST_F(CTQFileOracle, UnknownProbeLoadsAsNonPollingAndPollingIntervalsAreKeptInRange) {
    MapDoc* doc;
    ASSERT_EQ(LoadBytes(Sample("unknownprobe.map"), &doc), 0);
    // 8 is the non-polling type that the log line speaks of.
    EXPECT_EQ(RoutersOf(doc->itsInternet)[0]->GetProbeTypeID().GetProbeTypeID(), 8);
    EXPECT_TRUE(Logged(
        "dbug|Device 'edge-gw' was using non-existent probe 'com.example.gone', now set to non-polling."));
    ASSERT_EQ(LoadBytes(Sample("interval10.map"), &doc), 0);
    // A stored interval of 10 seconds is raised to 30.
    EXPECT_EQ(doc->itsInternet->GetPollingInterval(), 30);
    ASSERT_EQ(LoadBytes(Sample("interval0.map"), &doc), 0);
    // An interval of 0 is not raised like a short one: it turns polling off for the map.
    EXPECT_FALSE(doc->itsInternet->IsPollingEnabled());
}

TEST_F(CTQFileOracle, ExtrasOfAnOldVersionAreLeftAlone) {
    MapDoc* doc = NewDoc();
    std::string old = Sample("v15.map");
    Handle h = XNewHandle(old.data(), SInt32(old.size()));
    // The stream works on h itself, while the test keeps the handle: it reads h after the stream
    // is gone and disposes of it at the end.
    CHandleStream* stream = New<CHandleStream>(&CHandleStream::IHandleStream, h, 4096);
    CTQFileSaver* saver = New<CTQFileSaver>(&CTQFileSaver::ITQFileSaver, stream);
    saver->SaveExtrasOnly(RTQDoc(doc));
    // The saver goes before the stream it was given.
    saver->Dispose();
    stream->Dispose();
    EXPECT_EQ(std::string(*h, size_t(XGetHandleSize(h))), old);
    XDisposeHandle(h);
    EXPECT_TRUE(Logged("dbug|Can't save extra info to file. Unrecognized file contents."));
}

// The map document's file over files of older versions: read in their
// version, written in the current one with the date they brought.
TEST_F(CTQFileOracle, ADocumentFromAnOlderVersionIsWrittenAsTheCurrentOneWithItsDate) {
    itsUsers->itsUsers["ops"] = 77;
    // One version that stores a creation date and one that does not.
    for (int v : {30, 15}) {
        SCOPED_TRACE("version " + std::to_string(v));
        std::string path = itsDir.File("v" + std::to_string(v) + ".map");
        // Called only to have the samples written; the document then loads from path, the file of
        // the same name in the folder.
        Sample("v" + std::to_string(v) + ".map");
        // Version 15 stores no date: the file system's stands in.
        UInt32 date = 0x12345678;
        if (v == 15) {
            // The birth time is asked first, and stat prints 0 for it where the file system keeps
            // none; the modification time is used then. Both have to be read before SaveDocument
            // below writes the file again.
            std::string birth = OracleLine("stat -c %W '" + path + "'");
            date = UInt32(std::stoul(birth != "0" ? birth : OracleLine("stat -c %Y '" + path + "'")));
        }
        CTQFile* file = New<CTQFile>(&CTQFile::ITQFile);
        XFile where(path.c_str());
        file->SpecifyFile(&where);
        MapDoc* doc = NewDoc();
        CapturingDebug debug;
        file->LoadDocument(RTQDoc(doc));
        // The two sides are compared as truth values: the message must appear for version 15 and
        // must not for version 30.
        EXPECT_EQ(debug.itsText.find("This OS does not support resource forks; extra info in resource fork will be "
                                     "ignored.\r") != std::string::npos,
                  v <= 15);
        EXPECT_EQ(file->GetFormatVersion(), v);
        EXPECT_TRUE(file->IsFormatOldVersion());
        EXPECT_EQ(file->GetCreationDate().GetSeconds(), date);
        // Saves to the same path it was loaded from, so the old file is replaced and Check below
        // reads the new one.
        file->SaveDocument(RTQDoc(doc));
        EXPECT_FALSE(file->IsFormatOldVersion());
        Expect("TQh0.version", "33");
        Expect("TQh0.date", Json(date));
        Expect("Rtr1.device.name", "\"edge-gw\"");
        // Interface names came with version 23, so the map loaded from version 15 has an empty one
        // to write.
        Expect("Lnk0.ifname", v >= 23 ? "\"eth0\"" : "\"\"");
        EXPECT_EQ(Check(ReadFileBytes(path)), "ok");
        file->Dispose();
    }
}

TEST_F(CTQFileOracle, CraftedFilesAreRefusedAsBadFiles) {
    // Any sample name would do: the call is made for the files the script puts in the folder,
    // among them the ones starting with bad-.
    Sample("v33.map");
    std::vector<std::string> names;
    if (DIR* d = opendir(itsDir.Path().c_str())) {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name).rfind("bad-", 0) == 0) names.push_back(e->d_name);
        closedir(d);
    }
    // Without this count, an unreadable folder or a changed prefix would leave the loop with
    // nothing to do and the test would pass. A crafted file added to the script has to be counted
    // here.
    ASSERT_EQ(names.size(), 17u);
    for (const std::string& name : names) {
        gAlerts.clear();
        MapDoc* doc;
        // Stops at the first bad field with exception 1 and exactly one alert; the file name in
        // the message tells which sample failed.
        EXPECT_EQ(LoadBytes(ReadFileBytes(itsDir.File(name)), &doc), 1) << name;
        EXPECT_EQ(gAlerts, std::vector<SInt16>{7114}) << name;
        itsApp->Remove(doc);
    }
}

}  // namespace

namespace {

// Whether two map files hold the same map, whichever program wrote them:
// probe types compared by name, the writer's version text (and the offsets
// its length moves) left out.
const char* kSameMap = R"PY(
import sys
sys.path.insert(0, sys.argv[1])
import tqmapfile
def plain(path):
    doc = tqmapfile.decode(open(path, "rb").read())
    names = {}
    out = []
    for code, f in doc["records"]:
        f = dict(f)
        if code == "TQh0":
            f.pop("app"); f.pop("end")
        elif code == "END0":
            f.pop("offset")
        elif code == "PCm0":
            names = dict(f["map"])
            f["map"] = sorted(names.values())
        elif code == "Rtr1":
            f["probe"] = names.get(f["probe"])
        out.append([code, f])
    return out
print("same" if plain(sys.argv[2]) == plain(sys.argv[3]) else "different")
)PY";

// The map a new settings folder starts with, as the build wrote it: four
// loopback devices polled with echo requests and an automatic one, linked
// to the loopback network, and six demo devices with three simulated links
// each, all polled every 30 seconds.
TEST_F(CTQFileOracle, ShippedSampleMapIsThisWritersAndReadsThroughPython) {
    // The shipped map uses two probe types beyond the fixture's. They must be known before the
    // load, or their devices would come in as non-polling, with a log line.
    itsProbes->itsTypes[9] = {"Automatic", "com.quillbay.automatic", 7, false, false};
    itsProbes->itsTypes[10] = {"Demo Probe", "com.quillbay.demo", 3, false, false};
    std::string bytes = ReadFileBytes(TQ_SAMPLE_MAP);
    ASSERT_FALSE(bytes.empty());
    MapDoc* doc;
    ASSERT_EQ(LoadBytes(bytes, &doc), 0);
    EXPECT_TRUE(gAlerts.empty());
    // Saved again, the map is the same but for what belongs to the program
    // that writes it: its version text and the run's probe type numbers.
    WriteFileBytes(itsDir.File("again.bin"), SaveBytes(doc, itsCreationDate));
    WriteFileBytes(itsDir.File("sample.bin"), bytes);
    WriteFileBytes(itsDir.File("same.py"), kSameMap);
    // The script can replace each device's probe number by its name as it goes, because the PCm0
    // record with the names comes before the devices in the file.
    EXPECT_EQ(OracleLine("/usr/bin/python3 '" + itsDir.File("same.py") + "' '" + TQ_TEST_DATA_DIR + "' '" +
                         itsDir.File("sample.bin") + "' '" + itsDir.File("again.bin") + "'"),
              "same");

    struct Device {
        const char* name;
        UInt32 address;
        const char* probe;
    };
    const Device devices[] = {
        {"This Computer", 0x7F000001, "com.quillbay.ping"},   {"Local Host 1", 0x7F000101, "com.quillbay.ping"},
        {"Local Host 2", 0x7F000102, "com.quillbay.ping"},    {"Local Host 3", 0x7F000103, "com.quillbay.ping"},
        {"Automatic Host", 0x7F000104, "com.quillbay.automatic"}, {"Demo Device 1", 0xC0000201, "com.quillbay.demo"},
        {"Demo Device 2", 0xC0000202, "com.quillbay.demo"},   {"Demo Device 3", 0xC0000203, "com.quillbay.demo"},
        {"Demo Device 4", 0xC0000204, "com.quillbay.demo"},   {"Demo Device 5", 0xC0000205, "com.quillbay.demo"},
        {"Demo Device 6", 0xC0000206, "com.quillbay.demo"},
    };
    // A demo device's own parameters: "Link Count" 3, then the definition's
    // "Loop %" 50 (a count of strings, then each with its length).
    const std::string demoParams("\x00\x04\x0aLink Count\x01" "3\x06Loop %\x02" "50", 25);
    // The length 25 is given because the string begins with a zero byte: 2 for the count, 11 and 2
    // for the first name and value, 7 and 3 for the second. The values stand in literals of their
    // own, as a digit right after \x01 would be read as part of the escape. The decoder shows such
    // data as hex, hence the conversion.
    std::string hex;
    for (unsigned char c : demoParams) {
        char two[3];
        snprintf(two, sizeof two, "%02x", c);
        hex += two;
    }
    std::vector<CRouter*> loaded = RoutersOf(doc->itsInternet);
    // Must hold before the loop, which indexes loaded by the position in the table.
    ASSERT_EQ(loaded.size(), std::size(devices));
    for (size_t i = 0; i < std::size(devices); i++) {
        const Device& d = devices[i];
        std::string at = "Rtr1#" + std::to_string(i + 1);
        Expect(at + ".device.name", Json(d.name));
        Expect(at + ".device.addr", Json(d.address));
        Expect(at + ".device.interval", "30");
        // A stock agent answers "public"; an empty community no agent.
        Expect(at + ".device.community", Json("public"));
        bool demo = std::string(d.probe) == "com.quillbay.demo";
        if (demo) Expect(at + ".device.tcp_data", Json(hex));
        Str255 text;
        // The probe type is compared by name, because its number belongs to the run and may differ
        // from the one in the file.
        loaded[i]->GetProbeTypeID().GetStringValue(text);
        EXPECT_EQ(P(text), d.probe) << d.name;
        // The call returns whether the device has the parameter, so this line also requires that
        // the loopback devices have none of that name.
        EXPECT_EQ(loaded[i]->GetTCPProbeParam("Link Count"_p, text), demo) << d.name;
        if (demo) {
            EXPECT_EQ(P(text), "3");
        }
    }
    // Eleven devices with a vertex each and one network with its own. Only the first five devices
    // have links in the file; the simulated links of the demo devices are not stored.
    Expect("codes", "\"TQh0,LUid,ITh0,IWm0,PCm0,Icf0,Grp0,Irt0," + [] {
        std::string r;
        for (int i = 0; i < 11; i++) r += "Rtr1,";
        r += "Net0,";
        for (int i = 0; i < 11; i++) r += "RVx0,";
        r += "NVx0,";
        for (int i = 0; i < 5; i++) r += "Lnk0,";
        for (int i = 0; i < 5; i++) r += "LEg0,";
        return r;
    }() + "RfP0,BIm0,IPo1,WAc0,KAc0,END0,WRct,PrRc,GrPo,END1\"");
    // map.0.1 is the name in the first pair. The number beside it is left unchecked.
    Expect("PCm0.map.0.1", "\"com.quillbay.ping\"");
    Expect("PCm0.map.1.1", "\"com.quillbay.automatic\"");
    Expect("PCm0.map.2.1", "\"com.quillbay.demo\"");
    Expect("Net0.name", "\"Loopback\"");
    // Kept as typed in: the placeholder links carry no mask that would keep it.
    Expect("Net0.ids", "[[2, " + Json(0x7F000000) + ", 0, " + Json(0xFF000000) + ", 1]]");
    Expect("LUid.id", "16");
    for (int i = 1; i <= 5; i++) {
        // The links hold the IDs 12 to 16, so the highest is the last ID handed out, which the
        // LUid record gives as 16.
        Expect("Lnk0#" + std::to_string(i) + ".uid", Json(11 + i));
        Expect("Lnk0#" + std::to_string(i) + ".router", Json(i));
        // The second item of the link's first address must be the address of the device it belongs
        // to; i counts from 1 and the table from 0.
        Expect("Lnk0#" + std::to_string(i) + ".addrs.0.1", Json(devices[i - 1].address));
    }
    Expect("IPo1.interval", "30");
    Expect("IPo1.enabled", "1");
    Expect("Grp0.use_colors", "0");
    // Served to nobody until told to: both lists keep a new list's rule.
    for (const char* list : {"WAc0", "KAc0"})
        Expect(std::string(list) + ".acl.rules", "[[[0, 0, 0, 0], [255, 255, 255, 255], [2, 0, 0, 0], \"\"]]");
    EXPECT_EQ(Check(bytes), "ok");
}

// The tool that writes maps of many devices for measurements: each device
// asks with the community of new devices, and the map is drawn in the
// shared status colours (a table of its own, never filled, drew every
// device black).
TEST_F(CTQFileOracle, TheDeviceMapToolWritesDevicesWithTheDefaultCommunityInTheStatusColours) {
    // The tool is run as a program of its own, with the folder of probe types, the file to write,
    // the number of devices and the first address.
    const std::string out = itsDir.File("devices.map");
    std::string output;
    ASSERT_EQ(RunProgram({TQ_DEVICE_MAP_TOOL, std::string(TQ_SOURCE_DIR) + "/source/daemon/Resources/PrTy", out, "3",
                          "--first", "127.0.3.1"},
                         &output),
              0)
        << output;
    for (int i = 1; i <= 3; i++) {
        const std::string at = "Rtr1#" + std::to_string(i);
        Expect(at + ".device.name", Json("Device " + std::to_string(i)));
        Expect(at + ".device.addr", Json(0x7F000300 + i));
        Expect(at + ".device.community", Json("public"));
    }
    Expect("Grp0.use_colors", "0");
    EXPECT_EQ(Check(ReadFileBytes(out)), "ok");

    // A graph ID of its own: neither the sample map's nor that of a map
    // made with other options, either of which may be open beside it (the
    // reader would move a taken one, with a debug line at every open); the
    // same options make the same file.
    auto make = [&](const std::string& file, const std::string& first) {
        // Only expectations can be used in here: gtest's assertions return without a value, which
        // a lambda returning a string does not allow.
        std::string said;
        EXPECT_EQ(RunProgram({TQ_DEVICE_MAP_TOOL, std::string(TQ_SOURCE_DIR) + "/source/daemon/Resources/PrTy",
                              itsDir.File(file), "3", "--first", first},
                             &said),
                  0)
            << said;
        return ReadFileBytes(itsDir.File(file));
    };
    // The first file repeats the options used above and must have the same bytes; the second
    // differs only in its first address.
    const std::string again = make("again.map", "127.0.3.1"), other = make("other.map", "127.0.4.1");
    EXPECT_EQ(again, ReadFileBytes(out));
    // Prints the graph IDs of the three files on one line, in the order of the arguments: the
    // shipped map, the first device map and the one with the other address. The script sits inside
    // the shell's single quotes, so its own strings use double quotes.
    const std::string ids = OracleLine("/usr/bin/python3 -c 'import sys; sys.path.insert(0, sys.argv[1]); import tqmapfile\n"
                                       "for f in sys.argv[2:]:\n"
                                       "  print([r[1][\"graph_id\"] for r in tqmapfile.decode(open(f, \"rb\").read())[\"records\"]"
                                       " if r[0] == \"Grp0\"][0], end=\" \")' '" +
                                       std::string(TQ_TEST_DATA_DIR) + "' '" + TQ_SAMPLE_MAP + "' '" + out + "' '" +
                                       itsDir.File("other.map") + "'");
    std::istringstream in(ids);
    long long sample = 0, device = 0, otherID = 0;
    // Reading fails if fewer than three numbers came back, and then shows what the script printed.
    ASSERT_TRUE(in >> sample >> device >> otherID) << ids;
    EXPECT_EQ(sample, 1);
    // 0 is what a map without a graph ID of its own holds.
    EXPECT_NE(device, 0);
    EXPECT_NE(device, sample);
    EXPECT_NE(otherID, device);
    EXPECT_NE(otherID, sample);
}

}  // namespace
