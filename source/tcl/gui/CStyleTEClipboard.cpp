/*
 * Decides whether clipboard text is shown with its styles or handed to the plain view of
 * CClipboard. The style data is read and checked against the text's length before a pane is made,
 * so falling back leaves no half-built view behind.
 */
#include "CStyleTEClipboard.h"

#include <vector>

#include "CScrollPane.h"
#include "CStyleText.h"
#include "XMemory.h"
#include "XPlatform.h"
#include "XTextStyleScrap.h"

namespace {

constexpr ResType kStyleClipText = FourCC("TEXT");
constexpr ResType kStyleClipStyles = FourCC("styl");

}  // namespace

CPane* CStyleTEClipboard::MakeClipView(ResType type, Handle data) {
    if (type != kStyleClipText || !itsScrollPane || !DataExists(kStyleClipStyles))
        return CClipboard::MakeClipView(type, data);
    Handle styles = nullptr;
    CStyleText* view = nullptr;
    try {
        std::vector<XTextStyleRun> runs;
        if (!GetData(kStyleClipStyles, &styles) ||
            !XTextStyleScrap::Read(*styles, XGetHandleSize(styles), XGetHandleSize(data), &runs)) {
            XForgetHandle(&styles);
            return CClipboard::MakeClipView(type, data);
        }
        view = New<CStyleText>(&CStyleText::IStyleText, static_cast<CView*>(itsScrollPane),
                               static_cast<CBureaucrat*>(itsScrollPane), SInt16(1), SInt16(1), SInt32(0), SInt32(0),
                               sizingElastic, sizingElastic, SInt16(1000));
        view->Specify(FALSE, FALSE, FALSE);
        FitWithMargins(view);
        // The insert gets a raw pointer into the handle, so the block is locked for the length of
        // the call.
        XHandleState state = XLockHandle(data);
        view->InsertWithStyles(*data, XGetHandleSize(data), runs);
        XRestoreHandle(data, state);
    } catch (...) {
        CObject::ForgetCObject(&view);
        XForgetHandle(&styles);
        XForgetHandle(&data);
        throw;
    }
    // The pane has taken in text and runs by now, so neither handle is needed; on this path data
    // is used up here.
    XForgetHandle(&styles);
    XForgetHandle(&data);
    return view;
}
