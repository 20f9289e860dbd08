// Another program run as a child and reached through one descriptor.
//
// The descriptor is either the parent's end of a UNIX-domain socket pair
// whose other end is the child's standard input and output, or the master
// side of a pseudo-terminal that is the child's controlling terminal. The
// pair is a byte stream, or keeps message boundaries when asked to (each
// write one message, each read at most one), for children that speak in
// commands and replies. Open texts and descriptors can travel over the
// socket pair together (SendFD, ReceiveFD). A child on a socket pair runs
// in a process group of its own, out of the terminal's job: the terminal's
// signals (Ctrl-C...) reach the program that started it, not the child.
//
// The object owns the descriptor, the buffered stream made over it and the
// duty to reap the child: Close (and the destructor) closes the descriptor,
// which tells a well-behaved child to end, and then waits for the child.
// A child that may not be well behaved is closed with CloseWithin instead,
// which waits on the child's good will only so long and then kills it.
//
// Failures: Open throws the error number when the program cannot be
// examined or the socket pair cannot be made or the fork fails, and
// kErrParam (-50) when the program is not a regular file with an execute
// bit, in both cases before any process starts. A child that cannot start
// its program ends with status 1, so the parent reads end of file. Read,
// Write, SendFD and ReceiveFD report their failures to the system log only
// and return the failed result.
#pragma once

#include <cstdio>

#include "XTypes.h"

class XCoprocess {
public:
    enum { kInvalidDesc = -1 };

    XCoprocess();
    ~XCoprocess();
    XCoprocess(const XCoprocess&) = delete;
    XCoprocess& operator=(const XCoprocess&) = delete;

    // Starts `path` with the argument vector (NULL-terminated, the program's
    // name first) on a socket pair, or on a pseudo-terminal when `usePty`.
    // With `messages` the socket pair keeps message boundaries
    // (SOCK_SEQPACKET). IsOpen() tells whether a child was started.
    void Open(const char* path, const char* const* argv, Boolean usePty, Boolean messages = FALSE);
    void Close();
    // Close, but a child still running `milliseconds` after its end was
    // closed is killed (SIGKILL) and then reaped; 0 kills it at once.
    void CloseWithin(SInt32 milliseconds);
    // Waits until the descriptor has something to read (data, a message or
    // end of file), at most `milliseconds`; false when the time ran out or
    // nothing is open.
    Boolean WaitForInput(SInt32 milliseconds);
    Boolean IsOpen() const { return itsDescriptor != kInvalidDesc; }

    // One read; its result (0 at the child's end, negative on failure).
    SInt32 Read(char* data, UInt32 len);
    // One write, not completed when short.
    void Write(const char* data, UInt32 len);
    // The text without its terminating NUL.
    void Write(const char* cstr);
    // A line-buffered stream over the descriptor, made on first use.
    FILE* GetStream();

    // One message: `str` with its NUL as data, `fd` as a passed descriptor.
    // The caller keeps its own copy of `fd`.
    void SendFD(const char* str, int fd);
    // One message into `str` (at most `maxlen` bytes, the last one made a
    // NUL); the descriptor passed with it, which the caller owns, or -1.
    int ReceiveFD(char* str, int maxlen);

    // The privileged helper answers on its standard output through this
    // object without starting anything: it sets the descriptor directly.
    void SetDescriptor(int fd) { itsDescriptor = fd; }
    int GetDescriptor() const { return itsDescriptor; }
    SInt32 GetCoprocessID() const { return itsCoprocessID; }

private:
    void OpenSocketPair(const char* path, const char* const* argv, Boolean messages);
    void OpenPty(const char* path, const char* const* argv);

    SInt32 itsCoprocessID;
    SInt32 itsDescriptor;
    FILE* itsStream;
};
