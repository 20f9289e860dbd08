// One entry of the problem list (CNetProblemList): a device of an open map
// with its present condition, the condition before its last recorded
// change, when that change was recorded (the time stamp) and when its
// present problem began (the start time).
//
// The entry depends on its device and follows it:
//   0x3000 polled                  the present condition is read again
//   0x3001 down, 0x3009 threshold  the change is recorded
//   0x3002 up                      recorded, unless the device is still
//                                  above a threshold
//   0x3003 unknown                 recorded
//   0x3006 renamed, 0x300B/0x300C  acknowledged or not: redrawn only
//   0x300A replaced                the successor is followed instead
// and after each of these (but the last) asks its list to keep it in
// order. Recording a change stamps the time, takes the new status icon
// index (a problem that begins on an OK device sets the start time too),
// and moves the present condition to the previous one.
//
// Neither the map nor the device is owned: the list disposes the entry
// when its device or map goes. Main thread only.
#pragma once

#include "CCollaborator.h"
#include "USort.h"
#include "XDateTime.h"

class CInternet;
class CNetProblemList;
class CRouter;

class CNetProblem : public CCollaborator {
public:
    // The columns of the problem list, 1-based.
    enum : SInt16 {
        kColumnStatus = 1,
        kColumnName,
        kColumnCondition,
        kColumnDate,
        kColumnTime,
        kColumnPrevCondition,
        kColumnStartDate,
        kColumnStartTime,
        kColumnProbe,
        kColumnAddress,
        kNumColumns = kColumnAddress
    };
    // The status icon indices (the table draws icon 1000 + index).
    enum : SInt16 { kIconOK = 0, kIconWarning = 1, kIconAlarm = 2, kIconDown = 3, kIconAcked = 4, kIconUnknown = 5 };

    void INetProblem(CNetProblemList* list, CInternet* internet, CRouter* router);
    void ProviderChanged(CCollaborator* provider, SInt32 code, void* info) override;

    CInternet* GetInternet() const { return itsInternet; }
    CRouter* GetRouter() const { return itsRouter; }
    // Acknowledged 4, down 3, unknown 5, else the threshold level (1
    // warning, 2 alarm) or 0.
    SInt16 GetStatusIconIndex() const;
    // The device's status level, 1 (unknown) to 8 (down).
    SInt16 GetStatusLevel() const;
    Boolean IsDown() const;
    Boolean IsUnknown() const;
    Boolean IsOverThreshold() const;
    Boolean IsOK() const;
    Boolean IsAcknowledged() const;

    XDateTime GetTimeStamp() const { return itsTimeStamp; }
    XDateTime GetStartTime() const { return itsStartTime; }
    SInt16 GetRecordedIconIndex() const { return itsStatusIconIndex; }
    void GetCondition(unsigned char* text) const;
    void GetPrevCondition(unsigned char* text) const;
    SInt32 GetIndexInList() const { return itsIndexInList; }
    void SetIndexInList(SInt32 index) { itsIndexInList = index; }
    Boolean IsExpanded() const { return itsExpanded; }
    void SetExpanded(Boolean expanded) { itsExpanded = expanded; }

    // Records a change (see above).
    virtual void LogProblemChange();
    // The present condition: "Down", "Unknown", the threshold's reason, or
    // "OK".
    virtual void UpdatePresentReason();
    // Asks the list to keep the entry in order (nothing before it has an
    // index).
    virtual void Refresh();

    // The text of a column for the entry. Dates are "%2.2d/%2.2d" (month,
    // day) and times "%2.2d:%2.2d:%2.2d" in local time; a time never
    // recorded is empty. The status column's text is the window's (its
    // string list): empty here.
    static void GetColumnText(SInt16 column, const CNetProblem* problem, unsigned char* text);
    // The comparison of a column's sort (two pointers to entry pointers;
    // negative puts the first earlier); NULL outside 1 to 10.
    static USort::CompareFunc GetColumnSort(SInt16 column);
    // A time as the columns show it: local "%2.2d/%2.2d" (month, day) and
    // "%2.2d:%2.2d:%2.2d"; empty for a time never recorded.
    static void GetDateText(XDateTime when, unsigned char* text);
    static void GetClockText(XDateTime when, unsigned char* text);
    // A text of exactly two characters ("OK") after every other; two such
    // are equal; otherwise by text ignoring case.
    static SInt32 CompareConditionStrings(const unsigned char* a, const unsigned char* b);
    static SInt32 CompareIndex(const CNetProblem* a, const CNetProblem* b);

protected:
    ~CNetProblem() override = default;

private:
    CNetProblemList* itsList = nullptr;
    CInternet* itsInternet = nullptr;
    CRouter* itsRouter = nullptr;
    XDateTime itsTimeStamp;
    XDateTime itsStartTime;
    SInt16 itsStatusIconIndex = kIconOK;
    Str255 itsCondition = {0};
    Str255 itsPrevCondition = {0};
    SInt32 itsIndexInList = 0;
    Boolean itsExpanded = FALSE;
};
