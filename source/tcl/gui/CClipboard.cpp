/*
 * Moves typed data between the program and the system scrap, and shows the scrap's picture or text
 * in a window. Data put here sets privateChanged, and ScrapConverted clears it and records the
 * scrap's change count once both sides agree. While the window is open, an idle chore compares
 * that count with the live one and rebuilds the view when they differ. Suspend and Resume convert
 * in the two directions as the program leaves and regains the front. The text engine's own scrap
 * is copied by a separate pair of methods.
 */
#include "CClipboard.h"

#include "CApplication.h"
#include "CChore.h"
#include "CDesktop.h"
#include "CEditText.h"
#include "CPanorama.h"
#include "CPicture.h"
#include "CScrollPane.h"
#include "CWindow.h"
#include "UCarbon.h"
#include "XMemory.h"
#include "XPlatform.h"
#include "XTextEngine.h"
#include "XTextStyleScrap.h"

CClipboard* gClipboard = nullptr;

namespace {

enum : SInt16 { kClipboardWindowID = 1 };
constexpr ResType kPicture = FourCC("PICT");
constexpr ResType kText = FourCC("TEXT");
constexpr ResType kStyles = FourCC("styl");

// Asked for afresh at each use, because clearing the scrap makes earlier references stale.
ScrapRef CurrentScrap() {
    ScrapRef scrap = nullptr;
    XThrowIfError(UCarbon::GetCurrentScrap(&scrap));
    return scrap;
}

// Another program may change the clipboard while the window shows; the
// window system counts the changes, and an idle turn that sees a new count
// shows the new contents.
class CClipboardWatch : public CChore {
public:
    // The count is the clipboard's own scrapCount, shared by pointer, so ScrapConverted also
    // resets what the next idle turn compares. The chore must therefore not outlive the clipboard.
    void IClipboardWatch(CClipboard* clipboard, UInt32* count) {
        itsClipboard = clipboard;
        itsCount = count;
    }
    void Perform(SInt32*) override {
        if (GetScrapChangeCount() == *itsCount) return;
        // Records the new count first; otherwise each later idle turn would rebuild the view
        // again.
        itsClipboard->ScrapConverted();
        itsClipboard->UpdateClipboardWindow();
    }

protected:
    ~CClipboardWatch() override = default;

private:
    CClipboard* itsClipboard = nullptr;
    UInt32* itsCount = nullptr;
};

}  // namespace

// ---------------------------------------------------------------- making

void CClipboard::IClipboard(CDirectorOwner* app, Boolean withWindow) {
    IDirector(app);
    itsClipView = nullptr;
    itsScrollPane = nullptr;
    scrapCount = 0;
    privateChanged = FALSE;
    windowShown = FALSE;
    // The window itself is not built until it is first shown.
    hasWindow = withWindow;
}

void CClipboard::MakeWindow() {
    itsWindow = New<CWindow>(&CWindow::IWindow, kClipboardWindowID, Boolean(FALSE), gDesktop,
                             static_cast<CDirectorOwner*>(this));
    itsScrollPane = New<CScrollPane>([this](CScrollPane* pane) {
        LongRect interior;
        itsWindow->GetInterior(&interior);
        pane->IScrollPane(itsWindow, this, SInt16(interior.right - interior.left),
                          SInt16(interior.bottom - interior.top), 0, 0, sizingElastic, sizingElastic, TRUE, TRUE,
                          TRUE);
        pane->FitToEnclFrame(TRUE, TRUE);
    });
}

void CClipboard::Dispose() {
    // Taken off the idle list before it is released, so that the application does not run a chore
    // whose pointers lead into this dying object.
    if (itsWatch && gApplication) gApplication->CancelIdleChore(itsWatch);
    CObject::ForgetCObject(&itsWatch);
    // The window disposes the views with itself.
    itsClipView = nullptr;
    itsScrollPane = nullptr;
    if (gClipboard == this) gClipboard = nullptr;
    CDirector::Dispose();
}

// ---------------------------------------------------------------- data

