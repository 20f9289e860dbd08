// A read-only dialog field that shows the full path of a file: one chosen
// with the open or save dialog, one dropped on it, or one set by the
// program. It is selectable, neither editable nor stylable, and wraps its
// lines at the frame's width.
//
// It shows "(none selected)" without a file, else the file's full path in
// Mac Roman; a path Mac Roman cannot write shows "??" and the file's name
// (with a line on the debug log).
//
// Drops: every drag is welcome over the field, which shows the drop
// highlight around its border while one is over it. A drop is taken when
// its first item carries a file's path (the 'path' flavour the window
// system makes of a dropped file's URI) of at most 4096 bytes, absolute,
// with no NUL byte, and the field accepts the file's type. Files here
// carry no type codes: the field's type '****' (the default) takes every
// file, any other type none. Anything else is refused and changes nothing.
//
// A click in the field selects its text, unless the field was told to
// choose on a click (SetClickChooser): then a click in the active field,
// let go inside it, opens the open dialog (plain or with preview) or the
// save dialog, with the field's prompt as the dialog's title, and the
// file chosen is set; a cancel leaves the field as it was.
#pragma once

#include "CDialogText.h"
#include "XFile.h"

class CPathNameText : public CDialogText {
public:
    void IPathNameText(CView* enclosure, CBureaucrat* supervisor, SInt16 width, SInt16 height, SInt32 hEncl,
                       SInt32 vEncl, SizingOption hSizing, SizingOption vSizing);
    // A path field made in a dialog's frame item: it fills the frame less
    // two pixels at each side, in the font given, and takes the frame's
    // item number; the frame passes its clicks on to it.
    static CPathNameText* MakeInFrame(CPane* frame, CBureaucrat* supervisor, SInt16 fontNumber, SInt16 fontSize);
    // The dialog text's template with lines as wide as the frame, whatever
    // its line width says; selectable only, no location.
    void IViewTemp(CView* enclosure, CBureaucrat* supervisor, const RViewTemplate& viewData) override;

    // Whether a file is set; file is then the file.
    virtual Boolean GetFileLocation(XFile* file);
    virtual void SetFileLocation(const XFile* file);
    virtual void ClearFileLocation();
    // The open dialog listing the types (see RStandardGetFile); a chosen
    // file is set. TRUE when one was chosen.
    virtual Boolean ChooseFile(const unsigned char* types);
    virtual Boolean ChooseFilePreview(const unsigned char* types);
    // The save dialog; the named file is set.
    virtual Boolean ChooseNewFile();
    virtual void SetFileType(OSType type) { acceptedType = type; }

    // What a click does: select text (the default), or choose an existing
    // file, plain or with preview, or a new file's name, with the prompt
    // (Mac Roman; NULL or empty: the dialog's own title).
    enum ClickChooser : UInt8 { kClickSelects = 0, kClickChoosesFile, kClickChoosesFilePreview, kClickChoosesNewFile };
    void SetClickChooser(ClickChooser chooser, const unsigned char* prompt);
    ClickChooser GetClickChooser() const { return itsClickChooser; }
    void DoClick(Point point, SInt16 modifiers, UInt32 when) override;

    virtual void DisplayPathName();

    Boolean DragWillAccept(DragReference drag) override;
    void DragMouseEnter(DragReference drag) override;
    void DragMouseLeave(DragReference drag) override;
    Boolean DragDropped(DragReference drag) override;

protected:
    ~CPathNameText() override = default;

    Boolean ChooseExistingFile(const unsigned char* types, Boolean preview);

    XFile itsFile;
    Boolean hasLocation = FALSE;
    OSType acceptedType = FourCC("****");
    ClickChooser itsClickChooser = kClickSelects;
    Str255 itsPrompt = {0};
};
