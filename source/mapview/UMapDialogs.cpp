/*
 * Keeps the one set of dialogs, built on the first call.
 */
#include "UMapDialogs.h"

UMapDialogs& UMapDialogs::Installed() {
    static UMapDialogs dialogs;
    return dialogs;
}
