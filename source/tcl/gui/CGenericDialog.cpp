// The generic dialog: its item kinds with their title markers, group
// borders, controls from templates, and the named overloaded panes.
#include "CGenericDialog.h"

#include <cstring>

#include "CApplication.h"
#include "CBevelButton.h"
#include "CButton.h"
#include "CCheckBox.h"
#include "CDialogText.h"
#include "CGenericDLOGDirector.h"
#include "CGenericDLOGPane.h"
#include "CGenericDlogBorder.h"
#include "CGenericHelpText.h"
#include "CPasswordText.h"
#include "CPopUpControl.h"
#include "CRadioControl.h"
#include "CRadioGroupPane.h"
#include "CScrollPane.h"
#include "USystem7.h"
#include "CStaticText.h"
#include "CTabControl.h"
#include "CTextEnvirons.h"
#include "SKHandleLock.h"
#include "UDialogResource.h"
#include "UResource.h"
#include "XEvents.h"
#include "XGraphics.h"
#include "XMemory.h"
#include "XPlatform.h"

namespace {

enum : char { kGenericReturnChar = 13, kGenericEnterChar = 3 };
// The value 41 is the alignment command that means "as is" (40 is right, 42 centred). The text
// makers below compare a parsed style with it and skip SetAlignCmd when it matches, so a title
// without an alignment marker keeps the text's own alignment.
enum : SInt32 { kGenericAlignUnchanged = 41, kGenericScrollBorder = 512 };

// A text environment for a control drawn in the window font.
void GenericAddTextEnvirons(CPane* pane, const UDialogItems::TitleStyle& style) {
    CTextEnvirons* env = New<CTextEnvirons>(&CTextEnvirons::ITextEnvirons);
    // The first field is a mask of what the environment sets: font, size and face.
    TextEnvRec rec = {SInt16(CTextEnvirons::kSetFont | CTextEnvirons::kSetSize | CTextEnvirons::kSetFace), style.font,
                      style.size, style.face, 0};
    env->SetTextInfo(&rec);
    pane->AppendEnvironment(env);
}

}  // namespace

// ---------------------------------------------------------------------------
// Making

void CGenericDialog::IGenericDialog(SInt16 dlogId, CDesktop* desktop, CDirector* director) {
    IDLOGDialog(dlogId, desktop, director);
    SetMinWindowSize(5, 5);
}

// The three flags of the caller are ignored and the base class gets FALSE for each, whatever was
// asked for.
void CGenericDialog::MakePanorama(Boolean, Boolean, Boolean) { CDLOGDialog::MakePanorama(FALSE, FALSE, FALSE); }

void CGenericDialog::AddDITLItems(SInt16 ditlId, SInt32 idOffset) {
    auto* director = dynamic_cast<CGenericDLOGDirector*>(itsSupervisor);
    XAssertText(director, "(theSupervisor) && INSTANCEOF(theSupervisor, CGenericDLOGDirector)");
    // The director's fonts and sizes must be copied before the base class adds the items: the item
    // makers below pass these fields to ParseTextStyle as defaults, or set them directly on empty
    // texts. Copied later, the items would be built with the values from before. The supervisor
    // must therefore be a CGenericDLOGDirector, which is asserted first.
    director->GetTextParams(&itsStatTextFont, &itsStatTextSize, &itsEditTextFont, &itsEditTextSize);
    CDLOGDialog::AddDITLItems(ditlId, idOffset);
}

// ---------------------------------------------------------------------------
// Keys, keyboard target, closing

void CGenericDialog::DoKeyDown(char theChar, UInt8 keyCode, EventRecord* macEvent) {
    const Boolean confirm = theChar == kGenericReturnChar || theChar == kGenericEnterChar;
    // Escape is known by its key code, so it works without an event record; other cancel keys need
    // macEvent, which may be null. A key that counts as both confirm and cancel is judged as
    // confirm. For example, in a dialog with a default button but no cancel button, Return goes on
    // to the base class while Escape goes to the supervisor.
    const Boolean cancel = keyCode == kVKEscape || (macEvent && USystem7::IsCancelEvent(macEvent));
    // A dialog without the button the key would press leaves the key to
    // its director (a box of texts may close on it).
    if ((confirm && !GetDefaultButton()) || (cancel && !confirm && !FindButton(cmdCancel))) {
        // Without a supervisor the key is dropped, since the return below is taken either way.
        if (itsSupervisor) itsSupervisor->DoKeyDown(theChar, keyCode, macEvent);
        return;
    }
    CDLOGDialog::DoKeyDown(theChar, keyCode, macEvent);
}

