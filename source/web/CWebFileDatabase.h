// Every file the web server hands out, by folder, in memory (one instance,
// gWebFileDatabase, made by the server core before the web server).
//
// Sources, in this order (a later file of a name replaces an earlier one
// unless the earlier has the higher version; see CWebFileList): the
// program's resources of types 'Admi', 'GuHt', 'GuIm', 'PeMp' (the folders
// "admin", "guest", "image", "PerMapHTML"), the same types of the file
// "Topowatcher Install Cache" beside the program when there is one (made
// by CompressExternalWebFiles, with 'TopL' for the top level of "Web
// Pages", which only ExpandExternalWebFiles reads), then the "Web Pages" folder of
// the settings folder: its sub-folders "~AdminHTML", "~GuestHTML",
// "~GuestImages" and "PerMapHTML" add to those four, any other sub-folder
// is a web folder of its own name (one called admin, guest or image in any
// case is loaded as "(admin)" and so on, so it cannot stand in for a
// built-in folder), a file "MIMETYPES" (any case) is the MIME table, and
// the other files make the top level (empty name). When "Web Pages" is
// missing it is made from the built-in files (with 'TopL' for the top
// level) and loaded at once.
//
// "Web Pages" is read through descriptors opened without following links:
// a link, a dot-file or a nested folder in it is skipped, and so is a file
// with other names (a hard link, reported as the writers report one), so a
// link placed there can never publish a file from elsewhere. A request never becomes a
// path: names are only looked up among the files loaded here.
//
// MIME table lines: blanks, an extension of letters and digits, blanks,
// tabs or commas, and a type of letters, digits and "/._-"; "jar"
// (application/zip-compressed) and "ico" (image/bmp) follow the file's
// lines. A type not beginning with "text/" (any case) is binary.
#pragma once

#include <string>
#include <vector>

#include "CObject.h"

class CWebFileList;
class XBundle;
class XFile;

// What ObtainWebResource hands out: pointers into the database (valid until
// the next reload) and the data file's descriptor, which stays the
// database's (callers read it with pread and never close it).
struct WebResource {
    const std::string* data = nullptr;          // NULL when the file is on disk
    const std::string* templateData = nullptr;  // NULL when the page has none
    Str255 title = {0};
    int dataFile = -1;
    SInt64 dataFileSize = 0;
};

class CWebFileDatabase : public CObject {
public:
    // The folder aliases of the built-in folders.
    static constexpr const unsigned char* kAdminFolder = "admin"_p;
    static constexpr const unsigned char* kGuestFolder = "guest"_p;
    static constexpr const unsigned char* kImageFolder = "image"_p;
    static constexpr const unsigned char* kPerMapFolder = "PerMapHTML"_p;

    // Loads everything (ReloadWebFiles).
    void IWebFileDatabase();
    void Dispose() override;

    void ReloadWebFiles();
    void LoadInternalWebFiles();
    void LoadExternalWebFiles();
    // Makes "Web Pages" from the built-in files (nothing when anything of
    // that name exists); failures are logged.
    void ExpandInternalWebFiles();
    // Makes "Web Pages" from the install cache's five types; an existing
    // "Web Pages" is first renamed aside under a new unique name. Throws.
    void ExpandExternalWebFiles(XFile* cacheFile);
    // Packs the four built-in sub-folders of "Web Pages" and its top level
    // into the install cache beside the program (adding to the file);
    // linked folders are left out. Failures are logged.
    void CompressExternalWebFiles();
    void CleanUpWebFiles();

    // "admin", "guest" or "image" in any case: a name no folder of the
    // operator's (nor a map's own folder) may take.
    static Boolean IsBuiltInFolderName(const unsigned char* name);

    CWebFileList* FindWebFileList(const unsigned char* folder) const;
    Boolean HasWebFolder(const unsigned char* folder) const;
    SInt32 GetWebFolderCount() const { return SInt32(itsFolders.size()); }
    void GetNthWebFolder(SInt32 n, unsigned char* name) const;
    class CWebFile* FindWebFile(const unsigned char* folder, const unsigned char* name) const;
    Boolean HasRootFile(const unsigned char* name) const;
    Boolean HasGuestIndexFile() const { return itsHasGuestIndex; }

    Boolean ObtainWebResource(const unsigned char* folder, const unsigned char* name, WebResource* resource) const;
    void ReturnWebResource(const unsigned char* folder, WebResource* resource) const;
    // "/~image/<name>" of the first image whose name begins with the prefix.
    Boolean LookupImagePath(const unsigned char* prefix, unsigned char* path) const;
    // A page of the folder with that title gives its bare name; else a page
    // of "guest" gives "/~guest/<name>".
    Boolean LookupWebPathByTitle(const unsigned char* folder, const unsigned char* title, unsigned char* path,
                                 Boolean* targetMain) const;
    Boolean LookupMimeType(const unsigned char* extension, unsigned char* type, Boolean* binary) const;
    // Replaces the MIME table with the lines of the text.
    void ParseMimeTypes(const std::string& text);
    void PrintWebFileList() const;

protected:
    ~CWebFileDatabase() override = default;

private:
    struct MimeType {
        std::string extension;
        std::string type;
        Boolean binary;
    };

    void DisposeFolders();
    CWebFileList* FolderForName(const unsigned char* name);
    // The files of the folder open as dirfd (closed here); folderPath
    // names it in a refusal's report.
    void LoadFolderFiles(int dirfd, CWebFileList* list, const std::string& folderPath);
    // The four built-in folders' resources of the bundle.
    void LoadBundleFiles(XBundle* bundle);
    // "Web Pages" made whole from the program's resources, or the cache's.
    static void MakeWebPages(XFile* webPages, XFile* cacheFile);

    std::vector<CWebFileList*> itsFolders;
    std::vector<MimeType> itsMimeTypes;
    Boolean itsHasGuestIndex = FALSE;
};

inline CWebFileDatabase* gWebFileDatabase = nullptr;
