/*
 * Defines the shared dispatcher pointer, null at program start.
 */
#include "CInternetDispatcher.h"

CInternetDispatcher* gInternetDispatcher = nullptr;