void CClipboard::PutData(ResType type, Handle data, Boolean clearFirst) {
    // Passing FALSE adds another flavour beside those already there, for example styles after
    // their text.
    if (clearFirst) EmptyGlobalScrap();
    PutGlobalScrap(type, data);
    PrivateChanged();
}

// On TRUE the caller owns the new handle and must free it. On FALSE, or when something throws, the
// caller's pointer is null and the block is already freed.
Boolean CClipboard::GetData(ResType type, Handle* data) {
    *data = nullptr;
    Handle block = XNewHandle(0);
    XThrowIfNULL(block);
    try {
        if (!GetGlobalScrap(type, block)) {
            XForgetHandle(&block);
            return FALSE;
        }
    } catch (...) {
        XForgetHandle(&block);
        throw;
    }
    *data = block;
    return TRUE;
}

// A missing flavour counts as size 0, the same as an empty one; DataExists tells the two apart.
SInt32 CClipboard::GetDataSize(ResType type) {
    ScrapRef scrap = CurrentScrap();
    SInt32 size = 0;
    return UCarbon::GetScrapFlavorSize(scrap, type, &size) == 0 ? size : 0;
}

Boolean CClipboard::DataExists(ResType type) {
    ScrapRef scrap = nullptr;
    // A scrap that cannot be reached counts as having no data, whereas GetDataSize throws in that
    // case.
    if (UCarbon::GetCurrentScrap(&scrap) != 0) return FALSE;
    ScrapFlavorFlags flags = 0;
    return UCarbon::GetScrapFlavorFlags(scrap, type, &flags) == 0;
}

// 1 means data was put here and not yet converted; 0 means the system scrap is the one to read
// from.
SInt16 CClipboard::GetStatus() { return privateChanged ? 1 : 0; }

void CClipboard::PutGlobalScrap(ResType type, Handle data) {
    XAssert(data);
    // Locked so that the pointer passed on stays valid during the call. The earlier state is
    // restored rather than simply unlocking, so a handle the caller had locked stays locked.
    XHandleState state = XLockHandle(data);
    try {
        ScrapRef scrap = CurrentScrap();
        XThrowIfError(UCarbon::PutScrapFlavor(scrap, type, kScrapFlavorMaskNone, XGetHandleSize(data), *data));
    } catch (...) {
        XRestoreHandle(data, state);
        throw;
    }
    XRestoreHandle(data, state);
}

// The handle is resized to fit and its old contents are replaced. An absent flavour is an ordinary
// FALSE, while other errors in asking for the size throw. If 100 bytes are announced and 60
// arrive, the handle is cut to 60.
Boolean CClipboard::GetGlobalScrap(ResType type, Handle data) {
    XAssert(data);
    ScrapRef scrap = CurrentScrap();
    SInt32 size = 0;
    OSStatus err = UCarbon::GetScrapFlavorSize(scrap, type, &size);
    if (err == noTypeErr) return FALSE;
    XThrowIfError(err);
    XAssert(size >= 0);
    XThrowIfError(XResizeHandle(data, size));
    XHandleState state = XLockHandle(data);
    err = UCarbon::GetScrapFlavorData(scrap, type, &size, *data);
    XRestoreHandle(data, state);
    // Another program may have put a shorter flavour in between.
    if (err == 0 && size < XGetHandleSize(data)) XResizeHandle(data, size);
    return err == 0;
}

void CClipboard::EmptyGlobalScrap() { XThrowIfError(UCarbon::ClearCurrentScrap()); }

void CClipboard::CopyTEScrapToGlobalScrap(Boolean clearFirst) {
    // Writes straight to the system scrap, so unlike PutData it neither sets privateChanged nor
    // redraws the window. Text without style runs goes out as plain text alone.
    if (clearFirst) EmptyGlobalScrap();
    ScrapRef scrap = CurrentScrap();
    const std::vector<UInt8>& text = XTextEngine::GetScrapText();
    XThrowIfError(UCarbon::PutScrapFlavor(scrap, kText, kScrapFlavorMaskNone, SInt32(text.size()), text.data()));
    const std::vector<XTextStyleRun>& runs = XTextEngine::GetScrapRuns();
    if (runs.empty()) return;
    std::vector<UInt8> styles = XTextStyleScrap::Write(runs);
    XThrowIfError(UCarbon::PutScrapFlavor(scrap, kStyles, kScrapFlavorMaskNone, SInt32(styles.size()), styles.data()));
}

