/*
 * Keeps a list of map files in step with the running and disabled folders and carries out clients'
 * commands on them. The list is filled from both folders at the start; after that a command finds
 * its entry by file id, acts on the file or its open document, and then brings the entry up to
 * date. An entry's running flag decides in which folder its file is looked for. When a move
 * between folders finds the name taken, the file already there is renamed and, if the list knows
 * it, the dependents are told.
 */
#include "CTarnOpenFileList.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "CStream.h"
#include "CTQDaemonApp.h"
#include "CTQPrefs.h"
#include "CTarnConnection.h"
#include "CTarnEvent.h"
#include "CTarnUpdate.h"
#include "RTQDoc.h"
#include "UString.h"
#include "USharedAccess.h"
#include "XFile.h"
#include "XPlatform.h"

namespace {

// AddFile counts this up before use, so the first file gets 1 and 0 stays free to mean no entry.
// It starts afresh in each run, so a client can't keep a file id across a restart.
UInt32 gNextFileID = 0;

// Pascal strings, the length in front: "Maps (Disabled)" has 15 characters, hence 0x0F. A hex
// escape swallows every hex digit after it and ends here only because M is not one; a name
// starting with A to F would need its literal split.
const unsigned char kRunningMapsFolder[] = "\x04Maps";
const unsigned char kDisabledMapsFolder[] = "\x0FMaps (Disabled)";
const unsigned char kDeletedMapsFolder[] = "\x0EMaps (Deleted)";

// GetEventType masks off the low 16 bits, so 0x40005 and 0x40007 are both of type 0x40000.
constexpr TarnEventCode kAddFileUpdate = 0x40005;
constexpr TarnEventCode kRenameFileUpdate = 0x40007;

std::string PathOf(const XFile& file) {
    XString path(256);
    file.GetFullPath(&path);
    return std::string(path.GetCStr());
}

// What stands at the path itself, a link not followed.
Boolean Occupied(const XFile& file) {
    // Because the link itself is examined, a link whose target is gone still counts as occupying
    // the name. Any lstat error reads as free, so the move that follows must itself refuse to
    // replace.
    struct stat info;
    return lstat(PathOf(file).c_str(), &info) == 0;
}

Boolean IsRegularFile(const XFile& file) {
    struct stat info;
    // A symbolic link to a map is not a regular file here, so links are neither listed nor moved.
    return lstat(PathOf(file).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// A move that never replaces what stands at the target. Throws -43 when
// the source is gone, -48 when the target appeared, or the system's error.
void MoveNoReplace(const XFile& from, const XFile& to) {
    std::string source = PathOf(from), target = PathOf(to);
    // The check and the rename are one step, so a file that appears after a caller's Occupied test
    // is still not overwritten.
    if (renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return;
    // Saved at once, since the calls below set errno again.
    SInt32 err = errno;
    if (err == EINVAL || err == ENOSYS) {
        // A file system that cannot refuse in the same step: link, then
        // drop the old name; link never replaces either.
        if (link(source.c_str(), target.c_str()) == 0) {
            if (unlink(source.c_str()) == 0) return;
            err = errno;
            // The old name could not be dropped, so the new one is taken back and the file doesn't
            // stay under two names. err already holds the reason, which this call could otherwise
            // change.
            unlink(target.c_str());
        } else {
            err = errno;
        }
    }
    XThrow(XNormalizeError(UInt32(err)));
}

Boolean LocateMapsFolder(const unsigned char* name, XFile* folder) {
    if (gPrefs == nullptr) return FALSE;
    gPrefs->GetPrefFolderItem(name, folder);
    // A link or a file planted where the folder belongs is refused.
    return USharedAccess::MakeFolder(folder, USharedAccess::FolderMode()) == 0 && folder->IsDirectory();
}

// The open map whose main graph has the id; none for 0 or a map without
// a graph.
RTQDoc DocumentOf(UInt32 documentID) {
    if (documentID == 0 || gDaemon == nullptr) return RTQDoc();
    return RTQDoc(
        [](RTQDoc doc, void* data) -> Boolean {
            return doc.GetMainGraph() != nullptr && doc.GetUniqueGraphID() == *static_cast<UInt32*>(data);
        },
        &documentID);
}

// 0 means that no map with a graph is open on the file; FixRunningMapList takes that as the sign
// to move it out of the running folder.
UInt32 DocumentIDOf(const XFile& file) {
    if (gDaemon == nullptr) return 0;
    RTQDoc doc(&file);
    return doc.Exists() && doc.GetMainGraph() != nullptr ? doc.GetUniqueGraphID() : 0;
}

// "f" and one to eight hexadecimal digits, nothing else; 0 otherwise,
// which no entry has.
UInt32 ParseFileID(const unsigned char* text) {
    // The length counts the f, so 2 to 9 means one to eight digits, which fit 32 bits without
    // overflow.
    if (text[0] < 2 || text[0] > 9 || text[1] != 'f') return 0;
    UInt32 id = 0;
    for (SInt32 i = 2; i <= text[0]; i++) {
        unsigned char ch = text[i];
        UInt32 digit;
        if (ch >= '0' && ch <= '9')
            digit = ch - '0';
        else if (ch >= 'a' && ch <= 'f')
            digit = ch - 'a' + 10;
        else if (ch >= 'A' && ch <= 'F')
            digit = ch - 'A' + 10;
        else
            return 0;
        // For "f1A" the id goes from 0 to 1 and then to 1 * 16 + 10 = 26. Leading zeros are
        // accepted, so "f01" names the same file as "f1".
        id = id * 16 + digit;
    }
    return id;
}

// Writes lower-case digits: 26 becomes "f1a", which ParseFileID reads back as 26.
void MakeFileID(UInt32 id, unsigned char* text) { UString::Printf(text, "f%lx", id); }

// The names of a folder's regular files, in byte order.
class MapFileLister : public XFileVisitor {
public:
    MapFileLister() {
        itsSkipAliases = 1;
        itsSkipInvisible = 1;
        itsSkipDirectories = 1;
    }
    Boolean Visit(XFile* file) override {
        Str255 name;
        file->GetName(name);
        // What an interrupted safe save left, or one under way, is no map.
        if (!IsRegularFile(*file) || XFile::IsTemporaryFileName(UString::PToStd(name).c_str())) return FALSE;
        itsNames.push_back(UString::PToStd(name));
        return FALSE;
    }
    std::vector<std::string> itsNames;
};

void TellFailure(CTarnConnection* c, CTarnEvent* event, SInt32 error) {
    char text[64];
    snprintf(text, sizeof text, "An error occurred. (%ld)", long(error));
    c->KRMessageC(event, kTarnRespFailed, text);
}

}  // namespace

// ---------------------------------------------------------------------------
// Building

void CTarnOpenFileList::ITarnOpenFileList() {
    // The order matters. The update must exist before FixRunningMapList, whose moves may broadcast
    // a rename, and both halves of the list must be built so that the renamed disabled file is
    // found in it.
    ITarnListener();
    BuildMapList(TRUE);
    BuildMapList(FALSE);
    FixRunningMapList();
}

void CTarnOpenFileList::BuildMapList(Boolean running) {
    XFile folder;
    // A folder that can't be had leaves its half of the list empty; the other half is still built.
    if (!(running ? GetRunningMapsFolder(&folder) : GetDisabledMapsFolder(&folder))) {
        gDebug->Printf(running ? "Can't locate running maps folder.\r" : "Can't locate disabled maps folder.\r");
        return;
    }
    MapFileLister lister;
    folder.DoForFiles(&lister);
    // Byte order puts "B" before "a". File ids are handed out in this order, so unchanged folders
    // give the same ids at the next start.
    std::sort(lister.itsNames.begin(), lister.itsNames.end());
    for (const std::string& text : lister.itsNames) {
        Str255 name;
        UString::CtoPcopy(text.c_str(), name);
        // The document is looked up now, so maps meant to count as running must be open before
        // this list is built.
        AddFile(name, running, running ? DocumentIDOf(XFile(&folder, name)) : 0);
    }
}

void CTarnOpenFileList::FixRunningMapList() {
    for (SInt32 i = GetFileCount(); i >= 1; i--) {
        TarnFileEntry& entry = itsFiles[size_t(i - 1)];
        if (!entry.running || entry.documentID != 0) continue;
        try {
            // The move may rename another entry but adds and removes none, so the reference stays
            // valid.
            MoveToDisabledMapsFolder(entry.name);
            // Set only after the move. While this entry still counts as running, ReportRename,
            // searching the disabled entries for the same name, can't take it for the older file
            // that had to make room.
            entry.running = FALSE;
            gDebug->Printf("CTarnOpenFileList::FixRunningMapList - fixed up \"%#s\"\r",
                           static_cast<const unsigned char*>(entry.name));
        } catch (...) {
            // Left where it is; the entry still says so.
            XCatchLog();
        }
    }
}

UInt32 CTarnOpenFileList::AddFile(const unsigned char* name, Boolean running, UInt32 documentID) {
    TarnFileEntry entry{++gNextFileID, documentID, {0}, running};
    UString::CopyPString(name, entry.name);
    // Growing the vector may move all entries, so no reference to an entry survives a call of
    // AddFile.
    itsFiles.push_back(entry);
    return entry.fileID;
}

SInt32 CTarnOpenFileList::FindFileEntry(UInt32 id) const {
    // ParseFileID returns 0 for text that is no file id, so bad input ends here as not found.
    if (id == 0) return 0;
    for (SInt32 i = 1; i <= GetFileCount(); i++)
        if (GetNthFile(i).fileID == id) return i;
    return 0;
}

SInt32 CTarnOpenFileList::FindFileName(const unsigned char* name, Boolean running) const {
    // Case is ignored, so "Office" and "office" are one name to the list even where the file
    // system keeps them apart.
    for (SInt32 i = 1; i <= GetFileCount(); i++)
        if (GetNthFile(i).running == running && UString::EqualsCaseInsens(GetNthFile(i).name, name)) return i;
    return 0;
}

Boolean CTarnOpenFileList::FileNameExists(const unsigned char* name) const {
    return FindFileName(name, TRUE) != 0 || FindFileName(name, FALSE) != 0;
}

Boolean CTarnOpenFileList::GetRunningMapsFolder(XFile* folder) { return LocateMapsFolder(kRunningMapsFolder, folder); }
Boolean CTarnOpenFileList::GetDisabledMapsFolder(XFile* folder) { return LocateMapsFolder(kDisabledMapsFolder, folder); }
Boolean CTarnOpenFileList::GetDeletedMapsFolder(XFile* folder) { return LocateMapsFolder(kDeletedMapsFolder, folder); }
void CTarnOpenFileList::MoveWithoutReplacing(const XFile& from, const XFile& to) { MoveNoReplace(from, to); }

// ---------------------------------------------------------------------------
// Listing

void CTarnOpenFileList::WriteFileList(CTarnConnection* connection) {
    // Writes the body only; the reply is neither opened nor closed here.
    WriteBody(connection, [this](CStream* out) {
        out->Printf("<filelist>");
        for (const TarnFileEntry& entry : itsFiles) {
            Str255 id;
            MakeFileID(entry.fileID, id);
            // The name stands between apostrophes in the markup and may hold any of the markup
            // characters, so it is escaped. The id is an f and hex digits and needs no escaping.
            std::string name = EscapedText(entry.name);
            out->Printf("<file id='%#s' name='%s' running='%s'/>", static_cast<const unsigned char*>(id), name.c_str(),
                        entry.running ? "true" : "false");
        }
        out->Printf("</filelist>");
    });
}

void CTarnOpenFileList::DoCmdList(CStream* out) {
    out->Printf("+ CTarnOpenFileList [%lx]\r\n", itsSerial);
    DoCmdListDependents(out, nullptr);
}

// ---------------------------------------------------------------------------
// Commands

SInt32 CTarnOpenFileList::EntryOfCommand(CTarnEvent* event, const char* before, const char* after) {
    Str255 param;
    // GetNthParam asserts, so the command must be known to have a first parameter before it gets
    // here.
    event->GetNthParam(1, param);
    SInt32 index = FindFileEntry(ParseFileID(param));
    // The client is answered here; on 0 the caller just returns, or the command would get two
    // replies.
    if (index == 0) Answer(event->GetConnection(), event, kTarnRespNotFound, before, param, after);
    return index;
}

void CTarnOpenFileList::DoTarnLoadMap(CTarnEvent* event) {
    CTarnConnection* c = event->GetConnection();
    SInt32 index = EntryOfCommand(event, "File '", "' can't be found.");
    if (index == 0) return;
    // Loading a map that already runs is answered as done and changes nothing.
    if (GetNthFile(index).running) {
        c->KROkay(event);
        return;
    }
    Str255 name;
    UString::CopyPString(GetNthFile(index).name, name);
    UInt32 documentID = 0;
    // Error 1 is answered as an unknown format; other errors share one general answer without the
    // number.
    SInt32 result = LoadMapFile(name, &documentID);
    if (result == 0) {
        // The entry may have moved: a running file of the same name was
        // renamed, not removed, so the index stands.
        TarnFileEntry& entry = itsFiles[size_t(index - 1)];
        entry.running = TRUE;
        entry.documentID = documentID;
        // The application has told the map lists of the opened map.
        c->KROkay(event);
    } else if (result == 1) {
        Answer(c, event, kTarnRespUnknownFormat, "File '", name, "' can't be opened. The format is unknown.");
    } else {
        Answer(c, event, kTarnRespFailed, "File '", name, "' can't be opened.");
    }
}

SInt32 CTarnOpenFileList::LoadMapFile(const unsigned char* name, UInt32* documentID) {
    XFile disabled, running;
    if (!GetDisabledMapsFolder(&disabled) || !GetRunningMapsFolder(&running)) return kErrFileNotFound;
    XFile source(&disabled, name), target(&running, name);
    if (!IsRegularFile(source)) return kErrFileNotFound;
    try {
        // Moved before it is opened, so that the document is opened on the path it will keep.
        // MoveBetween renames whatever held the name, never the incoming file, so target still
        // names the right file afterwards.
        MoveToRunningMapsFolder(name);
    } catch (...) {
        XCatchLog();
        return SInt32(XCaughtException());
    }
    RTQDoc doc;
    OSErr result = RTQDoc::OpenFile(&target, &doc);
    // Success without a document or main graph counts as a failure, because the entry needs a
    // graph id for DocumentOf to find the map later.
    if (result == 0 && (!doc.Exists() || doc.GetMainGraph() == nullptr)) result = kErrFileNotFound;
    if (result != 0) {
        try {
            // Puts the file back among the disabled ones. If that fails too it is only logged, and
            // the caller still gets the error from the opening.
            MoveNoReplace(target, source);
        } catch (...) {
            XCatchLog();
        }
        return result;
    }
    *documentID = doc.GetUniqueGraphID();
    return 0;
}

void CTarnOpenFileList::DoTarnKillMap(CTarnEvent* event) {
    CTarnConnection* c = event->GetConnection();
    SInt32 index = EntryOfCommand(event, "File '", "' can't be found.");
    if (index == 0) return;
    Str255 force = {0};
    // The second parameter is optional and asking for a missing one asserts, hence the count.
    // "TRUE" works as well as "true"; any other text means no force.
    if (event->GetParamCount() >= 2) event->GetNthParam(2, force);
    if (!GetNthFile(index).running) {
        c->KROkay(event);
        return;
    }
    SInt32 result = KillMapFile(index, UString::EqualsCaseInsens(force, "true"_p));
    // The map is still open at this point; the client decides and sends the command again with
    // force to drop the changes.
    if (result == -1) {
        Answer(c, event, kTarnRespDecisionMissing, "Save changes to '", GetNthFile(index).name, "' before closing?");
    } else if (result != 0) {
        TellFailure(c, event, result);
    } else {
        itsFiles[size_t(index - 1)].running = FALSE;
        itsFiles[size_t(index - 1)].documentID = 0;
        c->KROkay(event);
    }
}

// Closes the map and moves its file to the disabled folder, but leaves the entry alone: callers
// clear running and documentID when it returns 0. It returns -1 for unsaved changes without force,
// otherwise an error number.
SInt32 CTarnOpenFileList::KillMapFile(SInt32 index, Boolean force) {
    const TarnFileEntry& entry = GetNthFile(index);
    RTQDoc doc = DocumentOf(entry.documentID);
    if (!doc.Exists()) {
        gDebug->Printf("CTarnOpenFileList::KillMapFile - document can't be found.\r");
        return 0;
    }
    if (doc.GetDirtyBit() && !force) return -1;
    try {
        // Both ends are looked at before the map closes: a file that went
        // away leaves the map open and the error answered.
        XFile running, disabled;
        if (!GetRunningMapsFolder(&running) || !GetDisabledMapsFolder(&disabled)) return kErrFileNotFound;
        if (!IsRegularFile(XFile(&running, entry.name))) return kErrFileNotFound;
        // Closed before the move, so that no open document is left pointing at the old path. A
        // refused close returns with the file still in the running folder.
        OSErr closed = doc.CloseFile();
        if (closed != 0) return closed;
        MoveToDisabledMapsFolder(entry.name);
    } catch (...) {
        XCatchLog();
        return SInt32(XCaughtException());
    }
    return 0;
}

void CTarnOpenFileList::DoTarnSaveMap(CTarnEvent* event) {
    CTarnConnection* c = event->GetConnection();
    SInt32 index = EntryOfCommand(event, "File '", "' can't be found.");
    if (index == 0) return;
    if (!GetNthFile(index).running) {
        Str255 param;
        event->GetNthParam(1, param);
        // Quotes the file id as the client sent it, not the file's name.
        Answer(c, event, kTarnRespFailed, "File '", param, "' is not open.");
        return;
    }
    RTQDoc doc = DocumentOf(GetNthFile(index).documentID);
    OSErr result = doc.Exists() ? doc.SaveFile() : 0;
    // The error is normalized only for the comparison with a missing file; the general message
    // shows the number as SaveFile returned it.
    if (result == 0) {
        c->KROkay(event);
    } else if (XNormalizeError(UInt32(SInt32(result))) == kErrFileNotFound) {
        c->KRMessageC(event, kTarnRespFailed,
                      "Could not save map: Directory non-existent or illegal characters in filename.");
    } else {
        char text[96];
        snprintf(text, sizeof text, "Could not save the map because an error occurred. (%d)", int(result));
        c->KRMessageC(event, kTarnRespFailed, text);
    }
}

void CTarnOpenFileList::DoTarnDeleteMap(CTarnEvent* event) {
    CTarnConnection* c = event->GetConnection();
    SInt32 index = EntryOfCommand(event, "File '", "' can't be found.");
    if (index == 0) return;
    if (GetNthFile(index).running) {
        // Force is given, so unsaved changes are dropped without asking and -1 can't come back. A
        // running map thus travels in two moves, to the disabled folder here and from there to the
        // deleted one.
        SInt32 killed = KillMapFile(index, TRUE);
        if (killed != 0) {
            TellFailure(c, event, killed);
            return;
        }
        // Recorded before the second move, so that if that one fails the list already shows the
        // map as disabled.
        itsFiles[size_t(index - 1)].running = FALSE;
        itsFiles[size_t(index - 1)].documentID = 0;
    }
    try {
        MoveToDeletedMapsFolder(GetNthFile(index).name);
    } catch (...) {
        XCatchLog();
        TellFailure(c, event, XCaughtException());
        return;
    }
    // Done last, because later entries shift down by one and index then no longer means this file.
    itsFiles.erase(itsFiles.begin() + (index - 1));
    c->KROkay(event);
}

void CTarnOpenFileList::DoTarnRenameMap(CTarnEvent* event) {
    CTarnConnection* c = event->GetConnection();
    SInt32 index = EntryOfCommand(event, "File \"", "\" can't be found.");
    if (index == 0) return;
    Str255 newName = {0};
    if (event->GetParamCount() >= 2) event->GetNthParam(2, newName);
    // Anything longer than a Str255 holds is no legal name either.
    if (event->GetParamCount() < 2 || event->GetNthParamSize(2) > 255 || !XFile::IsLegalFileName(newName)) {
        Answer(c, event, kTarnRespBadParameter, "\"", newName, "\" is not a legal file name.");
        return;
    }
    XFile running, disabled;
    if (!GetRunningMapsFolder(&running) || !GetDisabledMapsFolder(&disabled)) {
        TellFailure(c, event, kErrFileNotFound);
        return;
    }
    // Both folders are checked although the file stays in its own, because loading or closing the
    // map later moves it to the other one. The list catches names that differ only in case, the
    // disk catches items never listed. The entry's own name counts too, so changing "office" to
    // "Office" is refused.
    if (FileNameExists(newName) || Occupied(XFile(&running, newName)) || Occupied(XFile(&disabled, newName))) {
        Answer(c, event, kTarnRespBadParameter, "A file named \"", newName, "\" already exists.");
        return;
    }
    TarnFileEntry& entry = itsFiles[size_t(index - 1)];
    RTQDoc doc = entry.running ? DocumentOf(entry.documentID) : RTQDoc();
    SInt32 result = 0;
    if (doc.Exists()) {
        // The document renames its file and tells the map lists.
        result = doc.RenameFile(newName);
    } else {
        try {
            MoveNoReplace(XFile(entry.running ? &running : &disabled, entry.name),
                          XFile(entry.running ? &running : &disabled, newName));
        } catch (...) {
            XCatchLog();
            result = XCaughtException();
        }
    }
    if (result != 0) {
        TellFailure(c, event, result);
        return;
    }
    // Reached only once the file has its new name, so a failed rename leaves the entry matching
    // the disk.
    UString::CopyPString(newName, entry.name);
    c->KROkay(event);
}

void CTarnOpenFileList::DoTarnExportMap(CTarnEvent* event) {
    CTarnConnection* c = event->GetConnection();
    SInt32 index = EntryOfCommand(event, "File \"", "\" can't be found.");
    if (index == 0) return;
    // What is sent is the file on disk, so unsaved changes in a running map are not part of the
    // export.
    const TarnFileEntry& entry = GetNthFile(index);
    XFile folder;
    if (!(entry.running ? GetRunningMapsFolder(&folder) : GetDisabledMapsFolder(&folder))) {
        TellFailure(c, event, kErrFileNotFound);
        return;
    }
    // Sent as Base64 data in its place among the replies; a file that
    // cannot be opened then gives an empty data reply.
    c->QueueDataSource(event->GetEventID(), entry.name, PathOf(XFile(&folder, entry.name)));
}

void CTarnOpenFileList::UpdateTarnImportMap(const unsigned char* name, unsigned char* id) {
    // The name must be the one ImportMapFile wrote back, which can differ from the one the client
    // asked for. The import itself makes no entry; this call does, as a disabled file.
    UInt32 fileID = AddFile(name, FALSE, 0);
    MakeFileID(fileID, id);
    SendFileUpdate(kAddFileUpdate, fileID, name);
}

void CTarnOpenFileList::SendFileUpdate(TarnEventCode code, UInt32 fileID, const unsigned char* name) {
    Str255 id;
    MakeFileID(fileID, id);
    std::string escaped = EscapedText(name);
    // No cause is given, so the connection whose command led to the change is told like the other
    // dependents.
    CTarnUpdate* update = StartTarnUpdate(code);
    update->AddParam(id);
    // Passed with its length because escaping can outgrow a Pascal string: 255 ampersands become
    // 255 * 5 = 1275 characters.
    update->AddParam(escaped.data(), SInt32(escaped.size()));
    SendTarnUpdate();
}

// ---------------------------------------------------------------------------
// Moves

void CTarnOpenFileList::RenameDestFile(const XFile* folder, const unsigned char* name, Boolean running,
                                       Boolean report) {
    XFile existing(folder, name), unique(folder, name);
    unique.GenerateUniqueFileName();
    Str255 newName;
    unique.GetName(newName);
    // Only files in the running folder are looked up as open documents.
    RTQDoc doc = running && gDaemon != nullptr ? RTQDoc(&existing) : RTQDoc();
    if (doc.Exists()) {
        // An open map keeps saving into its own file under the new name.
        OSErr err = doc.RenameFile(newName);
        // Thrown so that MoveBetween stops before it moves the incoming file onto a name that is
        // still taken.
        if (err != 0) XThrow(err);
    } else {
        MoveNoReplace(existing, unique);
    }
    if (report) ReportRename(name, running, newName);
}

void CTarnOpenFileList::ReportRename(const unsigned char* oldName, Boolean running, const unsigned char* newName) {
    SInt32 index = FindFileName(oldName, running);
    // A file that stood in the folder but was never listed is renamed without an update.
    if (index == 0) return;
    TarnFileEntry& entry = itsFiles[size_t(index - 1)];
    UString::CopyPString(newName, entry.name);
    // The file id stays the same, so clients can match the new name to the file they know.
    SendFileUpdate(kRenameFileUpdate, entry.fileID, newName);
}

void CTarnOpenFileList::MoveBetween(FolderGetter from, FolderGetter to, const unsigned char* name, Boolean report) {
    XFile source, target;
    if (!from(&source) || !to(&target)) XThrow(kErrFileNotFound);
    XFile file(&source, name), moved(&target, name);
    if (!IsRegularFile(file)) XThrow(kErrFileNotFound);
    // The older file gives way and the incoming one keeps its name. Loading "Office" while another
    // "Office" runs gives the running one a unique name, in its document and its entry, and then
    // moves the loaded file in. Comparing the getters tells whether the target is the folder of
    // open maps.
    if (Occupied(moved)) RenameDestFile(&target, name, to == GetRunningMapsFolder, report);
    MoveNoReplace(file, moved);
}

void CTarnOpenFileList::MoveToRunningMapsFolder(const unsigned char* name) {
    MoveBetween(GetDisabledMapsFolder, GetRunningMapsFolder, name, TRUE);
}

void CTarnOpenFileList::MoveToDisabledMapsFolder(const unsigned char* name) {
    MoveBetween(GetRunningMapsFolder, GetDisabledMapsFolder, name, TRUE);
}

// An older deleted file of the name is renamed; nobody lists that folder.
void CTarnOpenFileList::MoveToDeletedMapsFolder(const unsigned char* name) {
    MoveBetween(GetDisabledMapsFolder, GetDeletedMapsFolder, name, FALSE);
}

SInt32 CTarnOpenFileList::ImportMapFile(const std::string& upload, unsigned char* name) {
    // The name goes in as the client's wish and comes out as the name really used, so the buffer
    // must be a full Str255.
    if (!XFile::IsLegalFileName(name)) return -37;
    XFile disabled;
    if (upload.empty() || !GetDisabledMapsFolder(&disabled)) return kErrFileNotFound;
    XFile source(upload.c_str()), target(&disabled, name);
    if (!IsRegularFile(source)) return kErrFileNotFound;
    try {
        // Unlike MoveBetween, here the newcomer takes another name, so an import doesn't rename a
        // map that clients already know.
        if (Occupied(target)) target.GenerateUniqueFileName();
        MoveNoReplace(source, target);
    } catch (...) {
        XCatchLog();
        return XCaughtException();
    }
    target.GetName(name);
    return 0;
}
