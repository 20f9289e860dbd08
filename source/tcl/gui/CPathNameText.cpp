/*
 * Shows a remembered file as text and lets the user replace it. A file picked in a chooser or
 * dropped on the field ends in SetFileLocation, which stores it and has DisplayPathName rebuild
 * the text; a cancel or a refused drop returns before that, so the old file and text stay. itsFile
 * means something only while hasLocation is TRUE, and the two are changed together. Both
 * initialisers clear them before the base is set up and show the text last.
 */
#include "CPathNameText.h"

#include <string>
#include <vector>

#include "RDragReference.h"
#include "RStandardGetFile.h"
#include "RStandardPutFile.h"
#include "UCheckbox.h"
#include "CWindow.h"
#include "UString.h"
#include "UTextFieldRules.h"
#include "XByteOrder.h"
#include "XDrag.h"
#include "XPointRect.h"

CPathNameText* CPathNameText::MakeInFrame(CPane* frame, CBureaucrat* supervisor, SInt16 fontNumber,
                                          SInt16 fontSize) {
    LongRect interior;
    frame->GetInterior(&interior);
    auto* path = New<CPathNameText>([&](CPathNameText* t) {
        // Four pixels less in each direction and an offset of 2 leave an even margin: an interior
        // of 200 by 40 gives a field of 196 by 36.
        t->IPathNameText(frame, supervisor, SInt16(interior.right - interior.left - 4),
                         SInt16(interior.bottom - interior.top - 4), 2, 2, sizingElastic, sizingElastic);
    });
    path->SetFontNumber(fontNumber);
    path->SetFontSize(fontSize);
    path->SetID(frame->GetID());
    // The number moves rather than being copied, so a search for it finds the field and not the
    // frame around it.
    frame->SetID(0);
    // The field lies inside the frame, so its clicks arrive only if the frame takes them.
    frame->SetWantsClicks(TRUE);
    return path;
}

void CPathNameText::IPathNameText(CView* enclosure, CBureaucrat* supervisor, SInt16 width, SInt16 height,
                                  SInt32 hEncl, SInt32 vEncl, SizingOption hSizing, SizingOption vSizing) {
    itsFile.SetInvalid();
    hasLocation = FALSE;
    acceptedType = FourCC("****");
    IDialogText(enclosure, supervisor, width, height, hEncl, vEncl, hSizing, vSizing, -1);
    // Not editable, selectable, not stylable.
    Specify(FALSE, TRUE, FALSE);
    DisplayPathName();
}

void CPathNameText::IViewTemp(CView* enclosure, CBureaucrat* supervisor, const RViewTemplate& viewData) {
    // Must precede the write at offset 38, which relies on the template being long enough.
    viewData.Require(kDialogTextTemplateLength);
    // The caller's template stays as it is; the changed line width goes into a copy that lives
    // until the base has read it.
    std::vector<unsigned char> bytes(viewData.GetBytes(), viewData.GetBytes() + viewData.GetLength());
    PutBE16(&bytes[38], UInt16(-1));  // the line width
    itsFile.SetInvalid();
    hasLocation = FALSE;
    acceptedType = FourCC("****");
    CDialogText::IViewTemp(enclosure, supervisor, RViewTemplate(bytes.data(), SInt32(bytes.size())));
    Specify(FALSE, TRUE, FALSE);
    DisplayPathName();
}

Boolean CPathNameText::GetFileLocation(XFile* file) {
    // Without a location the caller's file is left untouched, so the answer has to be checked
    // before file is used.
    if (hasLocation) *file = itsFile;
    return hasLocation;
}

void CPathNameText::SetFileLocation(const XFile* file) {
    itsFile = *file;
    hasLocation = TRUE;
    DisplayPathName();
}

void CPathNameText::ClearFileLocation() {
    itsFile.SetInvalid();
    hasLocation = FALSE;
    DisplayPathName();
}

void CPathNameText::DisplayPathName() {
    std::string text;
    // A null file asks for the text shown when none is selected.
    UTextFieldRules::GetPathDisplay(hasLocation ? &itsFile : nullptr, &text);
    // A longer path loses its end; only the display is cut, itsFile keeps the whole location.
    if (text.size() > size_t(kMaxTextLength)) text.resize(size_t(kMaxTextLength));
    SetTextPtr(text.data(), SInt32(text.size()));
}

Boolean CPathNameText::ChooseExistingFile(const unsigned char* types, Boolean preview) {
    RStandardGetFile chooser;
    chooser.SetFileTypes(types);
    chooser.SetPrompt(itsPrompt);
    XFile file;
    // On a cancel nothing has been stored yet, so the field keeps its file.
    if (!(preview ? chooser.ChooseFilePreview(&file) : chooser.ChooseFile(&file))) return FALSE;
    SetFileLocation(&file);
    return TRUE;
}

