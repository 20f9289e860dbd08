// Packs folders of resource sources into a resource-file image and appends
// it to a program file, followed by the 8-byte trailer (the image's start
// offset, then 'tQ!r') through which the program finds its resources.
//
//   ResPack <folder>... <program>
//
// Several folders make one image (resources written at build time sit in
// a folder of the build tree beside the checked-in ones); one type and
// number in two places is an error.
//
// Folder layout: one sub-folder per resource type, named by the type's four
// characters, where a byte that cannot stand in a file name is written %XX
// (for example "snd%20"); in it one file per resource, named "<id>" or
// "<id> <name>" (id a signed 16-bit number, the name taken byte for byte,
// except that "%XX" stands for the byte XX there too: "McSink%2FVantage").
// A file's bytes are the resource's data, except for two text forms chosen
// by the file's suffix, which is not part of the name:
//   .strs   a string list: one string per line (UTF-8, stored as Mac Roman)
//   .longs  32-bit numbers, high byte first: decimal, 0x hex or a quoted
//           four-character code, separated by white space; "#" starts a
//           comment to the end of the line
//   .text   a text (UTF-8, stored as Mac Roman) whose line ends, LF or
//           CR LF, become the carriage returns of the system's texts
//   .wind   a window template, one field a line ("#" starts a comment):
//             bounds <top> <left> <bottom> <right>   (required)
//             proc <definition id>      visible <0|1>
//             closebox <0|1>            refcon <32-bit number>
//             title <text to the end of the line, UTF-8>
//           numbers are 16-bit (refcon 32-bit), decimal or 0x hex; a
//           field given twice or unknown is an error
//   .menu   a menu (UTF-8 text): the title line, then one line per item
//   .mbar   a menu bar: its menu ids
//   .curs   a cursor: 16 rows of 16 pixels and its hot spot
//   .pats   a pattern list: patterns of 8 rows of 8 pixels
//   .dlog   a dialog template, .ditl an item list, .cntl a control
//   .alrt   template, .tabs an alert template and a tab list (UTF-8 text)
// (the menus are described in source/tcl/UMenuResource.h, the cursor in
// source/tcl/UCursorResource.h, the patterns in
// source/tcl/UPatternResource.h, the dialog forms in
// source/tcl/UDialogResource.h; a malformed one fails the pack with the
// reason).
// Names beginning with "." are ignored. A program that already carries an
// image has it replaced.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "UCursorResource.h"
#include "UDialogResource.h"
#include "UMenuResource.h"
#include "UPatternResource.h"
#include "UString.h"
#include "XBundle.h"
#include "XByteOrder.h"
#include "XMemory.h"
#include "XPlatform.h"

namespace fs = std::filesystem;

namespace {

struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw Failure("cannot read " + path.string());
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool EndsWith(const std::string& s, const std::string& suffix) {
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// A file or folder name's bytes, each "%XX" standing for the byte XX.
std::string DecodeEscapes(const std::string& fileName) {
    std::string bytes;
    for (size_t i = 0; i < fileName.size(); ++i) {
        if (fileName[i] == '%' && i + 2 < fileName.size() && isxdigit(UInt8(fileName[i + 1])) &&
            isxdigit(UInt8(fileName[i + 2]))) {
            bytes.push_back(char(std::stoi(fileName.substr(i + 1, 2), nullptr, 16)));
            i += 2;
        } else {
            bytes.push_back(fileName[i]);
        }
    }
    return bytes;
}

ResType DecodeType(const std::string& folderName) {
    const std::string bytes = DecodeEscapes(folderName);
    if (bytes.size() != 4) throw Failure("a type folder's name must stand for four bytes: " + folderName);
    return GetBE32(reinterpret_cast<const unsigned char*>(bytes.data()));
}

// UTF-8 to Mac Roman, one line.
std::string ToMacRoman(const std::string& utf8, const fs::path& where) {
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        UInt8 c = UInt8(utf8[i]);
        UInt32 code;
        int extra;
        if (c < 0x80) { code = c; extra = 0; }
        else if ((c & 0xE0) == 0xC0) { code = c & 0x1F; extra = 1; }
        else if ((c & 0xF0) == 0xE0) { code = c & 0x0F; extra = 2; }
        else if ((c & 0xF8) == 0xF0) { code = c & 0x07; extra = 3; }
        else throw Failure("not UTF-8: " + where.string());
        if (i + size_t(extra) >= utf8.size()) throw Failure("not UTF-8: " + where.string());
        for (int k = 1; k <= extra; ++k) {
            UInt8 next = UInt8(utf8[i + size_t(k)]);
            if ((next & 0xC0) != 0x80) throw Failure("not UTF-8: " + where.string());
            code = (code << 6) | (next & 0x3F);
        }
        i += size_t(extra) + 1;
        out.push_back(char(code < 0x80 ? UInt8(code) : UString::UnicodeToMacRoman(code > 0xFFFF ? 0xFFFD : UInt16(code))));
    }
    return out;
}

std::string StringList(const std::string& text, const fs::path& where) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(ToMacRoman(line, where));
        if (lines.back().size() > 255) throw Failure("a string longer than 255 bytes in " + where.string());
        start = end + 1;
    }
    if (lines.size() > 0xFFFF) throw Failure("too many strings in " + where.string());
    std::string data(2, '\0');
    PutBE16(reinterpret_cast<unsigned char*>(data.data()), UInt16(lines.size()));
    for (const std::string& line : lines) {
        data.push_back(char(line.size()));
        data += line;
    }
    return data;
}

