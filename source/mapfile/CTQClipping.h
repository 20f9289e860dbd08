// Moves a map selection to and from a block of memory in the map file's
// record form (copy and paste in the GUI application and through the
// remote-access server), and writes the selected devices' names as text.
//
// No state of its own; the caller owns the block. A pasted block is
// outside input: the map file reader refuses a block it cannot read with
// its alert, naming "<Clipboard>", and exception 1. A paste that ends in
// an exception first takes back every device, network, vertex and edge it
// added, so the map is as it was. Streams, writers and readers made here
// are disposed however an operation ends; errors pass on to the caller.
// Main thread only.
#pragma once

#include "CObject.h"
#include "RTQDoc.h"

class CTQClipping : public CObject {
public:
    enum : SInt32 { kBlockGrowth = 2048 };

    void ITQClipping();

    // The selection of the document's main view becomes the block's
    // contents.
    void SaveSelection(RTQDoc doc, Handle block);
    // The block's selection is added to the document: new objects, new
    // unique IDs, centred in the visible part of the view. The document
    // has a model and a main graph ("internet", "graph").
    void LoadSelection(RTQDoc doc, Handle block);
    // The block becomes the names of the selected devices, in the map's
    // order, each followed by a carriage return: the user-defined name, or
    // the smart name when there is none.
    void SaveSelectionAsText(RTQDoc doc, Handle block);

protected:
    ~CTQClipping() override = default;
};
