/*
 * Turns 1-based value positions into runs by walking the run list from its front, then grows,
 * shrinks, splits or merges the run it finds. Run indexes are 0-based here while the base array
 * counts from 1, hence the added 1 in the helpers that touch it. The number of values is kept
 * apart from the runs, so a change to a run's count must be matched in itemCount. Insertion and
 * setting share one silent routine for changing a value, and the public calls broadcast once the
 * runs and the count agree again. IRunArray has to come first, as it gives the base array its
 * element size.
 */
#include "CRunArray.h"

#include "XPlatform.h"

void CRunArray::IRunArray() {
    IArray(sizeof(Run));
    itemCount = 0;
}

CRunArray::Run CRunArray::GetRun(SInt32 runIndex) const {
    Run run;
    GetArrayItem(&run, runIndex + 1);
    return run;
}

void CRunArray::PutRun(SInt32 runIndex, const Run& run) { SetArrayItem(&run, runIndex + 1); }

// With runs (3 of 20) and (2 of 50), item 4 is not below 1 + 3, so first moves on to 4; it is
// below 4 + 2, which gives run 1 with first item 4.
void CRunArray::FindRun(SInt32 item, SInt32* runIndex, SInt32* firstItem) {
    *runIndex = -1;
    *firstItem = -1;
    if (item < 1 || item > itemCount) return;
    SInt32 first = 1;
    for (SInt32 r = 0; r < GetRunCount(); ++r) {
        Run run = GetRun(r);
        if (item < first + run.count) {
            *runIndex = r;
            *firstItem = first;
            return;
        }
        first += run.count;
    }
}

void CRunArray::InsertRun(SInt32 runIndex, SInt32 count, SInt32 value) {
    Run run = {count, value};
    InsertAtIndex(&run, runIndex + 1);
}

// Leaves itemCount alone; the caller accounts for the values removed.
void CRunArray::DeleteRun(SInt32 runIndex) {
    DeleteItem(runIndex + 1);
    // The index now names the run that followed the deleted one. Without a neighbour on both sides
    // there is nothing to merge.
    if (runIndex < 1 || runIndex >= GetRunCount()) return;
    Run before = GetRun(runIndex - 1), after = GetRun(runIndex);
    if (before.value != after.value) return;
    before.count += after.count;
    PutRun(runIndex - 1, before);
    // In the base array's 1-based count this is the later run of the pair, whose values were just
    // added to the earlier one.
    DeleteItem(runIndex + 1);
}

// ---------------------------------------------------------------------------
// Values

void CRunArray::InsertValue(SInt32 item, SInt32 value, SInt32 count) {
    XAssert(item > 0);
    XAssert(count > 0);
    // The exact position past the end does not matter: item 10 in an array of 4 values becomes
    // item 5.
    if (item > itemCount) {
        SInt32 last = GetRunCount() - 1;
        if (last >= 0 && GetRun(last).value == value) {
            Run run = GetRun(last);
            run.count += count;
            PutRun(last, run);
        } else {
            InsertRun(last + 1, count, value);
        }
        itemCount += count;
    } else {
        // One more item in the run there, then that item set: the split or
        // merge is SetValue's. The other copies join the run that holds it.
        SInt32 runIndex, first;
        // Inserting two 50s at item 2 of (3 of 20) first grows the run to 4, then splits it into
        // 1, 1 and 2, and last widens the middle run to 2.
        FindRun(item, &runIndex, &first);
        Run run = GetRun(runIndex);
        ++run.count;
        PutRun(runIndex, run);
        ++itemCount;
        ChangeValue(item, value);
        if (count > 1) {
            // The change may have split the run or moved the item into a neighbour, so the earlier
            // run index no longer holds.
            FindRun(item, &runIndex, &first);
            XAssertText(runIndex != -1, "runIndex != BAD_INDEX");
            run = GetRun(runIndex);
            run.count += count - 1;
            PutRun(runIndex, run);
            itemCount += count - 1;
        }
    }
    SInt32 info = itemCount;
    BroadcastChange(kRunCountChanged, &info);
}

void CRunArray::SetValue(SInt32 index, SInt32 value) {
    XAssertText((index > 0) && (index <= itemCount), "( index > 0)&&( index <= itemCount)");
    SInt32 runIndex, first;
    FindRun(index, &runIndex, &first);
    // Setting the value already there changes nothing and sends no broadcast.
    if (GetRun(runIndex).value == value) return;
    ChangeValue(index, value);
    SInt32 info = index;
    BroadcastChange(kRunValueChanged, &info);
}