// Gives the keyboard to the first candidate FindGophers reports. It does nothing when there is
// none or when that one already holds it, so a selection the user has made there is not replaced.
// CGenericDLOGPane calls this after loading a page, because the pane itself took the keyboard
// before disposing the old items.
void CGenericDialog::UpdateGopher() {
    tGopherInfo info;
    FindGophers(&info);
    if (!info.first || info.first == gGopher) return;
    if (auto* text = dynamic_cast<CAbstractText*>(info.first)) text->SelectAll(FALSE);
    // The answer is not looked at: if the present holder refuses to give up the keyboard, no error
    // is raised here.
    info.first->BecomeGopher(TRUE);
}

void CGenericDialog::Close(UInt16 modifiers) {
    // An option-close of a modeless dialog becomes the application's close-all command, and this
    // method does not close the dialog itself. A modal dialog, or one with no application object,
    // closes the ordinary way.
    if ((modifiers & optionKey) && !IsModal() && gApplication) {
        gApplication->DoCommand(cmdCloseAll);
        return;
    }
    CDLOGDialog::Close(modifiers);
}

// ---------------------------------------------------------------------------
// Buttons

CPane* CGenericDialog::AddMarkedButton(const DialogItemPlace& place, const UDialogItems::Item& item, SInt16 kind,
                                       CView* enclosure, CBureaucrat* supervisor) {
    Str255 title;
    SInt32 command = 0;
    // The command is split off first, and what remains in title is then parsed for style markers;
    // style.text is what the button shows.
    ParseCommand(item.text, title, &command);
    const UDialogItems::TitleStyle style = UDialogItems::ParseTextStyle(title, itsStatTextFont, itsStatTextSize);
    // A button takes its visibility from its enclosure. CGenericDLOGPane hides itself while it
    // loads a page, so buttons made then start hidden and appear with its ShowAllSubpanes.
    const Boolean visible = enclosure->IsVisible();
    CButton* button = nullptr;
    // The window font flag is masked out to choose the class, so a check box kind with the flag
    // still makes a CCheckBox. INewButton gets the whole kind, flag included.
    switch (kind & ~CControl::kUseWindowFont) {
        case CControl::kCheckBoxKind:
            button = New<CCheckBox>([&](CCheckBox* b) {
                b->INewButton(kind, place.width, place.height, place.left, place.top, style.text, visible, enclosure,
                              supervisor);
            });
            break;
        case CControl::kRadioButtonKind:
            button = New<CRadioControl>([&](CRadioControl* b) {
                b->INewButton(kind, place.width, place.height, place.left, place.top, style.text, visible, enclosure,
                              supervisor);
            });
            break;
        default:
            button = New<CButton>([&](CButton* b) {
                b->INewButton(kind, place.width, place.height, place.left, place.top, style.text, visible, enclosure,
                              supervisor);
            });
            break;
    }
    button->SetClickCmd(command);
    // Without the flag, the font, size and face parsed from the title are not applied here; the
    // button takes just the text and the command.
    if (kind & CControl::kUseWindowFont) GenericAddTextEnvirons(button, style);
    return button;
}

CPane* CGenericDialog::AddDITLPushBtn(const DialogItemPlace& place, const UDialogItems::Item& item) {
    Str255 title;
    SInt32 command = 0;
    ParseCommand(item.text, title, &command);
    // This parse serves to learn the font; AddMarkedButton parses item.text again with the same
    // defaults. A title that ends up with font 0, the system font, makes a plain push button with
    // no text environment, as does any title when UseSpecialFont says no.
    const UDialogItems::TitleStyle style = UDialogItems::ParseTextStyle(title, itsStatTextFont, itsStatTextSize);
    const Boolean windowFont = style.font != 0 && UseSpecialFont();
    return AddMarkedButton(place, item,
                           SInt16(CControl::kPushButtonKind | (windowFont ? CControl::kUseWindowFont : 0)),
                           place.enclosure, this);
}

CPane* CGenericDialog::AddDITLCheckBox(const DialogItemPlace& place, const UDialogItems::Item& item) {
    return AddMarkedButton(place, item, SInt16(CControl::kCheckBoxKind | CControl::kUseWindowFont), place.enclosure,
                           this);
}

CPane* CGenericDialog::AddDITLRadioBtn(const DialogItemPlace& place, const UDialogItems::Item& item) {
    // A radio button must lie inside a radio group pane, which becomes both its enclosure and its
    // supervisor, where the other buttons answer to the dialog.
    auto* group = dynamic_cast<CRadioGroupPane*>(place.enclosure);
    XAssertText(group, "(enclosure) && INSTANCEOF(enclosure, CRadioGroupPane)");
    group->SetWantsClicks(TRUE);
    CPane* radio =
        AddMarkedButton(place, item, SInt16(CControl::kRadioButtonKind | CControl::kUseWindowFont), group, group);
    // The director finds items with FindViewByID, so the button must carry its item number.
    radio->SetID(item.paneID);
    return radio;
}

