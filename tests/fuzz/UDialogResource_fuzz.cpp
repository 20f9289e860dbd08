// libFuzzer entry point for the dialog resources: the stored bytes of item
// lists (read whenever a dialog is built), dialog, control and alert
// templates and tab lists, and the packer's text forms of them.
//
// The first input byte picks the reader (its value modulo 10); the rest is
// its input.
//   0-4 stored bytes of a DITL, DLOG, CNTL, ALRT or tab#: a refused input
//       leaves the output untouched; an accepted one writes back to bytes
//       that read back to the same record, and an item list holds only
//       items whose data fits its kind and whose rectangle is upright.
//   5-9 the text form of the same five: a compiled text always reads back,
//       to bytes that write back the same.
//
// A finding is any sanitizer report, an assertion or a disagreement.
// Built by the fuzz build (see tests/fuzz/CMakeLists.txt).
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "UDialogResource.h"

namespace {

using tqfuzz::Finding;
typedef UDialogResource R;

// One form's reader and writer over its record, as bytes in and bytes out.
template <typename Record>
struct DialogResourceForm {
    Boolean (*decode)(const void*, size_t, Record*);
    std::string (*encode)(const Record&);
    Boolean (*compile)(const std::string&, std::string*, std::string*);
};

template <typename Record>
void FuzzStored(const DialogResourceForm<Record>& form, const uint8_t* data, size_t size, Record untouched) {
    Record record = untouched;
    const std::string before = form.encode(untouched);
    if (!form.decode(data, size, &record)) {
        if (form.encode(record) != before) Finding("a refused input changed the record");
        return;
    }
    const std::string written = form.encode(record);
    if (written.size() > size) Finding("an accepted input wrote back longer than it was");
    Record back = untouched;
    if (!form.decode(written.data(), written.size(), &back) || form.encode(back) != written)
        Finding("an accepted input does not read back the same");
}

template <typename Record>
void FuzzText(const DialogResourceForm<Record>& form, const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string bytes = "untouched", why;
    if (!form.compile(text, &bytes, &why)) {
        if (bytes != "untouched") Finding("a refused text changed the bytes");
        if (why.empty()) Finding("a refused text gave no reason");
        return;
    }
    Record record;
    if (!form.decode(bytes.data(), bytes.size(), &record)) Finding("a compiled text does not read back");
    if (form.encode(record) != bytes) Finding("a compiled text does not write back the same");
}

void CheckDialogResourceItems(const std::vector<R::Item>& items) {
    for (const R::Item& item : items) {
        if (item.kind & R::kItemDisabled) Finding("an item kind kept the disabled bit");
        if (item.data.size() > 255) Finding("item data longer than its length byte");
        const Boolean holdsID = item.kind == R::kControlItem || item.kind == R::kIconItem || item.kind == R::kPictureItem;
        if (holdsID && item.data.size() != 2) Finding("a resource id item without two data bytes");
        if (item.bounds.right < item.bounds.left || item.bounds.bottom < item.bounds.top)
            Finding("an upside-down item rectangle");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tqfuzz::Setup("UDialogResource_fuzz", true);
    if (size < 1) return 0;
    const int which = data[0] % 10;
    const uint8_t* input = data + 1;
    const size_t length = size - 1;
    const DialogResourceForm<std::vector<R::Item>> itemList{R::DecodeItemList, R::EncodeItemList, R::CompileItemList};
    const DialogResourceForm<R::Dialog> dialog{R::DecodeDialog, R::EncodeDialog, R::CompileDialog};
    const DialogResourceForm<R::Control> control{R::DecodeControl, R::EncodeControl, R::CompileControl};
    const DialogResourceForm<R::Alert> alert{R::DecodeAlert, R::EncodeAlert, R::CompileAlert};
    const DialogResourceForm<R::TabList> tabList{R::DecodeTabList, R::EncodeTabList, R::CompileTabList};
    switch (which) {
        case 0: {
            R::Item one;
            one.data = "x";
            FuzzStored(itemList, input, length, std::vector<R::Item>{one});
            std::vector<R::Item> items;
            if (R::DecodeItemList(input, length, &items)) CheckDialogResourceItems(items);
            break;
        }
        case 1: {
            R::Dialog d;
            d.title = "untouched";
            FuzzStored(dialog, input, length, d);
            break;
        }
        case 2: {
            R::Control c;
            c.procID = 77;
            FuzzStored(control, input, length, c);
            break;
        }
        case 3: {
            R::Alert a;
            a.stages = 77;
            FuzzStored(alert, input, length, a);
            break;
        }
        case 4: {
            R::TabList t;
            t.tabs.push_back(R::Tab{1, "untouched"});
            FuzzStored(tabList, input, length, t);
            break;
        }
        case 5: FuzzText(itemList, input, length); break;
        case 6: FuzzText(dialog, input, length); break;
        case 7: FuzzText(control, input, length); break;
        case 8: FuzzText(alert, input, length); break;
        default: FuzzText(tabList, input, length); break;
    }
    return 0;
}
