/*
 * Holds one served file, in memory or as an open descriptor, and prepares HTML pages for serving.
 * Loading sets the name, reads the bytes and, for HTML, moves directive lines out of the text into
 * fields such as titles, template and redirect. Later the link, template and redirect steps turn
 * titles and names into anchors and pointers to other files, so those files must be loaded by
 * then. IWebFile has to run before all this, as it creates the first title that the directives
 * overwrite and GetPageTitle reads.
 */
#include "CWebFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "CWebFileDatabase.h"
#include "CWebFileList.h"
#include "UScanf.h"
#include "UString.h"

namespace {

// Stands in itsTitles[0] until a #title line replaces it.
const std::string kNoTitle = "THIS PAGE HAS NO #TITLE";

// Compares the last n bytes: for "index.HTML" (10 bytes) and ".html" (5) it starts at byte 6, the
// dot. The length test keeps that start inside the name.
Boolean EndsWithCaseInsens(const unsigned char* name, const char* suffix) {
    size_t n = strlen(suffix);
    if (name[0] < n) return FALSE;
    return strncasecmp(reinterpret_cast<const char*>(name + 1 + name[0] - n), suffix, n) == 0;
}

// out needs max + 1 bytes, and max may be at most 255 to fit the length byte.
void ToFileStr(const std::string& text, unsigned char* out, size_t max) {
    size_t len = std::min(text.size(), max);
    out[0] = UInt8(len);
    memcpy(out + 1, text.data(), len);
}

}  // namespace

// ---------------------------------------------------------------------------
// Loading

void CWebFile::IWebFile() {
    itsTitles.assign(1, kNoTitle);
    UString::CopyPString("!template.html"_p, itsTemplateName);
}

void CWebFile::Dispose() {
    // Only a file streamed from disk still holds a descriptor here; the -1 keeps a second call
    // from closing a number that may be in use again.
    if (itsFd >= 0) close(itsFd);
    itsFd = -1;
    CObject::Dispose();
}

void CWebFile::SetName(const unsigned char* name) { UString::CopyPString(name, itsFileName, kMaxNameLength); }

void CWebFile::Load(const void* data, SInt32 length, const unsigned char* name) {
    SetName(name);
    // A negative length counts as 0; as a size_t it would become a huge one.
    itsData.assign(static_cast<const char*>(data), size_t(std::max<SInt32>(length, 0)));
    if (IsHtmlFile()) PreprocessHtmlMacros();
}

Boolean CWebFile::LoadFile(int fd, const unsigned char* name) {
    // Takes over fd: it is closed on each way out except the streamed one, where Dispose closes
    // it. The name is set first because IsHtmlFile judges by it.
    SetName(name);
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return FALSE;
    }
    // Pages and .xml files are kept in memory whatever their size up to kMaxFilledFile; beyond
    // that they are refused, not streamed.
    Boolean filled = IsHtmlFile() || EndsWithCaseInsens(itsFileName, ".xml");
    if (st.st_size > kMaxMemoryFile && !filled) {
        // Streamed from this descriptor when served.
        itsOnDisk = TRUE;
        itsFd = fd;
        itsFileSize = st.st_size;
        return TRUE;
    }
    if (st.st_size > kMaxFilledFile) {
        close(fd);
        return FALSE;
    }
    std::string bytes(size_t(st.st_size), '\0');
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = pread(fd, bytes.data() + done, bytes.size() - done, off_t(done));
        // pread may return fewer bytes than asked, hence the loop; an interrupted call is simply
        // repeated.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += size_t(n);
    }
    close(fd);
    // A file that shrank while it was read is taken as far as it went.
    bytes.resize(done);
    itsData = std::move(bytes);
    if (IsHtmlFile()) PreprocessHtmlMacros();
    return TRUE;
}

// ---------------------------------------------------------------------------
// Directives

Boolean CWebFile::ApplyDirective(const std::string& line) {
    // TRUE makes the caller drop the line from the page. That includes a well-formed directive
    // with an unknown name; a line of any other shape stays as text.
    size_t i = 0;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) i++;
    if (i >= line.size() || line[i] != '#') return FALSE;
    i++;
    size_t nameStart = i;
    while (i < line.size() && (isalnum(static_cast<unsigned char>(line[i])) || line[i] == '_')) i++;
    if (i == nameStart) return FALSE;
    std::string name = line.substr(nameStart, i - nameStart);
    size_t blanks = i;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) i++;
    if (i == blanks || i >= line.size() || line[i] != '"') return FALSE;
    // The value runs to the last quote on the line, so it may hold quotes itself: #title "The
    // "big" map" gives The "big" map.
    size_t last = line.rfind('"');
    if (last == i) return FALSE;
    std::string value = line.substr(i + 1, last - i - 1);
    for (char& c : name) c = char(tolower(static_cast<unsigned char>(c)));

    Str255 v;
    ToFileStr(value, v, 255);
    if (name == "filename") {
        // This renames the file, so later IsHtmlFile calls go by the new name.
        ToFileStr(value, itsFileName, kMaxNameLength);
    } else if (name == "title") {
        itsTitles[0] = value.substr(0, 255);
    } else if (name == "alt_title") {
        itsTitles.push_back(value.substr(0, 255));
    } else if (name == "version") {
        SInt32 major = 0, minor = 0;
        // Major goes in the upper 16 bits, minor in the lower: "2.5" gives 0x00020005 and "3"
        // gives 0x00030000. Text without a number leaves the version as it was.
        if (UString::Scanf(v, "%ld.%ld", &major, &minor) == 2)
            itsVersion = UInt32(major) << 16 | (UInt32(minor) & 0xFFFF);
        else if (UString::Scanf(v, "%ld", &major) == 1)
            itsVersion = UInt32(major) << 16;
    } else if (name == "template") {
        if (value.empty() || strcasecmp(value.c_str(), "none") == 0)
            itsTemplateName[0] = 0;
        else
            ToFileStr(value, itsTemplateName, kMaxNameLength);
    } else if (name == "redirect") {
        ToFileStr(value, itsRedirectName, kMaxNameLength);
    } else if (name == "target") {
        itsTargetMain = strcasecmp(value.c_str(), "main") == 0;
    }
    return TRUE;
}

