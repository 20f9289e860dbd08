// The view lines of the inspector file (XInspector): for every shown
// framework window (kind 1001, its reference the CWindow), one line per
// view of its tree that is really visible, depth first in drawing order:
//   view <window number> <view id> <class> <top> <left> <bottom> <right> [<name>]
// with the view's frame in its window's coordinates, the class's own
// name (no namespace) and, for a view that has one (a map's device: the
// device's name; a scroll bar: its value, least and greatest values), its
// name as on the text line. A hidden view's subviews are left out with it.
// After the line of a text pane, its text and selection:
//   text <window number> <view id> <selStart> <selEnd> <text>
// the text as the pane lets it be inspected (a password field its mask),
// in UTF-8, with CR written \r, LF \n and a backslash \\, so that the
// line stays one line. A label (CStaticText) has such a line too, with
// no selection (0 0), and so has a view that shows a text of its own (a
// map's vertex: its label, empty when it shows none). After a help text's text line, one line per anchor,
// in the anchor list's order:
//   anchor <window number> <view id> <key> <top> <left> <bottom> <right>
// the key as eight hex digits ('BiRt' is 42695274), the rectangle the
// anchor's first line takes, in window coordinates.
//
// After the line of a table (CTable), the cells it has selected:
//   selection <window number> <view id> <cells>
// and, for a list table (CListTable), a text line per row (at most 500),
// in row order, its cells' texts joined by tabs, with no selection:
//   text <window number> <view id> 0 0 <cells>
// cells: "-" for none, else the selection's rectangles in reading order,
// separated by spaces, each "row,column" for one cell or
// "top,left-bottom,right" (the last row and column included), 0-based:
// rows 3 to 7 of columns 1 to 6 are "3,1-7,6".
//
// In a dialog (CDialog), after the lines of a view that is one of its items
// (a view id from 1 to 32767, the item number):
//   item <window number> <item number> <kind> <enabled 0|1> <value> <text>
// kind: "default" (the push button Return presses), "button", "checkbox",
// "radio", "popup", "tabs", "bevel", "edittext" (a field that can be
// typed into), "statictext", "numericbox" (a number with arrows), "group"
// (a group border or radio group) or "pane"; enabled: the item is active;
// value: a control's value (the tab or pop-up item chosen), a number
// box's number, a field's length in bytes, else 0; text: a control's or
// bevel button's title, a text's text (a number box's as it shows),
// written as on the text line. Outside tests find buttons and read fields through them.
#pragma once

#include <string>

#include "XTypes.h"

class CListTable;
class CTableSelection;
class CView;

class UInspectorViews {
public:
    // Installed as the inspector's view-line source.
    static void AppendLines(std::string* text);
    // The lines of the views under root (not root itself); with items,
    // the item lines of the views that are dialog items.
    static void AppendTree(UInt32 windowNumber, CView* root, std::string* text, Boolean items = FALSE);
    // The item line of a view of a dialog.
    static std::string ItemLine(UInt32 windowNumber, CView* view);
    // The dynamic class of the view, as written: "CScrollPane".
    static std::string ClassName(CView* view);
    // The text lines of a list table's rows.
    static void AppendRowLines(UInt32 windowNumber, CListTable* list, std::string* text);
    // The cells of a selection line.
    static std::string SelectionCells(CTableSelection* cells);
    // The text line's form of Mac Roman text.
    static std::string InspectedText(const std::string& macRoman);
};