// ---------------------------------------------------------------------------
// Controls, texts, group borders

CPane* CGenericDialog::AddDITLResControl(const DialogItemPlace& place, const UDialogItems::Item& item) {
    Handle h = UResource::GetResource(FourCC("CNTL"), item.resourceID);
    if (!h) XThrow(kErrResNotFound);
    UDialogResource::Control fields;
    Boolean decoded = FALSE;
    {
        // DecodeControl reads through a bare pointer into a relocatable block, so the handle stays
        // locked for the call. The inner scope unlocks it before the control is made.
        SKHandleLock lock(h);
        decoded = UDialogResource::DecodeControl(*h, size_t(XGetHandleSize(h)), &fields);
    }
    // A damaged template is refused by the control itself (-50).
    CControl* control = nullptr;
    // The template's procID picks the class: either tab number gives a tab control, and everything
    // else, a template that failed to decode included, goes to the pop-up.
    if (decoded && (fields.procID == kTabControlProc || fields.procID == kOldTabControlProc)) {
        control = New<CTabControl>(&CTabControl::ITabControl, item.resourceID, place.enclosure,
                                   static_cast<CBureaucrat*>(this));
    } else {
        control = New<CPopUpControl>(&CPopUpControl::IPopUpControl, place.enclosure, static_cast<CBureaucrat*>(this),
                                     item.resourceID, SInt32(0));
    }
    // The template placed the control; the item's rectangle says where.
    const SInt32 dh = place.left - control->GetHEncl(), dv = place.top - control->GetVEncl();
    // Only the position is corrected, not the size. With the item at left 20 and the control made
    // at 12, dh is 8 and the control moves 8 to the right.
    if (dh != 0 || dv != 0) control->Offset(dh, dv, FALSE);
    return control;
}

CPane* CGenericDialog::AddDITLStatText(const DialogItemPlace& place, const UDialogItems::Item& item) {
    if (item.IsOverloaded()) return CDLOGDialog::AddDITLStatText(place, item);
    CStaticText* text = New<CStaticText>([&](CStaticText* t) {
        t->IEditText(place.enclosure, this, place.width, place.height, place.left, place.top, sizingSticky,
                     sizingSticky, -1);
    });
    // Byte 0 of the text is its length, so 0 means there is nothing to parse: the field gets the
    // default font and size and stays empty.
    if (item.text[0] == 0) {
        text->SetFontNumber(itsStatTextFont);
        text->SetFontSize(itsStatTextSize);
        return text;
    }
    const UDialogItems::TitleStyle style = UDialogItems::ParseTextStyle(item.text, itsStatTextFont, itsStatTextSize);
    text->SetFontNumber(style.font);
    // Size, face and alignment are set only where the parse gave a value, so a size of 0 or a
    // plain face leaves what the text already has.
    if (style.size > 0) text->SetFontSize(style.size);
    if (style.face != 0) text->SetFontStyle(style.face);
    if (style.alignCmd != kGenericAlignUnchanged) text->SetAlignCmd(style.alignCmd);
    text->SetTextString(style.text);
    return text;
}

CPane* CGenericDialog::AddDITLEditText(const DialogItemPlace& place, const UDialogItems::Item& item) {
    if (item.IsOverloaded()) return CDLOGDialog::AddDITLEditText(place, item);
    CDialogText* text = New<CDialogText>([&](CDialogText* t) {
        t->IDialogText(place.enclosure, this, place.width, place.height, place.left, place.top, sizingSticky,
                       sizingSticky, -1);
    });
    if (item.text[0] == 0) {
        text->SetFontNumber(itsEditTextFont);
        text->SetFontSize(itsEditTextSize);
        return text;
    }
    const UDialogItems::TitleStyle style = UDialogItems::ParseTextStyle(item.text, itsEditTextFont, itsEditTextSize);
    // Unlike static text, an editable text must have a size, and its face is set even when it is
    // 0.
    XAssertText(style.size != 0, "textSize != 0");
    text->SetFontNumber(style.font);
    text->SetFontSize(style.size);
    text->SetFontStyle(style.face);
    if (style.alignCmd != kGenericAlignUnchanged) text->SetAlignCmd(style.alignCmd);
    // SetTextPtr takes a pointer and a length: for a text of four characters, byte 0 is 4 and the
    // characters start at byte 1.
    text->SetTextPtr(style.text + 1, style.text[0]);
    return text;
}

