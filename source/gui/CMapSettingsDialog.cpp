// The settings of one map.
#include "CMapSettingsDialog.h"

#include "CColorDefinitions.h"
#include "CIconDatabase.h"
#include "CPathNameText.h"
#include "CTQDoc.h"
#include "CWindow.h"
#include "SKForgetObject.h"
#include "UChooseDialog.h"
#include "UPrintf.h"
#include "UStandardAlert.h"
#include "XPlatform.h"

namespace {

// The path field's text.
constexpr SInt16 kMapPictureFont = 3, kMapPictureSize = 9;

// The colour loops use one index for both the swatches and kUserColorCodes, so a differing count
// would read past the table or leave colours out.
static_assert(CMapSettingsDialog::kColorItemCount == CColorDefinitions::kUserColorCount);

}  // namespace

Boolean CMapSettingsDialog::ChooseMapSettings(CTQDoc* doc) {
    XAssertText(doc, "doc");
    return UChooseDialog::Run<CMapSettingsDialog>(kDialogID,
                                                  [&](CMapSettingsDialog* d) { return d->TalkToUser(doc); });
}

// The tests run from cheap to costly and stop at the first failure, so only an existing regular
// file is examined as an image.
Boolean CMapSettingsDialog::IsUsablePicture(const XFile& file) {
    return file.IsValid() && file.IsFile() && CIconDatabase::IsImageFile(&file);
}

void CMapSettingsDialog::BadPictureAlert(const XFile& file) {
    Str255 name;
    // Gives the alert an empty name when the file is not valid, instead of uninitialised bytes.
    name[0] = 0;
    if (file.IsValid()) file.GetName(name);
    UStandardAlert::SetAlertStrings(name);
    UStandardAlert::MessageAlert(0, kAlertBadPicture);
}

// Reads the map's settings into the fields, loads the items from them, runs the dialog, then goes
// the same way back. Returns TRUE only when the user ended with OK.
Boolean CMapSettingsDialog::TalkToUser(CTQDoc* doc) {
    XAssertText(doc, "doc");
    // The path field is made in item 28's frame, in the dialog's small
    // font.
    CPane* frame = Item(kImageFileItem);
    XAssertText(frame, "(text) && INSTANCEOF(text, CPathNameText)");
    // The field takes clicks through its frame (UpdateBackgroundButton
    // makes them choose the picture).
    CPathNameText::MakeInFrame(frame, this, kMapPictureFont, kMapPictureSize);

    itsUsesColors = doc->IsUsingColorDefinitions();
    CColorDefinitions* own = doc->GetPrivateColorDefinitions();
    XAssertText(own, "own");
    itsColors = New<CColorDefinitions>([own](CColorDefinitions* c) { c->IColorDefinitions(own); });
    // The guard releases the working copy when this method is left, also by an exception.
    SKForgetObject<CColorDefinitions> working(itsColors);
    itsHasPicture = doc->GetBackgroundImage(&itsPicture);

    Str255 name, title;
    doc->GetName(name);
    // The formatter appends to the Pascal string, so its length byte must be 0 first.
    title[0] = 0;
    UPrintf::Format(UPrintf::AppendToPString, title, "Map Settings: %#s", static_cast<const unsigned char*>(name));
    GetWindow()->SetTitle(title);
    // Needs the working copy and the flag read above; the items are filled before the modal loop
    // starts.
    LoadMapColors();
    LoadMapBackground();

    const SInt32 ended = DoModalDialog(cmdOK);
    if (ended != cmdOK) {
        // The copy ends with this run, so the member must not keep pointing at it.
        itsColors = nullptr;
        return FALSE;
    }
    // Moves the swatches into the working copy, so it must come before the copy is compared with
    // and written to the map's table.
    SaveMapColors();
    SaveMapBackground();
    // Read before SetUsingColorDefinitions overwrites it, as the test below needs the old flag.
    const Boolean wasUsing = doc->IsUsingColorDefinitions();
    const Boolean colorsChanged = own->CopyColorDefinitions(itsColors);
    itsColors = nullptr;
    doc->SetUsingColorDefinitions(itsUsesColors);
    // Colours edited while the flag is off before and after cause no redraw; switching the flag
    // either way does, even with the same colours.
    if ((colorsChanged && itsUsesColors) || wasUsing != itsUsesColors) doc->ApplyBackgroundColor(TRUE);
    try {
        // SaveMapBackground has set itsHasPicture to whether the field names a file, so the box
        // must be tested as well.
        doc->SetBackgroundImage(itsHasPicture && GetItemCheckbox(kUseImageItem) ? &itsPicture : nullptr);
    } catch (const XPlatform_Exception&) {
        // A failure here ends in the alert, not in an abandoned OK: the colours are already
        // applied, and the map is still marked changed.
        XCatchLog();
        BadPictureAlert(itsPicture);
    }
    doc->SetChanged(TRUE);
    return TRUE;
}

