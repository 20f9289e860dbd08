// One entry of the problem list (see CNetProblem.h).
#include "CNetProblem.h"

#include "CNetProblemList.h"
#include "CNodeAddr.h"
#include "CRouter.h"
#include "RNodeStats.h"
#include "UString.h"

// Makes the entry for one device and takes its first reading. The fields are given neutral values
// first because the closing LogProblemChange compares against them and overwrites some of them.
void CNetProblem::INetProblem(CNetProblemList* list, CInternet* internet, CRouter* router) {
    ICollaborator();
    XAssertText(internet != nullptr && router != nullptr, "internet != NULL && router != NULL");
    itsList = list;
    itsInternet = internet;
    itsRouter = router;
    // From here on the device's broadcasts reach ProviderChanged, which keeps the entry current.
    DependUpon(router);
    itsTimeStamp = XDateTime();
    itsStartTime = XDateTime(XDateTime::kNow);
    itsExpanded = FALSE;
    // Starting from OK makes a device that is already down count as a problem that begins now.
    itsStatusIconIndex = kIconOK;
    // LogProblemChange moves this text to the previous condition, so a new entry has "Not
    // Available" there and the device's real condition as the present one.
    UString::CopyPString("Not Available"_p, itsCondition);
    LogProblemChange();
}

// ---------------------------------------------------------------------------
// The device's state

SInt16 CNetProblem::GetStatusIconIndex() const {
    // The order of the tests is the precedence: an acknowledged device that is also down gets
    // kIconAcked. Threshold levels count only when no test before them applies, and a positive
    // level serves directly as the icon index.
    if (itsRouter->IsAcknowledged()) return kIconAcked;
    if (itsRouter->GetStatus() == kNodeDown) return kIconDown;
    if (itsRouter->GetStatus() == kNodeUnknown) return kIconUnknown;
    const SInt32 level = itsRouter->GetThreshLevel();
    return level > 0 ? SInt16(level) : SInt16(kIconOK);
}

SInt16 CNetProblem::GetStatusLevel() const { return itsRouter->GetStatusLevel(); }
Boolean CNetProblem::IsDown() const { return itsRouter->GetStatus() == kNodeDown; }
Boolean CNetProblem::IsUnknown() const { return itsRouter->GetStatus() == kNodeUnknown; }
Boolean CNetProblem::IsOverThreshold() const { return itsRouter->GetThreshLevel() > 0; }
// Acknowledgement plays no part here: a device that is down is not OK even after somebody has
// acknowledged it.
Boolean CNetProblem::IsOK() const { return !IsDown() && itsRouter->GetThreshLevel() == 0; }
Boolean CNetProblem::IsAcknowledged() const { return itsRouter->IsAcknowledged(); }

void CNetProblem::GetCondition(unsigned char* text) const { UString::CopyPString(itsCondition, text); }
void CNetProblem::GetPrevCondition(unsigned char* text) const { UString::CopyPString(itsPrevCondition, text); }

// ---------------------------------------------------------------------------
// Changes

void CNetProblem::LogProblemChange() {
    // The time stamp moves with every logged change, even when the icon stays the same; the start
    // time moves only on leaving OK. A device going from OK to level 2 at 10:00 and down at 10:05
    // has the stamp 10:05 and the start 10:00.
    itsTimeStamp = XDateTime(XDateTime::kNow);
    const SInt16 index = GetStatusIconIndex();
    if (index != itsStatusIconIndex) {
        // A problem begins on a device that was OK; one that only gets
        // worse (or better) keeps its start.
        if (itsStatusIconIndex == kIconOK) itsStartTime = itsTimeStamp;
        itsStatusIconIndex = index;
    }
    // The old text must be saved before UpdatePresentReason overwrites it, or both conditions
    // would read the same.
    UString::CopyPString(itsCondition, itsPrevCondition);
    UpdatePresentReason();
}

// Rereads the condition text only. The previous condition and both times stay, so a caller that
// wants the change recorded goes through LogProblemChange.
void CNetProblem::UpdatePresentReason() {
    XAssertText(itsRouter, "itsRouter");
    itsRouter->GetStatusLevelCondition(itsCondition);
}

