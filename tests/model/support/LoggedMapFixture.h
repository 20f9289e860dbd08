// A map model (MapFixture) whose changes go to a real event-line
// dispatcher, installed as gInternetDispatcher, with every line it writes
// kept by a LineRecorder.
#pragma once

#include "CInternetDispatcher.h"
#include "LineRecorder.h"
#include "MapFixture.h"

namespace tqtest {

class LoggedMapFixture : public MapFixture {
protected:
    void SetUp() override {
        MapFixture::SetUp();
        itsDispatcher = New<CInternetDispatcher>(&CInternetDispatcher::IInternetDispatcher);
        gInternetDispatcher = itsDispatcher;
        itsLog = New<LineRecorder>(&LineRecorder::ICollaborator);
        itsLog->DependUpon(itsDispatcher);
        MakeMap();
        itsDispatcher->DependUponInternet(itsMap);
    }
    void TearDown() override {
        CObject::ForgetCObject(&itsMap);
        CObject::ForgetCObject(&itsLog);
        gInternetDispatcher = nullptr;
        CObject::ForgetCObject(&itsDispatcher);
        MapFixture::TearDown();
    }

    CInternetDispatcher* itsDispatcher = nullptr;
    LineRecorder* itsLog = nullptr;
};

}  // namespace tqtest
