#include "CGenericDoc.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "CDataFile.h"
#include "CSwitchboard.h"
#include "CTask.h"
#include "CDesktop.h"
#include "CGenericApp.h"
#include "CWindow.h"
#include "TestSupport.h"
#include "XCanvasWindow.h"
#include "XAppleEvents.h"
#include "XMenus.h"
#include "XMemory.h"
#include "support/FunctionChore.h"
#include "support/QtTestFileDialog.h"
#include "support/QtTestInput.h"

namespace {

// A document holding a byte string: its file's bytes, read and written
// whole. failWrite makes a save stop halfway with a disk-full error.
class BytesDoc : public CGenericDoc {
public:
    std::string bytes;
    Boolean failWrite = FALSE;
    SInt32 polls = 0;

    void ReadFile() override {
        Handle h = itsFile->ReadAll();
        bytes.assign(*h, size_t(XGetHandleSize(h)));
        XDisposeHandle(h);
    }
    void WriteFile() override {
        if (failWrite) {
            itsFile->WriteSome(bytes.data(), SInt32(bytes.size() / 2));
            XThrow(-34);
        }
        itsFile->SetMark(0);
        itsFile->WriteSome(bytes.data(), SInt32(bytes.size()));
        itsFile->SetLength(SInt32(bytes.size()));
    }
    void Poll() override { ++polls; }
    // Counts the times a new name was asked for; with noChooser set the
    // user is not asked and the answer is a cancel.
    SInt32 namesAsked = 0;
    Boolean noChooser = FALSE;
    Boolean DoSaveFileAs() override {
        ++namesAsked;
        return noChooser ? FALSE : CGenericDoc::DoSaveFileAs();
    }
    CWindow* Window() const { return itsWindow; }
    std::string Title() {
        Str255 title;
        itsWindow->GetTitle(title);
        return tqtest::P(title);
    }
    // A change the user made.
    void Edit(const std::string& now) {
        bytes = now;
        SetChanged(TRUE);
    }

protected:
    ~BytesDoc() override = default;
};

class BytesApp : public CGenericApp {
public:
    CDocument* AllocDocument(OSType) override {
        auto* doc = new (std::nothrow) BytesDoc;
        XThrowIfNULL(doc);
        return doc;
    }

protected:
    ~BytesApp() override = default;
};

ino_t InodeOf(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

std::vector<std::string> FolderEntries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

class GenericDoc : public testing::Test {
protected:
    XQtEventSource* source = qttest::Source();
    BytesApp* app = nullptr;
    tqtest::TempDir folder;

    void SetUp() override { app = New<BytesApp>(&BytesApp::IGenericApp, FourCC("TQgt"), SInt32(-1)); }
    void TearDown() override { CObject::ForgetCObject(&app); }

    BytesDoc* Open(const std::string& name, const std::string& bytes) {
        tqtest::WriteFileBytes(folder.File(name), bytes);
        XFile file(folder.File(name).c_str());
        return static_cast<BytesDoc*>(app->OpenDocument(&file));
    }
    BytesDoc* NewDoc() { return static_cast<BytesDoc*>(app->CreateDocument()); }
    Boolean IsOpen(BytesDoc* doc) {
        for (SInt32 i = 1; i <= app->GetNumDocuments(); ++i)
            if (app->NthDocument(i) == doc) return TRUE;
        return FALSE;
    }
};

TEST_F(GenericDoc, ClosingAChangedDocumentAsksAndDoesWhatTheAnswerSays) {
    struct Case {
        SInt16 answer;  // 0: Escape
        Boolean failWrite;
        Boolean closes;
        const char* onDisk;
    } cases[] = {
        {1, FALSE, TRUE, "new"},       // Save
        {2, FALSE, TRUE, "old"},       // Don't Save
        {3, FALSE, FALSE, "old"},      // Cancel
        {0, FALSE, FALSE, "old"},
        // A save that fails keeps the document, and the file as it was.
        {1, TRUE, FALSE, "old"},
    };
    for (const Case& c : cases) {
        std::string label = (c.answer ? "button " + std::to_string(c.answer) : "Escape") + (c.failWrite ? ", failing" : "");
        BytesDoc* doc = Open("report.txt", "old");
        ASSERT_EQ(doc->bytes, "old") << label;
        doc->Edit("new");
        doc->failWrite = c.failWrite;
        if (c.answer)
            qttest::AnswerNextAlert(c.answer);
        else
            qttest::AnswerNextAlertByKey(qttest::kKeyEscape);
        Boolean closed = FALSE;
        if (c.failWrite)
            EXPECT_THROW(doc->Close(FALSE), XPlatform_Exception) << label;
        else
            closed = doc->Close(FALSE);
        EXPECT_EQ(closed, c.closes) << label;
        EXPECT_EQ(IsOpen(doc), !c.closes) << label;
        EXPECT_EQ(qttest::AnsweredAlertText(), "Save changes to the document \xE2\x80\x9Creport.txt\xE2\x80\x9D before closing?")
            << label;
        EXPECT_EQ(tqtest::ReadFileBytes(folder.File("report.txt")), c.onDisk) << label;
        EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{"report.txt"}) << label;
        if (!c.closes) {
            EXPECT_TRUE(doc->GetChanged()) << label;
            EXPECT_TRUE(doc->Window()->IsVisible()) << label;
            doc->SetChanged(FALSE);
            EXPECT_TRUE(doc->Close(FALSE)) << label;
        }
        ASSERT_EQ(app->GetNumDocuments(), 0) << label;
    }
    // An unchanged document closes without a question.
    BytesDoc* doc = Open("report.txt", "old");
    EXPECT_TRUE(doc->Close(TRUE));
}

TEST_F(GenericDoc, AFileRenamedBehindItsBackIsWrittenAtItsNewPlaceEverySave) {
    BytesDoc* doc = Open("a.txt", "one");
    doc->noChooser = TRUE;
    // Twice: each save puts a new inode under the name, so the second
    // follows only if the first made its alias again.
    for (const auto& [name, bytes] : {std::pair<std::string, std::string>{"b.txt", "two"}, {"c.txt", "three"}}) {
        XFile now;
        doc->GetFile(&now);
        XString from(256);
        now.GetFullPath(&from);
        ASSERT_EQ(rename(from.GetCStr(), folder.File(name).c_str()), 0);
        ino_t before = InodeOf(folder.File(name));
        doc->Edit(bytes);
        EXPECT_TRUE(doc->DoSave()) << name;
        EXPECT_EQ(doc->namesAsked, 0) << name;
        EXPECT_EQ(tqtest::ReadFileBytes(folder.File(name)), bytes);
        EXPECT_NE(InodeOf(folder.File(name)), before) << name;
        EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{name});
        EXPECT_FALSE(doc->GetChanged());
    }
    // The new name shows, in the title and the Window menu.
    EXPECT_EQ(doc->Title(), "c.txt");
    MenuHandle menu = gBartender->FindMacMenu(CGenericApp::kWindowMenuID);
    EXPECT_EQ(menu->items[size_t(app->GetFixedItemCount())].text, "c.txt");
}

