// Resource-file objects over files and over the program's own resources
// (appended to this test program from data/AppResources by the build).
#include <fstream>
#include <sstream>
#include <string>

#include "CResFile.h"
#include "TestSupport.h"
#include "XByteOrder.h"
#include "XMemory.h"

namespace {

// Tells a missing resource from an empty one, which gives an empty string. The handle is not
// disposed of here.
std::string ResText(Handle h) { return h ? std::string(*h, size_t(XGetHandleSize(h))) : "<none>"; }

CResFile* NewResFile(XFile* file) { return New<CResFile>(&CResFile::IResFile, file); }

constexpr ResType kPref = FourCC("PREF");
constexpr OSType kCreator = FourCC("R*ch");
constexpr OSType kType = FourCC("pref");

}  // namespace

TEST(CResFile, WithoutAFileItIsTheProgramsResourcesAndNeverClosesThem) {
    CResFile* app = NewResFile(nullptr);
    app->Open(CFile::kReadPermission);
    EXPECT_TRUE(app->IsOpen());
    // The object works on the program's shared bundle, not a second one, which is why forgetting
    // it must leave that bundle open.
    EXPECT_EQ(app->GetBundle(), XBundle::ApplicationResFile());
    Handle text = app->GetResource(FourCC("TEXT"), 1);
    EXPECT_EQ(ResText(text), "text");
    XDisposeHandle(text);  // detached: the caller's
    EXPECT_EQ(app->CountResources(FourCC("WEBf")), 6);
    EXPECT_ASSERTION(app->Open(CFile::kReadPermission), "!IsOpen()");
    CObject::ForgetCObject(&app);
    // Still there for everyone else.
    EXPECT_EQ(ResText(XBundle::ApplicationResFile()->GetResource(FourCC("TEXT"), 1)), "text");

    // Each call needs something this unopened object lacks: a file for OpenDataFork(), an open
    // state for the count.
    app = NewResFile(nullptr);
    EXPECT_ASSERTION(app->OpenDataFork(CFile::kReadPermission), "itsFile.IsValid()");
    EXPECT_ASSERTION(app->CountResources(kPref), "IsOpen()");
    CObject::ForgetCObject(&app);
}

TEST(CResFile, PutUpdateAndGetBack) {
    tqtest::TempDir dir;
    XFile file(dir.File("prefs").c_str());
    CResFile* prefs = CResFile::OpenOutputFile(&file, kCreator, kType);
    EXPECT_EQ(prefs->GetResource(kPref, 1), nullptr);
    prefs->PutResourcePtr(kPref, 1, "one", 3, "first"_p);
    // Not written yet: a copy comes back and the file keeps its own.
    Handle copy = prefs->GetResource(kPref, 1);
    EXPECT_EQ(ResText(copy), "one");
    XDisposeHandle(copy);
    prefs->Update();
    Handle h = prefs->GetResource(kPref, 1);
    EXPECT_EQ(ResText(h), "one");
    XDisposeHandle(h);  // the caller may free it

    // A new name for an existing resource is ignored; the data changes.
    prefs->PutResourcePtr(kPref, 1, "uno!", 4, "renamed"_p);
    Handle data = XNewHandle("two", 3);
    prefs->PutResource(kPref, 2, data, nullptr);
    // Disposed of before Update() writes, so PutResource() must not hold on to the caller's
    // handle.
    XDisposeHandle(data);
    prefs->PutResourcePtr(kPref, 3, "", 0, "empty"_p);
    EXPECT_ASSERTION(prefs->PutResource(kPref, 4, nullptr, nullptr), "dataH");
    prefs->Update();
    CObject::ForgetCObject(&prefs);

    prefs = CResFile::OpenInputFile(&file);
    EXPECT_EQ(prefs->CountResources(kPref), 3);
    Str255 name;
    // Indexes count from 1 up to the 3 resources. Both 0 and 4 lie outside and give ID 0 with an
    // empty name.
    const struct {
        SInt16 index, id;
        const char* name;
    } entries[] = {{1, 1, "first"}, {2, 2, ""}, {3, 3, "empty"}, {4, 0, ""}, {0, 0, ""}};
    for (const auto& e : entries) {
        // A stale length of 9 shows up if the call leaves the name unset.
        name[0] = 9;
        EXPECT_EQ(prefs->GetIndResourceID(kPref, e.index, name), e.id) << e.index;
        EXPECT_EQ(tqtest::P(name), e.name) << e.index;
    }
    EXPECT_EQ(prefs->GetIndResourceID(kPref, 2, nullptr), 2);
    char buffer[8] = {};
    // The result is the number of bytes copied: 2 of the 4 in "uno!" when the limit is 2, all 4
    // when it is 8. A missing resource and an empty one both give 0 here; GetResource() tells them
    // apart.
    EXPECT_EQ(prefs->GetResourcePtr(kPref, 1, buffer, 2), 2);
    EXPECT_EQ(std::string(buffer, 2), "un");
    EXPECT_EQ(prefs->GetResourcePtr(kPref, 1, buffer, sizeof buffer), 4);
    EXPECT_EQ(prefs->GetResourcePtr(kPref, 3, buffer, sizeof buffer), 0);
    EXPECT_EQ(prefs->GetResourcePtr(kPref, 9, buffer, sizeof buffer), 0);
    Handle empty = prefs->GetResource(kPref, 3);
    ASSERT_NE(empty, nullptr);  // an empty resource is there, only empty
    EXPECT_EQ(XGetHandleSize(empty), 0);
    XDisposeHandle(empty);
    CObject::ForgetCObject(&prefs);
}

