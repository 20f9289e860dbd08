// The daemon's application object: one instance, made by the process shell
// and kept in gDaemon (as the document handle's CTQDaemonApp) until the
// process ends.
//
// It starts the server core in its initialiser (UTQGlobals::InitGlobals;
// an exception there passes to the shell, which reports it and ends the
// process), runs the one main loop in Run and stops the server core in
// Exit. The loop has three states: awake (the server core and the urgent
// chores run every turn, then the loop waits for work), asleep (a yield
// and the control server's own wait for a client) and quitting (Run
// returns). Quit clears both flags; the loop ends at the end of its
// current turn.
//
// Awake, the wait sits where a fixed yield of a millisecond used to: the
// loop sleeps in poll() on the shared sockets' and the control server's
// descriptors until one is readable, the nearest tick at which any part of
// the server core, a map or the application has work (device timers, name
// lookups, event logs, statistics, urgent chores, a reload), or a signal
// arrives (the handlers also write to a descriptor the wait watches).
// Work that is due gives no wait at all. The wait is never longer than
// kLongestWaitTicks, which stays below the stall that a map's devices
// count as a stopped loop.
//
// Standard error (the console echo of event and debug lines) is written
// once a turn: the loop empties its buffer before it waits, awake or
// asleep, so a line is out before its turn ends while a busy turn's lines
// cost one write between them. The shell makes the buffer (see Run).
//
// Signals: the handlers only raise lock-free flags (NoteSignal); the loop
// looks at them at the end of every turn, writes "sig_term called.",
// "sig_hup called." or "sig_chld called." to the system log, and quits
// for SIGTERM (and SIGINT, which the shell routes the same way in debug
// mode only). SIGHUP and SIGCHLD do nothing else. The first SIGTERM is
// answered at once by NoteSignal itself, whatever the loop is doing: it
// writes "TQ> Stopping: closing N maps and saving the settings." to the
// console and raises the stopping flag, and a start-up map being opened
// is given up at its next record (the flag is the progress steps' stop
// flag while the maps open), with a line in the Debug log and none in the
// event log. A further SIGTERM or Ctrl-C is answered "TQ> Still stopping:
// ..." and changes nothing: the stop goes on and ends the process by
// itself.
//
// It owns the local control server (made after the server core, which it
// may stop again at once when another program holds the preferences, and
// disposed in Exit, which removes its socket file); the loop polls it in
// every turn, awake or asleep. DaemonSleep closes the maps and stops the
// server core and the privileged helper; DaemonWakeUp starts the server
// core again (when that throws, both flags stay clear and the loop ends).
//
// Maps: each time the loop becomes awake it opens the start-up maps, every
// file of the settings folder's "Maps" folder that begins with a map
// file's first record (0xF7 "TQh0"), in the order the file system lists
// them; sub-folders and names beginning with "." are skipped, symbolic
// links followed. A missing "Maps" is filled with the program's own 'Maps'
// resources first; "Maps (Disabled)" is made when missing and never
// opened. A file that cannot be read or opened (and a map that
// OpenMapDocument cannot open) is skipped with the event line
// 'Cannot open map "<name>": <reason>'.
// Reload (the telnet RELOAD command) closes and reopens them all later in
// the same turn, a placeholder map keeping the list from going empty.
//
// Started while another program holds the preferences file's lock (the
// GUI application on the same settings), the daemon does not start its
// server core at all: it starts asleep, and wakes as after "tq-sleep".
//
// The application owns its documents list and every document in it, and
// its urgent chores (each disposed after it ran, or when it threw). An
// exception in a turn is logged (file "source/daemon/CTQDaemonApp", line
// 147 awake, 161 asleep) and the next turn follows. Main thread only,
// apart from NoteSignal.
#pragma once

#include <atomic>

#include "CDirectorOwner.h"
#include "CTQDaemonApp.h"

class CChore;
class CList;
class CLocalServer;
class CTQMapDoc;
class CTQMapDocument;
class XWaitSet;

