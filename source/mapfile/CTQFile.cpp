// The file of one map document (see CTQFile.h).
#include "CTQFile.h"

#include <cerrno>
#include <vector>

#include "CFileStream.h"
#include "CInternetDispatcher.h"
#include "CTQFileLoader.h"
#include "CTQFileSaver.h"
#include "CTQPrefs.h"
#include "SKForgetObject.h"
#include "UFile.h"
#include "UProgress.h"
#include "UPrintf.h"
#include "UTQFileFormat.h"
#include "XString.h"

namespace {

const unsigned char* const kBackupFolderName = "Old Maps"_p;
// Message 2 of the progress texts: a map is being read.
constexpr SInt16 kProgressLoadingMap = 2;

template <typename... Args>
void DebugLog(const char* format, const Args&... args) {
    // Lines are dropped while there is no dispatcher, so callers need no test of their own.
    if (gInternetDispatcher) gInternetDispatcher->CustomLogPrintf("dbug"_p, format, args...);
}

// Hands back a stream that is not yet open: CTQFileLoader::Load asserts that it arrives closed and
// opens it itself, while SaveExtraInfo opens its own.
CFileStream* NewStreamOn(CDataFile* file) {
    return New<CFileStream>(&CFileStream::IFileStream, file, SInt32(CTQFile::kStreamBufferSize));
}

}  // namespace

void CTQFile::ITQFile() {
    IDataFile();
    itsFormatVersion = kFormatVersion;
    itsCreationDate = XDateTime(XDateTime::kNow);
}

// ---------------------------------------------------------------------------
// Loading and saving

void CTQFile::LoadDocument(RTQDoc doc) {
    Str255 docName, fileName;
    doc.GetName(docName);
    GetName(fileName);
    // Zero stands until the loader has finished, so after a load that throws IsFormatOldVersion()
    // answers true.
    itsFormatVersion = 0;
    UProgress::Start(0, 0, kProgressLoadingMap, docName);
    try {
        // Declared before the loader and so destroyed after it: the loader keeps the bare pointer
        // from stream.Get().
        SKForgetObject stream(NewStreamOn(this));
        SKForgetObject loader(New<CTQFileLoader>(&CTQFileLoader::ITQFileLoader, stream.Get(), fileName));
        loader->Load(doc);
        itsFormatVersion = loader->GetFileFormatVersion();
        itsCreationDate = loader->GetFileCreationDate();
        // Zero seconds counts as no stored date; GetCreationDate() uses the same rule.
        if (itsCreationDate.GetSeconds() == 0) itsCreationDate = FileSystemCreationDate();
    } catch (...) {
        UProgress::End();
        throw;
    }
    UProgress::End();
    if (itsFormatVersion <= 15) LoadExtraInfoFromResourceFork(doc);
}

void CTQFile::SaveDocument(RTQDoc doc) {
    // From here on IsFormatOldVersion() is false, so a caller that wants a backup copy of an old
    // file has to ask before this call.
    itsFormatVersion = kFormatVersion;
    SKForgetObject stream(NewStreamOn(this));
    stream->SetFileCreation(kFileCreator, kFileType);
    SKForgetObject saver(New<CTQFileSaver>(&CTQFileSaver::ITQFileSaver, stream.Get()));
    saver->Save(doc, itsCreationDate);
}

// Works in two passes: a read-only look for the end of the main part, then a safe save that copies
// the old bytes and rewrites the extras. The nested handlers undo just what had been begun,
// innermost first.
void CTQFile::SaveExtraInfo(RTQDoc doc) {
    try {
        // Only a file whose main part can be found is touched at all.
        SInt32 end = 0;
        {
            // This scope ends the reading stream before the file is opened again for writing.
            SKForgetObject stream(NewStreamOn(this));
            stream->Open(ReadStream);
            try {
                end = UTQFileFormat::FindExtrasOffset(stream.Get());
            } catch (const XPlatform_Exception&) {
                XExceptionCaught(XSOURCE_FILE, __LINE__);
                // A search that fails is treated like one that finds nothing; both leave before
                // the file is opened for writing.
                end = 0;
            }
            stream->Close();
        }
        if (end == 0) {
            DebugLog("Can't save extra info to file. Unrecognized file contents.");
            return;
        }
        Open(kReadWritePermission);
        XFile oldFile;
        try {
            // Outside the inner try: if the safe save cannot begin, the file is closed but
            // EndSafeSave is not called for it.
            BeginSafeSave(kFileCreator, kFileType, &oldFile);
            try {
                // The whole old file into the new one, whose extras are
                // then written over from the end of its main part.
                CopyOldContents();
                SKForgetObject stream(NewStreamOn(this));
                SKForgetObject saver(New<CTQFileSaver>(&CTQFileSaver::ITQFileSaver, stream.Get()));
                saver->SaveExtrasOnly(doc);
                // Inside the inner try, so a commit that fails also passes through EndSafeSave.
                CommitSafeSave(&oldFile);
            } catch (...) {
                EndSafeSave(&oldFile);
                throw;
            }
        } catch (...) {
            Close();
            throw;
        }
        Close();
    } catch (...) {
        XCatchLog();
    }
}

