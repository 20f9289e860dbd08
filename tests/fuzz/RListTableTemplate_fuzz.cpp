// libFuzzer entry point for list table templates as resource files hold
// them (the view template a list window is made from).
//
// A template must either be read whole, every column's title, width and
// command taken from inside the bytes, with sizes of -1 or more and sizing
// rules that exist, or be refused with kErrParam (-50). A finding is any
// sanitizer report, an assertion, another error, or a template read with
// values the list could not be made from. Built by the fuzz build (see
// tests/fuzz/CMakeLists.txt).
#include <cstdint>

#include "FuzzSupport.h"
#include "RListTableTemplate.h"
#include "RViewTemplate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tqfuzz::Setup("RListTableTemplate_fuzz", true);
    RListTableTemplate layout;
    try {
        layout.Read(RViewTemplate(data, SInt32(size)));
    } catch (const XPlatform_Exception& e) {
        if (e.code != kErrParam) tqfuzz::Finding("a template was refused with the wrong error");
        return 0;
    }
    if (layout.width < -1 || layout.height < -1) tqfuzz::Finding("a negative size was taken");
    if (layout.hSizing < sizingFollowLeft || layout.hSizing > sizingElastic || layout.vSizing < sizingFollowLeft ||
        layout.vSizing > sizingElastic)
        tqfuzz::Finding("an unknown sizing rule was taken");
    // Each column holds at least its length byte, width and command.
    if (size < RListTableTemplate::kFixedLength + 7 * layout.columns.size())
        tqfuzz::Finding("more columns were read than the bytes hold");
    return 0;
}
