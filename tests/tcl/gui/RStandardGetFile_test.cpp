// The file choosers and the save-changes question: what the open dialog
// lists for each kind of type list, and what each dialog answers
// when the user confirms or cancels.
#include "RStandardGetFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "CApplication.h"
#include "RStandardPutFile.h"
#include "RStandardSaveChanges.h"
#include "TestSupport.h"
#include "support/QtTestFileDialog.h"
#include "support/QtTestInput.h"

namespace {

std::string ChosenPath(const XFile& file) {
    // The path is a local buffer, so the text is returned as a copy.
    XString path(256);
    file.GetFullPath(&path);
    return path.GetCStr();
}

TEST(FileChooser, TheTypeListDecidesWhichFilesAreListedAndFoldersAlwaysAre) {
    tqtest::TempDir dir;
    // The content is no picture and no program, so what lists these files is their names. The pair
    // that differs in case shows that a suffix in the type list is matched exactly, while the
    // picture keyword takes SHOT.PNG as well as pic.png.
    for (const char* name : {"a.txt", "a.TXT", "b.gif", "pic.png", "SHOT.PNG", "notes"})
        tqtest::WriteFileBytes(dir.File(name), "x");
    tqtest::WriteFileBytes(dir.File("tool"), "#!/bin/sh\n");
    chmod(dir.File("tool").c_str(), 0755);
    // Only the group may run it: still an application.
    tqtest::WriteFileBytes(dir.File("grouptool.txt"), "#!/bin/sh\n");
    // 0650 gives the owner read and write, the group read and execute, and others nothing. The
    // .txt name lets the file turn up both by its suffix and as an application.
    chmod(dir.File("grouptool.txt").c_str(), 0650);
    mkdir(dir.File("sub.d").c_str(), 0755);
    // The link has no suffix to match, so the application row lists it for the program it points
    // to.
    ASSERT_EQ(symlink(dir.File("tool").c_str(), dir.File("tool-link").c_str()), 0);

    struct Case {
        const char* types;
        const char* listed;  // every entry listed, in the order below
    } cases[] = {
        {".txt,TEXT****", "a.txt grouptool.txt sub.d"},
        {".TXT", "a.TXT sub.d"},
        {"********", "a.txt a.TXT b.gif pic.png SHOT.PNG notes tool grouptool.txt sub.d tool-link"},
        {"", "a.txt a.TXT b.gif pic.png SHOT.PNG notes tool grouptool.txt sub.d tool-link"},
        {"Application", "tool grouptool.txt sub.d tool-link"},
        {"quicktimeimage", "b.gif pic.png SHOT.PNG sub.d"},
    };
    for (const Case& c : cases) {
        RStandardGetFile chooser;
        std::vector<unsigned char> types = tqtest::MakeP(c.types);
        // The list is passed as a length-prefixed string, held by a vector that lives until the
        // end of this case's checks.
        chooser.SetFileTypes(types.data());
        std::string listed;
        // The names are tried in a fixed order because the joined result is compared as one
        // string; the order of a directory listing could vary.
        for (const char* name :
             {"a.txt", "a.TXT", "b.gif", "pic.png", "SHOT.PNG", "notes", "tool", "grouptool.txt", "sub.d", "tool-link"})
            if (chooser.Lists(XFile(dir.File(name).c_str()))) listed += tqtest::Cat(listed.empty() ? "" : " ", name);
        EXPECT_EQ(listed, c.listed) << c.types;
    }
    RStandardGetFile keyword;
    keyword.SetFileTypes("APPLICATION"_p);
    EXPECT_TRUE(keyword.IsApplicationFileType());
    EXPECT_FALSE(keyword.IsQuickTimeImageFileType());
    // Setting a new list on the same chooser must also drop the keyword recognised in the earlier
    // one.
    keyword.SetFileTypes(".txt"_p);
    EXPECT_FALSE(keyword.IsApplicationFileType());
}

TEST(FileChooser, AChosenFileComesBackByItsPathAndACancelAsNothing) {
    qttest::Source();
    tqtest::TempDir dir;
    // The accented letter is two bytes in UTF-8, so the comparison below also shows that a path
    // outside ASCII survives the trip through the dialog.
    const std::string chosen = dir.File("r\xC3\xA9seau.txt");
    tqtest::WriteFileBytes(chosen, "map");

    RStandardGetFile chooser;
    chooser.SetFileTypes(".txt"_p);
    // Starting from another path shows that the choice replaces what the file held.
    XFile file(dir.File("before").c_str());
    qttest::AnswerNextFileDialog(chosen.c_str());
    ASSERT_TRUE(chooser.ChooseFile(&file));
    EXPECT_EQ(ChosenPath(file), chosen);

    qttest::AnswerNextFileDialog(nullptr);
    EXPECT_FALSE(chooser.ChooseFilePreview(&file));
    // After a cancel the file does not keep the earlier choice, so a caller cannot go on with it
    // by mistake.
    EXPECT_FALSE(file.IsValid());

    qttest::AnswerNextFileDialog(chosen.c_str());
    CFileList* files = chooser.ChooseFiles();
    ASSERT_NE(files, nullptr);
    ASSERT_EQ(files->GetNumItems(), 1);
    // Files are counted from 1, and asking for one past the last answers null.
    EXPECT_EQ(ChosenPath(*files->NthFile(1)), chosen);
    EXPECT_EQ(files->NthFile(2), nullptr);
    // The list belongs to the caller, who disposes of it; the cancel below returns null, which
    // leaves nothing to dispose of.
    files->Dispose();

    qttest::AnswerNextFileDialog(nullptr);
    EXPECT_EQ(chooser.ChooseFiles(), nullptr);
}

TEST(FileChooser, TheSaveDialogSuggestsTheDefaultNameAndAnswersThePlaceChosen) {
    qttest::Source();
    tqtest::TempDir dir;
    RStandardPutFile chooser;
    chooser.SetDefaultName("Caf\x8E map"_p);  // Mac Roman
    XFile file;
    qttest::AnswerNextFileDialog("");
    ASSERT_TRUE(chooser.ChooseFileName(&file));
    Str255 name;
    file.GetName(name);
    EXPECT_EQ(tqtest::P(name), "Caf\xC3\xA9 map");  // the file system's UTF-8

    qttest::AnswerNextFileDialog(dir.File("new.map").c_str());
    ASSERT_TRUE(chooser.ChooseFileName(&file));
    EXPECT_EQ(ChosenPath(file), dir.File("new.map"));
    // Choosing a place only names it: the file is not created by the dialog.
    EXPECT_FALSE(tqtest::PathExists(dir.File("new.map")));

    qttest::AnswerNextFileDialog(nullptr);
    EXPECT_FALSE(chooser.ChooseFileName(&file));
    EXPECT_FALSE(file.IsValid());
}

TEST(FileChooser, TheSaveChangesQuestionNamesTheDocumentAndMapsEachButton) {
    qttest::Source();
    // The question needs a running application, as the last check of this test shows by asking
    // without one.
    CApplication* app = New<CApplication>(&CApplication::IApplication, FourCC("TQsc"));
    struct Case {
        SInt16 button;  // 0 types Escape
        Boolean quitting;
        SInt16 answer;
        // Null where the wording is not checked, as in the two cancel cases.
        const char* text;
    } cases[] = {
        {1, FALSE, RStandardSaveChanges::kSave, "Save changes to the document \xE2\x80\x9CLab\xE2\x80\x9D before closing?"},
        {2, TRUE, RStandardSaveChanges::kDiscard,
         "Save changes to the document \xE2\x80\x9CLab\xE2\x80\x9D before quitting?"},
        {3, FALSE, RStandardSaveChanges::kCancel, nullptr},
        {0, TRUE, RStandardSaveChanges::kCancel, nullptr},
    };
    for (const Case& c : cases) {
        if (c.button)
            qttest::AnswerNextAlert(c.button);
        else
            qttest::AnswerNextAlertByKey(qttest::kKeyEscape);
        // Button 3 and Escape must both come back as kCancel, whether closing or quitting, so that
        // neither is taken for leave to discard.
        EXPECT_EQ(RStandardSaveChanges().SaveChanges("Lab"_p, c.quitting), c.answer) << c.button;
        if (c.text) {
            EXPECT_EQ(qttest::AnsweredAlertText(), c.text);
        }
    }
    // The application has to be gone before the next check, which asks with no alert answer
    // prepared.
    CObject::ForgetCObject(&app);
    // Without a running program nothing can be asked: nothing is lost.
    EXPECT_EQ(RStandardSaveChanges().SaveChanges("Lab"_p, FALSE), RStandardSaveChanges::kCancel);
}

}  // namespace