TEST_F(GenericDoc, AFileDeletedBehindItsBackIsSavedUnderANewName) {
    BytesDoc* doc = Open("gone.txt", "old");
    ASSERT_EQ(unlink(folder.File("gone.txt").c_str()), 0);
    doc->Edit("kept");
    // Cancelled: nothing written, still changed.
    qttest::AnswerNextFileDialog(nullptr);
    EXPECT_FALSE(doc->DoSave());
    EXPECT_TRUE(doc->GetChanged());
    EXPECT_TRUE(FolderEntries(folder.Path()).empty());
    qttest::AnswerNextFileDialog(folder.File("new.txt").c_str());
    EXPECT_TRUE(doc->DoSave());
    EXPECT_EQ(tqtest::ReadFileBytes(folder.File("new.txt")), "kept");
    EXPECT_EQ(doc->Title(), "new.txt");
    EXPECT_FALSE(doc->GetChanged());
    // And from there on it is that file.
    doc->Edit("again");
    EXPECT_TRUE(doc->DoSave());
    EXPECT_EQ(tqtest::ReadFileBytes(folder.File("new.txt")), "again");
    // Saved as a file that cannot be made: the error passes on, the
    // document is left with no file and still changed, and asks again.
    doc->Edit("nowhere");
    XFile impossible(folder.File("no/such/folder.txt").c_str());
    EXPECT_THROW(doc->DoSaveAs(&impossible, FourCC("????")), XPlatform_Exception);
    EXPECT_FALSE(doc->HasFile());
    EXPECT_TRUE(doc->GetChanged());
    doc->noChooser = TRUE;
    EXPECT_FALSE(doc->DoSave());
    EXPECT_EQ(doc->namesAsked, 3);
    EXPECT_EQ(tqtest::ReadFileBytes(folder.File("new.txt")), "again");
}

