// The lines of a resource's text form that say something: line ends LF or
// CR LF, empty lines and those starting with "#" left out.
#pragma once

#include <sstream>
#include <string>
#include <vector>

namespace UResourceText {

inline std::vector<std::string> SignificantLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        lines.push_back(line);
    }
    return lines;
}

}  // namespace UResourceText
