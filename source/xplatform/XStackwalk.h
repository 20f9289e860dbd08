// Stack walks: the return addresses of the calling stack, innermost first,
// written to the debug output or to a line writer.
//
// The addresses are printed in full 64-bit width. When the symbol tool
// (addr2line) is there, an address is followed by its function, file and
// line; otherwise the lines are bare addresses. A thread starts the tool
// once for each object its walks pass through and keeps it running, to
// answer its later walks, until the thread ends.
#pragma once

#include "XTypes.h"

// A sink for the walk's lines. Each line is a length-prefixed string ending
// in a carriage return.
class XStackwalkWriter {
public:
    XStackwalkWriter() = default;
    virtual ~XStackwalkWriter() = default;
    virtual void Write(const unsigned char* line) = 0;
};

class XStackwalk {
public:
    enum { kMaxFrames = 100 };

    // No writer: the lines go to gDebug, between a begin and an end line,
    // as lines the Debug log keeps and the console leaves out (LogOnly):
    // an operator gets the one line that says what failed, not the walk.
    explicit XStackwalk(XStackwalkWriter* writer = nullptr);
    ~XStackwalk();
    XStackwalk(const XStackwalk&) = delete;
    XStackwalk& operator=(const XStackwalk&) = delete;

    // Collects the calling stack (the caller's frame first) and writes it:
    // symbolic when asked and the symbol tool can run, numeric otherwise.
    // A limit above 0 keeps at most that many innermost frames. Nothing
    // happens without gDebug or while this thread is already walking.
    // Thrown exceptions walk without symbols, so that a throw never starts
    // a process.
    void WalkStackToLog(int limit, Boolean withSymbols = TRUE);
    // One line per address with its symbol, from the thread's symbol tools
    // (started when the thread has none for an object). Any failure is
    // logged and cuts the walk short, never passed on.
    void PrintSymbolicResults();
    // One line per address; starts no process.
    void PrintNumericResults();

    SInt32 GetStackSize() const { return itsStackSize; }

    // The symbol tool: used when it exists and everyone may execute it.
    static const char* cSymbolTool;
    // Set while this thread walks. A thread's own walk is what can come
    // back in (an assertion or a throw inside the walk); other threads
    // walk their own stacks undisturbed.
    static thread_local Boolean cReentryBlocked;

private:
    void WriteLine(const unsigned char* line);

    void* itsStack[kMaxFrames];
    SInt32 itsStackSize;
    XStackwalkWriter* itsWriter;
};
