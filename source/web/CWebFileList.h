// The files of one web folder, owned, and the folder's name (at most 31
// bytes, compared in any case; the top level's is empty). Owned by the
// CWebFileDatabase.
//
// Files are added from the program's resources and then from "Web Pages";
// CleanUpWebFiles keeps one file per name (the highest version, a file
// without a version above all, the later one of equal versions) and then
// resolves quoted titles into links, templates and redirects.
#pragma once

#include <vector>

#include "CObject.h"

class CWebFile;
class CWebFileDatabase;
struct WebResource;

class CWebFileList : public CObject {
public:
    void IWebFileList(const unsigned char* name);
    void Dispose() override;

    // A new file over the bytes.
    void AddWebFile(const void* data, SInt32 length, const unsigned char* name);
    // A new file from the descriptor (taken); a file that cannot be loaded
    // is not added (false).
    Boolean AddWebFile(int fd, const unsigned char* name);

    CWebFile* FindWebFile(const unsigned char* name) const;
    CWebFile* FindWebFileByTitle(const unsigned char* title) const;
    // The first file whose name begins (any case) with the prefix and ends
    // with ".gif", ".jpg" or ".png".
    Boolean LookupImageName(const unsigned char* prefix, unsigned char* name) const;
    // The named file, or the file it redirects to; false when missing.
    Boolean ObtainWebResource(const unsigned char* name, WebResource* resource) const;
    void CleanUpWebFiles(CWebFileDatabase* database);

    void GetListName(unsigned char* name) const;
    void SetListName(const unsigned char* name);
    Boolean EqualListName(const unsigned char* name) const;
    SInt32 GetFileCount() const { return SInt32(itsFiles.size()); }
    CWebFile* GetNthFile(SInt32 n) const { return itsFiles[size_t(n - 1)]; }

protected:
    ~CWebFileList() override = default;

private:
    void Append(CWebFile* file);
    void SortWebFilesByName();
    void RemoveOldWebFiles();

    Str31 itsName = {0};
    std::vector<CWebFile*> itsFiles;
    SInt32 itsAdded = 0;
};
