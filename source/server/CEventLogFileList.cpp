/*
 * Defines the shared event-log list pointer, which starts out null.
 */
#include "CEventLogFileList.h"

CEventLogFileList* gEventLogList = nullptr;
