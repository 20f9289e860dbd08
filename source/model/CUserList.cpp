/*
 * Defines the shared recipient list pointer, null until a list is installed.
 */
#include "CUserList.h"

CUserList* gUserList = nullptr;
