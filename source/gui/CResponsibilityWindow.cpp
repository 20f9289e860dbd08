#include "CResponsibilityWindow.h"

#include <utility>

namespace {

CResponsibilityWindow::Window gResponsibilityWindow = nullptr;

}  // namespace

CResponsibilityWindow::Window CResponsibilityWindow::SetWindow(Window window) {
    return std::exchange(gResponsibilityWindow, window);
}

Boolean CResponsibilityWindow::IsAvailable() { return gResponsibilityWindow != nullptr; }

void CResponsibilityWindow::ShowResponsibilityWindow(CUser* user) {
    if (gResponsibilityWindow) gResponsibilityWindow(user);
}