void CNetProblem::Refresh() {
    // Positions in the list count from 1; an entry with a lower index has no row to redraw.
    if (itsIndexInList >= 1 && itsList) itsList->RefreshProblem(itsIndexInList);
}

void CNetProblem::ProviderChanged(CCollaborator* provider, SInt32 code, void* info) {
    XAssertText(provider == itsRouter, "aProvider == itsRouter");
    switch (code) {
        // A plain update may reword the condition, but it is not a new event, so nothing moves to
        // the previous condition.
        case CRouter::kRouterUpdate:
            UpdatePresentReason();
            Refresh();
            break;
        case CRouter::kRouterDown:
        case CRouter::kRouterThreshChanged:
        case CRouter::kRouterUnknown:
            LogProblemChange();
            Refresh();
            break;
        case CRouter::kRouterUp:
            // Up, but still over a threshold: the problem goes on as it was.
            if (itsRouter->IsAboveThreshold()) break;
            LogProblemChange();
            Refresh();
            break;
        // Name and acknowledgement are read from the device when they are needed, so redrawing is
        // enough. The stored icon index stays as it was until the next logged change.
        case CRouter::kRouterNameChanged:
        case CRouter::kRouterAcked:
        case CRouter::kRouterUnacked:
            Refresh();
            break;
        // Here info carries the successor device. Once it is stored, the assertion at the top
        // accepts broadcasts from the successor only.
        case CRouter::kRouterReplaced:
            // The successor broadcasts from now on. This is told while the
            // old device walks its dependents, which must not change under
            // the walk: the successor takes the dependency over from it
            // afterwards (CNetCollaborator::CopyDependents).
            itsRouter = static_cast<CRouter*>(info);
            XAssertText(itsRouter, "itsRouter");
            break;
        default:
            break;
    }
}

// ---------------------------------------------------------------------------
// Columns

namespace {

// The sort hands over the addresses of list elements, and each element is itself a pointer to a
// problem, hence the double indirection.
const CNetProblem* Entry(const void* item) { return *static_cast<const CNetProblem* const*>(item); }

void DateText(XDateTime when, unsigned char* text) {
    text[0] = 0;
    // An invalid time leaves the text empty instead of showing a made-up date.
    if (!when.IsValid()) return;
    XDateTimeRecord r;
    when.GetDateTimeRecord(&r);
    // Both numbers are padded to two digits: March 7 gives "03/07".
    UString::Printf(text, "%2.2d/%2.2d", r.month, r.day);
}

void TimeText(XDateTime when, unsigned char* text) {
    text[0] = 0;
    if (!when.IsValid()) return;
    XDateTimeRecord r;
    when.GetDateTimeRecord(&r);
    UString::Printf(text, "%2.2d:%2.2d:%2.2d", r.hour, r.minute, r.second);
}

// The worst level first; equal levels keep their order.
SInt32 CompareStatus(const void* a, const void* b) {
    // Levels 3 and 1 give -1, which puts the entry with level 3 first.
    const SInt16 la = Entry(a)->GetStatusLevel(), lb = Entry(b)->GetStatusLevel();
    if (la != lb) return la > lb ? -1 : 1;
    return CNetProblem::CompareIndex(Entry(a), Entry(b));
}

SInt32 CompareName(const void* a, const void* b) {
    return CNode::CompareNames(Entry(a)->GetRouter(), Entry(b)->GetRouter());
}

SInt32 CompareCondition(const void* a, const void* b) {
    Str255 ca, cb;
    Entry(a)->GetCondition(ca);
    Entry(b)->GetCondition(cb);
    return CNetProblem::CompareConditionStrings(ca, cb);
}

SInt32 ComparePrevCondition(const void* a, const void* b) {
    Str255 ca, cb;
    Entry(a)->GetPrevCondition(ca);
    Entry(b)->GetPrevCondition(cb);
    return CNetProblem::CompareConditionStrings(ca, cb);
}

// The later time first.
SInt32 CompareTimeStamp(const void* a, const void* b) {
    return -XDateTime::Compare(Entry(a)->GetTimeStamp(), Entry(b)->GetTimeStamp());
}

SInt32 CompareStartTime(const void* a, const void* b) {
    return -XDateTime::Compare(Entry(a)->GetStartTime(), Entry(b)->GetStartTime());
}

// The greater probe type number first; equal types keep their order.
SInt32 CompareProbe(const void* a, const void* b) {
    const SInt32 pa = Entry(a)->GetRouter()->GetProbeTypeID().GetProbeTypeID();
    const SInt32 pb = Entry(b)->GetRouter()->GetProbeTypeID().GetProbeTypeID();
    if (pa != pb) return pa > pb ? -1 : 1;
    return CNetProblem::CompareIndex(Entry(a), Entry(b));
}

SInt32 CompareAddress(const void* a, const void* b) {
    return CNodeAddr::CompareAddress(Entry(a)->GetRouter()->GetAddress(), Entry(b)->GetRouter()->GetAddress());
}

// Entry n - 1 serves column n, so the order here must follow the column numbers. The date and time
// columns of a pair share one function that compares whole moments; sorting by the clock column
// therefore never mixes the days.
constexpr USort::CompareFunc kColumnSorts[CNetProblem::kNumColumns] = {
    CompareStatus,    CompareName,      CompareCondition, CompareTimeStamp, CompareTimeStamp,
    ComparePrevCondition, CompareStartTime, CompareStartTime, CompareProbe, CompareAddress};

}  // namespace

