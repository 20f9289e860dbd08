// libFuzzer entry point for the remote-access message reader and its
// sub-handlers.
//
// Each input is read twice by a fresh reader: whole, and in the pieces its
// first byte chooses (piece lengths cycle through the next bytes); a bit of
// that byte also decides whether the target takes file content (a client
// logged in) or not. Files in the messages go to a private scratch folder.
//
// A finding is any sanitizer report, an assertion, readings that differ
// (events, their parameters and upload bytes, or errors) while neither
// reading met an exception, an event with more than ten parameters, an
// upload handed to a target that takes no file content, or a file left in
// the upload folder once the reader is gone.
//
// Built by the fuzz build (see tests/fuzz/CMakeLists.txt).
#include <dirent.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "CTarnEvent.h"
#include "FuzzSupport.h"
#include "RTarnXmlHandler.h"
#include "SKHandleLock.h"
#include "XMemory.h"

namespace {

std::string gFolder;

void Setup() {
    tqfuzz::Setup("RTarnXmlHandler_fuzz", true);
    if (!gFolder.empty()) return;
    char name[] = "/tmp/tq-tarn-fuzz-XXXXXX";
    if (mkdtemp(name) == nullptr) tqfuzz::Finding("no scratch folder");
    gFolder = name;
    RTarnXmlHandler::SetUploadFolder(gFolder);
}

bool FolderEmpty() {
    DIR* dir = opendir(gFolder.c_str());
    if (dir == nullptr) return true;
    bool empty = true;
    while (dirent* e = readdir(dir))
        if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") empty = false;
    closedir(dir);
    return empty;
}

class Recorder : public RTarnEventTarget {
public:
    explicit Recorder(bool takesFiles) : takes(takesFiles) {}
    Boolean TakesFileContent() override { return takes; }
    void DoTarnEvent(CTarnEvent* event) override {
        if (event->GetParamCount() > CTarnEvent::kMaxParams) tqfuzz::Finding("more than ten parameters");
        if (!takes && !event->GetUpload().empty()) tqfuzz::Finding("an upload for a target that takes no files");
        std::string line = std::to_string(event->GetEventCode()) + " " + std::to_string(event->GetEventID());
        for (SInt32 n = 1; n <= event->GetParamCount(); n++) {
            Handle h = event->GetNthParam(n);
            SKHandleLock lock(h);
            line += "|" + std::string(*h, size_t(XGetHandleSize(h)));
        }
        if (!event->GetUpload().empty()) {
            FILE* f = fopen(event->GetUpload().c_str(), "rb");
            if (f == nullptr) tqfuzz::Finding("an upload that is not there");
            char buffer[4096];
            size_t n;
            line += " file:";
            while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) line.append(buffer, n);
            fclose(f);
        }
        log += line + "\n";
    }
    void DoTarnError(const char* text) override { log += std::string("error ") + text + "\n"; }
    std::string log;
    bool thrown = false;
    bool takes;
};

void Feed(RTarnXmlHandler& handler, Recorder& recorder, const char* data, size_t size) {
    if (recorder.thrown) return;
    try {
        handler.Parse(data, SInt32(size));
    } catch (...) {
        recorder.thrown = true;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Setup();
    if (size < 1) return 0;
    size_t pattern = size_t(data[0] % 8) + 1;
    const char* input = reinterpret_cast<const char*>(data) + std::min(size, pattern);
    size_t length = size - std::min(size, pattern);

    bool takesFiles = (data[0] & 8) == 0;
    Recorder whole(takesFiles);
    {
        RTarnXmlHandler handler(nullptr, &whole);
        Feed(handler, whole, input, length);
    }
    Recorder pieces(takesFiles);
    {
        RTarnXmlHandler handler(nullptr, &pieces);
        size_t at = 0, k = 1;
        while (at < length) {
            size_t n = k < pattern ? size_t(data[k]) % 17 + 1 : 1;
            k = k + 1 < pattern ? k + 1 : 1;
            n = std::min(n, length - at);
            Feed(handler, pieces, input + at, n);
            at += n;
        }
    }
    if (!FolderEmpty()) tqfuzz::Finding("a file left in the upload folder");
    if (!whole.thrown && !pieces.thrown && whole.log != pieces.log) tqfuzz::Finding("the readings differ");
    return 0;
}
