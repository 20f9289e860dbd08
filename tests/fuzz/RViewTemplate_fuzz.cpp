// libFuzzer entry point for view templates as resource files hold them: the
// input is the template of a scroll pane and, from its second byte on, that
// of the panorama inside it.
//
// A template shorter than its class's part must be refused with kErrParam
// (-50) before the pane joins its enclosure; a long enough one must make
// the pane without any error, whatever its fields say, and the panorama
// installed in the scroll pane must then scroll by each part and to its
// end without a sanitizer report or an assertion.
//
// A finding is any sanitizer report, an assertion, another error or a pane
// left in its enclosure by a refused template. Built by the fuzz build (see
// tests/fuzz/CMakeLists.txt).
#include <cstdint>

#include "CPanorama.h"
#include "CScrollPane.h"
#include "FuzzSupport.h"
#include "RViewTemplate.h"

namespace {

using tqfuzz::Finding;

// Makes the pane from the template, or checks that it was refused as it
// should be; NULL when refused.
template <class T>
T* MakeFromTemplate(CPane* root, const uint8_t* data, size_t size, SInt32 needed) {
    const SInt32 before = root->GetSubviewCount();
    RViewTemplate bytes(data, SInt32(size));
    try {
        T* pane = New<T>(&T::IViewTemp, static_cast<CView*>(root), nullptr, bytes);
        if (SInt32(size) < needed) Finding("a short template was taken");
        return pane;
    } catch (const XPlatform_Exception& e) {
        if (e.code != kErrParam || SInt32(size) >= needed) Finding("a template was refused with the wrong error");
        if (root->GetSubviewCount() != before) Finding("a refused template left its pane in the enclosure");
        return nullptr;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tqfuzz::Setup("RViewTemplate_fuzz", true);
    CPane* root = New<CPane>(&CPane::IPane, nullptr, nullptr, SInt16(400), SInt16(300), SInt32(0), SInt32(0),
                             sizingFollowLeft, sizingFollowTop);
    CScrollPane* scroll = MakeFromTemplate<CScrollPane>(root, data, size, CScrollPane::kScrollPaneTemplateLength);
    if (scroll && size > 1) {
        CPanorama* panorama =
            MakeFromTemplate<CPanorama>(scroll, data + 1, size - 1, CPanorama::kPanoramaTemplateLength);
        if (panorama) {
            try {
                scroll->InstallPanorama(panorama);
                for (SInt16 part : {CScrollPane::kPartDownButton, CScrollPane::kPartPageDown, CScrollPane::kPartUpButton,
                                    CScrollPane::kPartPageUp}) {
                    scroll->DoVertScroll(part);
                    scroll->DoHorizScroll(part);
                }
                panorama->ScrollToEnd();
                panorama->ScrollToBeginning();
            } catch (const XPlatform_Exception&) {
                Finding("scrolling a panorama made from a template failed");
            }
        }
    }
    root->Dispose();
    return 0;
}