void CNetProblem::GetColumnText(SInt16 column, const CNetProblem* problem, unsigned char* text) {
    // Clearing the length byte first means that an unknown column yields an empty text.
    text[0] = 0;
    switch (column) {
        case kColumnStatus:
            XAssertText(problem && problem->itsRouter, "problem && problem->itsRouter");
            problem->itsRouter->GetStatusLevelStr(text);
            break;
        case kColumnName:
            XAssertText(problem && problem->itsRouter, "problem && problem->itsRouter");
            problem->itsRouter->GetNickName(text);
            break;
        case kColumnCondition: problem->GetCondition(text); break;
        case kColumnDate:
            XAssertText(problem, "problem");
            DateText(problem->itsTimeStamp, text);
            break;
        case kColumnTime:
            XAssertText(problem, "problem");
            TimeText(problem->itsTimeStamp, text);
            break;
        case kColumnPrevCondition: problem->GetPrevCondition(text); break;
        case kColumnStartDate:
            XAssertText(problem, "problem");
            DateText(problem->itsStartTime, text);
            break;
        case kColumnStartTime:
            XAssertText(problem, "problem");
            TimeText(problem->itsStartTime, text);
            break;
        case kColumnProbe:
            // Each probe type must have a name to show; an empty one is a programming error.
            problem->itsRouter->GetProbeTypeID().GetHumanName(text);
            XAssertText(text[0] != 0, "probeStr");
            break;
        case kColumnAddress: problem->itsRouter->GetAddressStr(text); break;
        default: break;
    }
}

void CNetProblem::GetDateText(XDateTime when, unsigned char* text) { DateText(when, text); }

void CNetProblem::GetClockText(XDateTime when, unsigned char* text) { TimeText(when, text); }

USort::CompareFunc CNetProblem::GetColumnSort(SInt16 column) {
    // Columns count from 1. For 0 or a number past the last column the result is NULL, which the
    // caller must check before sorting.
    return column >= 1 && column <= kNumColumns ? kColumnSorts[column - 1] : nullptr;
}

SInt32 CNetProblem::CompareConditionStrings(const unsigned char* a, const unsigned char* b) {
    // A condition of exactly two characters, such as "OK", sorts after all longer or shorter ones,
    // and two of them compare as equal whatever their letters. "OK" against "Timeout" gives 1, so
    // "Timeout" comes first.
    const Boolean shortA = a[0] == 2, shortB = b[0] == 2;
    if (shortA || shortB) return shortA == shortB ? 0 : shortA ? 1 : -1;
    return UString::CompareCaseInsens(a, b);
}

SInt32 CNetProblem::CompareIndex(const CNetProblem* a, const CNetProblem* b) {
    // The second comparison yields 1 or 0: indexes 3 and 5 give -1, 5 and 3 give 1, equal ones 0.
    // As a tie-breaker this keeps the present list order, provided the indexes are up to date when
    // the sort starts.
    return a->itsIndexInList < b->itsIndexInList ? -1 : a->itsIndexInList > b->itsIndexInList;
}
