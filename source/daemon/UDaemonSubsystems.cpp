/*
 * Runs the shared server installation first, then adds the machine statistics to the server core.
 */
#include "UDaemonSubsystems.h"

#include "CMachineStatistics.h"
#include "UServerSubsystems.h"

void UDaemonSubsystems::Install() {
    UServerSubsystems::Install();
    CMachineStatistics::InstallInServerCore();
}
