// libFuzzer entry point for the readers of structured command content.
//
// The first byte picks a reader's root element and whether the input is
// wrapped in it; the rest is the XML inside a KC_setproperty message (or a
// KE_adddevice for the probe data reader). The message is read whole and
// one byte at a time by fresh readers; every parameter of each event is
// then read back as a token stream and walked as a string map.
//
// A finding is any sanitizer report, an assertion, readings that differ
// while neither met an exception, more than ten parameters, a string map
// the reader built that is not a valid block or holds more values than
// the readers allow, or a token reader that does not end.
//
// Built by the fuzz build (see tests/fuzz/CMakeLists.txt).
#include <cstddef>
#include <cstdint>
#include <string>

#include "CTCPStringMap.h"
#include "CTarnEvent.h"
#include "FuzzSupport.h"
#include "RTarnParamReaders.h"
#include "RTarnXmlHandler.h"
#include "SKHandleLock.h"
#include "XMemory.h"

namespace {

const char* const kRoots[] = {"probedata",   "server",      "usersgroups",       "accesslist",
                              "preflist",    "value",       "logfilelist",       "notificationlist",
                              "modempagesettings", "csrinfo", "notifylist",      "behaviorlist"};

// The parameters that the wrapping root's reader made string maps of.
bool IsMapParam(const std::string& root, bool wrapped, SInt32 n) {
    if (!wrapped) return false;
    if (root == "usersgroups") return n == 3 || n == 4;
    return root == "accesslist" && n == 3;
}

class Recorder : public RTarnEventTarget {
public:
    Recorder(const std::string& root, bool wrapped) : itsRoot(root), itsWrapped(wrapped) {}
    void DoTarnEvent(CTarnEvent* event) override {
        if (event->GetParamCount() > CTarnEvent::kMaxParams) tqfuzz::Finding("more than ten parameters");
        std::string line = std::to_string(event->GetEventCode()) + " " + event->GetMalformed();
        for (SInt32 n = 1; n <= event->GetParamCount(); n++) {
            Handle h = event->GetNthParam(n);
            SKHandleLock lock(h);
            std::string bytes(*h, size_t(XGetHandleSize(h)));
            line += "|" + bytes;
            ReadBack(bytes);
            if (event->GetMalformed().empty() && IsMapParam(itsRoot, itsWrapped, n)) {
                if (!CTCPStringMap::IsValidHandle(h)) tqfuzz::Finding("an invalid string map");
                if (CTCPStringMap::GetNumItemsInHandle(h) > RTarnParamReaders::kMaxMapValues)
                    tqfuzz::Finding("a map over its limit");
            }
        }
        log += line + "\n";
    }
    void DoTarnError(const char* text) override { log += std::string("error ") + text + "\n"; }
    std::string log;
    bool thrown = false;

private:
    // Tokens, texts and numbers in turn until the stream ends.
    static void ReadBack(const std::string& bytes) {
        RTarnTokenReader reader(bytes);
        Str255 token;
        std::string text;
        SInt32 number;
        size_t steps = 0;
        for (int kind = 0; !reader.AtEnd(); kind = (kind + 1) % 3) {
            if (++steps > bytes.size() + 1) tqfuzz::Finding("a token reader that does not end");
            if (kind == 0) reader.NextToken(token);
            else if (kind == 1) reader.NextText(&text);
            else reader.NextNumber(&number);
        }
    }
    std::string itsRoot;
    bool itsWrapped;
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
    tqfuzz::Setup("RTarnParamReaders_fuzz", true);
    if (size < 1) return 0;
    std::string root = kRoots[data[0] % 12];
    bool wrap = (data[0] / 12) % 2 == 0;
    std::string body(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (wrap) body = "<" + root + ">" + body + "</" + root + ">";
    std::string message = root == "probedata"
                              ? "<KE_adddevice id='1' name='m'><addresses>a</addresses>" + body + "</KE_adddevice>"
                              : "<KC_setproperty id='1' name='p'>" + body + "</KC_setproperty>";
    Recorder whole(root, wrap), bytes(root, wrap);
    {
        RTarnXmlHandler handler(nullptr, &whole);
        Feed(handler, whole, message.data(), message.size());
    }
    {
        RTarnXmlHandler handler(nullptr, &bytes);
        for (size_t i = 0; i < message.size(); i++) Feed(handler, bytes, message.data() + i, 1);
    }
    if (!whole.thrown && !bytes.thrown && whole.log != bytes.log) tqfuzz::Finding("the readings differ");
    return 0;
}
