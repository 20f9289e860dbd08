/*
 * Keeps a list of the data sets a chart shows, each with its own color, pen width, visibility and
 * optional title, so that display choices stay out of the data sets themselves. Entries are stored
 * by value in the CArray base: methods fetch a copy, change it and write it back. The list owns
 * the title handles but only points to the data sets. A removal notice from a provider drops the
 * matching entry, after the list's own dependents have been told.
 */
#include "CStripChartDataOverrides.h"

#include <cstring>

#include "CStripChartData.h"
#include "XMemory.h"
#include "XPlatform.h"

namespace {

constexpr RGBColor cChartColor[CStripChartDataOverrides::kPaletteSize] = {
    {0xFFFF, 0x0000, 0x0000}, {0x0000, 0x0000, 0xFFFF}, {0xFFFF, 0xFFFF, 0x0000}, {0xFFFF, 0x0000, 0xFFFF},
    {0x0000, 0xFFFF, 0xFFFF}, {0x157C, 0xFFFF, 0x157C}, {0x6666, 0x0000, 0x0000}, {0x6666, 0x0000, 0xFFFF},
    {0x6666, 0xFFFF, 0xFFFF}, {0x0000, 0x0000, 0x6666}, {0x0000, 0x6666, 0x0000}, {0x3333, 0x0000, 0x3333}};

Boolean SameColor(const RGBColor& a, const RGBColor& b) {
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

// Copies a Pascal string with its length byte into a new handle the caller owns: a 3-character
// title takes 4 bytes. Throws when the handle cannot be allocated.
Handle NewTitle(const unsigned char* title) {
    Handle h = XNewHandle(SInt32(title[0]) + 1);
    XThrowIfNULL(h);
    memcpy(*h, title, size_t(title[0]) + 1);
    return h;
}

}  // namespace

void CStripChartDataOverrides::IStripChartDataOverrides() {
    IArray(sizeof(Entry));
    itsNextColorIndex = 0;
}

// Titles go first, because their handles can only be reached through the entries.
void CStripChartDataOverrides::Dispose() {
    FreeTitles();
    CArray::Dispose();
}

void CStripChartDataOverrides::FreeTitles() {
    for (SInt32 n = 1; n <= GetNumItems(); n++) {
        Entry e = GetEntry(n);
        if (e.title) {
            XDisposeHandle(e.title);
            e.title = nullptr;
            // GetEntry returned a copy, so the cleared title must be stored back, or the entry
            // would keep a disposed handle.
            SetArrayItem(&e, n);
        }
    }
}

void CStripChartDataOverrides::ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) {
    if (reason == kDataSetRemoved) {
        RmvDataSet(static_cast<CStripChartData*>(info));
        // Not passed on to the base: RmvDataSet does its own broadcast.
        return;
    }
    CArray::ProviderChanged(provider, reason, info);
}

void CStripChartDataOverrides::GetChartColor(SInt32 indx, RGBColor* color) {
    XAssert(indx >= 0);
    *color = cChartColor[indx % kPaletteSize];
}

// n counts from 1. The copy shares its title handle with the stored entry.
CStripChartDataOverrides::Entry CStripChartDataOverrides::GetEntry(SInt32 n) const {
    Entry e;
    GetArrayItem(&e, n);
    return e;
}

void CStripChartDataOverrides::AddDataSet(CStripChartData* dataSet) {
    XAssert(FindDataSet( dataSet) <= 0);
    Entry e = {dataSet, {0, 0, 0}, nullptr, 1, 1};
    // Colors the entry before the insert, which stores it by value.
    AssignDataSetColor(&e.color);
    InsertAtEnd(&e);
}

void CStripChartDataOverrides::RmvDataSet(CStripChartData* data) {
    SInt32 index = FindDataSet(data);
    if (index <= 0) return;
    // Sent while the entry is still listed, so dependents can still look up its color and title.
    BroadcastChange(kDataSetRemoved, data);
    // A dependent may have changed the list meanwhile: look again.
    index = FindDataSet(data);
    if (index <= 0) return;
    Entry e = GetEntry(index);
    if (e.title) XDisposeHandle(e.title);
    DeleteItem(index);
}

SInt32 CStripChartDataOverrides::FindDataSet(CStripChartData* data) {
    for (SInt32 n = 1; n <= GetNumItems(); n++)
        if (GetEntry(n).data == data) return n;
    return 0;
}

CStripChartData* CStripChartDataOverrides::GetNthDataSet(SInt32 n) { return GetEntry(n).data; }