class CTQDaemonApplication : public CDirectorOwner, public CTQDaemonApp {
public:
    enum SignalKind : SInt32 { kSigTerm, kSigHup, kSigChld, kSignalKinds };
    enum : UInt32 { kLongestWaitTicks = 60 };

    void ITQDaemonApp();
    void Dispose() override;

    void Run();
    // Closes every map, forgets the documents list and stops the server
    // core; copes with a server core that is already stopped.
    void Exit();
    // Clears the awake and sleeping flags: the loop ends after this turn.
    void Quit() override;
    Boolean IsSleeping() const override { return itsSleeping.load() != 0; }
    void DaemonSleep() override;
    void DaemonWakeUp() override;
    CLocalServer* GetLocalServer() const { return itsLocalServer; }
    Boolean IsAwake() const { return itsAwake.load() != 0; }

    // Appends a chore performed at the end of the current turn; asserts it.
    void AssignUrgentChore(CChore* chore);

    // The open documents (each adds and removes itself).
    void AddMapDocument(CTQMapDoc* doc) override;
    void RemoveMapDocument(CTQMapDoc* doc) override;
    void CloseAllDocuments(Boolean forget);
    void CloseAllDocumentsExcept(CTQMapDoc* doc);
    void PollDocuments();
    SInt32 CountDocuments() const;
    // What the loop's wait watches but the signals: the server core's
    // parts, the maps and the control server, with the work due now.
    void AddWaits(XWaitSet& wait);

    // The start-up maps (see above); errors of single files are logged.
    void OpenStartupItems();
    // Asks for a reload, done later in the same turn; two requests in one
    // turn make one reload.
    void Reload() { itsReloadRequested = 1; }
    void DoReloadMaps();

    // The document handle's view of the documents.
    CTQMapDoc* FindDocumentInstance(const unsigned char* name) override;
    CTQMapDoc* FindDocument1(DocTest test, void* data) override;
    void DoForDocuments1(DocFunc function, void* data) override;
    // A new untitled document with an empty map.
    CTQMapDoc* CreateMapDocument() override;
    // The map file as a new document; when reading throws, the half-made
    // document is disposed and the exception passes on.
    CTQMapDoc* OpenMapDocument(XFile* file) override;

    // Async-signal-safe: raises the flag of one signal for the loop, and
    // once the daemon is stopping answers SIGTERM on standard error.
    static void NoteSignal(SignalKind kind);
    // Writes the log line of each raised flag and quits for SIGTERM; the
    // loop calls it after every turn.
    void HandleSignals();

protected:
    ~CTQDaemonApplication() override = default;

private:
    void PerformUrgentChores();
    // Sleeps until something has work (see above).
    void WaitForWork();
    // Empties the signal counter after a wait it ended.
    static void DrainSignalCounter();
    // Writes what standard error holds.
    static void FlushConsole();
    // Opening the start-up maps as the loop wakes; an error is logged.
    void OpenStartupItemsLogged();
    CTQMapDocument* MakeDocument();
    // The list's document at the 1-based index.
    CTQMapDoc* NthDocument(SInt32 index) const;

    CList* itsDocuments = nullptr;
    CList* itsUrgentChores = nullptr;
    // The application that takes the urgent chores of the layers below.
    static CTQDaemonApplication* cChoreApplication;
    // Read at the top of every turn; Quit may come from a signal's turn.
    std::atomic<SInt32> itsAwake{0};
    std::atomic<SInt32> itsSleeping{0};
    SInt32 itsReloadRequested = 0;
    CLocalServer* itsLocalServer = nullptr;

    static std::atomic<bool> cSignals[kSignalKinds];
    // Written by NoteSignal, so a signal ends the loop's wait; -1 until the
    // first application is made.
    static std::atomic<int> cSignalFd;
    // Raised by the first SIGTERM; a new application clears it.
    static std::atomic<bool> cStopping;
    // The documents list's count, for the signal handler's line.
    static std::atomic<SInt32> cMapCount;
    void CountMaps();
    static_assert(std::atomic<bool>::is_always_lock_free, "signal flags must be lock-free");
    static_assert(std::atomic<SInt32>::is_always_lock_free, "the map count must be lock-free");
};
