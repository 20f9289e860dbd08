// The File menu's exports of a map (see CTQDoc.h): each asks where to write
// with the put-file chooser, suggesting the map's name with the export's
// suffix, and writes the file under the watch cursor.
//
// The picture is the map's content area as PNG, drawn and encoded as the
// web's "*map.png" is, so the two are the same bytes.
//
// Every export replaces its file by a safe save, never in place: the new
// bytes go to a temporary file beside the old one, which takes the old
// name only once all of them are on the disk. An older, longer file
// therefore leaves nothing behind, and a write that fails part-way (a full
// disk) leaves the older file exactly as it was. The files carry no creator
// or type; their text is the map's own (Mac Roman, lines ended by CR).
#include "CTQDoc.h"

#include <cstring>
#include <functional>

#include "CDataFile.h"
#include "CFileStream.h"
#include "CGraphPane.h"
#include "CInfinitePanorama.h"
#include "CInternet.h"
#include "CPICTUtils.h"
#include "RCursor.h"
#include "RStandardPutFile.h"
#include "SKForgetObject.h"
#include "UMapPicture.h"
#include "UString.h"
#include "XFile.h"
#include "XGraphics.h"

namespace {

// The file stream's buffer while an export is written.
constexpr SInt32 kExportBufferSize = 2048;

// The bytes `write` puts on its stream become the whole of `target`, by a
// safe save. A file made here for the export goes again when the writing
// fails, so a failed export never leaves an empty or partial file.
void WriteByExchange(const XFile* target, const std::function<void(CStream*)>& write) {
    const Boolean created = !target->Exists();
    try {
        SKForgetObject<CDataFile> file(New<CDataFile>(&CDataFile::IDataFile));
        file->SpecifyFile(target);
        if (created) file->CreateNew(0, 0);
        file->Open(CFile::kReadWritePermission);
        XFile oldFile;
        file->BeginSafeSave(0, 0, &oldFile);
        try {
            SKForgetObject<CFileStream> stream(
                New<CFileStream>(&CFileStream::IFileStream, file.Get(), kExportBufferSize));
            stream->Open(WriteStream);
            write(stream.Get());
            // Closing writes out what the buffer still holds: its errors
            // must stop the exchange.
            stream->Close();
            file->CommitSafeSave(&oldFile);
        } catch (...) {
            file->EndSafeSave(&oldFile);
            throw;
        }
        file->Close();
    } catch (...) {
        if (created) {
            try {
                XFile made(*target);
                if (made.Exists()) made.Delete();
            } catch (...) {
                XCatchLog();
            }
        }
        throw;
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Asking for the file

Boolean CTQDoc::ChooseExportFile(const char* suffix, XFile* file) {
    Str255 name;
    GetName(name);
    // The suffix is kept whole: a name too long for both gives way.
    const SInt32 room = 255 - SInt32(strlen(suffix));
    if (name[0] > room) name[0] = static_cast<unsigned char>(room);
    UString::ConcatPStrings(name, suffix, SInt32(strlen(suffix)));
    RStandardPutFile chooser;
    chooser.SetDefaultName(name);
    return chooser.ChooseFileName(file);
}

void CTQDoc::DoExportPicture() {
    XFile file;
    if (!ChooseExportFile(".png", &file)) return;
    RCursor::SetWatchCursor();
    DoSavePicture(&file);
}

void CTQDoc::DoExportNameTable() {
    XFile file;
    if (!ChooseExportFile(".ep", &file)) return;
    RCursor::SetWatchCursor();
    DoSaveNameTable(&file);
}

void CTQDoc::DoExportSpreadsheet() {
    XFile file;
    if (!ChooseExportFile(".xls", &file)) return;
    RCursor::SetWatchCursor();
    DoSaveSpreadsheet(&file);
}

// ---------------------------------------------------------------------------
// Writing it

void CTQDoc::DoSavePicture(XFile* file) {
    XAssertText(file, "file");
    auto* canvas = dynamic_cast<CInfinitePanorama*>(GetMainGraph());
    XAssertText(canvas, "graph");
    WriteByExchange(file, [canvas](CStream* stream) {
        SInt32 error = 0;
        UMapPicture::WithMapPicture(canvas, nullptr,
                                    [&] { error = CPICTUtils::WritePictureAsPNG(gXGraphics, stream, FALSE); });
        // The encoder has cut the stream back; the older file stays.
        if (error != 0) XThrow(error);
    });
}

void CTQDoc::DoSaveNameTable(XFile* file) {
    XAssertText(file, "file");
    CInternet* map = GetInternet();
    XAssertText(map, "itsInternet");
    WriteByExchange(file, [map](CStream* stream) { map->SaveNameTable(stream); });
}

void CTQDoc::DoSaveSpreadsheet(XFile* file) {
    XAssertText(file, "file");
    CInternet* map = GetInternet();
    XAssertText(map, "itsInternet");
    WriteByExchange(file, [map](CStream* stream) {
        map->SaveDevicesXLS(stream);
        stream->Printf("\r");
        map->SaveLinksXLS(stream);
    });
}