TEST_F(GenericDoc, AFailedWriteLeavesTheFileAsItWas) {
    BytesDoc* doc = Open("map.txt", "original bytes");
    doc->Edit("the new version of it");
    doc->failWrite = TRUE;
    EXPECT_THROW(doc->DoSave(), XPlatform_Exception);
    EXPECT_EQ(tqtest::ReadFileBytes(folder.File("map.txt")), "original bytes");
    // No temporary file left behind.
    EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{"map.txt"});
    EXPECT_TRUE(doc->GetChanged());
    // The same document saves once the fault is gone.
    doc->failWrite = FALSE;
    EXPECT_TRUE(doc->DoSave());
    EXPECT_EQ(tqtest::ReadFileBytes(folder.File("map.txt")), "the new version of it");
}

TEST_F(GenericDoc, UntitledWindowsAreNumberedFromTheSecondOfTheRun) {
    // The count is the run's: earlier documents of this program count.
    BytesDoc* first = NewDoc();
    std::string title = first->Title();
    int n = title == "Untitled" ? 1 : atoi(title.c_str() + strlen("Untitled "));
    ASSERT_GE(n, 1) << title;
    BytesDoc* second = NewDoc();
    BytesDoc* third = NewDoc();
    EXPECT_EQ(second->Title(), "Untitled " + std::to_string(n + 1));
    EXPECT_EQ(third->Title(), "Untitled " + std::to_string(n + 2));
    if (n == 1) {
        EXPECT_EQ(third->Title(), "Untitled 3");
    }
    // Closing does not count down.
    third->Close(FALSE);
    EXPECT_EQ(NewDoc()->Title(), "Untitled " + std::to_string(n + 3));
    EXPECT_EQ(app->GetNumDocuments(), 3);
    EXPECT_FALSE(first->HasFile());
}

TEST_F(GenericDoc, OptionSaveSavesEveryChangedDocumentAndOnlyThose) {
    BytesDoc* a = Open("a.txt", "a0");
    BytesDoc* b = Open("b.txt", "b0");
    BytesDoc* c = Open("c.txt", "c0");
    a->Edit("a1");
    c->Edit("c1");
    ino_t untouched = InodeOf(folder.File("b.txt"));
    auto* canvas = static_cast<XCanvasWindow*>(c->Window()->GetWindowPtr());
    qttest::KeyPress(canvas, 0x01000023 /* Alt */, qttest::kAlt);
    gBartender->UpdateAllMenus();
    c->DoCommand(CDocument::cmdSave);
    qttest::KeyRelease(canvas, 0x01000023, 0);
    EXPECT_EQ(tqtest::ReadFileBytes(folder.File("a.txt")), "a1");
    EXPECT_EQ(tqtest::ReadFileBytes(folder.File("c.txt")), "c1");
    EXPECT_EQ(InodeOf(folder.File("b.txt")), untouched);
    for (BytesDoc* d : {a, b, c}) EXPECT_FALSE(d->GetChanged());
    // Without Option, Save is the front document's alone.
    a->Edit("a2");
    c->Edit("c2");
    c->DoCommand(CDocument::cmdSave);
    EXPECT_EQ(tqtest::ReadFileBytes(folder.File("a.txt")), "a1");
    EXPECT_EQ(tqtest::ReadFileBytes(folder.File("c.txt")), "c2");
}

TEST_F(GenericDoc, AFileOpenTwiceIsOneDocumentMarkedInTheWindowMenuWhileChanged) {
    BytesDoc* doc = Open("net.txt", "x");
    BytesDoc* other = Open("other.txt", "y");
    XFile again(folder.File("net.txt").c_str());
    EXPECT_EQ(app->OpenDocument(&again), doc);
    EXPECT_EQ(app->GetNumDocuments(), 2);
    EXPECT_EQ(app->FrontMostDocument(), doc);
    MenuHandle menu = gBartender->FindMacMenu(CGenericApp::kWindowMenuID);
    size_t first = size_t(app->GetFixedItemCount());
    auto marks = [&] {
        gBartender->UpdateAllMenus();
        return std::vector<UInt8>{menu->items[first].mark, menu->items[first + 1].mark};
    };
    EXPECT_EQ(marks(), (std::vector<UInt8>{0, 0}));
    other->Edit("z");
    EXPECT_EQ(marks(), (std::vector<UInt8>{0, kMenuDiamondMark}));
    other->DoSave();
    EXPECT_EQ(marks(), (std::vector<UInt8>{0, 0}));
    // Every open document is polled.
    app->Poll();
    app->Poll();
    EXPECT_EQ(doc->polls, 2);
    EXPECT_EQ(other->polls, 2);
    // A file that cannot be read opens no document.
    XFile missing(folder.File("missing.txt").c_str());
    EXPECT_THROW(app->OpenDocument(&missing), XPlatform_Exception);
    EXPECT_EQ(app->GetNumDocuments(), 2);
}

