/*
 * Passes the application's requests to the framework's event source and to a window's canvas. An
 * SKWindowSystem must exist before its Qt source can answer them, and it installs that source once
 * built.
 */
#include "UWindowSystem.h"

#include "CWindow.h"
#include "XCanvasWindow.h"
#include "XQtEventSource.h"
#include "XWaitSet.h"

Boolean UWindowSystem::HasActivation(const CWindow* window) {
    XCanvasWindow* active = XCanvasWindow::ActiveWindow();
    // GetWindowPtr gives the canvas as an untyped pointer, so identity is compared on that type.
    return window && active && static_cast<void*>(active) == window->GetWindowPtr();
}

void UWindowSystem::SetTakesFocus(CWindow* window, Boolean takes) {
    if (auto* canvas = window ? static_cast<XCanvasWindow*>(window->GetWindowPtr()) : nullptr)
        canvas->SetTakesFocus(takes);
}

void UWindowSystem::Beep() { SysBeep(1); }

void UWindowSystem::WatchDescriptors(const XWaitSet& set) { GetEventSource()->WatchDescriptors(set.GetDescriptors()); }

Boolean UWindowSystem::DescriptorsMayBeReady() { return GetEventSource()->DescriptorsMayBeReady(); }

std::string SKWindowSystem::MissingDisplay() { return XQtEventSource::MissingDisplay(); }

SKWindowSystem::SKWindowSystem(int& argc, char** argv) : itsSource(std::make_unique<XQtEventSource>(argc, argv)) {
    SetEventSource(itsSource.get());
    itsSource->PostQuitOnTermination();
}

// The body runs before itsSource is destroyed, so the framework lets go of the source while it
// still exists.
SKWindowSystem::~SKWindowSystem() { SetEventSource(nullptr); }
