/*
 * Keeps the list of subordinate directors and passes suspending, resuming, closing and disposal
 * down to them. The list exists only while it has entries: AddDirector makes it for the first one
 * and RemoveDirector drops it with the last. Close and Dispose depend on that, taking the first
 * director again and again until the list is gone.
 */
#include "CDirectorOwner.h"

#include "CDirector.h"
#include "CList.h"

void CDirectorOwner::IDirectorOwner(CBureaucrat* supervisor) {
    IBureaucrat(supervisor);
    itsDirectors = nullptr;
    active = FALSE;
}

void CDirectorOwner::Dispose() {
    // Each director leaves the list as it goes (RemoveDirector), and the
    // list goes with the last one.
    while (itsDirectors != nullptr) {
        CDirector* director = static_cast<CDirector*>(itsDirectors->FirstItem());
        if (director == nullptr) {
            CObject::ForgetCObject(&itsDirectors);
            break;
        }
        director->Dispose();
        // A director that did not leave (another supervisor) is dropped
        // here, so the loop always ends.
        if (itsDirectors != nullptr && itsDirectors->FirstItem() == director) RemoveDirector(director);
    }
    CBureaucrat::Dispose();
}

void CDirectorOwner::AddDirector(CDirector* director) {
    if (itsDirectors == nullptr) itsDirectors = New<CList>(&CList::IList);
    itsDirectors->Append(director);
}

void CDirectorOwner::RemoveDirector(CDirector* director) {
    if (itsDirectors == nullptr) return;
    itsDirectors->Remove(director);
    // CDirector also reads a null list as having no subordinates when it decides whether to close
    // itself, so an empty list must not stay behind.
    if (itsDirectors->IsEmpty()) CObject::ForgetCObject(&itsDirectors);
}

void CDirectorOwner::ActivateDirector(CDirector* director) {
    if (itsDirectors) itsDirectors->BringFront(director);
    active = TRUE;
}

void CDirectorOwner::DeactivateDirector(CDirector*) { active = FALSE; }

void CDirectorOwner::Suspend() {
    if (itsDirectors) itsDirectors->DoForEach1([](CObject* obj, void*) { static_cast<CDirector*>(obj)->Suspend(); }, nullptr);
}

void CDirectorOwner::Resume() {
    if (itsDirectors) itsDirectors->DoForEach1([](CObject* obj, void*) { static_cast<CDirector*>(obj)->Resume(); }, nullptr);
}

void CDirectorOwner::Quit() { Close(TRUE); }

Boolean CDirectorOwner::Close(Boolean quitting) {
    // A director that closes disposes itself and so leaves this list through RemoveDirector, which
    // moves the loop on. A refusal stops it there, and the directors closed before it stay closed.
    while (itsDirectors != nullptr) {
        CDirector* director = static_cast<CDirector*>(itsDirectors->FirstItem());
        if (!director->Close(quitting)) return FALSE;
    }
    return TRUE;
}
