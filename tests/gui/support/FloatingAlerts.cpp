#include "support/FloatingAlerts.h"

#include "CFloatingAlertWindow.h"

namespace {

std::vector<std::string> gFloatingAlertMarkup;
std::vector<CFloatingAlertWindow*> gFloatingAlertWindows;

}  // namespace

void CFloatingAlertWindow::IFloatingAlertWindow(CDirectorOwner*, const unsigned char* markupText) {
    XAssertText(markupText != nullptr, "markupText != NULL");
    gFloatingAlertMarkup.emplace_back(reinterpret_cast<const char*>(markupText + 1), markupText[0]);
    gFloatingAlertWindows.push_back(this);
}

std::vector<std::string> guitest::TakeFloatingAlerts() {
    for (CFloatingAlertWindow* w : gFloatingAlertWindows) w->Dispose();
    gFloatingAlertWindows.clear();
    std::vector<std::string> taken;
    taken.swap(gFloatingAlertMarkup);
    return taken;
}
