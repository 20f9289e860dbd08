/*
 * Gathers the web server's files into one list per folder and answers lookups by folder, name,
 * title or image prefix from those lists. A reload drops the old lists, takes resources from the
 * program and the install cache, then the files of "Web Pages", and ends with a pass that lets
 * each list work on its pages with the whole database at hand. The order matters, because a later
 * source can replace a file of an earlier one. The same table of built-in folders drives loading,
 * expanding the resources into a "Web Pages" folder and packing that folder back into the cache.
 * Lookups only read what the last reload left.
 */
#include "CWebFileDatabase.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>

#include "CTQPrefs.h"
#include "CWebFile.h"
#include "CWebFileList.h"
#include "UResource.h"
#include "UString.h"
#include "USharedAccess.h"
#include "UWholeFile.h"
#include "XBundle.h"
#include "XFile.h"
#include "XMemory.h"
#include "XString.h"

namespace {

// Ties the three names of a built-in folder together: the resource type in a bundle, the alias
// requests and lookups use, and the directory name on disk. "~GuestHTML" on disk is thus the list
// "guest".
struct BuiltinFolder {
    ResType type;
    const unsigned char* alias;
    const char* folder;  // in "Web Pages"
};

const BuiltinFolder kBuiltins[] = {
    {FourCC("Admi"), CWebFileDatabase::kAdminFolder, "~AdminHTML"},
    {FourCC("GuHt"), CWebFileDatabase::kGuestFolder, "~GuestHTML"},
    {FourCC("GuIm"), CWebFileDatabase::kImageFolder, "~GuestImages"},
    {FourCC("PeMp"), CWebFileDatabase::kPerMapFolder, "PerMapHTML"},
};
// Kept out of kBuiltins, so LoadBundleFiles passes over it; only the expanding and packing code
// uses it.
constexpr ResType kTopLevelType = FourCC("TopL");
constexpr const unsigned char* kWebPagesName = "Web Pages"_p;
constexpr const unsigned char* kInstallCacheName = "Topowatcher Install Cache"_p;
constexpr OSType kInstallCacheCreator = FourCC("tQ!r");
constexpr OSType kInstallCacheType = FourCC("tQic");

// A name read from the folder, as the system's text; false when it cannot
// be one (too long for a file name of a web folder).
Boolean NameFromDisk(const char* utf8, SInt32 max, unsigned char* name) {
    size_t len = strlen(utf8);
    // 255 bytes is the most the disk name may have before conversion; the caller's limit is
    // checked afterwards on the converted text. A name of 63 accented letters can take 126 bytes
    // in UTF-8 and still pass a limit of 63.
    if (len > 255) return FALSE;
    UString::UTF8ToMacRoman(utf8, SInt32(len), name);
    return name[0] > 0 && name[0] <= max;
}

std::string Lower(std::string s) {
    // The cast is needed because tolower is undefined for negative values, which a plain char
    // above 127 can be.
    for (char& c : s) c = char(tolower(static_cast<unsigned char>(c)));
    return s;
}

// A file of "Web Pages" as it may be served: opened without following a
// link and without waiting on a FIFO, a plain file with no other name,
// left blocking for the reads. A hard link is refused as the writers
// refuse one: whoever can write "Web Pages" could otherwise publish any
// file of that file system the daemon can read. -1 for anything else.
int OpenServedFile(int dirfd, const char* name, const std::string& folderPath, off_t* size) {
    int fd = openat(dirfd, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return -1;  // a link (ELOOP), or gone
    struct stat st;
    // The check is made on the open descriptor, not on the name, so it holds for the very file
    // that will be read even if the name is replaced meanwhile. A directory opens without error
    // but is turned away here.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return -1;
    }
    if (st.st_nlink > 1) {
        USharedAccess::ReportRefused("File", (folderPath + "/" + name).c_str(), "it has other names (hard links)");
        close(fd);
        return -1;
    }
    // O_NONBLOCK was only wanted for the open itself; the other status flags are kept.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (size != nullptr) *size = st.st_size;
    return fd;
}

}  // namespace

// ---------------------------------------------------------------------------
// Loading

void CWebFileDatabase::IWebFileDatabase() { ReloadWebFiles(); }

void CWebFileDatabase::Dispose() {
    DisposeFolders();
    CObject::Dispose();
}

// Ends the life of every list, so pointers to lists and files obtained before are dead afterwards.
// The vector is emptied at once so that no lookup can meet a disposed list.
void CWebFileDatabase::DisposeFolders() {
    for (CWebFileList* list : itsFolders) list->Dispose();
    itsFolders.clear();
}

