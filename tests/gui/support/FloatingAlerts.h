// The tests' body of the floating notice (the application's own comes
// with its windows): each notice made is kept, with its markup, until the
// test takes them.
#pragma once

#include <string>
#include <vector>

namespace guitest {

// The markup of every notice made since the last call (Mac Roman, as
// given), and disposes of the notices.
std::vector<std::string> TakeFloatingAlerts();

}  // namespace guitest