void CClipboard::CopyGlobalScrapToTEScrap() {
    ScrapRef scrap = CurrentScrap();
    SInt32 size = 0;
    OSStatus err = UCarbon::GetScrapFlavorSize(scrap, kText, &size);
    if (err == noTypeErr) {
        // With no text on the system scrap the engine's old text is dropped, so a paste cannot
        // bring back something outdated.
        XTextEngine::ClearScrap();
        return;
    }
    XThrowIfError(err);
    std::vector<UInt8> text(static_cast<size_t>(std::max<SInt32>(size, 0)));
    XThrowIfError(UCarbon::GetScrapFlavorData(scrap, kText, &size, text.data()));
    // The second call reports the size actually delivered, which may differ from the first answer.
    text.resize(size_t(size));
    std::vector<XTextStyleRun> runs;
    SInt32 styleSize = 0;
    // Styles are optional: if they are missing, empty or unreadable, the text is still taken over,
    // without runs.
    if (UCarbon::GetScrapFlavorSize(scrap, kStyles, &styleSize) == 0 && styleSize > 0) {
        std::vector<UInt8> styles(static_cast<size_t>(styleSize));
        if (UCarbon::GetScrapFlavorData(scrap, kStyles, &styleSize, styles.data()) == 0 &&
            !XTextStyleScrap::Read(styles.data(), styleSize, SInt32(text.size()), &runs))
            runs.clear();
    }
    XTextEngine::SetScrap(text.data(), SInt32(text.size()), runs.empty() ? nullptr : &runs);
}

// ---------------------------------------------------------------- conversion

void CClipboard::ScrapConverted() {
    // Call this after a conversion, not before: writing to the scrap changes the count too, and
    // the watch would take the program's own change for another's.
    scrapCount = GetScrapChangeCount();
    privateChanged = FALSE;
}

void CClipboard::PrivateChanged() {
    privateChanged = TRUE;
    UpdateClipboardWindow();
}

// ---------------------------------------------------------------- the window

void CClipboard::ShowClipboardWindow() {
    if (!hasWindow) return;
    // Unconverted private data is newer than the system scrap, so nothing is read in over it.
    if (GetStatus() == 0) {
        ConvertGlobal();
        ScrapConverted();
    }
    if (!itsWindow) MakeWindow();
    itsWindow->Select();
    windowShown = TRUE;
    if (!itsWatch) {
        // Hands over the address of scrapCount, not its value, so the chore follows later changes.
        itsWatch = New<CClipboardWatch>(&CClipboardWatch::IClipboardWatch, this, &scrapCount);
        gApplication->AssignIdleChore(itsWatch);
    }
    // Comes last because it does nothing until windowShown is set and the scroll pane exists.
    UpdateClipboardWindow();
}

void CClipboard::UpdateClipboardWindow() {
    if (!windowShown || !itsScrollPane) return;
    if (itsClipView) {
        itsClipView->Hide();
        // The scroll pane lets go of the old view before it is disposed, so it keeps no pointer to
        // a dead panorama.
        itsScrollPane->ForgetPanorama();
        CObject::ForgetCObject(&itsClipView);
    }
    Handle data = nullptr;
    ResType type = kPicture;
    // A picture wins over text when both are present. With neither, the old view is already gone
    // and the window stays empty.
    if (!GetData(type, &data)) {
        type = kText;
        if (!GetData(type, &data)) return;
    }
    // MakeClipView takes the handle over and frees it or passes it on in every outcome, so it is
    // not freed here.
    itsClipView = MakeClipView(type, data);
    if (!itsClipView) return;
    if (auto* panorama = dynamic_cast<CPanorama*>(itsClipView)) itsScrollPane->InstallPanorama(panorama);
    itsClipView->Show();
}

