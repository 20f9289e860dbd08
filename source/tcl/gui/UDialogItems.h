// What a dialog is built from, read from its item list ('DITL') before any
// pane exists: the items with their numbers, rectangles and whether they
// take clicks; the overloaded items, whose static or edit text beginning
// with "@" names the pane to make instead ("@$CIntegerText$Pane$130" a
// class made from a view template, "@#1#10" an integer field with its
// range, "@!!20" a required field of at most 20 characters, and the named
// panes of the generic dialogs); and the style markers at the end of an
// item's title ("Name&_" bold and underlined, "Total]" right-aligned).
//
// An item list is outside input: a missing one throws -192, and so does one
// whose bytes do not hold together (UDialogResource checks each item's 14
// bytes and padded data against the resource, and its rectangle). Nothing from a resource
// reaches an assertion: a class name that names no pane class throws -50
// (with the one debug line of CGenericApp::new_by_name when it is unknown).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "UDialogResource.h"
#include "XGeometry.h"
#include "XTypes.h"

class CPane;

class UDialogItems {
public:
    struct Item {
        SInt32 paneID = 0;  // the id offset + the item's 1-based index
        UInt8 kind = 0;     // UDialogResource's kinds, without the disabled bit
        Boolean wantsClicks = TRUE;  // FALSE for a disabled item
        Rect bounds = {0, 0, 0, 0};  // window coordinates
        Str255 text = {0};           // the item's text (text, button and check box kinds)
        SInt16 resourceID = 0;       // control, icon and picture items
        SInt16 Width() const { return SInt16(bounds.right - bounds.left); }
        SInt16 Height() const { return SInt16(bounds.bottom - bounds.top); }
        // A static or edit text beginning with "@": its text names the pane it makes.
        Boolean IsOverloaded() const;
    };

    // The dialog template: -192 when it is missing or does not hold
    // together (a template is outside input).
    static UDialogResource::Dialog ReadDialogTemplate(SInt16 dlogID);
    // Its title as a length-prefixed string, cut at 255.
    static void DialogTitle(const UDialogResource::Dialog& dialog, unsigned char* title);

    // Every item of the item list, in order (count word 0: one item).
    static std::vector<Item> ReadItemList(SInt16 ditlID, SInt32 idOffset);
    static std::vector<Item> ReadItemList(Handle itemList, SInt32 idOffset);

    // ---- Overloaded items (read from the item text without its "@").
    enum OverloadedKind {
        kNoPane,        // empty, malformed or unknown: the item makes no pane
        kClassPane,     // className from the view template templateType/templateID
        kIntegerField,  // a CIntegerText from min to max
        kTextField,     // a CDialogText with required and maxLength
        kNamedPane      // one of the generic dialog's named panes: name
    };
    struct Overloaded {
        OverloadedKind kind = kNoPane;
        std::string className;
        ResType templateType = 0;
        SInt16 templateID = 0;
        SInt32 min = -2147483647 - 1;
        SInt32 max = 2147483647;
        Boolean required = FALSE;
        SInt32 maxLength = 2147483647;
        // kNamedPane: the name as the table writes it ("BevelButton" for
        // every item text that begins with it), whether the pane follows its
        // enclosure's top left (otherwise it is sticky), and a bevel
        // button's title and command ("BevelButton#title#command").
        std::string name;
        Boolean followsTopLeft = FALSE;
        Str255 title = {0};
        SInt32 command = 0;
    };
    // The generic dialogs' names first (without regard to case), then the
    // base forms "$Class$TYPE$id", "#min#max" and "!len" / "!!len".
    static Overloaded ParseOverloaded(const unsigned char* text);
    // Only the base forms (and "RadioGroupPane"), as a dialog that is not
    // a generic one reads them.
    static Overloaded ParseBaseOverloaded(const unsigned char* text);
    // Copies from *pos up to (not including) the stop character or the end
    // into dst; *pos ends on the stop character or at the string's length.
    static void CollectUntil(unsigned char stop, const unsigned char* src, SInt16* pos, unsigned char* dst);

    // A pane of the named class, made but not initialised; -50 when the
    // name is unknown or names no pane.
    static CPane* NewPaneByName(const std::string& className);
    // Runs `make` while the view template's size and place words (offsets
    // 6, 8, 10, 12) say the item's width, height, left and top; its first
    // 22 bytes are put back afterwards, also when `make` throws. The
    // template is the program's mutable copy, which IViewRes reads: the
    // resource itself never changes. -192 when the template is missing or
    // shorter than 22 bytes.
    static void WithPlacedTemplate(ResType type, SInt16 id, SInt16 width, SInt16 height, SInt16 left, SInt16 top,
                                   const std::function<void()>& make);

    // ---- Title markers.
    struct TitleStyle {
        Str255 text = {0};  // without its markers
        SInt16 font = 0;
        SInt16 size = 0;
        SInt16 face = 0;        // bold, underline of XGraphics
        SInt32 alignCmd = 41;   // 41 unchanged, 40 right-aligned
    };
    // Markers read from the end backwards until another character: "&"
    // bold, "_" underline, "]" right-aligned, "`" font 3 size 9, "~" font 0
    // size 12. Font and size start as given, the face plain.
    static TitleStyle ParseTextStyle(const unsigned char* text, SInt16 font, SInt16 size);
};
