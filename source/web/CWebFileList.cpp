/*
 * Holds the CWebFile objects of one folder in a vector, owns them, and answers lookups by name,
 * title or image prefix with a walk from the front. Both AddWebFile forms end in Append, which
 * numbers the files as they come. CleanUpWebFiles then sorts, drops duplicates and lets the
 * survivors resolve their references; it belongs after the adding and before ObtainWebResource,
 * which reads the redirect and template of the file it finds.
 */
#include "CWebFileList.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "CWebFile.h"
#include "CWebFileDatabase.h"
#include "UString.h"

void CWebFileList::IWebFileList(const unsigned char* name) { SetListName(name); }

void CWebFileList::Dispose() {
    for (CWebFile* file : itsFiles) file->Dispose();
    itsFiles.clear();
    CObject::Dispose();
}

void CWebFileList::Append(CWebFile* file) {
    // Numbers start at 1 and keep counting when files are removed, so they give the order of
    // adding, not the position in the vector.
    file->SetIndexInList(++itsAdded);
    itsFiles.push_back(file);
}

void CWebFileList::AddWebFile(const void* data, SInt32 length, const unsigned char* name) {
    CWebFile* file = New<CWebFile>(&CWebFile::IWebFile);
    file->Load(data, length, name);
    Append(file);
}

Boolean CWebFileList::AddWebFile(int fd, const unsigned char* name) {
    CWebFile* file = nullptr;
    try {
        file = New<CWebFile>(&CWebFile::IWebFile);
    } catch (...) {
        // The descriptor is ours from the call on, and no file exists yet to take it over, so it
        // is closed here before the exception goes on.
        close(fd);
        throw;
    }
    if (!file->LoadFile(fd, name)) {
        file->Dispose();
        return FALSE;
    }
    Append(file);
    return TRUE;
}

CWebFile* CWebFileList::FindWebFile(const unsigned char* name) const {
    for (CWebFile* file : itsFiles)
        if (file->EqualsFileName(name)) return file;
    return nullptr;
}

CWebFile* CWebFileList::FindWebFileByTitle(const unsigned char* title) const {
    for (CWebFile* file : itsFiles)
        if (file->EqualsPageTitle(title)) return file;
    return nullptr;
}

Boolean CWebFileList::LookupImageName(const unsigned char* prefix, unsigned char* name) const {
    name[0] = 0;
    for (CWebFile* file : itsFiles) {
        Str255 fileName;
        file->GetFileName(fileName);
        if (!UString::HasPrefixCaseInsens(fileName, prefix)) continue;
        if (UString::HasSuffixCaseInsens(fileName, ".gif"_p) || UString::HasSuffixCaseInsens(fileName, ".jpg"_p) ||
            UString::HasSuffixCaseInsens(fileName, ".png"_p)) {
            UString::CopyPString(fileName, name);
            return TRUE;
        }
    }
    return FALSE;
}

Boolean CWebFileList::ObtainWebResource(const unsigned char* name, WebResource* resource) const {
    CWebFile* file = FindWebFile(name);
    if (file == nullptr) return FALSE;
    // One step only: if the target has a redirect of its own, it is not followed.
    if (file->GetRedirectFile() != nullptr) file = file->GetRedirectFile();
    file->GetPageTitle(resource->title);
    resource->data = file->GetData();
    resource->dataFile = file->GetDataFile();
    resource->dataFileSize = file->GetDataFileSize();
    CWebFile* templ = file->GetTemplateFile();
    resource->templateData = templ != nullptr ? templ->GetData() : nullptr;
    return TRUE;
}

void CWebFileList::SortWebFilesByName() {
    std::stable_sort(itsFiles.begin(), itsFiles.end(), [](CWebFile* a, CWebFile* b) {
        Str255 na, nb;
        a->GetFileName(na);
        b->GetFileName(nb);
        // The shared length is compared first, without case, then the shorter name goes ahead:
        // "map" against "Map.html" ties on 3 bytes, and 3 - 8 = -5 puts "map" first.
        SInt32 order = strncasecmp(reinterpret_cast<const char*>(na + 1), reinterpret_cast<const char*>(nb + 1),
                                   std::min(na[0], nb[0]));
        if (order == 0) order = SInt32(na[0]) - SInt32(nb[0]);
        if (order != 0) return order < 0;
        // Equal names keep the order of adding, by which RemoveOldWebFiles tells the earlier from
        // the later.
        return a->GetIndexInList() < b->GetIndexInList();
    });
}

void CWebFileList::RemoveOldWebFiles() {
    // Neighbours of one name: the lower version goes, the earlier of equal
    // versions too (so the last source loaded wins a tie).
    for (size_t i = itsFiles.size(); i-- > 1;) {
        // Walking from the back, whichever of the pair survives ends up at i - 1, where the next
        // round compares it with i - 2.
        CWebFile* later = itsFiles[i];
        CWebFile* earlier = itsFiles[i - 1];
        Str255 name;
        later->GetFileName(name);
        if (!earlier->EqualsFileName(name)) continue;
        if (later->GetVersion() >= earlier->GetVersion()) {
            earlier->Dispose();
            itsFiles.erase(itsFiles.begin() + SInt32(i - 1));
        } else {
            later->Dispose();
            itsFiles.erase(itsFiles.begin() + SInt32(i));
        }
    }
}

void CWebFileList::CleanUpWebFiles(CWebFileDatabase* database) {
    // Duplicates go before the files resolve their references, as a disposed file must not remain
    // another one's template or redirect target.
    SortWebFilesByName();
    RemoveOldWebFiles();
    for (CWebFile* file : itsFiles) file->PreprocessHtmlLinks(database, itsName);
    for (CWebFile* file : itsFiles) file->PreprocessHtmlTemplate(this);
    for (CWebFile* file : itsFiles) file->PreprocessHtmlRedirect(this, itsName);
}

void CWebFileList::GetListName(unsigned char* name) const { UString::CopyPString(itsName, name); }

void CWebFileList::SetListName(const unsigned char* name) { UString::CopyPString(name, itsName, 31); }

Boolean CWebFileList::EqualListName(const unsigned char* name) const {
    return UString::EqualsCaseInsens(itsName, name);
}