CPane* CGenericDialog::AddDITLUserItem(const DialogItemPlace& place, const UDialogItems::Item&) {
    CGenericDlogBorder* border = New<CGenericDlogBorder>([&](CGenericDlogBorder* b) {
        b->IGenericDlogBorder(place.enclosure, this, place.width, place.height, place.left, place.top, sizingSticky,
                              sizingSticky);
    });
    // First in its enclosure's list: drawn under the items of its group.
    CView* enclosure = place.enclosure;
    // The list is copied because the loop below changes the enclosure's own. It already holds the
    // new border, which joined its enclosure when made; hence the test in the second loop.
    // Subviews A, B, border end as border, A, B, with the old ones in their former order.
    std::vector<CView*> others = enclosure->GetSubviews();
    for (CView* view : others) enclosure->RemoveSubview(view);
    enclosure->AddSubview(border);
    for (CView* view : others)
        if (view != border) enclosure->AddSubview(view);
    return border;
}

CPane* CGenericDialog::AddDoubleLineItem(const DialogItemPlace& place) {
    CPane* pane = MakeFramedPane(place, 10, itsBorderPenSize);
    pane->SetWantsClicks(TRUE);
    return pane;
}

// ---------------------------------------------------------------------------
// Overloaded items

CPane* CGenericDialog::AddOverloadedItem(const unsigned char* overloaded, const DialogItemPlace& place,
                                         const UDialogItems::Item& item) {
    // Kinds other than a named pane are built by the base class; named panes are matched below by
    // exact name, and a name not listed falls through to AddNamedByMaker at the end.
    const UDialogItems::Overloaded o = UDialogItems::ParseOverloaded(overloaded);
    if (o.kind != UDialogItems::kNamedPane) {
        CPane* pane = AddBaseOverloaded(o, place);
        if (!pane) return nullptr;
        // A pane made in a hidden enclosure is hidden too, to match it.
        if (!place.enclosure->IsVisible()) pane->Hide();
        if (item.kind == UDialogResource::kEditTextItem)
            if (auto* text = dynamic_cast<CAbstractText*>(pane)) {
                // Texts from an edit item get the dialog's edit font, size and a plain face; those
                // from other item kinds keep what the base class gave them.
                XAssertText(itsEditTextSize != 0, "itsEditTextSize != 0");
                text->SetFontNumber(itsEditTextFont);
                text->SetFontSize(itsEditTextSize);
                text->SetFontStyle(0);
            }
        return pane;
    }
    // An item marked followsTopLeft is tied to the left and top edges; the others are sticky both
    // ways. DLOGPane and DoubleLine do not use these two values.
    const SizingOption h = o.followsTopLeft ? sizingFollowLeft : sizingSticky;
    const SizingOption v = o.followsTopLeft ? sizingFollowTop : sizingSticky;
    if (o.name == "DLOGPane") {
        return New<CGenericDLOGPane>([&](CGenericDLOGPane* p) {
            p->IGenericDLOGPane(place.enclosure, this, place.width, place.height, place.left, place.top);
        });
    }
    if (o.name == "DoubleLine") return AddDoubleLineItem(place);
    if (o.name == "BevelButton") {
        CBevelButton* bevel = New<CBevelButton>([&](CBevelButton* b) {
            b->IBevelButton(place.enclosure, this, place.width, place.height, place.left, place.top, h, v);
        });
        bevel->SetTitle(o.title);
        bevel->SetClickCmd(o.command);
        return bevel;
    }
    if (o.name == "PasswordText") {
        return New<CPasswordText>([&](CPasswordText* p) {
            p->IPasswordText(place.enclosure, this, place.width, place.height, place.left, place.top, h, v);
        });
    }
    if (o.name == "RadioGroupPane") {
        return New<CRadioGroupPane>([&](CRadioGroupPane* g) {
            g->IRadioGroupPane(place.enclosure, this, place.width, place.height, place.left, place.top, h, v);
        });
    }
    if (o.name == "GenericHelpText") {
        return New<CGenericHelpText>([&](CGenericHelpText* t) {
            t->IGenericHelpText(place.enclosure, this, place.width, place.height, place.left, place.top, h, v, 0);
        });
    }
    if (o.name == "ScrollPane") {
        // Bordered, with a vertical bar; the dialog's code installs what it
        // scrolls.
        auto* scroll = New<CScrollPane>([&](CScrollPane* s) {
            s->IScrollPane(place.enclosure, this, place.width, place.height, place.left, place.top, h, v, FALSE, TRUE,
                           FALSE);
        });
        scroll->CreateBorder(kGenericScrollBorder);
        return scroll;
    }
    CPane* pane = AddNamedByMaker(o, place);
    // The sizing is applied only to a pane lying directly in this enclosure whose name
    // FindNamedItem does not know; otherwise the pane keeps the sizing its maker gave it. A null
    // pane is passed back to the caller.
    if (pane && pane->GetEnclosure() == place.enclosure && !FindNamedItem(o.name)) pane->SetSizing(h, v);
    return pane;
}
