// A map with one device on the tests' clocks, the program's event-line
// dispatcher with a recorder of its lines, and the real recipient list as
// gUserList (in place of the map fixture's fake).
#pragma once

#include <string>
#include <vector>

#include "CHandleStream.h"
#include "CInternetDispatcher.h"
#include "CNotifyUserList.h"
#include "CUser.h"
#include "support/LineRecorder.h"
#include "support/MapFixture.h"
#include "XMemory.h"

namespace tqtest {

class NotifyFixture : public MapFixture {
protected:
    void SetUp() override {
        MapFixture::SetUp();
        itsDispatcher = New<CInternetDispatcher>(&CInternetDispatcher::IInternetDispatcher);
        gInternetDispatcher = itsDispatcher;
        itsLines = New<LineRecorder>(&LineRecorder::ICollaborator);
        itsLines->DependUpon(itsDispatcher);
        itsList = New<CNotifyUserList>(&CNotifyUserList::INotifyUserList);
        gUserList = itsList;
        CUser::EndQuietPeriod();
        CUser::SetPagingEnabled(TRUE);
    }
    void TearDown() override {
        gUserList = itsUsers;
        CObject::ForgetCObject(&itsList);
        CObject::ForgetCObject(&itsLines);
        gInternetDispatcher = nullptr;
        CObject::ForgetCObject(&itsDispatcher);
        CUser::EndQuietPeriod();
        CUser::SetPagingEnabled(TRUE);
        MapFixture::TearDown();
    }
    CUser* AddUser(const std::string& name, SInt16 method) {
        CUser* user = itsList->NewUser(MakeP(name).data());
        user->SetNotifyMethod(method);
        itsList->AddUser(user);
        return user;
    }
    // The event lines since the last call, without their time stamps:
    // "kind  text".
    std::vector<std::string> TakeLines() {
        std::vector<std::string> lines;
        for (const std::string& l : itsLines->itsLines) lines.push_back(l.size() > 16 ? l.substr(16) : l);
        itsLines->itsLines.clear();
        for (std::string& l : lines)
            while (!l.empty() && (l.back() == '\r' || l.back() == '\n')) l.pop_back();
        return lines;
    }
    static std::string Text(void (*write)(CStream*, const void*), const void* what) {
        CHandleStream* out = CHandleStream::OpenOutputStream(nullptr, 2048);
        write(out, what);
        Handle h = out->GetStreamHandle();
        std::string text(*h, size_t(XGetHandleSize(h)));
        out->Dispose();
        return text;
    }
    std::string ListXML() const {
        return Text([](CStream* s, const void* l) { static_cast<const CNotifyUserList*>(l)->SaveUserListXML(s); },
                    itsList);
    }
    // The date clock at `seconds` after the fixture's start.
    void AtSecond(UInt32 seconds) { itsTicks.Set(UInt64(seconds) * 60); }
    static Handle NewText(const std::string& text) { return XNewHandle(text.data(), SInt32(text.size())); }

    CInternetDispatcher* itsDispatcher = nullptr;
    LineRecorder* itsLines = nullptr;
    CNotifyUserList* itsList = nullptr;
};

}  // namespace tqtest