// Finds or makes the list, so that several sources of one alias fill the same list and their files
// can replace one another.
CWebFileList* CWebFileDatabase::FolderForName(const unsigned char* name) {
    CWebFileList* list = FindWebFileList(name);
    if (list != nullptr) return list;
    list = New<CWebFileList>(&CWebFileList::IWebFileList, name);
    itsFolders.push_back(list);
    return list;
}

void CWebFileDatabase::ReloadWebFiles() {
    DisposeFolders();
    itsMimeTypes.clear();
    // Made first, so the top level exists even without files and is folder 1 for GetNthWebFolder.
    FolderForName(""_p);
    LoadInternalWebFiles();
    LoadExternalWebFiles();
    // Must come last: pages may refer to files of folders that are loaded later than their own.
    CleanUpWebFiles();
}

void CWebFileDatabase::LoadInternalWebFiles() {
    if (XBundle::ProgramHasResources()) LoadBundleFiles(XBundle::ApplicationResFile());
    if (gPrefs == nullptr) return;
    XFile cache;
    gPrefs->GetApplFolderItem(kInstallCacheName, &cache);
    // A missing cache is a normal case and is not logged.
    if (!cache.IsFile()) return;
    try {
        XBundle bundle(&cache, "R");
        LoadBundleFiles(&bundle);
    } catch (...) {
        // The failure ends here, so files already loaded stay and the reload goes on with "Web
        // Pages".
        SInt32 err = XCaughtException();
        gDebug->Printf("Error %ld loading web files from resource fork.\r", err);
    }
}

void CWebFileDatabase::LoadBundleFiles(XBundle* bundle) {
    for (const BuiltinFolder& b : kBuiltins) {
        CWebFileList* list = FolderForName(b.alias);
        // The try stands inside the loop: an error in one resource type gives up the rest of that
        // type only, and the next folder is still loaded.
        try {
            SInt16 count = bundle->CountResources(b.type);
            for (SInt16 i = 1; i <= count; i++) {
                Handle h = bundle->GetIndResource(b.type, i);
                if (h == nullptr) continue;
                SInt16 id;
                ResType type;
                Str255 name;
                bundle->GetResInfo(h, &id, &type, name);
                // Files are looked up by name, so a resource without one could not be asked for
                // and is skipped. The handle is released only after its bytes have been passed on.
                if (name[0] > 0) list->AddWebFile(*h, XGetHandleSize(h), name);
                bundle->ReleaseResource(h);
            }
        } catch (...) {
            SInt32 err = XCaughtException();
            gDebug->Printf("Error %ld loading web files from resource fork.\r", err);
        }
    }
}

void CWebFileDatabase::LoadFolderFiles(int dirfd, CWebFileList* list, const std::string& folderPath) {
    // On success the stream owns dirfd, which stays usable for openat until closedir closes it.
    // Only on failure must it be closed by hand.
    DIR* dir = fdopendir(dirfd);
    if (dir == nullptr) {
        close(dirfd);
        return;
    }
    while (struct dirent* entry = readdir(dir)) {
        // Dot-files (and "." and "..") are never served.
        if (entry->d_name[0] == '.') continue;
        Str255 name;
        if (!NameFromDisk(entry->d_name, CWebFile::kMaxNameLength, name)) continue;
        // Opens by the raw disk name, since the converted one need not spell the same bytes; the
        // converted name is what the file is listed under.
        int fd = OpenServedFile(dirfd, entry->d_name, folderPath, nullptr);
        if (fd >= 0) list->AddWebFile(fd, name);
    }
    closedir(dir);
}

