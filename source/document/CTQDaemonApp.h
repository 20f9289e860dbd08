// The application object as the document handle and the map documents see
// it: the set of open map documents, and the making and opening of new
// ones.
//
// Each program with map documents implements it and installs its one
// instance as gDaemon at start; gDaemon is NULL before that and in every
// other program (unit tests install a fake). The application owns its
// documents: the pointers it hands out stay valid until the document
// closes.
#pragma once

#include "XTypes.h"

class CTQMapDoc;
class XFile;

class CTQDaemonApp {
public:
    typedef Boolean (*DocTest)(CTQMapDoc* doc, void* data);
    typedef void (*DocFunc)(CTQMapDoc* doc, void* data);

    // A map document joins the list as it is made and leaves it as it is
    // disposed; the application keeps the list in the order of joining.
    virtual void AddMapDocument(CTQMapDoc* doc) = 0;
    virtual void RemoveMapDocument(CTQMapDoc* doc) = 0;
    // The open document that the text names, or NULL.
    virtual CTQMapDoc* FindDocumentInstance(const unsigned char* name) = 0;
    // The first open document, in document order, for which test answers
    // true; NULL when none does.
    virtual CTQMapDoc* FindDocument1(DocTest test, void* data) = 0;
    // Calls function for every open document, in document order.
    virtual void DoForDocuments1(DocFunc function, void* data) = 0;
    // A new, empty map document, or NULL when none was made; may throw.
    virtual CTQMapDoc* CreateMapDocument() = 0;
    // The map file opened as a document, or NULL when none was opened; may
    // throw.
    virtual CTQMapDoc* OpenMapDocument(XFile* file) = 0;

    // Sleep and wake, as the local control server asks for them. Asleep,
    // the daemon monitors nothing (its server core is stopped) so another
    // program may use the same settings. Each does nothing when the daemon
    // is already in that state.
    virtual Boolean IsSleeping() const = 0;
    virtual void DaemonSleep() = 0;
    virtual void DaemonWakeUp() = 0;

protected:
    virtual ~CTQDaemonApp() = default;
};

extern CTQDaemonApp* gDaemon;
