// Writes a map of many devices of one probe kind at consecutive IPv4
// addresses, through the program's own map model and map file writer, for
// measuring the daemon at scale.
//
//   MakeDeviceMap <probe definition folder> <output file> <count>
//                 [--probe NAME] [--first ADDRESS] [--interval SECONDS]
//                 [--names on|off]
//
// Devices "Device 1" to "Device <count>" get the addresses ADDRESS onwards
// (default 10.64.0.1; every address is taken, .0 and .255 included), the
// probe type NAME (default com.quillbay.ping) and the map's poll interval
// (default 60 seconds). "--names off" stores each device's name lookups
// as "never"; on (the default) keeps a new device's setting. Vertices are
// laid out on a grid, drawn in the shared status colours. Every device has
// the community of new devices. The map has no networks or links; its
// graph ID comes from the options (GraphIDFor).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "CInternet.h"
#include "CNameResolutionTimer.h"
#include "CRouter.h"
#include "CVertexPane.h"
#include "MapToolSupport.h"
#include "SKNodeAddr.h"
#include "UPrintf.h"

namespace fs = std::filesystem;
using namespace maptool;

namespace {

// 1 January 2026, 00:00, in seconds since 1904.
constexpr UInt32 kCreationDate = 3850070400u;
constexpr SInt16 kDeviceShape = -1;
constexpr SInt32 kGridColumns = 250;

struct Options {
    const char* probes = nullptr;
    const char* output = nullptr;
    long count = 0;
    std::string probe = "com.quillbay.ping";
    UInt32 first = 0x0A400001;
    long interval = 60;
    bool names = true;
};

bool ParseAddress(const char* text, UInt32* address) {
    SKNodeAddr addr;
    SInt16 error = 0;
    if (!addr->SpecifyAddress(Pascal(text).data(), &error) || !addr->IsIP()) return false;
    *address = addr->GetAddress();
    return true;
}

// False, with a message, for anything it cannot use.
bool ParseOptions(int argc, char** argv, Options* o) {
    if (argc < 4) return false;
    o->probes = argv[1];
    o->output = argv[2];
    char* end = nullptr;
    o->count = strtol(argv[3], &end, 10);
    if (*end != '\0' || o->count < 1 || o->count > 1000000) {
        fprintf(stderr, "MakeDeviceMap: the count must be 1 to 1000000\n");
        return false;
    }
    for (int i = 4; i < argc; i += 2) {
        if (i + 1 >= argc) return false;
        std::string key = argv[i];
        const char* value = argv[i + 1];
        if (key == "--probe") {
            o->probe = value;
        } else if (key == "--first") {
            if (!ParseAddress(value, &o->first)) {
                fprintf(stderr, "MakeDeviceMap: not an IPv4 address: %s\n", value);
                return false;
            }
        } else if (key == "--interval") {
            o->interval = strtol(value, &end, 10);
            if (*end != '\0' || o->interval < 1 || o->interval > 32767) {
                fprintf(stderr, "MakeDeviceMap: the interval must be 1 to 32767 seconds\n");
                return false;
            }
        } else if (key == "--names" && (strcmp(value, "on") == 0 || strcmp(value, "off") == 0)) {
            o->names = strcmp(value, "on") == 0;
        } else {
            return false;
        }
    }
    if (UInt64(o->first) + UInt64(o->count) - 1 > 0xFFFFFFFFull) {
        fprintf(stderr, "MakeDeviceMap: the addresses run past 255.255.255.255\n");
        return false;
    }
    return true;
}

void BuildMap(ToolMapDocument* doc, const Options& o) {
    CInternet* map = doc->GetInternet();
    RProbeTypeID type = ProbeType(o.probe.c_str());
    UInt32 uniqueID = 0;
    for (long i = 0; i < o.count; ++i) {
        SKNodeAddr addr;
        addr->SetNodeAddr(kIPTransport, o.first + UInt32(i));
        Str255 name;
        UString::Printf(name, "Device %ld", SInt32(i + 1));
        CRouter* device = map->AddRouter(type, addr, name, 0);
        if (!device) throw Failure{"no device made for Device " + std::to_string(i + 1)};
        device->SetUniqueID(++uniqueID);
        device->SetUserDefinedName(name);
        if (!o.names) device->SetNameQueryHint(kNameQueryNever);
        SetVertex(doc->GetView()->RestoreRouter(device), SInt16(20 + (i % kGridColumns) * 40),
                  SInt16(20 + (i / kGridColumns) % 800 * 40), kDeviceShape, name);
    }
    doc->SetLastUniqueID(uniqueID);
    // An ID of the map's own, so that it opens beside the sample map, and
    // beside a map made with other options, under the ID it was saved with.
    doc->GetView()->SetUniqueGraphID(GraphIDFor("Device Map " + o.probe + " " + std::to_string(o.first) + " " +
                                                std::to_string(o.count) + " " + std::to_string(o.interval) +
                                                (o.names ? " names" : " no names")));
    // Drawn in the shared status colours: the map has no colour table of
    // its own to fill.
    doc->GetView()->SetUsingColorDefinitions(FALSE);
    map->SetPollingInterval(SInt32(o.interval));
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, &options)) {
        fputs("usage: MakeDeviceMap <probe definition folder> <output file> <count> [--probe NAME] "
              "[--first ADDRESS] [--interval SECONDS] [--names on|off]\n",
              stderr);
        return 2;
    }
    const fs::path output = fs::absolute(options.output);
    return RunMapTool(argc, argv, "MakeDeviceMap", options.probes, "Device Map"_p, [&](ToolMapDocument* doc) {
        BuildMap(doc, options);
        WriteFile(output, SaveMap(doc, kCreationDate));
    });
}