TEST(CResFile, PermissionsAndTheMakers) {
    tqtest::TempDir dir;
    XFile missing(dir.File("missing").c_str());
    EXPECT_XTHROW(CResFile::OpenInputFile(&missing), ENOENT);
    EXPECT_FALSE(CResFile::HasResourceFork(&missing));

    // An empty file becomes an empty resource file.
    tqtest::WriteFileBytes(dir.File("empty"), "");
    XFile empty(dir.File("empty").c_str());
    EXPECT_FALSE(CResFile::HasResourceFork(&empty));
    CResFile* out = CResFile::OpenOutputFile(&empty, kCreator, kType);
    EXPECT_TRUE(out->HasResFork());
    EXPECT_TRUE(out->HasDataFork());
    // These bytes are there before any Update(), so opening for output has already written the
    // empty resource file.
    EXPECT_EQ(tqtest::ReadFileBytes(dir.File("empty")).size(), 302u);
    CObject::ForgetCObject(&out);

    // Made new, it can be read at once.
    XFile made(dir.File("made").c_str());
    CResFile* fresh = NewResFile(&made);
    // CreateNew() makes the file but leaves the object closed, so Open() has to follow before
    // anything is counted.
    fresh->CreateNew(kCreator, kType);
    fresh->Open(CFile::kReadPermission);
    EXPECT_EQ(fresh->CountResources(kPref), 0);
    fresh->Update();  // nothing to write
    CObject::ForgetCObject(&fresh);

    // Write only still reads the map it must extend; the data fork forms
    // open the same file.
    for (CFile::FilePermission permission : {CFile::kWritePermission, CFile::kReadWritePermission}) {
        CResFile* w = NewResFile(&made);
        w->Open(permission);
        // The permission doubles as the resource ID, so each pass adds its own resource and the
        // count below is 2.
        w->PutResourcePtr(kPref, SInt16(permission), "w", 1, nullptr);
        w->Update();
        CObject::ForgetCObject(&w);
    }
    CResFile* r = NewResFile(&made);
    r->OpenDataFork(CFile::kReadPermission);
    EXPECT_EQ(r->CountResources(kPref), 2);
    EXPECT_TRUE(r->IsLockedBySelf());
    r->CopyResourceForkToDataFork();
    r->CopyDataForkToResourceFork();
    // Close() leaves the object usable: it is opened again with another permission, this time one
    // that takes the write lock.
    r->Close();
    EXPECT_FALSE(r->IsOpen());
    r->OpenDataFork(CFile::kReadWritePermission);
    EXPECT_TRUE(r->GetBundle()->HasWriteLock());
    CObject::ForgetCObject(&r);
}

TEST(CResFile, AProtectedResourceIsNotChangedSilently) {
    tqtest::TempDir dir;
    XFile file(dir.File("r").c_str());
    CResFile* f = CResFile::OpenOutputFile(&file, kCreator, kType);
    f->PutResourcePtr(kPref, 1, "old", 3, nullptr);
    f->Update();
    CObject::ForgetCObject(&f);
    // Set the protected bit of the only entry on disk.
    std::string bytes = tqtest::ReadFileBytes(dir.File("r"));
    // The file's header holds the offset of the resource map as a big-endian number at byte 4.
    UInt32 map = GetBE32(reinterpret_cast<const unsigned char*>(bytes.data()) + 4);
    // From the start of the map, skip its 28-byte header, 2 bytes of type count and the 8-byte
    // type entry; 4 bytes further on, past the ID and the name offset, is the attribute byte. The
    // fixed sum holds because the file has one type with one resource.
    bytes[map + 28 + 2 + 8 + 4] = 0x08;
    tqtest::WriteFileBytes(dir.File("r"), bytes);

    f = CResFile::OpenOutputFile(&file, kCreator, kType);
    // The refusal comes from the put itself, not from Update(), which must then leave the old data
    // in the file.
    EXPECT_XTHROW(f->PutResourcePtr(kPref, 1, "new", 3, nullptr), XBundle::kErrResAttr);
    f->Update();
    CObject::ForgetCObject(&f);
    f = CResFile::OpenInputFile(&file);
    char buffer[4];
    EXPECT_EQ(f->GetResourcePtr(kPref, 1, buffer, 4), 3);
    EXPECT_EQ(std::string(buffer, 3), "old");
    CObject::ForgetCObject(&f);
}
