// The parameter table's divider drag.
#include "CTCPStringMapTableDragger.h"

#include "CTCPStringMapTable.h"
#include "XGraphics.h"
#include "XPlatform.h"

// Carries one divider drag through from start to release. BeginTracking draws the column,
// KeepTracking moves it and EndTracking removes it and hands the final x to the table. They share
// itsFeedback, which must match what is on screen, because each erase is a second inversion of
// that same rectangle.
void CTCPStringMapTableDragger::ITCPStringMapTableDragger(CTCPStringMapTable* table) {
    ITableDragger(table, 0, table->GetSelectionFlags());
    itsStringMapTable = table;
}

void CTCPStringMapTableDragger::InvertFeedback() {
    // An empty rectangle means no column is shown, so there is nothing to invert.
    if (itsFeedback.right <= itsFeedback.left || !itsStringMapTable->GetPort()) return;
    itsStringMapTable->Prepare();
    XGraphics* port = gXGraphics;
    if (!port) return;
    Rect r;
    itsStringMapTable->FrameToQDR(&itsFeedback, &r);
    // The pen is the caller's again afterwards.
    Pattern pen, gray;
    port->GetPenPat(&pen);
    const SInt16 mode = port->GetPenMode();
    SInt16 penWidth = 1, penHeight = 1;
    port->GetPenSize(&penWidth, &penHeight);
    RGBColor ink;
    port->GetForeColor(&ink);
    port->GetGrayPat(&gray);
    port->PenPat(&gray);
    port->PenMode(patXor);
    port->PenSize(1, 1);
    port->PaintRect(&r);
    port->RGBForeColor(&ink);
    port->PenSize(penWidth, penHeight);
    port->PenMode(mode);
    port->PenPat(&pen);
}

void CTCPStringMapTableDragger::BeginTracking(LongPt* start) {
    LongRect frame;
    itsStringMapTable->GetFrame(&frame);
    // A press at h = 100 gives a column from 99 to 101.
    itsFeedback = {frame.top, start->h - 1, frame.bottom, start->h + 1};
    InvertFeedback();
}

void CTCPStringMapTableDragger::KeepTracking(LongPt* current, LongPt* previous, LongPt*) {
    // A purely vertical move leaves the column alone, which avoids a needless erase and redraw.
    if (current->h == previous->h) return;
    // Erase before the edges change, or the old column would stay on screen.
    InvertFeedback();
    itsFeedback.left = current->h - 1;
    itsFeedback.right = current->h + 1;
    InvertFeedback();
}

void CTCPStringMapTableDragger::EndTracking(LongPt* current, LongPt*, LongPt*) {
    InvertFeedback();
    // Emptied only after the erase above, which still needs the last column's place.
    itsFeedback = {0, 0, 0, 0};
    itsStringMapTable->SetVerticalDividerPos(SInt16(current->h));
    itsStringMapTable->Refresh();
}
