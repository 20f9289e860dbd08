// The recent outages of all devices, as the web pages list them: down
// time, up time and the device, for outages that ended after the list's
// start, sorted latest down time first.
//
// The list does not own the devices; it is made, filled and read within
// one page's output. Items are 16 bytes here (two times and a pointer).
#pragma once

#include "CArray.h"
#include "XDateTime.h"

class CRouter;

struct OutageListItem {
    XDateTime down;
    XDateTime up;
    CRouter* router;
};

class COutageList : public CArray {
public:
    // An empty list that collects outages ending after `since`.
    void IOutageList(XDateTime since);
    // Appended when up is later than the list's start; otherwise nothing.
    void AddOutage(XDateTime down, XDateTime up, CRouter* device);
    // Latest down time first.
    void Sort();
    XDateTime GetSince() const { return itsSince; }

protected:
    ~COutageList() override = default;

private:
    XDateTime itsSince;
};
