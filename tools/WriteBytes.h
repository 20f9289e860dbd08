// Writing a build tool's output file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Writes the bytes as the whole file at the path; false when nothing is to
// be written or the file cannot be written in full.
inline bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    if (bytes.empty()) return false;
    FILE* f = fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return fclose(f) == 0 && ok;
}