void CMapSettingsDialog::DoCommand(SInt32 theCommand) {
    switch (theCommand) {
        case cmdUseImage: UpdateBackgroundButton(); break;
        case cmdBrowse: BrowseBackgroundFiles(); break;
        default: CGenericDLOGDirector::DoCommand(theCommand); break;
    }
}

Boolean CMapSettingsDialog::EndDialog(SInt32 cmd, Boolean validate) {
    // Only OK is held back by a bad picture; Cancel can leave the dialog whatever the field names.
    if (cmd == cmdOK && !CheckBackgroundFile()) return FALSE;
    return CGenericDLOGDirector::EndDialog(cmd, validate);
}

void CMapSettingsDialog::LoadMapColors() {
    XAssertText(itsColors, "itsColors");
    for (SInt32 n = 0; n < kColorItemCount; ++n) {
        RGBColor color;
        itsColors->GetColor(CColorDefinitions::kUserColorCodes[n], &color);
        // Index 0 goes to item 1 and index 11 to item 12; SaveMapColors uses the same mapping.
        SetItemColor(SInt16(kFirstColorItem + n), &color);
    }
    SetItemCheckbox(kUseColorsItem, itsUsesColors);
}

void CMapSettingsDialog::SaveMapColors() {
    XAssertText(itsColors, "itsColors");
    for (SInt32 n = 0; n < kColorItemCount; ++n) {
        RGBColor color;
        GetItemColor(SInt16(kFirstColorItem + n), &color);
        itsColors->SetColor(CColorDefinitions::kUserColorCodes[n], &color);
    }
    itsUsesColors = GetItemCheckbox(kUseColorsItem);
}

void CMapSettingsDialog::LoadMapBackground() {
    SetItemFileType(kImageFileItem, FourCC("****"));
    SetItemFile(kImageFileItem, itsHasPicture ? &itsPicture : nullptr);
    SetItemCheckbox(kUseImageItem, itsHasPicture);
    // Called directly after the box is set, so that Browse and the field's click behaviour match
    // it from the start.
    UpdateBackgroundButton();
}

// Records the field's file even when the box is off; TalkToUser combines the two.
void CMapSettingsDialog::SaveMapBackground() { itsHasPicture = GetItemFile(kImageFileItem, &itsPicture); }

void CMapSettingsDialog::UpdateBackgroundButton() {
    const Boolean on = GetItemCheckbox(kUseImageItem);
    SetItemEnable(kBrowseItem, on);
    // While a picture is in use a click in its field chooses one, as
    // Browse... does; otherwise the click only selects the field's text.
    if (on) {
        SetItemFileChooseFilePreview(kImageFileItem, "Choose the map's background picture:"_p);
    } else if (auto* path = dynamic_cast<CPathNameText*>(Item(kImageFileItem))) {
        path->SetClickChooser(CPathNameText::kClickSelects, nullptr);
    }
}

void CMapSettingsDialog::BrowseBackgroundFiles() {
    auto* path = dynamic_cast<CPathNameText*>(Item(kImageFileItem));
    XAssertText(path, "(text) && INSTANCEOF(text, CPathNameText)");
    XFile before;
    // Kept because the chooser puts its choice straight into the field, and a refused file has to
    // be taken out again.
    const Boolean hadFile = path->GetFileLocation(&before);
    const Boolean picked = path->ChooseFilePreview("quicktimeimage"_p);
    // The chooser took the activation: the dialog takes it back, or the
    // user's next click would only activate it.
    if (CWindow* window = GetWindow()) {
        window->Select();
        window->Activate();
    }
    // Nothing was chosen, so there is nothing to check or put back.
    if (!picked) return;
    XFile chosen;
    if (path->GetFileLocation(&chosen) && IsUsablePicture(chosen)) return;
    // Refused: the field shows what it showed before.
    if (hadFile)
        path->SetFileLocation(&before);
    else
        path->ClearFileLocation();
    BadPictureAlert(chosen);
}

Boolean CMapSettingsDialog::CheckBackgroundFile() {
    XFile file;
    // With the box off or no file named there is nothing to check; OK then removes the map's
    // picture.
    if (!GetItemCheckbox(kUseImageItem) || !GetItemFile(kImageFileItem, &file)) return TRUE;
    if (IsUsablePicture(file)) return TRUE;
    BadPictureAlert(file);
    return FALSE;
}