// The poll keeps its list of documents from turn to turn: a document
// opened or closed between two polls is in the next one's list, or out of
// it (a closed one polled would be a use after free).
TEST_F(GenericDoc, EachPollReachesTheDocumentsOpenAtItsTurn) {
    BytesDoc* one = Open("one.txt", "1");
    BytesDoc* two = Open("two.txt", "2");
    app->Poll();
    BytesDoc* three = Open("three.txt", "3");
    app->Poll();
    EXPECT_EQ(one->polls, 2);
    EXPECT_EQ(three->polls, 1);
    ASSERT_TRUE(one->Close(FALSE));
    app->Poll();
    EXPECT_EQ(two->polls, 3);
    EXPECT_EQ(three->polls, 2);
    EXPECT_EQ(app->GetNumDocuments(), 2);
}

TEST_F(GenericDoc, OpenAndTheOpenDocumentsEventOpenEachFileOnce) {
    tqtest::WriteFileBytes(folder.File("one.txt"), "1");
    tqtest::WriteFileBytes(folder.File("two.txt"), "2");
    // Open, cancelled: nothing.
    qttest::AnswerNextFileDialog(nullptr);
    app->DoCommand(CApplication::cmdOpen);
    EXPECT_EQ(app->GetNumDocuments(), 0);
    qttest::AnswerNextFileDialog(folder.File("one.txt").c_str());
    app->DoCommand(CApplication::cmdOpen);
    ASSERT_EQ(app->GetNumDocuments(), 1);
    EXPECT_EQ(static_cast<BytesDoc*>(app->NthDocument(1))->bytes, "1");
    // The event names one.txt again: it is brought forward, not reopened.
    AppleEvent odoc = XAEMakeEvent(kCoreEventClass, kAEOpenDocuments);
    XAEPutParam(&odoc, keyDirectObject,
                XAEMakeList({XAEMakeFilePath(folder.File("two.txt").c_str()),
                             XAEMakeFilePath(folder.File("one.txt").c_str())}));
    AppleEvent reply;
    EXPECT_EQ(gSwitchboard->DoAppleEvent(&odoc, &reply, 0), 0);
    ASSERT_EQ(app->GetNumDocuments(), 2);
    EXPECT_EQ(static_cast<BytesDoc*>(app->NthDocument(2))->bytes, "2");
    EXPECT_EQ(static_cast<BytesDoc*>(app->FrontMostDocument())->bytes, "1");
}

// A task that counts what is done to it and tells when it goes.
class CountedTask : public CTask {
public:
    SInt32 undos = 0;
    Boolean* gone = nullptr;
    void Undo() override {
        ++undos;
        CTask::Undo();
    }
    void Dispose() override {
        if (gone) *gone = TRUE;
        CTask::Dispose();
    }

protected:
    ~CountedTask() override = default;
};

