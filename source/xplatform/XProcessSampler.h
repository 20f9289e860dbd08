// The memory and processor figures of this process and of the machine, as
// the machine statistics sample them.
//
// Sample reads, under the proc folder ("/proc"; tests give a folder of
// their own with the same files): self/status (VmSize, the process's
// address space, and VmRSS, its resident part) and meminfo (MemTotal, and
// MemAvailable, or MemFree from a kernel that gives no MemAvailable); and
// the process's user and system processor times from getrusage. Every
// figure is in 64 bits (bytes and microseconds), so 8 GB or a day of
// processor time is no wrap.
//
// The three sources are read one by one: a source that cannot be read, or
// that lacks a figure, keeps all its figures of the last sample (0 before
// the first) and makes Sample answer false. Nothing is thrown.
#pragma once

#include <string>

#include "XTypes.h"

struct XProcessSample {
    UInt64 processTotal = 0;
    UInt64 processResident = 0;
    UInt64 machineTotal = 0;
    UInt64 machineAvailable = 0;
    UInt64 userMicroseconds = 0;
    UInt64 systemMicroseconds = 0;
};

class XProcessSampler {
public:
    explicit XProcessSampler(std::string folder = "/proc") : itsFolder(std::move(folder)) {}

    void SetFolder(std::string folder) { itsFolder = std::move(folder); }
    // True when every source was read.
    Boolean Sample();
    // The process's and the machine's memory; the processor times.
    Boolean SampleMemory();
    Boolean SampleProcessorTime();
    const XProcessSample& GetSample() const { return itsSample; }

    // The bytes of the line "<name>:" of a /proc text ("VmRSS:  1234 kB":
    // 1234 x 1024; a figure without "kB" counts as bytes); false when no
    // line names it or its figure is no decimal number that fits 64 bits.
    static Boolean ReadFigure(const std::string& text, const char* name, UInt64* bytes);

private:
    Boolean SampleProcess();
    Boolean SampleMachine();

    std::string itsFolder;
    XProcessSample itsSample;
};