std::string Text(const std::string& text, const fs::path& where) {
    std::string data;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        bool lineEnd = end != std::string::npos;
        if (!lineEnd) end = text.size();
        std::string line = text.substr(start, end - start);
        if (lineEnd && !line.empty() && line.back() == '\r') line.pop_back();
        data += ToMacRoman(line, where);
        if (lineEnd) data.push_back('\r');
        start = end + 1;
    }
    return data;
}

// A 16- or 32-bit number of a text form, range-checked.
long long Number(const std::string& word, long long least, long long most, const char* what,
                 const fs::path& where) {
    size_t used = 0;
    long long n = 0;
    try {
        n = std::stoll(word, &used, 0);
    } catch (const std::exception&) {
        used = 0;
    }
    if (word.empty() || used != word.size() || n < least || n > most)
        throw Failure(std::string("not a ") + what + ": \"" + word + "\" in " + where.string());
    return n;
}

std::string Numbers(const std::string& text, const fs::path& where) {
    std::string data;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::string word;
        while (words >> word) {
            UInt32 value;
            if (word.size() == 6 && word.front() == '\'' && word.back() == '\'') {
                value = GetBE32(reinterpret_cast<const unsigned char*>(word.data() + 1));
            } else {
                value = UInt32(Number(word, -0x80000000LL, 0xFFFFFFFFLL, "32-bit number", where));
            }
            unsigned char bytes[4];
            PutBE32(bytes, value);
            data.append(reinterpret_cast<const char*>(bytes), 4);
        }
    }
    return data;
}

std::string WindowTemplate(const std::string& text, const fs::path& where) {
    SInt16 bounds[4] = {0, 0, 0, 0};
    SInt16 proc = 0, visible = 0, closeBox = 0;
    UInt32 refCon = 0;
    std::string title;
    std::vector<std::string> seen;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::istringstream words(line);
        std::string field;
        if (!(words >> field) || field[0] == '#') continue;
        if (std::find(seen.begin(), seen.end(), field) != seen.end())
            throw Failure("the field " + field + " twice in " + where.string());
        seen.push_back(field);
        if (field == "title") {
            size_t start = line.find("title") + 5;
            while (start < line.size() && (line[start] == ' ' || line[start] == '\t')) ++start;
            title = ToMacRoman(line.substr(start), where);
            if (title.size() > 255) throw Failure("a title longer than 255 bytes in " + where.string());
            continue;
        }
        std::vector<std::string> args;
        for (std::string w; words >> w && w[0] != '#';) args.push_back(w);
        const size_t want = field == "bounds" ? 4 : 1;
        if (field != "bounds" && field != "proc" && field != "visible" && field != "closebox" && field != "refcon")
            throw Failure("an unknown field " + field + " in " + where.string());
        if (args.size() != want) throw Failure("the field " + field + " takes " + std::to_string(want) +
                                               " number(s) in " + where.string());
        if (field == "bounds")
            for (size_t i = 0; i < 4; ++i) bounds[i] = SInt16(Number(args[i], -32768, 32767, "16-bit number", where));
        else if (field == "proc")
            proc = SInt16(Number(args[0], -32768, 32767, "16-bit number", where));
        else if (field == "visible")
            visible = SInt16(Number(args[0], -32768, 32767, "16-bit number", where));
        else if (field == "closebox")
            closeBox = SInt16(Number(args[0], -32768, 32767, "16-bit number", where));
        else
            refCon = UInt32(Number(args[0], -0x80000000LL, 0xFFFFFFFFLL, "32-bit number", where));
    }
    if (std::find(seen.begin(), seen.end(), "bounds") == seen.end())
        throw Failure("a window template without bounds: " + where.string());
    std::string data(18, '\0');
    auto* p = reinterpret_cast<unsigned char*>(data.data());
    for (int i = 0; i < 4; ++i) PutBE16(p + 2 * i, UInt16(bounds[i]));
    PutBE16(p + 8, UInt16(proc));
    PutBE16(p + 10, UInt16(visible));
    PutBE16(p + 12, UInt16(closeBox));
    PutBE32(p + 14, refCon);
    data.push_back(char(title.size()));
    return data + title;
}