TEST_F(GenericDoc, UndoAndRedoAlternateAndTheUndoItemNamesTheTask) {
    BytesDoc* doc = Open("undo.txt", "u");
    ASSERT_TRUE(doc->IsActive());
    auto undoText = [] {
        gBartender->UpdateAllMenus();
        Str255 text;
        gBartender->GetCmdText(CDocument::cmdUndo, text);
        return tqtest::P(text);
    };
    Boolean firstGone = FALSE;
    auto* typing = New<CountedTask>(&CountedTask::ITask, SInt16(1));
    typing->gone = &firstGone;
    doc->Notify(typing);
    EXPECT_TRUE(doc->GetChanged());
    EXPECT_EQ(undoText(), "Undo Typing");
    doc->DoCommand(CDocument::cmdUndo);
    EXPECT_TRUE(typing->IsUndone());
    EXPECT_EQ(undoText(), "Redo Typing");
    // Twice: back to done, and the undo wording again.
    doc->DoCommand(CDocument::cmdUndo);
    EXPECT_FALSE(typing->IsUndone());
    EXPECT_EQ(typing->undos, 2);
    EXPECT_EQ(undoText(), "Undo Typing");
    // A new task takes the old one's place (and disposes it); a clean one
    // leaves the document unchanged.
    doc->SetChanged(FALSE);
    auto* move = New<CountedTask>(&CountedTask::ITask, SInt16(2));
    doc->NotifyClean(move);
    EXPECT_TRUE(firstGone);
    EXPECT_FALSE(doc->GetChanged());
    EXPECT_EQ(undoText(), "Undo Move");
    // Inactive, the item shows the wording alone.
    doc->Deactivate();
    doc->UpdateUndo();
    Str255 text;
    gBartender->GetCmdText(CDocument::cmdUndo, text);
    EXPECT_EQ(tqtest::P(text), "Undo ");
}

// An application whose documents are not of this program's kind.
class PlainDocApp : public CGenericApp {
public:
    CDocument* AllocDocument(OSType) override {
        auto* doc = new (std::nothrow) CDocument;
        XThrowIfNULL(doc);
        return doc;
    }

protected:
    ~PlainDocApp() override = default;
};

TEST(GenericDocKind, ADocumentThatIsNotAGenericDocIsRefused) {
    qttest::Source();
    auto* app = New<PlainDocApp>(&PlainDocApp::IGenericApp, FourCC("TQgt"), SInt32(-1));
    EXPECT_ASSERTION(app->CreateDocument(), "(doc) && INSTANCEOF(doc, CGenericDoc)");
    EXPECT_EQ(app->GetNumDocuments(), 0);
    CObject::ForgetCObject(&app);
}

// The program's loop: Ctrl+S reaches Save through the menu bar's key; the
// close box asks the save-changes question, where Escape keeps the
// document; quitting asks again, in its own words.
TEST_F(GenericDoc, CtrlSSavesThroughTheMenuAndEscapeAtTheCloseQuestionKeepsTheDocument) {
    BytesDoc* doc = Open("keys.txt", "before");
    doc->Edit("after Ctrl+S");
    auto* canvas = static_cast<XCanvasWindow*>(doc->Window()->GetWindowPtr());
    ASSERT_TRUE(qttest::WaitExposed(canvas));
    // Opening selected the window, which made the document the gopher.
    ASSERT_EQ(gGopher, doc);
    int step = 0;
    std::string closeQuestion, quitQuestion;
    Boolean openAfterEscape = FALSE;
    auto* idle = New<FunctionChore>(&FunctionChore::IFunctionChore, std::function<void()>([&] {
        switch (step) {
            case 0:
                qttest::PostKeyPress(canvas, 'S', qttest::kCtrl);
                step = 1;
                break;
            case 1:
                if (doc->GetChanged()) break;
                EXPECT_EQ(tqtest::ReadFileBytes(folder.File("keys.txt")), "after Ctrl+S");
                doc->Edit("unsaved");
                qttest::AnswerNextAlertByKey(qttest::kKeyEscape);
                qttest::ClickCloseBox(canvas);
                step = 2;
                break;
            case 2:
                closeQuestion = qttest::AnsweredAlertText();
                if (closeQuestion.empty()) break;
                openAfterEscape = app->GetNumDocuments() == 1 && doc->GetChanged();
                qttest::AnswerNextAlert(2);  // Don't Save
                step = 3;
                gApplication->RequestQuit();
                quitQuestion = qttest::AnsweredAlertText();
                break;
        }
    }));
    app->AssignIdleChore(idle);
    app->Run();
    app->CancelIdleChore(idle);
    CObject::ForgetCObject(&idle);
    EXPECT_EQ(step, 3);
    EXPECT_TRUE(openAfterEscape);
    EXPECT_TRUE(tqtest::Has(closeQuestion, "keys.txt\xE2\x80\x9D before closing?")) << closeQuestion;
    EXPECT_TRUE(tqtest::Has(quitQuestion, "before quitting?")) << quitQuestion;
    EXPECT_EQ(app->GetNumDocuments(), 0);
    EXPECT_EQ(tqtest::ReadFileBytes(folder.File("keys.txt")), "after Ctrl+S");
}

}  // namespace
