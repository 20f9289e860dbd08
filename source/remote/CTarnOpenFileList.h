// The map files of the server as the administrator who holds the server
// settings editor sees them: opened through the editor (one at most, owned
// by it), it lists the files of the settings folder's "Maps" (running:
// open as maps) and "Maps (Disabled)" (not loaded), and loads, kills,
// saves, deletes (into "Maps (Deleted)"), renames and exports them, and
// takes in the files that KC_importmap brought.
//
// Entries are the regular files of those folders whose names do not begin
// with "."; folders, symbolic links and the leftovers of interrupted safe
// saves are skipped, each folder's names in byte order. Opening the list
// tidies "Maps": a file there that no open map uses moves to the disabled
// folder. Afterwards the list follows only the commands that pass through
// it; a map opened or closed in other ways shows in a list opened later.
//
// Every file has an id "f%lx" from a counter that starts at 1 and is never
// reused in a run, so a file listed twice gets a new id each time. A
// running entry is tied to its map document by the main graph's unique id.
//
// Names from clients must be one legal file name (XFile::IsLegalFileName:
// no "/", not "." or "..", at most 31 bytes) and may not name a file of the
// list (any case) or one in the running or disabled folder; every path is
// that name inside one of the three folders. A move never replaces a file:
// a file of the same name in the target folder is first renamed to a
// unique name (and clients told of the entry's new name, KU_renamefile),
// and a move that finds the file system other than the list expects (a
// file gone, or one that appeared meanwhile) is answered 500 "An error
// occurred. (%d)" with the error, changing nothing more. A running map's
// file that must give way to a loaded one is renamed through its document,
// which keeps saving into its own file.
//
// Every command gets exactly one reply; names in reply texts are escaped.
// Main thread only.
#pragma once

#include <string>
#include <vector>

#include "CTarnListener.h"

class CTarnEvent;
class XFile;

class CTarnOpenFileList : public CTarnListener {
public:
    struct TarnFileEntry {
        UInt32 fileID;
        UInt32 documentID;  // the open map's unique graph id; 0 when none
        Str255 name;
        Boolean running;
    };

    void ITarnOpenFileList();
    void DoCmdList(CStream* out) override;

    // "<filelist>", one "<file id='f..' name='..' running='true|false'/>"
    // per entry in list order, "</filelist>".
    void WriteFileList(CTarnConnection* connection);

    void DoTarnKillMap(CTarnEvent* event);
    void DoTarnLoadMap(CTarnEvent* event);
    void DoTarnSaveMap(CTarnEvent* event);
    void DoTarnDeleteMap(CTarnEvent* event);
    void DoTarnRenameMap(CTarnEvent* event);
    void DoTarnExportMap(CTarnEvent* event);
    // A file KC_importmap placed in the disabled folder joins the list:
    // its id goes into `id` and KU_addfile to the list's connections.
    void UpdateTarnImportMap(const unsigned char* name, unsigned char* id);

    UInt32 AddFile(const unsigned char* name, Boolean running, UInt32 documentID);
    // 1-based index, or 0.
    SInt32 FindFileEntry(UInt32 id) const;
    SInt32 FindFileName(const unsigned char* name, Boolean running) const;
    Boolean FileNameExists(const unsigned char* name) const;
    SInt32 GetFileCount() const { return SInt32(itsFiles.size()); }
    const TarnFileEntry& GetNthFile(SInt32 n) const { return itsFiles[size_t(n - 1)]; }

    // The three folders of the settings folder, made when missing with the
    // daemon's access; false when one cannot be had (a link or a file
    // stands there).
    static Boolean GetRunningMapsFolder(XFile* folder);
    static Boolean GetDisabledMapsFolder(XFile* folder);
    static Boolean GetDeletedMapsFolder(XFile* folder);
    // A move that never replaces what stands at the target: throws -43
    // when the source is gone, -48 when the target is taken, or the
    // system's error.
    static void MoveWithoutReplacing(const XFile& from, const XFile& to);

    // Moves the uploaded file into the disabled folder under `name`, or a
    // unique name made from it when that is taken (the name is changed to
    // it). 0, or the error: -37 for a name that is not one legal file
    // name, -43 when the folder or the upload cannot be had, the system's
    // error of the move. The upload is never left behind in the folder
    // under a name other than the answered one.
    static SInt32 ImportMapFile(const std::string& upload, unsigned char* name);

protected:
    ~CTarnOpenFileList() override = default;

private:
    void BuildMapList(Boolean running);
    void FixRunningMapList();
    // 0, -1 (unsaved changes and no force) or an error.
    SInt32 KillMapFile(SInt32 index, Boolean force);
    SInt32 LoadMapFile(const unsigned char* name, UInt32* documentID);
    // The moves throw the error when the file system is not as expected.
    typedef Boolean (*FolderGetter)(XFile* folder);
    void MoveBetween(FolderGetter from, FolderGetter to, const unsigned char* name, Boolean report);
    void MoveToRunningMapsFolder(const unsigned char* name);
    void MoveToDisabledMapsFolder(const unsigned char* name);
    void MoveToDeletedMapsFolder(const unsigned char* name);
    // Renames an existing file of the folder out of the way; its new name.
    void RenameDestFile(const XFile* folder, const unsigned char* name, Boolean running, Boolean report);
    void ReportRename(const unsigned char* oldName, Boolean running, const unsigned char* newName);
    void SendFileUpdate(TarnEventCode code, UInt32 fileID, const unsigned char* name);
    // The entry the first parameter names, or 0 after answering 404 with
    // the text around the parameter.
    SInt32 EntryOfCommand(CTarnEvent* event, const char* before, const char* after);

    std::vector<TarnFileEntry> itsFiles;
};
