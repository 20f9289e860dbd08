/*
 * Holds the single definition of the application pointer, null until a program sets it.
 */
#include "CTQDaemonApp.h"

CTQDaemonApp* gDaemon = nullptr;
