// Text panes without a window, measured by the fixed-width fake font (7
// pixels a byte; size 12 lines 16 high), in an application whose
// clipboard is Qt's offscreen one. The panes' supervisor keeps the tasks
// they hand up as a document does, so Undo and Redo can be asked of it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CApplication.h"
#include "CClipboard.h"
#include "CEditText.h"
#include "CTask.h"
#include "XEvents.h"
#include "XMemory.h"
#include "support/FixedTextMetrics.h"
#include "support/QtTestInput.h"

namespace guitest {

class TaskKeeper : public CBureaucrat {
public:
    void ITaskKeeper(CBureaucrat* supervisor) { IBureaucrat(supervisor); }
    void Dispose() override {
        CObject::ForgetCObject(&last);
        CBureaucrat::Dispose();
    }
    void Notify(CTask* task) override { NotifyClean(task); }
    void NotifyClean(CTask* task) override {
        if (last != task) CObject::ForgetCObject(&last);
        last = task;
    }
    void DoCommand(SInt32 command) override { commands.push_back(command); }
    void DoKeyDown(char ch, UInt8, EventRecord*) override { keys.push_back(ch); }
    // The Undo command: undoes the last task, or redoes it once undone.
    void UndoOrRedo() {
        if (!last) return;
        if (last->IsUndone())
            last->Redo();
        else
            last->Undo();
    }

    CTask* last = nullptr;
    std::vector<SInt32> commands;
    std::vector<char> keys;

protected:
    ~TaskKeeper() override = default;
};

class TextPaneTest : public testing::Test {
protected:
    void SetUp() override {
        qttest::Source();
        savedMetrics = CEditText::SetTextMetrics(&metrics);
        app = New<CApplication>(&CApplication::IApplication, FourCC("TQtx"));
        keeper = New<TaskKeeper>(&TaskKeeper::ITaskKeeper, static_cast<CBureaucrat*>(app));
    }
    void TearDown() override {
        for (CObject*& pane : panes) CObject::ForgetCObject(&pane);
        CObject::ForgetCObject(&keeper);
        CObject::ForgetCObject(&app);
        CEditText::SetTextMetrics(savedMetrics);
        CView::ForceNextPrepare();
    }

    // A pane 200 x 100 (whole lines of 16), the keeper its supervisor.
    template <class T = CEditText>
    T* NewPane(SInt16 width = 200, SInt16 height = 100, SInt16 lineWidth = 0) {
        T* pane = New<T>([&](T* p) {
            p->IEditText(nullptr, keeper, width, height, 0, 0, sizingFollowLeft, sizingFollowTop, lineWidth);
        });
        panes.push_back(pane);
        return pane;
    }

    static std::string Text(CAbstractText* pane) {
        Handle h = pane->GetTextHandle();
        return std::string(*h, size_t(XGetHandleSize(h)));
    }
    static void SetText(CAbstractText* pane, const std::string& text) {
        pane->SetTextPtr(text.data(), SInt32(text.size()));
    }
    static std::pair<SInt32, SInt32> Selection(CAbstractText* pane) {
        SInt32 start = 0, end = 0;
        pane->GetSelection(&start, &end);
        return {start, end};
    }
    static void Key(CAbstractText* pane, char ch, UInt8 keyCode = 0, UInt16 modifiers = 0) {
        EventRecord e = {keyDown, UInt32(UInt8(ch)) | (UInt32(keyCode) << 8), 0, Point{0, 0}, modifiers};
        pane->DoKeyDown(ch, keyCode, &e);
    }
    static void Type(CAbstractText* pane, const std::string& text) {
        for (char c : text) Key(pane, c);
    }
    static void Backspace(CAbstractText* pane) { Key(pane, 8, 0x33); }
    static void ForwardDelete(CAbstractText* pane) { Key(pane, 0x7F, 0x75); }

    // The system clipboard's text ('TEXT', Mac Roman).
    static void PutClipText(const std::string& text) {
        Handle h = XNewHandle(text.data(), SInt32(text.size()));
        gClipboard->PutData(FourCC("TEXT"), h, TRUE);
        XForgetHandle(&h);
    }
    static std::string ClipText() {
        Handle h = nullptr;
        if (!gClipboard->GetData(FourCC("TEXT"), &h)) return "(none)";
        std::string text(*h, size_t(XGetHandleSize(h)));
        XForgetHandle(&h);
        return text;
    }
    // The error code the call throws; 0 when it throws none.
    template <class F>
    static SInt32 CodeOf(F&& call) {
        try {
            call();
        } catch (const XPlatform_Exception& e) {
            return e.code;
        }
        return 0;
    }

    FixedTextMetrics metrics;
    XTextMetrics* savedMetrics = nullptr;
    CApplication* app = nullptr;
    TaskKeeper* keeper = nullptr;
    std::vector<CObject*> panes;
};

}  // namespace guitest