void CTQFile::CopyOldContents() {
    XAssert(IsSafeSaving());
    // Both forks start at 0, so offsets in the new file match those of the old one and the main
    // part keeps its place.
    itsSafeSaveFork.MoveTo(0);
    itsDataFork.MoveTo(0);
    std::vector<char> buffer(65536);
    for (;;) {
        // Copies in pieces of at most 65536 bytes: a file of 150000 goes over as 65536, 65536 and
        // 18928.
        const SInt32 count = itsSafeSaveFork.Read(buffer.data(), SInt32(buffer.size()));
        if (count <= 0) break;
        // A short write throws, which makes SaveExtraInfo give up the new file rather than commit
        // a truncated one.
        if (itsDataFork.Write(buffer.data(), count) != count) XThrow(EIO);
    }
}

void CTQFile::LoadExtraInfoFromResourceFork(RTQDoc) {
    if (gDebug) gDebug->Printf("This OS does not support resource forks; extra info in resource fork will be ignored.\r");
}

// ---------------------------------------------------------------------------
// Creation date

XDateTime CTQFile::GetCreationDate() {
    if (itsCreationDate.GetSeconds() != 0) return itsCreationDate;
    return FileSystemCreationDate();
}

XDateTime CTQFile::FileSystemCreationDate() {
    XString path(256);
    itsFile.GetFullPath(&path);
    FSSpec where;
    // A path that cannot be resolved gives a default-constructed date instead of an error.
    if (UFile::MakeFSSpec(path.GetCStr(), &where) != 0) return XDateTime();
    return UFile::GetFileCreationDate(&where);
}

// ---------------------------------------------------------------------------
// Backup copies

Boolean CTQFile::GetBackupFolder(XFile* folder) {
    XAssert(folder);
    if (!gPrefs) return FALSE;
    try {
        gPrefs->GetPrefFolderItem(kBackupFolderName, folder);
        return folder->LocateDirectory(TRUE);
    } catch (...) {
        XCatchLog();
        return FALSE;
    }
}

void CTQFile::SaveDocumentBackupCopy() {
    Str255 name;
    GetName(name);
    const unsigned char* shownName = name;
    XFile folder;
    if (!GetBackupFolder(&folder)) {
        DebugLog("Can't locate backup folder to save backup copy of \"%#s\".", shownName);
        return;
    }
    Str255 status;
    // Format appends to the Pascal string, so its length byte must be 0 first.
    status[0] = 0;
    // Typographic quotes, 0xD2 and 0xD3 in Mac Roman.
    UPrintf::Format(UPrintf::AppendToPString, status,
                    "Saving backup copy of \xD2%#s\xD3 in \xD2Topowatcher Settings:Old Maps\xD3 folder.", shownName);
    UProgress::StatusStart(status);
    try {
        XFile copy(&folder, name);
        // A name already there gets a numbered variant; the copy itself is
        // made exclusively, so a name taken meanwhile fails rather than
        // being overwritten.
        copy.GenerateUniqueFileName();
        XString from(256), to(256);
        itsFile.GetFullPath(&from);
        copy.GetFullPath(&to);
        FSSpec source, target;
        OSErr err = UFile::MakeFSSpec(from.GetCStr(), &source);
        if (err == 0) {
            // For the target, "not found" is the wanted answer and the only one that leads to the
            // copy. A result of 0 means the name exists and becomes a duplicate-name error; other
            // errors pass on unchanged.
            err = UFile::MakeFSSpec(to.GetCStr(), &target);
            if (err == kErrFileNotFound) err = UFile::CopyFile(&source, &target);
            else if (err == 0) err = kErrDuplicateName;
        }
        XThrowIfError(err);
        DebugLog("Saved backup copy of \"%#s\" in \"Topowatcher Settings:Old Maps\" folder.", shownName);
    } catch (...) {
        // Nothing is rethrown, so StatusEnd below runs on both paths and the caller carries on
        // without a backup.
        XCatchLog();
        DebugLog("An error occurred while attempting to save backup copy of \"%#s\".", shownName);
    }
    UProgress::StatusEnd();
}