struct Resource {
    ResType type;
    SInt16 id;
    std::string name;
    std::string data;
};

Resource ReadResourceSource(ResType type, const fs::path& path) {
    std::string fileName = path.filename().string();
    enum { kRaw, kStrings, kNumbers, kText, kWindow, kMenu, kMenuBar, kCursor, kPatterns, kDialogForm } form = kRaw;
    // The dialog resources' text forms, by suffix.
    typedef Boolean (*DialogCompiler)(const std::string&, std::string*, std::string*);
    static const struct {
        const char* suffix;
        const char* what;
        DialogCompiler compile;
    } kDialogForms[] = {
        {".dlog", "dialog template", UDialogResource::CompileDialog},
        {".ditl", "item list", UDialogResource::CompileItemList},
        {".cntl", "control template", UDialogResource::CompileControl},
        {".alrt", "alert template", UDialogResource::CompileAlert},
        {".tabs", "tab list", UDialogResource::CompileTabList},
    };
    const auto* dialogForm = &kDialogForms[0];
    for (const auto& f : kDialogForms)
        if (EndsWith(fileName, f.suffix)) {
            form = kDialogForm;
            dialogForm = &f;
            fileName.resize(fileName.size() - 5);
        }
    if (EndsWith(fileName, ".strs")) {
        form = kStrings;
        fileName.resize(fileName.size() - 5);
    } else if (EndsWith(fileName, ".longs")) {
        form = kNumbers;
        fileName.resize(fileName.size() - 6);
    } else if (EndsWith(fileName, ".text")) {
        form = kText;
        fileName.resize(fileName.size() - 5);
    } else if (EndsWith(fileName, ".wind")) {
        form = kWindow;
        fileName.resize(fileName.size() - 5);
    } else if (EndsWith(fileName, ".menu")) {
        form = kMenu;
        fileName.resize(fileName.size() - 5);
    } else if (EndsWith(fileName, ".mbar")) {
        form = kMenuBar;
        fileName.resize(fileName.size() - 5);
    } else if (EndsWith(fileName, ".curs")) {
        form = kCursor;
        fileName.resize(fileName.size() - 5);
    } else if (EndsWith(fileName, ".pats")) {
        form = kPatterns;
        fileName.resize(fileName.size() - 5);
    }
    size_t space = fileName.find(' ');
    std::string idText = fileName.substr(0, space);
    size_t used = 0;
    long id = 0;
    try {
        id = std::stol(idText, &used, 10);
    } catch (const std::exception&) {
        used = 0;
    }
    if (idText.empty() || used != idText.size() || id < -32768 || id > 32767)
        throw Failure("a resource file's name must begin with a 16-bit number: " + path.string());
    Resource r{type, SInt16(id), space == std::string::npos ? std::string() : DecodeEscapes(fileName.substr(space + 1)),
               {}};
    if (r.name.size() > 255) throw Failure("a resource name longer than 255 bytes: " + path.string());
    std::string bytes = ReadFile(path);
    if (form == kMenu || form == kMenuBar) {
        std::string why;
        Boolean ok = form == kMenu ? UMenuResource::CompileMenu(r.id, ToMacRoman(bytes, path), &r.data, &why)
                                   : UMenuResource::CompileMenuBar(bytes, &r.data, &why);
        if (!ok) throw Failure("malformed " + std::string(form == kMenu ? "menu" : "menu bar") + " " + path.string() +
                               ": " + why);
        return r;
    }
    if (form == kDialogForm) {
        std::string why;
        if (!dialogForm->compile(ToMacRoman(bytes, path), &r.data, &why))
            throw Failure(std::string("malformed ") + dialogForm->what + " " + path.string() + ": " + why);
        return r;
    }
    if (form == kCursor) {
        std::string why;
        if (!UCursorResource::Compile(bytes, &r.data, &why)) throw Failure("malformed cursor " + path.string() + ": " + why);
        return r;
    }
    if (form == kPatterns) {
        std::string why;
        if (!UPatternResource::Compile(bytes, &r.data, &why))
            throw Failure("malformed pattern list " + path.string() + ": " + why);
        return r;
    }
    r.data = form == kStrings   ? StringList(bytes, path)
             : form == kNumbers ? Numbers(bytes, path)
             : form == kText    ? Text(bytes, path)
             : form == kWindow  ? WindowTemplate(bytes, path)
                                : bytes;
    return r;
}

