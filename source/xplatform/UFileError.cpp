#include "UFileError.h"

#include <cstring>

#include "XPlatform.h"

std::string UFileError::Text(SInt32 code) {
    // errno values are small; the positive codes of the stream layer
    // (2049 and up) are not errno values.
    if (code > 1 && code < 2048) return strerror(code);
    switch (code) {
        case -39: return "the file is empty or cut short";
        case kErrFileNotFound: return "it is not there";
        case -49: return "another program has it open for writing";
        case kErrMemFull: return "not enough memory";
        case kErrNotAFile: return "something other than a plain file stands at its path";
        case kErrFileExists: return "something already stands at its path";
        default: return "error " + std::to_string(code);
    }
}