void CWebFile::PreprocessHtmlMacros() {
    std::string out;
    out.reserve(itsData.size());
    size_t pos = 0;
    while (pos < itsData.size()) {
        size_t end = itsData.find_first_of("\r\n", pos);
        size_t next = end;
        if (end == std::string::npos) {
            end = next = itsData.size();
        } else {
            next = end + 1;
            // CR followed by LF is one line end, so a dropped directive leaves no stray LF behind.
            if (itsData[end] == '\r' && next < itsData.size() && itsData[next] == '\n') next++;
        }
        // Lines are judged up to 8192 bytes, as the line reader cuts them.
        std::string line = itsData.substr(pos, std::min<size_t>(end - pos, 8192));
        // The line is copied from itsData with its own line end, so text beyond the 8192 bytes
        // judged is kept.
        if (!ApplyDirective(line)) out.append(itsData, pos, next - pos);
        pos = next;
    }
    itsData = std::move(out);
}

// ---------------------------------------------------------------------------
// After loading

void CWebFile::PreprocessHtmlLinks(CWebFileDatabase* database, const unsigned char* folder) {
    // Outside tags, quoted text that is a known page title becomes a link to that page. This is
    // meant to run once per load: the backslashes are removed at the end, and a second run would
    // take the freed quotes for plain ones.
    if (!IsHtmlFile() || itsOnDisk) return;
    std::string& s = itsData;
    Boolean inTag = FALSE;
    auto plainQuote = [&s](size_t i) { return s[i] == '"' && (i == 0 || s[i - 1] != '\\'); };
    for (size_t i = 0; i < s.size(); i++) {
        char c = s[i];
        if (c == '<') inTag = TRUE;
        if (c == '>') inTag = FALSE;
        if (inTag || !plainQuote(i)) continue;
        size_t close = i + 1;
        while (close < s.size() && !plainQuote(close)) close++;
        // A quote without a partner ends the search, but the backslashes below are still removed.
        if (close >= s.size()) break;
        std::string text = s.substr(i + 1, close - i - 1);
        Str255 title, path;
        ToFileStr(text, title, 255);
        Boolean targetMain = FALSE;
        // Longer text was cut in title and could match a page by its first 255 bytes alone, so it
        // is not looked up.
        if (text.size() <= 255 && database->LookupWebPathByTitle(folder, title, path, &targetMain)) {
            std::string anchor = "<A${ATTR}HREF=\"" + std::string(reinterpret_cast<char*>(path + 1), path[0]) + "\"";
            if (targetMain) anchor += " target=\"main\"";
            anchor += ">" + text + "</A>";
            s.replace(i, close - i + 1, anchor);
            // Moves to the end of the anchor, so that the quotes just inserted are not scanned.
            i += anchor.size() - 1;
        } else {
            i = close;
        }
    }
    // An author keeps a literal quote with a backslash before it.
    std::string out;
    out.reserve(s.size());
    // Only a backslash right before a quote is dropped; others stay in the page.
    for (size_t i = 0; i < s.size(); i++) {
        if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == '"') continue;
        out.push_back(s[i]);
    }
    s = std::move(out);
}

void CWebFile::PreprocessHtmlTemplate(CWebFileList* list) {
    // Cleared first, so a failed lookup leaves no pointer from an earlier run.
    itsTemplateFile = nullptr;
    if (!IsHtmlFile() || itsTemplateName[0] == 0) return;
    CWebFile* found = list->FindWebFile(itsTemplateName);
    // A template that names itself would wrap itself for ever.
    itsTemplateFile = found == this ? nullptr : found;
}

void CWebFile::PreprocessHtmlRedirect(CWebFileList* list, const unsigned char* folder) {
    itsRedirectFile = nullptr;
    if (!IsHtmlFile() || itsRedirectName[0] == 0) return;
    itsRedirectFile = list->FindWebFile(itsRedirectName);
    // A redirect to the page itself counts as not found and is logged like a missing one.
    if (itsRedirectFile == this) itsRedirectFile = nullptr;
    if (itsRedirectFile == nullptr)
        gDebug->Printf("CWebFile: Unable to locate redirect file: '/%#s/%#s'\r", folder, itsRedirectName);
}

// ---------------------------------------------------------------------------
// Accessors

void CWebFile::GetFileName(unsigned char* name) const { UString::CopyPString(itsFileName, name); }

void CWebFile::GetPageTitle(unsigned char* title) const { ToFileStr(itsTitles[0], title, 255); }

Boolean CWebFile::IsHtmlFile() const { return EndsWithCaseInsens(itsFileName, ".html"); }

Boolean CWebFile::EqualsFileName(const unsigned char* name) const {
    return UString::EqualsCaseInsens(itsFileName, name);
}

Boolean CWebFile::EqualsPageTitle(const unsigned char* title) const {
    // Alternative titles match as well as the main one, each cut to 255 bytes like the title it is
    // compared with.
    for (const std::string& t : itsTitles) {
        Str255 s;
        ToFileStr(t, s, 255);
        if (UString::EqualsCaseInsens(s, title)) return TRUE;
    }
    return FALSE;
}
