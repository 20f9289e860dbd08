/*
 * Checks CFileStream against real files in a temporary directory, mostly with buffers far smaller
 * than the data, so that reads and writes must cross from one buffer window to the next. Typically
 * a test opens a stream in some mode, works through it, closes it and compares the bytes on disk
 * with what should be there. Other tests settle who closes the file: a stream closes one it opened
 * itself, but leaves open one that was open before, and the caller's CDataFile stays the caller's
 * to dispose.
 */
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "CDataFile.h"
#include "CFileStream.h"
#include "TestSupport.h"

namespace {

// Null in place of a file means that the path comes through SpecifyFile. ref dies at the return
// while callers open the stream later, so the stream cannot depend on that XFile staying alive.
CFileStream* MakeStream(const std::string& path, SInt32 bufferSize) {
    CFileStream* stream = New<CFileStream>(&CFileStream::IFileStream, nullptr, bufferSize);
    XFile ref(path.c_str());
    stream->SpecifyFile(&ref);
    return stream;
}

TEST(CFileStream, WritesAndReadsAcrossBufferWindows) {
    tqtest::TempDir dir;
    std::string path = dir.File("values");
    CFileStream* out = MakeStream(path, 4);
    out->Open(WriteStream);  // the file is missing: created
    // SafePutLong puts a tag byte before the value, so it takes 5 bytes. The string also takes 5:
    // tag, length byte and three characters. The plain PutLong below adds only 4.
    out->SafePutLong(258);
    out->SafePutStr255("abc"_p);
    out->Printf("%ld lines\r", 2);
    out->PutLong(-1);
    EXPECT_EQ(out->Size(), 5 + 5 + 8 + 4);
    out->Close();
    // Longs are stored high byte first, so 258 becomes 00 00 01 02. The literal is split before
    // abc because the hex escape would otherwise take those letters as digits, and the length is
    // passed because the zero bytes would end the string early.
    EXPECT_EQ(tqtest::ReadFileBytes(path), std::string("\xf7\x00\x00\x01\x02\xf3\x03" "abc" "2 lines\r\xff\xff\xff\xff", 22));

    out->Open(ReadStream);
    EXPECT_EQ(out->Size(), 22);
    EXPECT_EQ(out->SafeGetLong(), 258);
    Str255 s;
    out->SafeGetStr255(s);
    EXPECT_EQ(tqtest::P(s), "abc");
    char line[20];
    EXPECT_EQ(out->GetLine(line, 20), 8);
    EXPECT_EQ(std::string(line, 8), "2 lines\r");
    // Offset 1 is just past the tag byte, so the plain GetLong reads the same 258. Offset 18 is 5
    // + 5 + 8, the start of the untagged long.
    out->MoveTo(1);
    EXPECT_EQ(out->GetLong(), 258);
    out->MoveTo(18);
    EXPECT_EQ(out->GetLong(), -1);
    // The last read ended at 22, the end of the data, so one more byte gives 2049. Moving to the
    // end itself is allowed, and GetLine there returns 0 instead of throwing.
    EXPECT_XTHROW(out->GetChar(), 2049);
    EXPECT_XTHROW(out->MoveTo(23), 2051);
    out->MoveTo(22);
    EXPECT_EQ(out->GetLine(line, 20), 0);
    CObject::ForgetCObject(&out);
}

TEST(CFileStream, MissingFileForReadingFailsAndLeavesTheStreamClosed) {
    tqtest::TempDir dir;
    CFileStream* in = MakeStream(dir.File("missing"), 16);
    EXPECT_XTHROW(in->Open(ReadStream), ENOENT);
    EXPECT_FALSE(in->IsOpen());
    EXPECT_FALSE(std::filesystem::exists(dir.File("missing")));
    tqtest::WriteFileBytes(dir.File("missing"), "now here");
    // The same stream object is opened again: a failed Open must leave it usable.
    in->Open(ReadStream);
    EXPECT_EQ(in->Size(), 8);
    CObject::ForgetCObject(&in);
}

// Writing into a window that was filled by reading, with no MoveTo in
// between, must land where Position() says. A model of the data checks every
// step, with buffer sizes small enough to make every mix of reads, writes,
// moves and cuts cross window boundaries.
TEST(CFileStream, ReadsWritesAndMovesAgreeWithAModel) {
    tqtest::TempDir dir;
    std::string path = dir.File("model");
    // The fixed seed repeats the same sequence of steps on every run.
    std::mt19937 random(20240607);
    for (SInt32 bufferSize = 1; bufferSize <= 9; ++bufferSize) {
        SCOPED_TRACE(bufferSize);
        std::string model = "0123456789abcdefghijklmnopqrstuvwxyz";
        tqtest::WriteFileBytes(path, model);
        size_t pos = 0;
        CFileStream* stream = MakeStream(path, bufferSize);
        stream->Open(ReadWriteStream);
        for (int step = 0; step < 400; ++step) {
            int op = random() % 10;
            if (op < 4) {
                // pos stays within the model, so the subtraction cannot wrap, and the read never
                // asks for more than is left. At the end n is 0, which tries an empty read.
                size_t n = std::min<size_t>(random() % 7, model.size() - pos);
                std::string got(n, '\0');
                stream->Get(got.data(), SInt32(n));
                ASSERT_EQ(got, model.substr(pos, n)) << "step " << step;
                pos += n;
            } else if (op < 8) {
                std::string bytes(random() % 6 + 1, char('A' + step % 26));
                stream->Put(bytes.data(), SInt32(bytes.size()));
                // A write past the end lengthens the data: at position 34 of 36 bytes, 5 more give
                // 39. A write that ends inside leaves the size alone.
                if (pos + bytes.size() > model.size()) model.resize(pos + bytes.size());
                model.replace(pos, bytes.size(), bytes);
                pos += bytes.size();
            } else if (op < 9) {
                // The + 1 lets the position be the end itself, from where a write appends.
                pos = random() % (model.size() + 1);
                stream->MoveTo(SInt32(pos));
            } else if (random() % 4 == 0) {
                // Only a quarter of these steps cut, about one step in 40 overall, so that the
                // data is not used up too fast. The others just run the checks below.
                size_t len = random() % (model.size() + 1);
                stream->Truncate(SInt32(len));
                model.resize(len);
                pos = std::min(pos, len);
            }
            ASSERT_EQ(stream->Position(), SInt32(pos)) << "step " << step;
            ASSERT_EQ(stream->Size(), SInt32(model.size())) << "step " << step;
        }
        stream->Close();
        // Compared only after Close, because until then written bytes may still sit in the buffer.
        EXPECT_EQ(tqtest::ReadFileBytes(path), model);
        CObject::ForgetCObject(&stream);
    }
}

TEST(CFileStream, WriteAfterReadLandsAtThePosition) {
    tqtest::TempDir dir;
    std::string path = dir.File("patch");
    tqtest::WriteFileBytes(path, "0123456789ABCDEF");
    CFileStream* stream = MakeStream(path, 4);
    stream->Open(ReadWriteStream);
    char buf[6];
    stream->Get(buf, 2);  // the window holds 0..3; the file's mark is at 4
    // Two bytes were read, so these replace 2 and 3, not the bytes at the file's own mark. The
    // position is then 4.
    stream->Put("xy", 2);
    EXPECT_EQ(stream->GetChar(), '4');
    stream->Get(buf, 5);  // into the next windows
    // One byte and then five were read from position 4, so z goes to 10, where the A was.
    stream->Put("z", 1);
    stream->Close();
    EXPECT_EQ(tqtest::ReadFileBytes(path), "01xy456789zBCDEF");
    CObject::ForgetCObject(&stream);
}

TEST(CFileStream, AFileThatWasOpenStaysOpen) {
    tqtest::TempDir dir;
    std::string path = dir.File("shared");
    tqtest::WriteFileBytes(path, "0123456789");
    CDataFile* file = New<CDataFile>(&CDataFile::IDataFile);
    XFile ref(path.c_str());
    file->SpecifyFile(&ref);
    // Opened before the stream sees it, which is why the stream's Close must leave it open.
    file->Open(CFile::kReadWritePermission);
    file->SetMark(7);
    CFileStream* stream = New<CFileStream>(&CFileStream::IFileStream, file, 4);
    stream->Open(ReadWriteStream);  // rewinds the file
    EXPECT_EQ(stream->GetChar(), '0');
    stream->MoveTo(8);
    // Replaces the bytes at 8 and 9 and adds one, for a length of 11.
    stream->Put("xyz", 3);
    stream->Close();
    EXPECT_TRUE(file->IsOpen());
    EXPECT_EQ(tqtest::ReadFileBytes(path), "01234567xyz");
    CObject::ForgetCObject(&stream);
    EXPECT_TRUE(file->IsOpen());  // the caller's, open and alive
    EXPECT_EQ(file->GetLength(), 11);
    CObject::ForgetCObject(&file);
}

TEST(CFileStream, AFileItOpenedIsClosedWithIt) {
    tqtest::TempDir dir;
    std::string path = dir.File("own");
    CDataFile* file = New<CDataFile>(&CDataFile::IDataFile);
    XFile ref(path.c_str());
    file->SpecifyFile(&ref);
    CFileStream* stream = New<CFileStream>(&CFileStream::IFileStream, file, 4);
    EXPECT_EQ(stream->GetFile(), file);
    stream->SetFileCreation(FourCC("TQmp"), FourCC("TQmf"));
    // The file is specified but still closed, so the stream opens it here and has to close it
    // again.
    stream->Open(WriteStream);
    EXPECT_TRUE(file->IsOpen());
    stream->Put("data", 4);
    stream->Close();
    EXPECT_FALSE(file->IsOpen());
    EXPECT_EQ(tqtest::ReadFileBytes(path), "data");
    CObject::ForgetCObject(&stream);
    CObject::ForgetCObject(&file);  // not the stream's to dispose
}

// A full disk while writing out: Close reports it and still closes the file;
// Dispose only logs it.
TEST(CFileStream, WriteErrorsAtCloseAndDispose) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    CDataFile* file = New<CDataFile>(&CDataFile::IDataFile);
    XFile full("/dev/full");
    file->SpecifyFile(&full);
    CFileStream* stream = New<CFileStream>(&CFileStream::IFileStream, file, 64);
    stream->Open(WriteStream);
    // Seven bytes fit the 64-byte buffer, so Put succeeds and the error first shows when Close
    // writes them out.
    stream->Put("pending", 7);
    EXPECT_XTHROW(stream->Close(), ENOSPC);
    EXPECT_FALSE(stream->IsOpen());
    EXPECT_FALSE(file->IsOpen());
    CObject::ForgetCObject(&stream);

    CFileStream* owned = New<CFileStream>(&CFileStream::IFileStream, nullptr, 64);
    owned->SpecifyFile(&full);
    owned->Open(WriteStream);
    owned->Put("pending", 7);
    {
        tqtest::CapturingDebug debug;
        // The stream is still open with bytes pending. The error must not leave Dispose, and 28 in
        // the log is ENOSPC on Linux.
        EXPECT_NO_THROW(CObject::ForgetCObject(&owned));
        EXPECT_NE(debug.itsText.find("code=28"), std::string::npos) << debug.itsText;
    }
    CObject::ForgetCObject(&file);
}

}  // namespace
