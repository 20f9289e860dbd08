// What a printing operation writes to a stream, as a string.
#pragma once

#include <functional>
#include <string>

#include "CHandleStream.h"
#include "XMemory.h"

namespace tqtest {

inline std::string Printed(const std::function<void(CStream*)>& print) {
    CHandleStream* out = CHandleStream::OpenOutputStream(nullptr, 256);
    print(out);
    Handle text = out->GetStreamHandle();
    std::string result(*text, size_t(XGetHandleSize(text)));
    CObject::ForgetCObject(&out);  // the text goes with the stream
    return result;
}

}  // namespace tqtest
