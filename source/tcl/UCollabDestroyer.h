// Deferred disposal.
//
// A collaborator that must end in reaction to a change of one of its
// providers cannot dispose itself there (the provider's dependent list is
// being walked); it calls DisposeSoon(this), and the next server-core poll
// disposes it through Poll. A collaborator that may be queued and may also
// be disposed directly calls Remove(this) from its own Dispose.
#pragma once

#include "CCollaborator.h"

class CList;

class UCollabDestroyer {
public:
    // Queues the collaborator once; queuing it again only writes a line to
    // the debug output.
    static void DisposeSoon(CCollaborator* aCollab);
    // Disposes every queued collaborator in queue order, including those
    // queued while it runs, and empties the queue.
    static void Poll();
    // Collaborators are waiting for the next Poll.
    static Boolean HasPending();
    // Takes the collaborator out of the queue without disposing it.
    static void Remove(CCollaborator* aCollab);

private:
    // Made on first use and kept until the process ends.
    static CList* cDestructList;
};