CPane* CClipboard::MakeClipView(ResType type, Handle data) {
    if ((type != kText && type != kPicture) || !itsScrollPane) {
        XForgetHandle(&data);
        return nullptr;
    }
    if (type == kPicture) {
        CPicture* picture = nullptr;
        try {
            picture = New<CPicture>(&CPicture::IPicture, static_cast<CView*>(itsScrollPane),
                                    static_cast<CBureaucrat*>(itsScrollPane), SInt16(1), SInt16(1), SInt32(0),
                                    SInt32(0), sizingElastic, sizingElastic);
            // The pane keeps the data from here.
            picture->SetMacPicture(data);
            // From here the handle is the picture's. Should the fitting below throw, the catch
            // block must not free it a second time.
            data = nullptr;
            picture->FitToEnclosure(TRUE, TRUE);
        } catch (...) {
            CObject::ForgetCObject(&picture);
            XForgetHandle(&data);
            throw;
        }
        return picture;
    }
    CEditText* view = nullptr;
    try {
        view = New<CEditText>(&CEditText::IEditText, static_cast<CView*>(itsScrollPane),
                              static_cast<CBureaucrat*>(itsScrollPane), SInt16(1), SInt16(1), SInt32(0), SInt32(0),
                              sizingElastic, sizingElastic, SInt16(0));
        view->Specify(FALSE, FALSE, FALSE);
        FitWithMargins(view);
        // Unlike the picture, the text view leaves the handle with this method, which frees it on
        // both ways out.
        view->SetTextHandle(data);
    } catch (...) {
        CObject::ForgetCObject(&view);
        XForgetHandle(&data);
        throw;
    }
    XForgetHandle(&data);
    return view;
}

void CClipboard::FitWithMargins(CPane* view) {
    view->FitToEnclosure(TRUE, TRUE);
    // Each edge moves inwards by 2: top and left go up by 2, bottom and right down by 2, so a 200
    // by 100 view becomes 196 by 96.
    Rect margins = {2, 2, -2, -2};
    view->ChangeSize(&margins, FALSE);
}

// ---------------------------------------------------------------- suspend, resume, close

void CClipboard::Suspend() {
    // Private data has to reach the system scrap before another program comes to the front, or
    // that program would paste the older contents. windowShown stays set while the window is
    // hidden, which tells Resume to bring it back.
    if (GetStatus() == 1) {
        ConvertPrivate();
        ScrapConverted();
    }
    if (windowShown && itsWindow) {
        itsWindow->HideSuspend();
        if (itsWindow->IsActive()) itsWindow->Deactivate();
    }
}

void CClipboard::Resume() {
    // Private data still waiting is not overwritten, and with no window showing there is no
    // conversion here.
    if (GetStatus() == 0 && windowShown) {
        ConvertGlobal();
        ScrapConverted();
        UpdateClipboardWindow();
    }
    if (windowShown && itsWindow) {
        // Read before the window is shown again, so nothing ShowResume does can alter the answer.
        Boolean wasActive = active;
        itsWindow->ShowResume();
        if (wasActive) {
            itsWindow->Activate();
            BecomeGopher(TRUE);
        }
    }
}

Boolean CClipboard::Close(Boolean) {
    if (windowShown && itsWindow) {
        // In the background Suspend has hidden the window, so that is undone before the ordinary
        // hiding in CloseWind.
        if (gInBackground) itsWindow->ShowResume();
        CloseWind(itsWindow);
    }
    return TRUE;
}

void CClipboard::CloseWind(CWindow* window) {
    if (window != itsWindow || !itsWindow) return;
    // Hidden, not disposed: the next ShowClipboardWindow reuses the window and its scroll pane but
    // makes a new watch.
    itsWindow->Hide();
    windowShown = FALSE;
    if (itsWatch) gApplication->CancelIdleChore(itsWatch);
    CObject::ForgetCObject(&itsWatch);
    Deactivate();
}
