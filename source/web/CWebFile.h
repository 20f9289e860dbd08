// One file of a web folder: a page, a picture or any other file the web
// server hands out, with what its directive lines said. Owned by its
// CWebFileList.
//
// A file's bytes are in memory (GetData) or, for a large binary file of the
// "Web Pages" folder, left on disk behind an open descriptor (GetDataFile):
// files of at most 15000 bytes, and HTML and XML files of at most 1 MB,
// which are filled with values when served, are read whole; other files are
// kept open and streamed; an HTML or XML file above 1 MB is not loaded. A
// kept descriptor was opened without following links and checked to be a
// regular file, so nothing a request names ever becomes a path.
//
// HTML files lose their directive lines as they are loaded: a line whose
// first non-blank character is "#", followed at once by a name of letters,
// digits and underscores, blanks or tabs, and a value in double quotes
// (running to the last double quote of the line). "filename", "title",
// "alt_title", "version", "template", "redirect" and "target" take effect;
// lines of other names are removed all the same; a "#" line of another
// shape stays in the text.
#pragma once

#include <string>
#include <vector>

#include "CObject.h"

class CWebFileDatabase;
class CWebFileList;

class CWebFile : public CObject {
public:
    static constexpr UInt32 kNoVersion = 0xFFFFFFFF;
    static constexpr SInt32 kMaxMemoryFile = 15000;
    static constexpr SInt32 kMaxFilledFile = 1 << 20;
    static constexpr SInt32 kMaxNameLength = 63;

    void IWebFile();
    void Dispose() override;

    // Takes the bytes and the name (cut to 63).
    void Load(const void* data, SInt32 length, const unsigned char* name);
    // Takes the descriptor (closed here on failure) of a regular file; false
    // when it cannot be read or is an HTML or XML file above 1 MB.
    Boolean LoadFile(int fd, const unsigned char* name);

    void GetFileName(unsigned char* name) const;
    void GetPageTitle(unsigned char* title) const;
    Boolean IsHtmlFile() const;
    Boolean EqualsFileName(const unsigned char* name) const;
    // Any title, in any case.
    Boolean EqualsPageTitle(const unsigned char* title) const;
    UInt32 GetVersion() const { return itsVersion; }
    // NULL when the file is served from disk.
    const std::string* GetData() const { return itsOnDisk ? nullptr : &itsData; }
    // -1 when the file is in memory.
    int GetDataFile() const { return itsFd; }
    SInt64 GetDataFileSize() const { return itsFileSize; }
    CWebFile* GetTemplateFile() const { return itsTemplateFile; }
    CWebFile* GetRedirectFile() const { return itsRedirectFile; }
    Boolean IsTargetMain() const { return itsTargetMain; }
    SInt32 GetIndexInList() const { return itsIndexInList; }
    void SetIndexInList(SInt32 index) { itsIndexInList = index; }

    // The steps run after a folder is loaded (see CWebFileList).
    void PreprocessHtmlLinks(CWebFileDatabase* database, const unsigned char* folder);
    void PreprocessHtmlTemplate(CWebFileList* list);
    void PreprocessHtmlRedirect(CWebFileList* list, const unsigned char* folder);

protected:
    ~CWebFile() override = default;

private:
    void SetName(const unsigned char* name);
    void PreprocessHtmlMacros();
    // Applies one directive line; false when the line is not one.
    Boolean ApplyDirective(const std::string& line);

    Str63 itsFileName = {0};
    UInt32 itsVersion = kNoVersion;
    std::string itsData;
    Boolean itsOnDisk = FALSE;
    int itsFd = -1;
    SInt64 itsFileSize = 0;
    std::vector<std::string> itsTitles;
    Str63 itsTemplateName = {0};
    Str63 itsRedirectName = {0};
    CWebFile* itsTemplateFile = nullptr;
    CWebFile* itsRedirectFile = nullptr;
    Boolean itsTargetMain = FALSE;
    SInt32 itsIndexInList = 0;
};
