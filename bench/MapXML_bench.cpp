// The map XML of the 1,000-vertex, 1,100-edge map scene of the picture
// benchmark (BenchMapScene.h), written into memory as the web server sends
// it (every object) and in the compressed transfer form (deflate, then
// Base64), each beside Python's xml.etree serialising the same tree (read
// from our own document beforehand) and zlib compressing it, then Base64,
// timed inside Python (one warm-up, one timed call per process). Five
// repetitions each; compare the medians. Goals: plain within 5 ms, zipped
// within 15 ms.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "BenchMapScene.h"
#include "BenchPython.h"
#include "CHandleStream.h"
#include "XMemory.h"

namespace {

const unsigned char kTitle[] = "\x0B" "Bench Map's";

CGraphPane* Scene() {
    static CGraphPane* graph = tqbench::MakeMap();
    return graph;
}

// One document into memory; its size for the counters.
SInt32 WriteOnce(CGraphPane* graph, bool zipped) {
    CHandleStream* out = CHandleStream::OpenOutputStream(nullptr, 1 << 20);
    if (zipped)
        graph->SaveZippedXML(out, FALSE, kTitle);
    else
        graph->SaveXML(out, FALSE, FALSE, kTitle);
    SInt32 size = XGetHandleSize(out->GetStreamHandle());
    CObject::ForgetCObject(&out);
    return size;
}

void TimeOurs(benchmark::State& state, bool zipped) {
    CGraphPane* graph = Scene();
    SInt32 size = 0;
    for (auto _ : state) size = WriteOnce(graph, zipped);
    state.counters["bytes"] = size;
}

void BM_OurMapXML(benchmark::State& state) { TimeOurs(state, false); }
BENCHMARK(BM_OurMapXML)->Unit(benchmark::kMillisecond)->Repetitions(5);

void BM_OurMapXMLZipped(benchmark::State& state) { TimeOurs(state, true); }
BENCHMARK(BM_OurMapXMLZipped)->Unit(benchmark::kMillisecond)->Repetitions(5);

// Our document of the scene in a file, for Python to read its tree from.
std::string DocumentFile() {
    static std::string path;
    if (!path.empty()) return path;
    CHandleStream* out = CHandleStream::OpenOutputStream(nullptr, 1 << 20);
    Scene()->SaveXML(out, FALSE, FALSE, kTitle);
    Handle h = out->GetStreamHandle();
    path = "/tmp/MapXML_bench." + std::to_string(getpid()) + ".xml";
    // Gone when the program ends.
    static struct Remove {
        ~Remove() { unlink(path.c_str()); }
    } remove;
    if (FILE* f = fopen(path.c_str(), "wb")) {
        fwrite(*h, 1, size_t(XGetHandleSize(h)), f);
        fclose(f);
    }
    CObject::ForgetCObject(&out);
    return path;
}

const char kPythonPlain[] = R"(
import sys, time
import xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
def draw():
    ET.tostring(root, encoding='iso-8859-1')
)";

const char kPythonZipped[] = R"(
import base64, sys, time, zlib
import xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
def draw():
    base64.b64encode(zlib.compress(ET.tostring(root, encoding='iso-8859-1')))
)";

void BM_PythonEtree(benchmark::State& state) {
    RunTimedPythonScript(state, "MapXML_bench", kPythonPlain, " '" + DocumentFile() + "'");
}
BENCHMARK(BM_PythonEtree)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3)->Repetitions(5);

void BM_PythonEtreeZlib(benchmark::State& state) {
    RunTimedPythonScript(state, "MapXML_bench", kPythonZipped, " '" + DocumentFile() + "'");
}
BENCHMARK(BM_PythonEtreeZlib)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3)->Repetitions(5);

}  // namespace
