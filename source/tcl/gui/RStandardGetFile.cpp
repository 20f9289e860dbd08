/*
 * Holds the file types and prompt for an open dialog and turns the chosen paths into an XFile or a
 * CFileList. SetFileTypes sorts the type string into a keyword or a list, and Lists, called back
 * by the dialog for a path, branches on that. Both choosers keep SKSystemWindow in an inner block,
 * so it ends before the results are used.
 */
#include "RStandardGetFile.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "RCursor.h"
#include "SKSystemWindow.h"
#include "UString.h"
#include "XQtFileDialog.h"

RStandardGetFile::RStandardGetFile() { itsFileTypes[0] = 0; }

void RStandardGetFile::SetFileTypes(const unsigned char* types) {
    if (types)
        UString::CopyPString(types, itsFileTypes);
    else
        itsFileTypes[0] = 0;
    // Back to a plain list first, so a keyword from an earlier call does not linger. Only a string
    // that is the keyword as a whole switches the mode.
    itsTypeCount = -1;
    itsType = FourCC("????");
    if (UString::EqualsCaseInsens(itsFileTypes, "application"_p)) {
        itsTypeCount = 1;
        itsType = FourCC("APPL");
    } else if (UString::EqualsCaseInsens(itsFileTypes, "quicktimeimage"_p)) {
        itsTypeCount = 1;
        itsType = FourCC("qtif");
    }
}

void RStandardGetFile::SetPrompt(const unsigned char* prompt) {
    itsPrompt.clear();
    if (!prompt || prompt[0] == 0) return;
    char text[UString::kMaxUTF8OfPString + 1];
    // MacRomanToUTF8 returns the byte count, so the text needs no terminator here.
    itsPrompt.assign(text, UString::MacRomanToUTF8(prompt, text));
}

Boolean RStandardGetFile::MatchFileTypeSuffix(const unsigned char* types, OSType creator, OSType type,
                                              const unsigned char* extension) {
    return XFileVisitor::MatchFileTypeSuffix(types, creator, type, extension);
}

// ---------------------------------------------------------------------------
// What the dialog lists

Boolean RStandardGetFile::Lists(const XFile& file) const {
    XFile entry = file;
    // Tested before the type filters, so the user can open folders under any of them.
    if (entry.IsDirectory()) return TRUE;
    if (IsApplicationFileType()) {
        XString path(256);
        entry.GetFullPath(&path);
        struct stat info;
        // stat follows symbolic links, so a link to an executable file is listed. Any one of the
        // owner, group and other execute bits is enough, and a failed stat hides the entry.
        return stat(path.GetCStr(), &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & 0111) != 0;
    }
    if (IsQuickTimeImageFileType()) {
        Str255 ext;
        if (!entry.GetFileExtension(ext) || ext[0] == 0) return FALSE;
        std::string suffix(reinterpret_cast<const char*>(ext + 1), ext[0]);
        // The character is taken as unsigned because tolower is undefined for negative values
        // other than EOF.
        std::transform(suffix.begin(), suffix.end(), suffix.begin(), [](unsigned char c) { return std::tolower(c); });
        std::vector<std::string> images = XQtFileDialog::ImageSuffixes();
        return std::find(images.begin(), images.end(), suffix) != images.end();
    }
    // The folder walk's own filter, so that the dialog and the walks agree.
    struct : XFileVisitor {
        Boolean Visit(XFile*) override { return FALSE; }
    } visitor;
    visitor.itsFileTypes = itsFileTypes[0] ? itsFileTypes : nullptr;
    return visitor.IsFileAllowed(&entry);
}

// ---------------------------------------------------------------------------
// The dialogs

Boolean RStandardGetFile::NavChooseFile(XFile* file, Boolean /*preview*/) {
    RCursor::SetWatchCursor();
    // Done first, so a cancel or an exception from the dialog leaves the file invalid.
    file->SetInvalid();
    std::vector<std::string> paths;
    Boolean chosen;
    {
        SKSystemWindow system;
        chosen = XQtFileDialog::ChooseExisting(FALSE, [this](const char* path) { return Lists(XFile(path)); }, &paths,
                                               itsPrompt.c_str());
    }
    if (!chosen || paths.size() != 1) return FALSE;
    file->SpecifyFile(paths.front().c_str());
    return TRUE;
}

CFileList* RStandardGetFile::ChooseFiles() {
    RCursor::SetWatchCursor();
    std::vector<std::string> paths;
    Boolean chosen;
    {
        SKSystemWindow system;
        chosen = XQtFileDialog::ChooseExisting(TRUE, [this](const char* path) { return Lists(XFile(path)); }, &paths,
                                               itsPrompt.c_str());
    }
    if (!chosen || paths.empty()) return nullptr;
    CFileList* files = New<CFileList>(&CFileList::IFileList);
    try {
        for (const std::string& path : paths) files->AddFile(XFile(path.c_str()));
    } catch (...) {
        // The caller never receives a half-filled list: it is disposed before the exception goes
        // on.
        files->Dispose();
        throw;
    }
    return files;
}