void CWebFileDatabase::LoadExternalWebFiles() {
    if (gPrefs == nullptr) return;
    XFile webPages;
    try {
        gPrefs->GetPrefFolderItem(kWebPagesName, &webPages);
    } catch (...) {
        XCatchLog();
        return;
    }
    // A link counts as present even if it leads nowhere, so nothing is made in its place; the open
    // below then refuses it.
    if (!webPages.Exists() && !webPages.IsSymbolicLink()) ExpandInternalWebFiles();
    XString path("");
    webPages.GetFullPath(&path);
    int top = open(path.GetCStr(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (top < 0) {
        gDebug->Printf("Error %ld loading web files from \"%#s\"\r", SInt32(errno), kWebPagesName);
        return;
    }
    DIR* dir = fdopendir(top);
    if (dir == nullptr) {
        close(top);
        return;
    }
    while (struct dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        struct stat st;
        // Looks at the entry itself, so a link is neither directory nor regular file and falls
        // through both branches. The result only chooses the branch; the opens below check the
        // kind again.
        if (fstatat(top, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            Str255 alias;
            if (!NameFromDisk(entry->d_name, 31, alias)) continue;
            // A folder "Guest" becomes "(Guest)". The real built-in directories begin with "~" or
            // are "PerMapHTML", so they do not come in here.
            if (IsBuiltInFolderName(alias)) {
                Str255 named;
                UString::Printf(named, "(%#s)", alias);
                UString::CopyPString(named, alias, 31);
            }
            // The comparison is exact, including case: "~GuestImages" gets the alias "image",
            // while "~guestimages" stays a folder of its own name.
            for (const BuiltinFolder& b : kBuiltins)
                if (strcmp(entry->d_name, b.folder) == 0) UString::CopyPString(b.alias, alias);
            int sub = openat(top, entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub < 0) continue;
            LoadFolderFiles(sub, FolderForName(alias), std::string(path.GetCStr()) + "/" + entry->d_name);
        } else if (S_ISREG(st.st_mode)) {
            Str255 name;
            if (!NameFromDisk(entry->d_name, CWebFile::kMaxNameLength, name)) continue;
            off_t size = 0;
            int fd = OpenServedFile(top, entry->d_name, path.GetCStr(), &size);
            if (fd < 0) continue;
            // The table is read and closed here, not added to the top level. If the folder holds
            // the name in two spellings, the one read last wins, since each parse replaces the
            // table.
            if (Lower(entry->d_name) == "mimetypes") {
                std::string text;
                if (size <= CWebFile::kMaxFilledFile) {
                    text.resize(size_t(size));
                    ssize_t n = pread(fd, text.data(), text.size(), 0);
                    // A failed read gives an empty text, which still leaves the "jar" and "ico"
                    // entries. A table above 1 MB is not parsed at all.
                    text.resize(n > 0 ? size_t(n) : 0);
                    ParseMimeTypes(text);
                }
                close(fd);
                continue;
            }
            FolderForName(""_p)->AddWebFile(fd, name);
        }
    }
    closedir(dir);
}

void CWebFileDatabase::ExpandInternalWebFiles() {
    // Without resources there is nothing to fill the folder with, so none is made.
    if (gPrefs == nullptr || !XBundle::ProgramHasResources()) return;
    try {
        XFile webPages;
        gPrefs->GetPrefFolderItem(kWebPagesName, &webPages);
        if (webPages.Exists() || webPages.IsSymbolicLink()) return;
        MakeWebPages(&webPages, nullptr);
    } catch (...) {
        SInt32 err = XCaughtException();
        gDebug->Printf("Error %ld making the folder \"%#s\"\r", err, kWebPagesName);
    }
}

// A null cacheFile means the program's own resources; otherwise all types come from that file.
// Errors pass to the caller, who decides whether to log them.
void CWebFileDatabase::MakeWebPages(XFile* webPages, XFile* cacheFile) {
    // Filled under a temporary name: "Web Pages" appears only whole.
    UWholeFile::MakeFilledFolder(webPages, [cacheFile](XFile* partial) {
        auto expand = [cacheFile](ResType type, XFile* folder) {
            if (cacheFile != nullptr)
                UResource::ExpandIntoDirectory(cacheFile, type, folder);
            else
                UResource::ExpandIntoDirectory(type, folder);
        };
        expand(kTopLevelType, partial);
        for (const BuiltinFolder& b : kBuiltins) {
            XFile sub(partial, b.folder);
            // The directory has to exist before its files are written, and is made even if its
            // type has no resources.
            sub.CreateDirectory();
            expand(b.type, &sub);
        }
    });
}

void CWebFileDatabase::ExpandExternalWebFiles(XFile* cacheFile) {
    XAssertText(gPrefs, "gPrefs");
    XFile webPages;
    gPrefs->GetPrefFolderItem(kWebPagesName, &webPages);
    if (webPages.Exists() || webPages.IsSymbolicLink()) {
        // The unique name is worked out on a copy, so webPages still points at the existing folder
        // when it is renamed.
        XFile aside(webPages);
        aside.GenerateUniqueFileName();
        Str255 name;
        aside.GetName(name);
        webPages.Rename(name);
        // Fetched anew so that the new folder gets the plain name, whatever the rename did to the
        // object. If making it fails, the old folder remains under its new name.
        gPrefs->GetPrefFolderItem(kWebPagesName, &webPages);
    }
    MakeWebPages(&webPages, cacheFile);
}

void CWebFileDatabase::CompressExternalWebFiles() {
    XAssertText(gPrefs, "gPrefs");
    try {
        XFile webPages, cache;
        gPrefs->GetPrefFolderItem(kWebPagesName, &webPages);
        gPrefs->GetApplFolderItem(kInstallCacheName, &cache);
        // What the loader would never read is never packed either: a
        // linked "Web Pages" or sub-folder could carry any file of the
        // system into the cache, and from there onto the web.
        if (webPages.IsSymbolicLink() || !webPages.IsDirectory()) XThrow(kErrFileNotFound);
        for (const BuiltinFolder& b : kBuiltins) {
            XFile sub(&webPages, b.folder);
            // A missing or linked sub-folder is passed over and the others are still packed,
            // whereas a bad "Web Pages" ends the whole run through the catch below.
            if (sub.IsSymbolicLink() || !sub.IsDirectory()) continue;
            UResource::FlattenDirectory(&sub, b.type, &cache, kInstallCacheCreator, kInstallCacheType);
        }
        UResource::FlattenDirectory(&webPages, kTopLevelType, &cache, kInstallCacheCreator, kInstallCacheType);
    } catch (...) {
        SInt32 err = XCaughtException();
        gDebug->Printf("FlattenDirectory failed: err = %ld\r", err);
    }
}

void CWebFileDatabase::CleanUpWebFiles() {
    for (CWebFileList* list : itsFolders) list->CleanUpWebFiles(this);
    // Remembered here, so code that loads files without ReloadWebFiles must run this step again
    // for HasGuestIndexFile to be right.
    itsHasGuestIndex = FindWebFile(kGuestFolder, "!index.html"_p) != nullptr;
}

// Reads one entry per line: "jpg, image/jpeg" gives extension "jpg", type "image/jpeg" and binary.
// Lines that do not fit are skipped silently, and text after the type is ignored.
void CWebFileDatabase::ParseMimeTypes(const std::string& text) {
    itsMimeTypes.clear();
    size_t pos = 0;
    // The last line sets pos to size + 1, which ends the loop. The empty line between CR and LF is
    // harmless, as it has no extension.
    while (pos <= text.size()) {
        size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        size_t i = 0;
        while (i < line.size() && isspace(static_cast<unsigned char>(line[i]))) i++;
        size_t e = i;
        while (e < line.size() && isalnum(static_cast<unsigned char>(line[e]))) e++;
        // A line starting with a sign, such as "#" or ".jpg", has no extension and is dropped.
        if (e == i) continue;
        size_t t = e;
        while (t < line.size() && (line[t] == ' ' || line[t] == '\t' || line[t] == ',')) t++;
        if (t == e) continue;
        size_t te = t;
        while (te < line.size() &&
               (isalnum(static_cast<unsigned char>(line[te])) || strchr("/._-", line[te]) != nullptr))
            te++;
        if (te == t) continue;
        // The type is cut to 255 because LookupMimeType returns it with a one-byte length.
        MimeType m{line.substr(i, e - i).substr(0, 31), line.substr(t, te - t).substr(0, 255), TRUE};
        m.binary = strncasecmp(m.type.c_str(), "text/", 5) != 0;
        itsMimeTypes.push_back(m);
    }
    // Added last: lookups take the first match, so a "jar" or "ico" line in the text overrides
    // these.
    itsMimeTypes.push_back({"jar", "application/zip-compressed", TRUE});
    itsMimeTypes.push_back({"ico", "image/bmp", TRUE});
}

// ---------------------------------------------------------------------------
// Lookups

Boolean CWebFileDatabase::IsBuiltInFolderName(const unsigned char* name) {
    // "PerMapHTML" is left out because a sub-folder of that name is itself the built-in one and
    // must keep its alias.
    return UString::EqualsCaseInsens(name, kAdminFolder) || UString::EqualsCaseInsens(name, kGuestFolder) ||
           UString::EqualsCaseInsens(name, kImageFolder);
}

CWebFileList* CWebFileDatabase::FindWebFileList(const unsigned char* folder) const {
    for (CWebFileList* list : itsFolders)
        if (list->EqualListName(folder)) return list;
    return nullptr;
}

Boolean CWebFileDatabase::HasWebFolder(const unsigned char* folder) const { return FindWebFileList(folder) != nullptr; }

void CWebFileDatabase::GetNthWebFolder(SInt32 n, unsigned char* name) const {
    name[0] = 0;
    // Counts from 1. A number out of range gives an empty name, which is also the name of the top
    // level, so callers should check the count.
    if (n >= 1 && n <= GetWebFolderCount()) itsFolders[size_t(n - 1)]->GetListName(name);
}

CWebFile* CWebFileDatabase::FindWebFile(const unsigned char* folder, const unsigned char* name) const {
    CWebFileList* list = FindWebFileList(folder);
    return list != nullptr ? list->FindWebFile(name) : nullptr;
}

Boolean CWebFileDatabase::HasRootFile(const unsigned char* name) const { return FindWebFile(""_p, name) != nullptr; }

Boolean CWebFileDatabase::ObtainWebResource(const unsigned char* folder, const unsigned char* name,
                                            WebResource* resource) const {
    *resource = WebResource();
    // The result was cleared first, so an unknown folder leaves null pointers and a descriptor of
    // -1.
    CWebFileList* list = FindWebFileList(folder);
    return list != nullptr && list->ObtainWebResource(name, resource);
}

void CWebFileDatabase::ReturnWebResource(const unsigned char*, WebResource* resource) const {
    *resource = WebResource();
}

Boolean CWebFileDatabase::LookupImagePath(const unsigned char* prefix, unsigned char* path) const {
    path[0] = 0;
    CWebFileList* images = FindWebFileList(kImageFolder);
    Str255 name;
    if (images == nullptr || !images->LookupImageName(prefix, name)) return FALSE;
    // With the prefix "logo" and a file "logo.gif" the path is "/~image/logo.gif".
    UString::Printf(path, "/~%#s/%#s", kImageFolder, name);
    return TRUE;
}

Boolean CWebFileDatabase::LookupWebPathByTitle(const unsigned char* folder, const unsigned char* title,
                                               unsigned char* path, Boolean* targetMain) const {
    path[0] = 0;
    *targetMain = FALSE;
    Str255 name;
    CWebFileList* list = FindWebFileList(folder);
    // The folder's own page wins and needs no path, as its bare name is relative to that folder.
    // Asking for "guest" itself therefore also gives a bare name.
    if (CWebFile* file = list != nullptr ? list->FindWebFileByTitle(title) : nullptr) {
        file->GetFileName(name);
        UString::Printf(path, "%#s", name);
        *targetMain = file->IsTargetMain();
        return TRUE;
    }
    CWebFileList* guest = FindWebFileList(kGuestFolder);
    if (CWebFile* file = guest != nullptr ? guest->FindWebFileByTitle(title) : nullptr) {
        file->GetFileName(name);
        UString::Printf(path, "/~%#s/%#s", kGuestFolder, name);
        *targetMain = file->IsTargetMain();
        return TRUE;
    }
    return FALSE;
}

Boolean CWebFileDatabase::LookupMimeType(const unsigned char* extension, unsigned char* type, Boolean* binary) const {
    type[0] = 0;
    *binary = FALSE;
    std::string ext(reinterpret_cast<const char*>(extension + 1), extension[0]);
    for (const MimeType& m : itsMimeTypes) {
        // strcasecmp stops at a zero byte, so the lengths are compared too; otherwise "gif"
        // followed by a zero byte and more would match "gif".
        if (strcasecmp(m.extension.c_str(), ext.c_str()) != 0 || ext.size() != m.extension.size()) continue;
        type[0] = UInt8(m.type.size());
        memcpy(type + 1, m.type.data(), m.type.size());
        *binary = m.binary;
        return TRUE;
    }
    return FALSE;
}

void CWebFileDatabase::PrintWebFileList() const {
    gDebug->Printf("%ld web lists\r", SInt32(itsFolders.size()));
    for (CWebFileList* list : itsFolders) {
        Str255 folder;
        list->GetListName(folder);
        for (SInt32 n = 1; n <= list->GetFileCount(); n++) {
            CWebFile* file = list->GetNthFile(n);
            Str255 name;
            file->GetFileName(name);
            // The version holds the major number in the upper 16 bits and the minor in the lower:
            // 0x00010002 prints as 1.2, and a file without a version as 65535.65535.
            gDebug->Printf("%#-10s %#-30s %d.%d\r", folder, name, SInt32(file->GetVersion() >> 16),
                           SInt32(file->GetVersion() & 0xFFFF));
        }
    }
}
