// The map's graph records (the graph, its vertices and edges, the icon file
// maps) as the drawing classes write and read them, against the Python
// codec of the map file (tests/model/data/tqmapfile.py): fixture maps save
// back the same bytes, and the codec writes those bytes too; crafted
// records in files and pasted blocks are bad files, never assertions;
// older versions load with their defaults, old icon numbers through the
// real icon store.
#include <gtest/gtest.h>

#include <dirent.h>

#include "CIconDatabase.h"
#include "CTQFile.h"
#include "CVertexPane.h"
#include "RIconID.h"
#include "support/SampleMap.h"

using namespace tqtest;

namespace {

const std::string kSamples = std::string(TQ_TEST_DATA_DIR) + "/tqmapsamples.py";

// For each file named on the command line: "same" when the codec decodes
// it and writes it again byte for byte, else what went wrong.
const char* kRewrite = R"PY(
import sys
sys.path.insert(0, sys.argv[1])
import tqmapfile
for path in sys.argv[2:]:
    data = open(path, "rb").read()
    try:
        doc = tqmapfile.decode(data)
        again = tqmapfile.encode(doc)
        print("same" if again == data and doc["rest"] == 0 else "%s: written differently" % path)
    except Exception as e:
        print("%s: %s" % (path, e))
)PY";

