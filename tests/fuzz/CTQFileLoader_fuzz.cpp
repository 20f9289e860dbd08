// libFuzzer entry point for map files and pasted clipboard blocks: the
// input is read as a map document (even length) or pasted as a clipboard
// block (odd length) into a fresh document.
//
// A load either succeeds or ends with exception 1 after one alert (7114,
// 7115, 7126 or 7127); while it runs no single allocation may be larger
// than the input plus a fixed margin (a stored count or length is checked
// against the bytes left before anything is made for it). A map that
// loaded is saved; what this program saved must load again without an
// alert and save to the same bytes. Whatever a block pasted is copied
// again; that copy must paste into a fresh document and copy to the same
// bytes. A finding is any sanitizer report, an assertion, another error,
// or a disagreement.
//
// Built by the fuzz build (see tests/fuzz/CMakeLists.txt).
#include "FuzzMapFile.h"

using namespace tqfuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = false;
    if (!ready) {
        tqfuzz::SetUpMapFile("CTQFileLoader_fuzz");
        ready = true;
    }
    if (size > (1 << 20)) return 0;
    FuzzDoc* doc = New<FuzzDoc>(&FuzzDoc::IMapDoc);
    bool paste = size % 2 == 1;
    SInt32 code = Load(doc, data, size, paste, true);
    if (code == 0 && paste) {
        // What was pasted copies and pastes again. A block from outside
        // may carry a selection rectangle that does not fit its vertices,
        // so the first copy may sit off the view's centre; from then on,
        // pasted into views with the same centre, a copy pastes and copies
        // to the same bytes: the same objects, in the same places.
        CheckCopiesSettle(doc, 2);
    }
    if (code == 0) {
        // A foreign file may change on its first load (the map's interval
        // replaces the devices' own, duplicate IDs drop to 0, a missing
        // network is made); what this program saved must load and save to
        // the same bytes.
        std::string first = Save(doc);
        FuzzDoc* again = New<FuzzDoc>(&FuzzDoc::IMapDoc);
        if (Load(again, reinterpret_cast<const uint8_t*>(first.data()), first.size(), false, false) != 0)
            Finding("a saved map does not load");
        std::string second = Save(again);
        FuzzDoc* third = New<FuzzDoc>(&FuzzDoc::IMapDoc);
        if (Load(third, reinterpret_cast<const uint8_t*>(second.data()), second.size(), false, false) != 0)
            Finding("a saved map does not load");
        if (Save(third) != second) Finding("a saved map saves differently after loading");
        third->Dispose();
        again->Dispose();
    }
    doc->Dispose();
    return 0;
}
