// libFuzzer entry point for reading stored preferences.
//
// The input is a list of records: a 16-bit preference number, a byte whose
// low bit says whether the value goes into the preferences file or the
// defaults, a length byte and that many value bytes. Both files are written
// as resource files, the store opens them, and every typed reader of every
// number must agree with a plain model: the preferences file's non-empty
// value, else the default's, else nothing, read as the stored forms say
// (big-endian, a string's length byte never past what was copied). The
// defaults holders load from the same store. A finding is any sanitizer
// report, an assertion, an exception or a disagreement.
//
// Built by the fuzz build (see tests/fuzz/CMakeLists.txt).
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "CNetworkPaneDefaults.h"
#include "CResFile.h"
#include "CRouterDefaults.h"
#include "CRouterPaneDefaults.h"
#include "CTQPrefs.h"
#include "FuzzSupport.h"
#include "RTQDaemonConfig.h"
#include "XMemory.h"

namespace {

using tqfuzz::Finding;

typedef std::map<SInt16, std::string> Values;

std::string gFolder;
RTQDaemonConfig gConfig;

// The scratch files go with the process.
void RemoveScratch() {
    unlink((gFolder + "/Topowatcher Prefs").c_str());
    rmdir(gFolder.c_str());
    unlink((gFolder + "-defaults").c_str());
}

void WriteFile(const std::string& path, const Values& values) {
    unlink(path.c_str());
    XFile file(path.c_str());
    CResFile* res = CResFile::OpenOutputFile(&file, FourCC("????"), FourCC("rsrc"));
    for (const auto& [number, bytes] : values)
        res->PutResourcePtr(CTQPrefs::kPrefType, number, bytes.data(), SInt32(bytes.size()), nullptr);
    res->Update();
    res->Dispose();
}

UInt32 Leading(const std::string& bytes, size_t width) {
    UInt32 v = 0;
    for (size_t i = 0; i < width; ++i) v = v << 8 | (i < bytes.size() ? UInt8(bytes[i]) : 0);
    return v;
}

void Check(bool ok, const char* what) {
    if (!ok) Finding(what);
}

void CheckNumber(CTQPrefs* prefs, SInt16 number, const Values& own, const Values& shipped) {
    std::string value;
    auto o = own.find(number);
    auto d = shipped.find(number);
    if (o != own.end() && !o->second.empty())
        value = o->second;
    else if (d != shipped.end())
        value = d->second;
    Check(prefs->GetPrefBoolean(number) == (!value.empty() && value[0] != 0), "boolean");
    Check(prefs->GetPrefShort(number) == SInt16(Leading(value, 2)), "short");
    Check(prefs->GetPrefLong(number) == SInt32(Leading(value, 4)), "long");
    Rect r;
    prefs->GetPrefRect(number, &r);
    std::string rect = value.substr(0, 8);
    rect.resize(8, '\0');
    Check(r.top == SInt16(Leading(rect.substr(0, 2), 2)) && r.left == SInt16(Leading(rect.substr(2, 2), 2)) &&
              r.bottom == SInt16(Leading(rect.substr(4, 2), 2)) && r.right == SInt16(Leading(rect.substr(6, 2), 2)),
          "rectangle");
    Str255 s;
    memset(s, 0xAA, sizeof s);
    prefs->GetPrefString(number, s);
    size_t copied = std::min<size_t>(value.size(), 256);
    size_t length = copied == 0 ? 0 : std::min<size_t>(UInt8(value[0]), copied - 1);
    Check(s[0] == length && memcmp(s + 1, value.data() + (copied ? 1 : 0), length) == 0, "string");
    Handle h = prefs->GetPrefHandle(number);
    if (value.empty()) {
        Check(h == nullptr, "block where none is");
    } else {
        Check(h != nullptr && XGetHandleSize(h) == SInt32(value.size()) && memcmp(*h, value.data(), value.size()) == 0,
              "block");
    }
    if (h) XDisposeHandle(h);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tqfuzz::Setup("CTQPrefs_fuzz", true);
    if (gFolder.empty()) {
        // Memory-backed where it can be: every input writes two files.
        struct stat info;
        std::string base = stat("/dev/shm", &info) == 0 && S_ISDIR(info.st_mode) ? "/dev/shm" : "/tmp";
        gFolder = base + "/tq-prefs-fuzz-" + std::to_string(getpid());
        gConfig.SetSettingsFolder(gFolder.c_str());
        RTQDaemonConfig::Install(&gConfig);
        atexit(RemoveScratch);
    }
    Values own, shipped;
    for (size_t at = 0; at + 4 <= size;) {
        SInt16 number = SInt16(data[at] << 8 | data[at + 1]);
        bool toDefaults = data[at + 2] & 1;
        size_t length = std::min<size_t>(data[at + 3], size - at - 4);
        (toDefaults ? shipped : own)[number] = std::string(reinterpret_cast<const char*>(data + at + 4), length);
        at += 4 + length;
    }
    try {
        WriteFile(gFolder + "-defaults", shipped);
        mkdir(gFolder.c_str(), 0700);
        WriteFile(gFolder + "/Topowatcher Prefs", own);
        XFile defaults((gFolder + "-defaults").c_str());
        gPrefs = New<CTQPrefs>(&CTQPrefs::ITQPrefs, &defaults);
        for (const Values* values : {&own, &shipped})
            for (const auto& entry : *values) CheckNumber(gPrefs, entry.first, own, shipped);
        CheckNumber(gPrefs, 1001, own, shipped);
        CRouterDefaults::LoadPrefSettings();
        CRouterPaneDefaults::LoadPrefSettings();
        CNetworkPaneDefaults::LoadPrefSettings();
        Check(CRouterPaneDefaults::GetDefaultVertexColor() == gPrefs->GetPrefShort(1030), "holder");
        CObject::ForgetCObject(&gPrefs);
    } catch (...) {
        Finding("an exception");
    }
    return 0;
}