class CMapRecords : public MapFileFixture {
protected:
    void SetUp() override {
        MapFileFixture::SetUp();
        RunOracle("/usr/bin/python3 '" + kSamples + "' '" + itsDir.Path() + "'");
    }
    void TearDown() override {
        CObject::ForgetCObject(&gIconDatabase);
        MapFileFixture::TearDown();
    }
    std::string Sample(const std::string& name) { return ReadFileBytes(itsDir.File(name)); }
    std::vector<std::string> Named(const std::string& prefix) {
        std::vector<std::string> names;
        if (DIR* d = opendir(itsDir.Path().c_str())) {
            while (dirent* e = readdir(d))
                if (std::string(e->d_name).rfind(prefix, 0) == 0) names.push_back(e->d_name);
            closedir(d);
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    VertexInfo Info(CVertexPane* vertex) {
        VertexInfo info;
        vertex->GetVertexInfo(&info);
        return info;
    }

    TempDir itsDir;
};

// Every fixture map: what this program saves from it, it loads and saves
// again to the same bytes, and the independent codec reads those bytes
// and writes them again the same.
TEST_F(CMapRecords, EveryFixtureMapSavesBackTheSameBytesAndTheCodecWritesThem) {
    itsUsers->itsUsers["ops"] = 77;
    itsProbes->itsTypes[9] = {"Automatic", "com.quillbay.automatic", 7, false, false};
    itsProbes->itsTypes[10] = {"Demo Probe", "com.quillbay.demo", 3, false, false};
    itsProbes->itsOldCodes[{11, 2}] = kHTTP;
    std::vector<std::string> files;
    for (const std::string& name : Named("v"))
        if (name != "v34.map") files.push_back(itsDir.File(name));
    for (const char* name : {"oldicons.map", "rec-ok-plainvertex.map", "rec-ok-label255.map", "unknownprobe.map"})
        files.push_back(itsDir.File(name));
    files.push_back(TQ_SAMPLE_MAP);
    ASSERT_EQ(files.size(), 24u);
    std::string saved;
    for (size_t i = 0; i < files.size(); i++) {
        SCOPED_TRACE(files[i]);
        MapDoc* doc;
        ASSERT_EQ(LoadBytes(ReadFileBytes(files[i]), &doc), 0);
        std::string first = SaveBytes(doc);
        itsApp->Remove(doc);
        ASSERT_EQ(LoadBytes(first, &doc), 0);
        EXPECT_EQ(SaveBytes(doc), first);
        itsApp->Remove(doc);
        std::string out = itsDir.File("saved" + std::to_string(i) + ".bin");
        WriteFileBytes(out, first);
        saved += " '" + out + "'";
    }
    WriteFileBytes(itsDir.File("rewrite.py"), kRewrite);
    std::string report = RunOracle("/usr/bin/python3 '" + itsDir.File("rewrite.py") + "' '" + TQ_TEST_DATA_DIR + "'" + saved);
    EXPECT_EQ(report, [&] {
        std::string all;
        for (size_t i = 0; i < files.size(); i++) all += "same\n";
        return all;
    }());
}

// Records that name objects by the wrong class, name nothing the stream
// made, reuse or give identity 0, join a vertex to itself, or hold a block
// longer than the bytes left: the map file's ordinary read error, in a
// whole file and in a pasted block alike.
TEST_F(CMapRecords, RecordsOutsideTheRulesAreBadFilesInFilesAndPastedBlocks) {
    const std::vector<std::string> files = Named("rec-"), pasted = Named("sel-");
    ASSERT_EQ(files.size(), 16u);
    ASSERT_EQ(pasted.size(), 7u);
    for (const std::string& name : files) {
        gAlerts.clear();
        MapDoc* doc;
        bool good = name.rfind("rec-ok-", 0) == 0;
        EXPECT_EQ(LoadBytes(Sample(name), &doc), good ? 0 : 1) << name;
        EXPECT_EQ(gAlerts, good ? std::vector<SInt16>{} : std::vector<SInt16>{7114}) << name;
        itsApp->Remove(doc);
    }
    for (const std::string& name : pasted) {
        gAlerts.clear();
        MapDoc* doc;
        bool good = name.rfind("sel-ok", 0) == 0;
        EXPECT_EQ(LoadBytes(Sample(name), &doc, true), good ? 0 : 1) << name;
        EXPECT_EQ(gAlerts, good ? std::vector<SInt16>{} : std::vector<SInt16>{7114}) << name;
        // Whatever was pasted lies inside the plane: a vertex at its
        // corner that grows from its label does not wrap to the far side.
        CGraphPane* view = doc->GetMainGraph();
        for (SInt32 i = 1; i <= view->GetNumVertices(); i++) {
            Point ul = view->GetNthVertex(i)->GetUpperLeft(), lr = view->GetNthVertex(i)->GetLowerRight();
            EXPECT_TRUE(ul.h <= lr.h && ul.v <= lr.v) << name << " vertex " << i;
        }
        if (name == "sel-ok-corner.map") {
            ASSERT_EQ(view->GetNumVertices(), 1);
            VertexInfo corner = Info(view->GetNthVertex(1));
            EXPECT_EQ(corner.left, -32768);
            EXPECT_EQ(corner.top, -32768);
            EXPECT_EQ(corner.width, 16);
        }
        if (name == "sel-ok.map") {
            // Pasted into the view's centre, the device's vertex selected,
            // the edge between the pasted vertices.
            CGraphPane* graph = doc->GetMainGraph();
            ASSERT_EQ(graph->GetNumVertices(), 2);
            ASSERT_EQ(graph->GetNumEdges(), 1);
            EXPECT_EQ(graph->GetNthEdge(1)->GetV1(), graph->GetNthVertex(1));
            EXPECT_EQ(graph->GetNthEdge(1)->GetV2(), graph->GetNthVertex(2));
            EXPECT_TRUE(graph->GetNthVertex(1)->IsSelected());
            Point centre = graph->GetVisibleCenter();
            EXPECT_EQ(Info(graph->GetNthVertex(2)).left - Info(graph->GetNthVertex(1)).left, 30);
            EXPECT_EQ(Info(graph->GetNthVertex(1)).left, centre.h - 50 + 10);
        }
        itsApp->Remove(doc);
    }
    // A plain vertex record and a label format of 255 bytes are kept whole.
    MapDoc* doc;
    ASSERT_EQ(LoadBytes(Sample("rec-ok-plainvertex.map"), &doc), 0);
    CGraphPane* graph = doc->GetMainGraph();
    ASSERT_EQ(graph->GetNumVertices(), 4);
    EXPECT_EQ(graph->GetNthVertex(4)->GetKind(), CVertexPane::kGenericVertex);
    EXPECT_EQ(Info(graph->GetNthVertex(4)).labelFormat[0], 255);
}

// Files the codec writes in the versions where the vertex record changed,
// with the defaults the older forms leave: a negative size reads 5, no
// label-visible field before 15 (visible), no icon file code before 14,
// an icon file the map does not list is the missing icon 0x7FFF, no image
// file code before 32.
TEST_F(CMapRecords, OlderVersionsLoadWithTheirDefaults) {
    itsUsers->itsUsers["ops"] = 77;
    for (int v : {10, 14, 15, 31, 32}) {
        SCOPED_TRACE("version " + std::to_string(v));
        MapDoc* doc;
        ASSERT_EQ(LoadBytes(Sample("v" + std::to_string(v) + ".map"), &doc), 0);
        CGraphPane* graph = doc->GetMainGraph();
        ASSERT_EQ(graph->GetNumVertices(), 3);
        CVertexPane* device = graph->GetNthVertex(1);
        VertexInfo info = Info(device);
        EXPECT_EQ(info.width, 5);
        EXPECT_EQ(info.height, 40);
        EXPECT_EQ(info.labelVisible, v < 15);
        EXPECT_EQ(info.shape, 128);
        EXPECT_EQ(device->GetIconFile(), v >= 14 ? "Shapes" : "");
        EXPECT_EQ(device->GetImageFile(), v >= 32 ? "sky.png" : "");
        EXPECT_EQ(Info(graph->GetNthVertex(3)).shape, v >= 14 ? 0x7FFF : 500);
        EXPECT_EQ(graph->IsUsingColorDefinitions(), v >= 11);
        itsApp->Remove(doc);
    }
}

// Before version 14 a vertex names its icon by an old number, which the
// icon store turns into its icon: a built-in one, one of another set (the
// number below 128 moved up by 511), or none, when the number stays.
TEST_F(CMapRecords, OldIconNumbersAreTheIconStoresIcons) {
    itsUsers->itsUsers["ops"] = 77;
    gIconDatabase = New<CIconDatabase>(&CIconDatabase::IIconDatabase);
    RIconID racks("Racks"_p, SInt16(518));
    ASSERT_TRUE(racks.IsValid());
    MapDoc* doc;
    ASSERT_EQ(LoadBytes(Sample("oldicons.map"), &doc), 0);
    CGraphPane* graph = doc->GetMainGraph();
    ASSERT_EQ(graph->GetNumVertices(), 4);
    CVertexPane* cloud = graph->GetNthVertex(1);
    CVertexPane* rack = graph->GetNthVertex(3);
    CVertexPane* unknown = graph->GetNthVertex(4);
    EXPECT_EQ(Info(cloud).shape, 133);
    EXPECT_EQ(cloud->GetIconFile(), "");
    EXPECT_EQ(cloud->GetIconID(), RIconID(gIconDatabase->FindIconID(""_p, 133)));
    EXPECT_EQ(Info(rack).shape, 518);
    EXPECT_EQ(rack->GetIconFile(), "Racks");
    EXPECT_EQ(rack->GetIconID(), racks);
    EXPECT_EQ(Info(unknown).shape, 300);
    EXPECT_EQ(unknown->GetIconFile(), "");
    EXPECT_FALSE(unknown->GetIconID().IsValid());
}

// Identities are numbers of the stream being written, 1 up in the order
// written, whatever was written before or where the objects live.
TEST_F(CMapRecords, IdentitiesCountFromOneInEachStream) {
    MapDoc* doc = NewDoc();
    SampleMap m = BuildSampleMap(doc, this, itsUsers);
    std::string whole = SaveBytes(doc);
    m.vertices[2]->SetSelected(TRUE);
    std::string clip = SaveSelectionBytes(doc);
    EXPECT_EQ(SaveBytes(doc), whole);
    // The selection holds the network's vertex alone: its record names it
    // 'tVtx' 1 and its network 'tNet' 1.
    size_t at = clip.find("NVx0");
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(clip.substr(at + 4, 16), std::string("tVtx\0\0\0\1tNet\0\0\0\1", 16));
}

}  // namespace
