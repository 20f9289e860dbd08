#include "CTarnDispatcher.h"

#include "CStreamAccessList.h"
#include "CTarnConnection.h"
#include "CTarnEvent.h"
#include "RTQDoc.h"
#include "CTQDaemonApp.h"

void CTarnDispatcher::ITarnDispatcher() { ICollaborator(); }

void CTarnDispatcher::DoTarnEvent(CTarnEvent* event) {
    CTarnConnection* connection = event->GetConnection();
    if (connection != nullptr) connection->KRUnknown(event);
}

Boolean CTarnDispatcher::IsPermittedUser(const unsigned char* user) {
    if (gDaemon == nullptr) return FALSE;
    RTQDoc doc(
        [](RTQDoc candidate, void* data) -> Boolean {
            CStreamAccessList* list = candidate.GetTarnAccessList();
            Boolean readWrite = FALSE;
            return list != nullptr && list->IsPermitted(static_cast<const unsigned char*>(data), &readWrite);
        },
        const_cast<unsigned char*>(user));
    return doc.Exists();
}