void ReadFolder(const fs::path& folder, std::vector<Resource>& resources) {
    std::vector<fs::path> typeFolders;
    for (const fs::directory_entry& e : fs::directory_iterator(folder)) {
        if (e.path().filename().string()[0] == '.') continue;
        if (!e.is_directory()) throw Failure("only type folders belong here: " + e.path().string());
        typeFolders.push_back(e.path());
    }
    std::sort(typeFolders.begin(), typeFolders.end());
    for (const fs::path& typeFolder : typeFolders) {
        ResType type = DecodeType(typeFolder.filename().string());
        std::vector<fs::path> files;
        for (const fs::directory_entry& e : fs::directory_iterator(typeFolder))
            if (e.path().filename().string()[0] != '.' && e.is_regular_file()) files.push_back(e.path());
        std::sort(files.begin(), files.end());
        for (const fs::path& file : files) {
            Resource r = ReadResourceSource(type, file);
            for (const Resource& other : resources)
                if (other.type == r.type && other.id == r.id)
                    throw Failure("two resources of one type with the number " + std::to_string(r.id) + " at " +
                                  file.string());
            resources.push_back(std::move(r));
        }
    }
}

std::string BuildImage(const std::vector<Resource>& resources, const fs::path& scratch) {
    fs::remove(scratch);
    {
        XFile file(scratch.c_str());
        XBundle bundle(&file, "RWC");
        for (const Resource& r : resources) {
            Handle h = XNewHandle(SInt32(r.data.size()));
            if (!h) throw Failure("out of memory");
            if (!r.data.empty()) memcpy(*h, r.data.data(), r.data.size());
            Str255 name;
            name[0] = UInt8(r.name.size());
            memcpy(name + 1, r.name.data(), r.name.size());
            bundle.AddResource(h, r.type, r.id, name);
            if (bundle.ResErrorResult() != 0) {
                XDisposeHandle(h);
                throw Failure("resource " + std::to_string(r.id) + " not added, error " +
                              std::to_string(bundle.ResErrorResult()));
            }
        }
        bundle.UpdateResFile();
        if (bundle.ResErrorResult() != 0)
            throw Failure("resources not written, error " + std::to_string(bundle.ResErrorResult()));
    }
    std::string image = ReadFile(scratch);
    fs::remove(scratch);
    return image;
}

void AppendImage(const fs::path& program, const std::string& image) {
    std::string bytes = ReadFile(program);
    // Replace an image appended before.
    if (bytes.size() >= 8 && bytes.compare(bytes.size() - 4, 4, "tQ!r") == 0) {
        UInt32 start = GetBE32(reinterpret_cast<const unsigned char*>(bytes.data() + bytes.size() - 8));
        if (start <= bytes.size() - 8) {
            fs::resize_file(program, start);
            bytes.resize(start);
        }
    }
    std::ofstream out(program, std::ios::binary | std::ios::app);
    if (!out) throw Failure("cannot write " + program.string());
    unsigned char trailer[8];
    PutBE32(trailer, UInt32(bytes.size()));
    memcpy(trailer + 4, "tQ!r", 4);
    out.write(image.data(), std::streamsize(image.size()));
    out.write(reinterpret_cast<const char*>(trailer), sizeof trailer);
    if (!out) throw Failure("cannot write " + program.string());
}

void Fail(const std::string& why) { fputs(("ResPack: " + why + "\n").c_str(), stderr); }

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        fputs("usage: ResPack <resource folder>... <program>\n", stderr);
        return 2;
    }
    try {
        fs::path program(argv[argc - 1]);
        std::vector<Resource> resources;
        for (int i = 1; i < argc - 1; ++i) ReadFolder(argv[i], resources);
        std::string image = BuildImage(resources, program.string() + ".resources");
        AppendImage(program, image);
        return 0;
    } catch (const Failure& e) {
        Fail(e.what());
    } catch (const XPlatform_Exception& e) {
        Fail("error " + std::to_string(e.code));
    } catch (const std::exception& e) {
        Fail(e.what());
    }
    return 1;
}
