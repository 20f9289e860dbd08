// The floating notices the program shows, read back from their windows.
#pragma once

#include <string>
#include <vector>

class CApplication;

namespace guitest {

// An application over Qt's offscreen platform, for tests of code that
// floats notices (their windows need one), disposed with the scope.
class NoticeApplication {
public:
    NoticeApplication();
    ~NoticeApplication();
    NoticeApplication(const NoticeApplication&) = delete;
    NoticeApplication& operator=(const NoticeApplication&) = delete;

private:
    CApplication* itsApp = nullptr;
};

struct FloatingNotice {
    // The text the notice shows (Mac Roman, its markup taken out).
    std::string text;
    // Its bold stretches, in order, joined by "|".
    std::string bold;
};

// Every floating notice open now, in the window system's order (the
// front one first); their windows are closed.
std::vector<FloatingNotice> TakeFloatingAlerts();

}  // namespace guitest
