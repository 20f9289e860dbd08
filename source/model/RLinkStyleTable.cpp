/*
 * Decodes the link style rows once, keeps them in a function-local static and answers look-ups by
 * a linear scan. FindRow and GetRowCount get their rows through Rows, which loads the resource
 * when nothing is loaded yet. SetTableBytes fills the same table directly, so the resource is not
 * read while a test's rows are installed.
 */
#include "RLinkStyleTable.h"

#include <vector>

#include "UResource.h"
#include "XBundle.h"
#include "XByteOrder.h"
#include "XMemory.h"
#include "XPlatform.h"

namespace {

constexpr size_t kHeaderSize = 4, kRowSize = 16;
// resNotFound
constexpr SInt32 kResourceMissing = -192;

struct Table {
    Boolean loaded = FALSE;
    std::vector<RLinkStyleTable::Row> rows;
};

Table& TheTable() {
    static Table table;
    return table;
}

void Decode(const unsigned char* bytes, size_t size, std::vector<RLinkStyleTable::Row>* rows) {
    rows->clear();
    // size is unsigned, so without this test the subtraction below would wrap round to a huge
    // number of rows.
    if (size < kHeaderSize) return;
    UInt32 count = GetBE32(bytes);
    // The count comes with the resource; the rows actually present bound it.
    size_t present = (size - kHeaderSize) / kRowSize;
    // With 40 bytes and a count of 5, (40 - 4) / 16 leaves 2 rows to read.
    if (count > present) count = UInt32(present);
    for (UInt32 i = 0; i < count; i++) {
        const unsigned char* p = bytes + kHeaderSize + kRowSize * i;
        RLinkStyleTable::Row row;
        row.speed = GetBE32(p);
        row.type = SInt16(GetBE16(p + 4));
        row.undesirable = GetBE16(p + 6) != 0;
        row.thickness = SInt16(GetBE16(p + 8));
        row.style = SInt16(GetBE16(p + 10));
        row.warnPercent = SInt16(GetBE16(p + 12));
        row.alarmPercent = SInt16(GetBE16(p + 14));
        rows->push_back(row);
    }
}

const std::vector<RLinkStyleTable::Row>& Rows() {
    Table& table = TheTable();
    if (!table.loaded) {
        if (XBundle::ProgramHasResources()) {
            Handle h = UResource::GetResource(FourCC("Link"), RLinkStyleTable::kResourceID);
            if (!h) XThrow(kResourceMissing);
            Decode(reinterpret_cast<const unsigned char*>(*h), size_t(XGetHandleSize(h)), &table.rows);
        }
        // Set last, so that a load that throws is tried again at the next call; without resources
        // the empty table counts as loaded.
        table.loaded = TRUE;
    }
    return table.rows;
}

}  // namespace

Boolean RLinkStyleTable::FindRow(SInt16 ifType, UInt32 speed, Row* row) {
    for (const Row& r : Rows()) {
        // The order of the rows matters: one with type 0 and speed 0 hides all rows after it.
        if ((r.type == 0 || r.type == ifType) && (r.speed == 0 || r.speed == speed)) {
            if (row) *row = r;
            return TRUE;
        }
    }
    return FALSE;
}

Boolean RLinkStyleTable::IsUndesirableLinkType(SInt16 ifType, UInt32 speed) {
    Row row;
    // row holds no values until FindRow succeeds, so the flag must be tested second.
    return FindRow(ifType, speed, &row) && row.undesirable;
}

SInt32 RLinkStyleTable::GetRowCount() { return SInt32(Rows().size()); }

void RLinkStyleTable::SetTableBytes(const std::string& bytes) {
    Table& table = TheTable();
    if (bytes.empty()) {
        table.rows.clear();
        table.loaded = FALSE;
        return;
    }
    Decode(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), &table.rows);
    table.loaded = TRUE;
}
