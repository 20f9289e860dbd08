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
#pragma once

#include "CDialogText.h"
#include "XFile.h"

class CPathNameText : public CDialogText {
public:
    void IPathNameText(CView* enclosure, CBureaucrat* supervisor, SInt16 width, SInt16 height, SInt32 hEncl,
                       SInt32 vEncl, SizingOption hSizing, SizingOption vSizing);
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
};
