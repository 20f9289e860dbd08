// The summary pane: its counts, its sorted node list, its buttons' menus
// and layout.
#include "CSummaryPane.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "CDeviceList.h"
#include "CInternet.h"
#include "CList.h"
#include "CRouter.h"
#include "UCarbon.h"
#include "UCheckbox.h"
#include "USort.h"
#include "XPlatform.h"

namespace {

// Mac Roman's accented letters and the letter each is written on; every
// other byte stands for itself.
constexpr struct {
    UInt8 accented;
    char base;
} kAccented[] = {
    {0x80, 'A'}, {0x81, 'A'}, {0x82, 'C'}, {0x83, 'E'}, {0x84, 'N'}, {0x85, 'O'}, {0x86, 'U'}, {0x87, 'a'},
    {0x88, 'a'}, {0x89, 'a'}, {0x8A, 'a'}, {0x8B, 'a'}, {0x8C, 'a'}, {0x8D, 'c'}, {0x8E, 'e'}, {0x8F, 'e'},
    {0x90, 'e'}, {0x91, 'e'}, {0x92, 'i'}, {0x93, 'i'}, {0x94, 'i'}, {0x95, 'i'}, {0x96, 'n'}, {0x97, 'o'},
    {0x98, 'o'}, {0x99, 'o'}, {0x9A, 'o'}, {0x9B, 'o'}, {0x9C, 'u'}, {0x9D, 'u'}, {0x9E, 'u'}, {0x9F, 'u'},
    {0xCB, 'A'}, {0xCC, 'A'}, {0xCD, 'O'}, {0xD8, 'y'}, {0xD9, 'Y'}, {0xE5, 'A'}, {0xE6, 'E'}, {0xE7, 'A'},
    {0xE8, 'E'}, {0xE9, 'E'}, {0xEA, 'I'}, {0xEB, 'I'}, {0xEC, 'I'}, {0xED, 'I'}, {0xEE, 'O'}, {0xEF, 'O'},
    {0xF1, 'O'}, {0xF2, 'U'}, {0xF3, 'U'}, {0xF4, 'U'},
};

// A byte as it counts in the order: accents dropped, upper case.
struct FoldTable {
    UInt8 fold[256];
    constexpr FoldTable() : fold() {
        for (int c = 0; c < 256; ++c) fold[c] = UInt8(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        for (const auto& a : kAccented) fold[a.accented] = fold[UInt8(a.base)];
    }
};
constexpr FoldTable kFold;

// A device's place in the order: its nickname with each byte folded, so
// that plain byte order (shorter first where one is the other's start) is
// the order. Made once for each device a sort or an insertion places.
struct NameKey {
    std::string folded;
    CRouter* device = nullptr;
};

void MakeNameKey(CRouter* device, NameKey* key) {
    Str255 name;
    device->GetNickName(name);
    key->folded.resize(name[0]);
    for (SInt32 i = 0; i < name[0]; ++i) key->folded[size_t(i)] = char(kFold.fold[name[i + 1]]);
    key->device = device;
}

// Bytes compare without a sign.
SInt32 CompareKeys(const NameKey& a, const NameKey& b) {
    const int c = a.folded.compare(b.folded);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

SInt32 CompareKeyItems(const void* a, const void* b) {
    return CompareKeys(**static_cast<const NameKey* const*>(a), **static_cast<const NameKey* const*>(b));
}

void CollectRouter(CObject* device, void* list) { static_cast<CList*>(list)->Append(device); }

// The nickname, and for a device above its threshold ": " and the reason.
void AppendDeviceItem(CObject* object, MenuHandle menu, Boolean withReason) {
    CRouter* device = static_cast<CRouter*>(object);
    Str255 text;
    device->GetNickName(text);
    if (withReason) {
        Str255 reason;
        device->GetThreshReason(reason);
        const size_t room = 255 - text[0];
        const size_t n = std::min<size_t>(room, size_t(2) + reason[0]);
        unsigned char joined[257];
        joined[0] = ':';
        joined[1] = ' ';
        memcpy(joined + 2, reason + 1, reason[0]);
        memcpy(text + 1 + text[0], joined, n);
        text[0] = UInt8(text[0] + n);
    }
    UCarbon::AppendMenuItemText(menu, text);
    if (device->IsAcknowledged()) menu->items.back().mark = CSummaryPane::kAckMark;
}

// Counts the index down on the devices the test accepts; true at 0.
Boolean CountDown(CObject* device, void* index, bool inCategory) {
    XAssertText(index, "index");
    (void)device;
    if (!inCategory) return FALSE;
    return --*static_cast<SInt16*>(index) == 0;
}

CRouter* Router(CObject* object) { return static_cast<CRouter*>(object); }

// The left of the first button, the gap between buttons, the room kept
// at the right when they spread.
constexpr SInt16 kFirstLeft = 10, kButtonGap = 4, kRightRoom = 27, kMinWidthExtra = 23, kHeightExtra = 4;

}  // namespace

// ---------------------------------------------------------------------------
// Making and disposing

void CSummaryPane::ISummaryPane(CView* enclosure, CBureaucrat* supervisor) {
    IPane(enclosure, supervisor, 1, 20, 0, 0, sizingElastic, sizingFollowTop);
    wantsClicks = TRUE;
    itsMinWidth = 0;
    FitToEnclosure(TRUE, FALSE);
    const Rect inset = {1, 1, 0, -1};
    ChangeSize(&inset, FALSE);
    itsInternet = nullptr;
    itsNodeList = New<CList>(&CList::IList);
    itsButtons[kDevicesButton - 1] = AddPopupButton(kDevicesIcon, " Devices"_p, NodePopupAdd1, kDevicesCommand);
    itsButtons[kDownButton - 1] = AddPopupButton(kDownIcon, " Down"_p, DownPopupAdd1, kDownCommand);
    itsButtons[kAlarmsButton - 1] = AddPopupButton(kAlarmsIcon, " Alarms"_p, AlarmPopupAdd1, kAlarmsCommand);
    itsButtons[kWarningsButton - 1] =
        AddPopupButton(kWarningsIcon, " Warnings"_p, WarningPopupAdd1, kWarningsCommand);
    InitPanes();
}

CDevicePopupButton* CSummaryPane::AddPopupButton(SInt16 menuID, const unsigned char* title,
                                                 CDevicePopupButton::AddItemProc adder, SInt32 command) {
    return New<CDevicePopupButton>(
        [&](CDevicePopupButton* b) { b->IDevicePopupButton(this, this, menuID, title, adder, command); });
}

void CSummaryPane::Dispose() {
    // The devices are the model's.
    CObject::ForgetCObject(&itsNodeList);
    CPane::Dispose();
}

CDevicePopupButton* CSummaryPane::GetButton(SInt16 n) const {
    return n >= 1 && n <= 4 ? itsButtons[n - 1] : nullptr;
}

// ---------------------------------------------------------------------------
// The model and its counts

void CSummaryPane::DependUpon(CCollaborator* provider) {
    CPane::DependUpon(provider);
    if (auto* map = dynamic_cast<CInternet*>(provider)) {
        itsInternet = map;
        UpdateSummaryCounts();
    }
}

CInternet* CSummaryPane::GetInternet() {
    XAssertText(itsInternet, "itsInternet");
    return itsInternet;
}

CList* CSummaryPane::GetNodeList() {
    XAssertText(itsNodeList, "itsNodeList");
    return itsNodeList;
}

void CSummaryPane::UpdateSummaryCounts() {
    if (!itsInternet) return;
    SetRouterCount(itsInternet->GetNumRouters());
    SetDownCount(itsInternet->GetNumDown());
    // The list follows the model's change codes once made for it: made
    // when the model is taken on, again only at a synchronisation.
    if (itsNodeListOf != itsInternet) BuildNodeList();
}

// A count that widened or narrowed its button moves the buttons after it.
void CSummaryPane::SetCount(SInt16 button, SInt32 n) {
    if (!itsButtons[button - 1]->SetNumber(n)) return;
    AdjustPanes();
    Refresh();
}

void CSummaryPane::SetRouterCount(SInt32 n) { SetCount(kDevicesButton, n); }
void CSummaryPane::SetDownCount(SInt32 n) { SetCount(kDownButton, n); }
void CSummaryPane::SetAlarmCount(SInt32 n) { SetCount(kAlarmsButton, n); }
void CSummaryPane::SetWarningCount(SInt32 n) { SetCount(kWarningsButton, n); }

void CSummaryPane::RecountAlarmsAndWarnings() {
    SetWarningCount(itsInternet->GetNumWarnings());
    SetAlarmCount(itsInternet->GetNumAlarms());
}

void CSummaryPane::ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) {
    if (provider == nullptr || provider != itsInternet) return;
    switch (reason) {
        case CInternet::kRouterAdded:
            SetRouterCount(itsInternet->GetNumRouters());
            AddNode(static_cast<CRouter*>(info));
            break;
        case CInternet::kRouterGoing:
            // Told before the model lets the device go: it still counts it.
            SetRouterCount(itsInternet->GetNumRouters() - 1);
            SetDownCount(itsInternet->GetNumDown());
            RecountAlarmsAndWarnings();
            RmvNode(static_cast<CRouter*>(info));
            break;
        case CInternet::kRouterReplaced: {
            const RouterPair* pair = static_cast<const RouterPair*>(info);
            RmvNode(pair->oldRouter);
            AddNode(pair->newRouter);
            RecountAlarmsAndWarnings();
            break;
        }
        case CInternet::kRouterDown:
        case CInternet::kRouterUp:
        case CInternet::kRouterUnknown:
            SetDownCount(itsInternet->GetNumDown());
            RecountAlarmsAndWarnings();
            break;
        case CInternet::kRouterThreshChanged: RecountAlarmsAndWarnings(); break;
        case CInternet::kRouterNameChanged: UpdateNode(static_cast<CRouter*>(info)); break;
        case CInternet::kSynchronize:
            itsNodeListOf = nullptr;
            UpdateSummaryCounts();
            break;
        case CInternet::kInternetGoing:
            // The model takes its devices apart without telling each one
            // going: a menu built after this would read freed devices.
            itsInternet = itsNodeListOf = nullptr;
            while (itsNodeList->GetNumItems() > 0) itsNodeList->DeleteItem(itsNodeList->GetNumItems());
            break;
        default: break;
    }
}

// ---------------------------------------------------------------------------
// The node list

SInt32 CSummaryPane::CompareNames(CRouter* r1, CRouter* r2) {
    XAssertText(r1 && r2, "r1 && r2");
    NameKey k1, k2;
    MakeNameKey(r1, &k1);
    MakeNameKey(r2, &k2);
    return CompareKeys(k1, k2);
}

void CSummaryPane::BuildNodeList() {
    XAssertText(itsInternet, "itsInternet");
    CObject::ForgetCObject(&itsNodeList);
    itsNodeList = New<CList>(&CList::IList);
    itsNodeList->SetBlockSize(CDeviceList::kDeviceBlockSize);
    itsNodeListOf = itsInternet;
    itsInternet->DoForRouters1(CollectRouter, itsNodeList);
    SortNodeList();
}

// The list's own heap sort by CompareNames, run over keys made once for
// each device: the same order, ties included, with each name read once.
void CSummaryPane::SortNodeList() {
    XAssertText(itsNodeList, "itsNodeList");
    const SInt32 count = itsNodeList->GetNumItems();
    std::vector<NameKey> keys(static_cast<size_t>(count));
    std::vector<const NameKey*> order(static_cast<size_t>(count));
    for (SInt32 n = 0; n < count; ++n) {
        MakeNameKey(Router(itsNodeList->NthItem(n + 1)), &keys[size_t(n)]);
        order[size_t(n)] = &keys[size_t(n)];
    }
    USort::HeapSort(order.data(), count, SInt32(sizeof(const NameKey*)), CompareKeyItems);
    for (SInt32 n = 0; n < count; ++n) {
        CObject* item = order[size_t(n)]->device;
        itsNodeList->SetArrayItem(&item, n + 1);
    }
}

void CSummaryPane::AddNode(CRouter* device) {
    XAssertText(itsNodeList, "itsNodeList");
    // After the run of devices whose names come before or equal its own,
    // found by halving the sorted list.
    NameKey key, other;
    MakeNameKey(device, &key);
    SInt32 low = 0, high = itsNodeList->GetNumItems();
    while (low < high) {
        const SInt32 mid = low + (high - low) / 2;
        MakeNameKey(Router(itsNodeList->NthItem(mid + 1)), &other);
        if (CompareKeys(other, key) <= 0)
            low = mid + 1;
        else
            high = mid;
    }
    itsNodeList->InsertAt(device, low + 1);
}

void CSummaryPane::RmvNode(CRouter* device) {
    XAssertText(itsNodeList, "itsNodeList");
    itsNodeList->Remove(device);
}

void CSummaryPane::UpdateNode(CRouter* device) {
    if (!itsNodeList || !itsNodeList->Includes(device)) return;
    RmvNode(device);
    AddNode(device);
}

// ---------------------------------------------------------------------------
// Menus and choices

void CSummaryPane::NodePopupAdd1(CObject* device, MenuHandle menu) { AppendDeviceItem(device, menu, FALSE); }

void CSummaryPane::DownPopupAdd1(CObject* device, MenuHandle menu) {
    if (Router(device)->GetStatus() == kNodeDown) AppendDeviceItem(device, menu, FALSE);
}

void CSummaryPane::AlarmPopupAdd1(CObject* device, MenuHandle menu) {
    if (Router(device)->GetThreshLevel() == kThresholdAlarm) AppendDeviceItem(device, menu, TRUE);
}

void CSummaryPane::WarningPopupAdd1(CObject* device, MenuHandle menu) {
    if (Router(device)->GetThreshLevel() == kThresholdWarning) AppendDeviceItem(device, menu, TRUE);
}

Boolean CSummaryPane::NodeFind(CObject* device, void* index) { return CountDown(device, index, true); }

Boolean CSummaryPane::DownFind(CObject* device, void* index) {
    return CountDown(device, index, Router(device)->GetStatus() == kNodeDown);
}

Boolean CSummaryPane::AlarmFind(CObject* device, void* index) {
    return CountDown(device, index, Router(device)->GetThreshLevel() == kThresholdAlarm);
}

Boolean CSummaryPane::WarningFind(CObject* device, void* index) {
    return CountDown(device, index, Router(device)->GetThreshLevel() == kThresholdWarning);
}

CRouter* CSummaryPane::FindSelection(SInt16 item, CObjectTest1 finder) {
    XAssertText(itsNodeList, "itsNodeList");
    SInt16 index = item;
    return Router(itsNodeList->FindItem1(finder, &index));
}

void CSummaryPane::DoCommand(SInt32 command) {
    if ((UInt32(command) >> 16) == 0x1111)
        ScrollToPopupSelection(command);
    else
        CPane::DoCommand(command);
}

void CSummaryPane::ScrollToPopupSelection(SInt32 command) {
    CObjectTest1 finder = nullptr;
    SInt16 button = 0;
    switch (command) {
        case kDevicesCommand: finder = NodeFind, button = kDevicesButton; break;
        case kDownCommand: finder = DownFind, button = kDownButton; break;
        case kAlarmsCommand: finder = AlarmFind, button = kAlarmsButton; break;
        case kWarningsCommand: finder = WarningFind, button = kWarningsButton; break;
        default: return;
    }
    // "None" of an empty menu, or a device gone since the menu showed,
    // finds nothing.
    CRouter* device = FindSelection(GetButton(button)->GetLastSelection(), finder);
    if (!device) return;
    auto* scroller = dynamic_cast<DeviceScroller*>(itsSupervisor);
    XAssertText(scroller, "(super) && INSTANCEOF(super, DeviceScroller)");
    scroller->ScrollToDevice(device);
}

// ---------------------------------------------------------------------------
// Layout and drawing

void CSummaryPane::GetSubpaneInfo(SInt16* totalWidth, SInt16* maxHeight) {
    SInt32 w = 0;
    SInt16 h = 0;
    for (CView* view : GetSubviews()) {
        auto* pane = dynamic_cast<CPane*>(view);
        if (!pane || !pane->IsVisible()) continue;
        SInt16 pw = 0, ph = 0;
        pane->GetLengths(&pw, &ph);
        w += pw;
        if (ph > h) h = ph;
    }
    *totalWidth = SInt16(w);
    *maxHeight = h;
}

SInt32 CSummaryPane::CalcVPos(CPane* pane) { return pane->GetVEncl(); }

void CSummaryPane::MakeSubpanesSmaller(Boolean smaller) {
    for (CView* view : GetSubviews()) {
        auto* button = dynamic_cast<CPopupButton*>(view);
        XAssertText(button, "(btn) && INSTANCEOF(btn, CPopupButton)");
        button->MakeSmaller(smaller);
    }
}

void CSummaryPane::InitPanes() {
    XAssertText(GetSubviewCount() > 0, "itsSubviews");
    SInt16 w = 0, h = 0;
    GetSubpaneInfo(&w, &h);
    itsMinWidth = SInt16(w + 4 * GetSubviewCount() + kMinWidthExtra);
    AdjustPanes();
}

void CSummaryPane::AdjustPanes() {
    const SInt32 n = GetSubviewCount();
    if (n == 0) return;
    MakeSubpanesSmaller(width < itsMinWidth);
    SInt16 w = 0, h = 0;
    GetSubpaneInfo(&w, &h);
    if (height != 0) {
        const Rect taller = {0, 0, SInt16(h - height + kHeightExtra), 0};
        ChangeSize(&taller, FALSE);
    }
    const SInt32 total = w + kButtonGap * (n - 1);
    const SInt32 room = width - kRightRoom;
    const double factor = total > 0 && total < room ? double(room) / double(total) : 1.0;
    // Each button after the first: the first's width, 14, and the shown
    // buttons between with their gaps, all spread by the factor.
    SInt32 run = 0;
    bool first = true;
    for (CView* view : GetSubviews()) {
        auto* pane = dynamic_cast<CPane*>(view);
        if (!pane || !pane->IsVisible()) continue;
        SInt16 pw = 0, ph = 0;
        pane->GetLengths(&pw, &ph);
        if (first) {
            pane->Place(kFirstLeft, CalcVPos(pane), TRUE);
            run = pw + kFirstLeft + kButtonGap;
            first = false;
        } else {
            pane->Place(SInt32(double(run) * factor), CalcVPos(pane), TRUE);
            run += pw + kButtonGap;
        }
    }
}

void CSummaryPane::AdjustToEnclosure(const Rect* delta) {
    CPane::AdjustToEnclosure(delta);
    AdjustPanes();
}

void CSummaryPane::Draw(Rect*) {
    Rect r;
    FrameToQDR(&itsFrame, &r);
    r.top -= 1;
    r.left -= 1;
    r.right += 1;
    UCheckbox::DrawWindowHeader(&r, TRUE);
}
