// The settings of one map (template 537, titled "Map Settings: <map>"):
// whether the map draws with a colour table of its own ("Use Map-Specific
// Colors", item 32), the twelve colours of that table (swatches 1 to 12,
// labels 13 to 24), and a background picture ("Use Background Image",
// item 25, command 102; "Browse..." item 27, command 103, enabled only
// while the box is on; the chosen file in the path field 28).
//
// The dialog works on a copy of the map's own table and on the flag and
// picture it read; nothing of the map changes before OK. On OK: the copy
// goes into the map's table and the flag to the map; when the colours
// changed while the map uses them, or the flag changed, the map's
// background colour is applied anew with a redraw; with the box on and a
// file chosen, the file becomes the map's picture, otherwise the picture
// is removed (the file named in the field stays as it was); the map is
// marked changed, also when nothing changed.
//
// A picture must be a PNG or JPEG file that can be read: one that is not
// (missing, unreadable, another kind) is refused with the stop alert of
// string list 537 (^0 its name) when it is chosen and again on OK, and the
// dialog stays up. A picture the map cannot take (its copy into the custom
// icon folder fails) is reported by the same alert. Assertion: "doc".
#pragma once

#include "CGenericDLOGDirector.h"
#include "XFile.h"

class CColorDefinitions;
class CTQDoc;

class CMapSettingsDialog : public CGenericDLOGDirector {
public:
    enum : SInt16 {
        kDialogID = 537,
        kFirstColorItem = 1,
        kFirstLabelItem = 13,
        kUseImageItem = 25,
        kBrowseItem = 27,
        kImageFileItem = 28,
        kOKItem = 30,
        kCancelItem = 31,
        kUseColorsItem = 32
    };
    enum : SInt16 { kAlertBadPicture = 537 };
    enum : SInt32 { cmdUseImage = 102, cmdBrowse = 103 };
    // Swatch n edits CColorDefinitions::kUserColorCodes[n - 1].
    static constexpr SInt32 kColorItemCount = 12;

    static Boolean ChooseMapSettings(CTQDoc* doc);
    virtual Boolean TalkToUser(CTQDoc* doc);
    void DoCommand(SInt32 theCommand) override;
    // OK is refused while the picture named is no usable one.
    Boolean EndDialog(SInt32 cmd, Boolean validate) override;

    // Whether the file is a picture a map can show: a regular file that
    // reads as PNG or JPEG.
    static Boolean IsUsablePicture(const XFile& file);

protected:
    ~CMapSettingsDialog() override = default;

    void LoadMapColors();
    void SaveMapColors();
    void LoadMapBackground();
    void SaveMapBackground();
    // Item 27 enabled exactly while item 25 is on.
    void UpdateBackgroundButton();
    // The file chooser for pictures; a chosen file that is no usable
    // picture is refused with the alert and leaves the field as it was.
    void BrowseBackgroundFiles();
    // With the box on and a file named, the file must be usable; FALSE
    // after the alert.
    Boolean CheckBackgroundFile();
    static void BadPictureAlert(const XFile& file);

    Boolean itsUsesColors = FALSE;
    // The working copy, owned by TalkToUser's run.
    CColorDefinitions* itsColors = nullptr;
    Boolean itsHasPicture = FALSE;
    XFile itsPicture;
};
