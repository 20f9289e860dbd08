// The add-devices dialog's shared report.
#include "CAddDeviceDialog.h"

#include "UStandardAlert.h"

void CAddDeviceDialog::ReportProbeMismatchError(RProbeTypeID type, NodeAddrType kind) {
    Str255 probeName, transport;
    type.GetHumanName(probeName);
    CNodeAddr::GetTransportName(kind, transport);
    UStandardAlert::SetAlertStrings(probeName, transport);
    UStandardAlert::MessageAlert(0, kAlertProbeMismatch);
}