void CStripChartDataOverrides::GetNthDataSetColor(SInt32 n, RGBColor* color, SInt16* penWidth, Boolean* visible) {
    Entry e = GetEntry(n);
    if (color) *color = e.color;
    if (penWidth) *penWidth = e.penWidth;
    if (visible) *visible = e.visible != 0;
}

// TRUE means the title is an override, FALSE the data set's default. The text buffer needs room
// for the length byte and up to 255 characters.
Boolean CStripChartDataOverrides::GetNthDataSetTitle(SInt32 n, unsigned char* text) {
    Entry e = GetEntry(n);
    if (e.title) {
        // Without the UInt8 cast, a length above 127 could read as negative where char is signed.
        memcpy(text, *e.title, size_t(UInt8((*e.title)[0])) + 1);
        return TRUE;
    }
    e.data->GetDefaultDataTitle(text);
    return FALSE;
}

Boolean CStripChartDataOverrides::GetDataSetTitle(CStripChartData* data, unsigned char* text) {
    SInt32 index = FindDataSet(data);
    XAssert(index > 0);
    return GetNthDataSetTitle(index, text);
}

void CStripChartDataOverrides::SetNthDataSetParams(SInt32 n, const RGBColor* color, SInt16 penWidth,
                                                   const unsigned char* title) {
    Entry e = GetEntry(n);
    e.color = *color;
    e.penWidth = penWidth;
    // Copied before the old title is disposed, so a failed allocation leaves the entry as it was.
    // A null or empty title brings back the default one.
    Handle fresh = title && title[0] > 0 ? NewTitle(title) : nullptr;
    if (e.title) XDisposeHandle(e.title);
    e.title = fresh;
    SetArrayItem(&e, n);
}

void CStripChartDataOverrides::SetDataSetParams(CStripChartData* data, const RGBColor* color, SInt16 penWidth,
                                                const unsigned char* title) {
    SInt32 index = FindDataSet(data);
    XAssert(index > 0);
    SetNthDataSetParams(index, color, penWidth, title);
}

void CStripChartDataOverrides::ToggleNthDataSetVisible(SInt32 n) {
    Entry e = GetEntry(n);
    e.visible = e.visible ? 0 : 1;
    SetArrayItem(&e, n);
}

Boolean CStripChartDataOverrides::IsNthDataSetVisible(SInt32 n) { return GetEntry(n).visible != 0; }

void CStripChartDataOverrides::DoForDataSets1(DataSetFunc1 function, void* argument) {
    for (SInt32 n = 1; n <= GetNumItems(); n++) function(GetEntry(n).data, argument);
}

// Takes the first palette color no entry uses, so a color freed by a removal is given out again.
// Once all are taken it cycles: the first such call gives index 0 (red) and moves the index to 1,
// the next gives blue.
void CStripChartDataOverrides::AssignDataSetColor(RGBColor* color) {
    for (const RGBColor& c : cChartColor) {
        if (!IsColorUsed(&c)) {
            *color = c;
            return;
        }
    }
    GetChartColor(itsNextColorIndex, color);
    itsNextColorIndex = (itsNextColorIndex + 1) % kPaletteSize;
}

Boolean CStripChartDataOverrides::IsColorUsed(const RGBColor* color) {
    for (SInt32 n = 1; n <= GetNumItems(); n++)
        if (SameColor(GetEntry(n).color, *color)) return TRUE;
    return FALSE;
}

void CStripChartDataOverrides::CopyDataInto(CStripChartDataOverrides* clone) {
    XAssert(clone);
    XAssert(clone->GetNumItems() == 0);
    for (SInt32 n = 1; n <= GetNumItems(); n++) {
        Entry e = GetEntry(n);
        if (e.title) {
            Handle copy = XNewHandle(XGetHandleSize(e.title));
            XThrowIfNULL(copy);
            memcpy(*copy, *e.title, size_t(XGetHandleSize(e.title)));
            // Each list disposes its own titles, so the clone needs a separate handle; the data
            // set pointer is shared.
            e.title = copy;
        }
        clone->InsertAtEnd(&e);
    }
}

// Replaces the contents with a copy of the other list, which must include every data set held
// here. That is checked before anything is freed.
void CStripChartDataOverrides::CopyDataFrom(CStripChartDataOverrides* list) {
    for (SInt32 n = 1; n <= GetNumItems(); n++) {
        Entry e = GetEntry(n);
        XAssertText(list->HasDataSet(e.data), "list->HasDataSet( elem->data)");
    }
    FreeTitles();
    EmptyContents();
    list->CopyDataInto(this);
}
