// The map objects' dialogs over the map document fixture, run through
// their static entries by the dialog kit: the comment.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CCommentDialog.h"
#include "CDesktop.h"
#include "CWindow.h"
#include "SKForgetHandle.h"
#include "TestSupport.h"
#include "XMemory.h"
#include "support/DialogKit.h"
#include "support/MapDocumentFixture.h"
#include "support/QtTestInput.h"

namespace {

CDialogDirector* FrontObjectDialog() {
    CWindow* window = gDesktop ? gDesktop->GetTopWindow() : nullptr;
    return window ? dynamic_cast<CDialogDirector*>(window->GetSupervisor()) : nullptr;
}

std::string ItemText(SInt16 item) {
    Str255 text;
    static_cast<CGenericDLOGDirector*>(FrontObjectDialog())->GetItemText(item, text);
    return tqtest::P(text);
}

std::string CommentHandleText(Handle h) { return std::string(*h, size_t(XGetHandleSize(h))); }

class MapObjectDialogs : public guitest::MapDocumentFixture {
protected:
    // One run a test: the fixture's application runs its loop once.
    void Run(std::function<void()> open,
             std::function<std::vector<guitest::DialogScript::Action>(guitest::DialogScript&)> actions) {
        guitest::DialogScript script(FrontObjectDialog);
        script.Run(app, std::move(open), actions(script));
    }
};

using Actions = std::vector<guitest::DialogScript::Action>;

}  // namespace

// The comment shows the handle's text; Return types a line break; OK
// copies the field into the handle, Cancel leaves it.
TEST_F(MapObjectDialogs, TheCommentTakesLineBreaksAndComesBackOnOK) {
    Handle comment = XNewHandle("rack 4", 6);
    SKForgetHandle owned(comment);
    std::string shown;
    Boolean result = FALSE;
    Run([&] { result = CCommentDialog::ChooseComment(comment); },
        [&](guitest::DialogScript& s) -> Actions {
            return {[&] { shown = ItemText(CCommentDialog::kCommentItem); }, s.Type(1, "row 2"),
                    s.Key(qttest::kKeyReturn), [&] {
                        EXPECT_EQ(FrontObjectDialog()->GetDismissCmd(), 0) << "Return is typed, not OK";
                    },
                    s.Click(2)};
        });
    EXPECT_EQ(shown, "rack 4");
    EXPECT_TRUE(result);
    EXPECT_EQ(CommentHandleText(comment), "row 2\r");
}

