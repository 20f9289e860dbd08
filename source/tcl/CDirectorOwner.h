// A bureaucrat that owns directors and suspends, resumes and closes them
// together: the application object, and every director for its
// subordinates. The list keeps the most recently activated director
// first; it exists only while there is a director.
#pragma once

#include "CBureaucrat.h"

class CDirector;
class CList;

class CDirectorOwner : public CBureaucrat {
public:
    void IDirectorOwner(CBureaucrat* supervisor);
    // Disposes every director and the list first.
    void Dispose() override;

    virtual void AddDirector(CDirector* director);
    virtual void RemoveDirector(CDirector* director);
    virtual void ActivateDirector(CDirector* director);
    virtual void DeactivateDirector(CDirector* director);
    virtual void Suspend();
    virtual void Resume();
    virtual void Quit();
    // Asks the first director to close until none is left (TRUE) or one
    // refuses (FALSE, the rest stay open).
    virtual Boolean Close(Boolean quitting);

    Boolean IsActive() const { return active; }
    void SetActive(Boolean flag) { active = flag; }

protected:
    ~CDirectorOwner() override = default;

    CList* itsDirectors = nullptr;
    Boolean active = FALSE;
};
