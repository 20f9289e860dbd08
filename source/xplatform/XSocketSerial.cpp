#include "XSocketSerial.h"

#include <cstdlib>
#include <cstring>

#include "CArray.h"
#include "XPlatform.h"

char* XSocketSerial::GetDevicePathFromName(XSocketSerial*, const unsigned char* name) {
    XAssert(name[0] > 0);
    char* path = static_cast<char*>(malloc(size_t(name[0]) + 1));
    XThrowIfNULL(path);
    memcpy(path, name + 1, name[0]);
    path[name[0]] = 0;
    return path;
}

CArray* XSocketSerial::EnumDevices() {
    CArray* devices = New<CArray>(&CArray::IArray, SInt32(sizeof(Str255)));
    Str255 entry = {};
    const unsigned char* text = "Unsupported?"_p;
    memcpy(entry, text, size_t(text[0]) + 1);
    try {
        devices->InsertAtEnd(entry);
    } catch (...) {
        CObject::ForgetCObject(&devices);
        throw;
    }
    return devices;
}