Boolean CPathNameText::ChooseFile(const unsigned char* types) { return ChooseExistingFile(types, FALSE); }

Boolean CPathNameText::ChooseFilePreview(const unsigned char* types) { return ChooseExistingFile(types, TRUE); }

Boolean CPathNameText::ChooseNewFile() {
    RStandardPutFile chooser;
    chooser.SetPrompt(itsPrompt);
    XFile file;
    // Only the name is taken; the file need not exist, and nothing is created here.
    if (!chooser.ChooseFileName(&file)) return FALSE;
    SetFileLocation(&file);
    return TRUE;
}

// ---------------------------------------------------------------- clicks

void CPathNameText::SetClickChooser(ClickChooser chooser, const unsigned char* prompt) {
    itsClickChooser = chooser;
    // The prompt is copied, so the caller's string may go away; none is kept as an empty string.
    if (prompt)
        UString::CopyPString(prompt, itsPrompt);
    else
        itsPrompt[0] = 0;
}

void CPathNameText::DoClick(Point point, SInt16 modifiers, UInt32 when) {
    // An inactive field handles the click as plain text even when a chooser is set.
    if (itsClickChooser == kClickSelects || !IsActive()) {
        CDialogText::DoClick(point, modifiers, when);
        return;
    }
    // As a button: the chooser opens once the button is let go inside the
    // field (opened at the press, it would leave the release to a window
    // that no longer has the mouse).
    Prepare();
    Rect frame;
    FrameToQDR(&itsFrame, &frame);
    Point where = point;
    // Each round updates where, so after the loop it holds the point of release. Letting go
    // outside the frame therefore cancels, wherever the press was.
    for (Boolean held = TRUE; held;) held = UCheckbox::TrackMouseDown(&where);
    if (!PtInRect(where, &frame)) return;
    // Every file: a type other than '****' lists none (files carry no
    // type codes here), which would leave nothing to choose.
    switch (itsClickChooser) {
        case kClickChoosesFile: ChooseFile(nullptr); break;
        case kClickChoosesFilePreview: ChooseFilePreview(nullptr); break;
        default: ChooseNewFile(); break;
    }
    // The dialog took the activation: the field's window takes it back,
    // or the user's next click would only activate it.
    if (CWindow* window = GetWindow()) {
        // Also reached after a cancel, since the choosers' answers are not looked at: the dialog
        // was open either way.
        window->Select();
        window->Activate();
    }
}

// ---------------------------------------------------------------- drops

Boolean CPathNameText::DragWillAccept(DragReference) { return TRUE; }

void CPathNameText::DragMouseEnter(DragReference drag) {
    // Around the field's border: the frame with the border's margin and
    // pen.
    Rect frame;
    FrameToWindR(&itsFrame, &frame);
    // Three pixels outward on each side: a frame from 10, 10 to 30, 110 is highlighted from 7, 7
    // to 33, 113.
    frame.top = SInt16(frame.top - 3);
    frame.left = SInt16(frame.left - 3);
    frame.bottom = SInt16(frame.bottom + 3);
    frame.right = SInt16(frame.right + 3);
    RDragReference(drag).ShowHilite(&frame, TRUE);
}

void CPathNameText::DragMouseLeave(DragReference drag) { RDragReference(drag).HideHilite(); }

Boolean CPathNameText::DragDropped(DragReference drag) {
    RDragReference dragRef(drag);
    // Hidden before the first test, so that a refused drop leaves no highlight behind.
    dragRef.HideHilite();
    if (dragRef.GetItemCount() < 1 || !dragRef.HasFlavor(1, kDragFlavorPath)) return FALSE;
    // The size comes from the drag's sender: checked before anything is
    // read.
    const SInt32 size = dragRef.GetFlavorDataSize(1, kDragFlavorPath);
    if (size < 1 || size > UTextFieldRules::kMaxDroppedPath) return FALSE;
    std::vector<char> path(static_cast<size_t>(size));
    // An answer of another length than announced would leave part of the buffer unfilled or cut
    // the path, so it is refused.
    if (dragRef.GetFlavorData(1, kDragFlavorPath, path.data(), size) != size) return FALSE;
    XFile file;
    if (!UTextFieldRules::ReadDroppedPath(path.data(), size, &file)) return FALSE;
    if (!UTextFieldRules::AcceptsDroppedType(acceptedType)) return FALSE;
    // Reached only when all tests have passed; until then the new path lives in locals and the
    // current file is unchanged.
    SetFileLocation(&file);
    return TRUE;
}