void CRunArray::ChangeValue(SInt32 index, SInt32 value) {
    SInt32 runIndex, first;
    FindRun(index, &runIndex, &first);
    Run run = GetRun(runIndex);
    if (run.value == value) return;
    SInt32 last = first + run.count - 1;
    // An item at the edge of its run moves into the neighbour of equal value. This must be tested
    // before the single-item case: in (2 of 20), (1 of 50), (2 of 20), setting item 3 to 20
    // empties the middle run, and DeleteRun then joins the rest into 5 of 20.
    if (index == first && runIndex > 0 && GetRun(runIndex - 1).value == value) {
        Run before = GetRun(runIndex - 1);
        ++before.count;
        PutRun(runIndex - 1, before);
        --run.count;
        if (run.count == 0)
            DeleteRun(runIndex);
        else
            PutRun(runIndex, run);
    } else if (index == last && runIndex + 1 < GetRunCount() && GetRun(runIndex + 1).value == value) {
        Run after = GetRun(runIndex + 1);
        ++after.count;
        PutRun(runIndex + 1, after);
        --run.count;
        if (run.count == 0)
            DeleteRun(runIndex);
        else
            PutRun(runIndex, run);
    } else if (run.count == 1) {
        // Neither neighbour holds the new value at this point, so overwriting the run in place
        // cannot leave two equal runs touching.
        run.value = value;
        PutRun(runIndex, run);
    } else {
        // Split into what comes before the item, the item, and what follows.
        SInt32 before = index - first, after = last - index;
        SInt32 at = runIndex;
        if (before > 0) {
            PutRun(at, Run{before, run.value});
            InsertRun(++at, 1, value);
        } else {
            PutRun(at, Run{1, value});
        }
        if (after > 0) InsertRun(at + 1, after, run.value);
    }
}

SInt32 CRunArray::GetValue(SInt32 index) {
    XAssertText((index > 0) && (index <= itemCount), "( index > 0)&&( index <= itemCount)");
    SInt32 runIndex, first;
    FindRun(index, &runIndex, &first);
    return GetRun(runIndex).value;
}

void CRunArray::DeleteValue(SInt32 index) {
    XAssertText((index > 0) && (index <= itemCount), "( index > 0)&&( index <= itemCount)");
    SInt32 runIndex, first;
    FindRun(index, &runIndex, &first);
    Run run = GetRun(runIndex);
    --itemCount;
    // An emptied run goes through DeleteRun so that the runs on either side can merge.
    if (--run.count == 0)
        DeleteRun(runIndex);
    else
        PutRun(runIndex, run);
    SInt32 info = itemCount;
    BroadcastChange(kRunCountChanged, &info);
}

void CRunArray::DeleteAll() {
    while (GetRunCount() > 0) DeleteItem(GetRunCount());
    itemCount = 0;
    SInt32 info = 0;
    BroadcastChange(kRunCountChanged, &info);
}

// ---------------------------------------------------------------------------
// Sums

SInt32 CRunArray::SumRange(SInt32 first, SInt32 last) {
    if (first < 1) first = 1;
    if (last > itemCount) last = itemCount;
    if (last < first) return 0;
    // For runs (3 of 20) and (2 of 50), items 2 to 4 add 2 * 20 and 1 * 50, giving 90. The sum is
    // built in 64 bits, since one product alone can exceed 32.
    SInt64 sum = 0;
    SInt32 runFirst = 1;
    for (SInt32 r = 0; r < GetRunCount() && runFirst <= last; ++r) {
        Run run = GetRun(r);
        SInt32 runLast = runFirst + run.count - 1;
        SInt32 from = first > runFirst ? first : runFirst, to = last < runLast ? last : runLast;
        if (from <= to) sum += SInt64(to - from + 1) * run.value;
        runFirst = runLast + 1;
    }
    return SInt32(sum);
}

SInt32 CRunArray::FindSum(SInt32 target) {
    if (target < 0 || itemCount == 0) return -1;
    SInt64 position = 0;
    SInt32 first = 1;
    for (SInt32 r = 0; r < GetRunCount(); ++r) {
        Run run = GetRun(r);
        // An item of no width (or less) holds no position.
        if (run.value > 0) {
            SInt64 span = SInt64(run.count) * run.value;
            // With the same runs, target 75 passes the first span of 60 and lands 15 into the
            // second: 4 + 15 / 50 is item 4.
            if (target < position + span) return first + SInt32((target - position) / run.value);
            position += span;
        }
        first += run.count;
    }
    return target == position ? itemCount : -1;
}
