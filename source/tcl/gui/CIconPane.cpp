// The icon pane: its icons, drawing and click.
#include "CIconPane.h"

#include <cstring>
#include <vector>

#include "RViewTemplate.h"
#include "SKHandleLock.h"
#include "UCarbon.h"
#include "UCheckbox.h"
#include "UColor.h"
#include "UResource.h"
#include "XControls.h"
#include "XMemory.h"
#include "XPlatform.h"
#include "XPointRect.h"

namespace {

constexpr SInt16 kIconPaneResNotFound = -192;
// The port's raster operations on one-bit images.
enum : SInt16 { kIconPaneSrcOr = 1, kIconPaneSrcXor = 2, kIconPaneSrcBic = 3 };
constexpr SInt64 kIconPaneMaxPixels = SInt64(1024) * 1024;

// A row is 4 bytes, with the leftmost pixel in the high bit. Pixel x 10, y 2 is in byte 4 x 2 + 1
// = 9, shifted right by 7 - 2 = 5.
bool IconPaneBit(const UInt8* rows, int x, int y) { return (rows[4 * y + x / 8] >> (7 - x % 8)) & 1; }

// The mask of an image: every pixel that the outside cannot reach by
// steps up, down, left and right through clear pixels.
void IconPaneMask(const UInt8 image[128], UInt8 mask[128]) {
    // A flood fill from the border: clear edge pixels are the seeds, and whatever the fill never
    // reaches becomes the mask. A closed ring thus keeps its clear middle, while a ring with a gap
    // lets the outside in.
    bool outside[32][32] = {};
    std::vector<std::pair<int, int>> todo;
    for (int i = 0; i < 32; ++i)
        for (auto [x, y] : {std::pair{i, 0}, std::pair{i, 31}, std::pair{0, i}, std::pair{31, i}})
            if (!IconPaneBit(image, x, y) && !outside[y][x]) {
                // Pixels are marked when pushed, not when popped, so each enters the list at most
                // once, even the corners, which lie on two edges.
                outside[y][x] = true;
                todo.push_back({x, y});
            }
    while (!todo.empty()) {
        auto [x, y] = todo.back();
        todo.pop_back();
        for (auto [dx, dy] : {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}}) {
            const int nx = x + dx, ny = y + dy;
            // The range tests must stay ahead of the lookups, which would otherwise index beyond
            // the 32 x 32 arrays.
            if (nx < 0 || nx > 31 || ny < 0 || ny > 31 || outside[ny][nx] || IconPaneBit(image, nx, ny)) continue;
            outside[ny][nx] = true;
            todo.push_back({nx, ny});
        }
    }
    std::memset(mask, 0, 128);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            if (!outside[y][x]) mask[4 * y + x / 8] = UInt8(mask[4 * y + x / 8] | (0x80 >> (x % 8)));
}

}  // namespace

void CIconPane::IIconPane(CView* enclosure, CBureaucrat* supervisor, SInt32 theHEncl, SInt32 theVEncl,
                          SInt16 theWidth, SInt16 theHeight, SizingOption theHSizing, SizingOption theVSizing,
                          SInt16 iconID, Boolean useColor) {
    IPane(enclosure, supervisor, theWidth, theHeight, theHEncl, theVEncl, theHSizing, theVSizing);
    // The id has to be set before IIconPaneX, which loads the resources by it.
    itsIconID = iconID;
    IIconPaneX(useColor);
}

void CIconPane::IViewTemp(CView* enclosure, CBureaucrat* supervisor, const RViewTemplate& viewData) {
    // The last field read here is the 4-byte command at 26, ending at 30, so this check must come
    // before the reads.
    viewData.Require(30);
    CPane::IViewTemp(enclosure, supervisor, viewData);
    itsIconID = viewData.GetShort(22);
    itsClickCmd = viewData.GetLong(26);
    IIconPaneX(viewData.GetByte(24) != 0);
}

void CIconPane::IIconPaneX(Boolean useColor) {
    // The handle is cleared without being freed, so this is meant to run once for a pane; a second
    // run would lose the first copy.
    itsColorIcon = nullptr;
    if (useColor) {
        if (Handle picture = UResource::GetResource(FourCC("PNGf"), itsIconID)) {
            // The pane keeps a copy of its own, which Dispose can release without touching the
            // resource.
            itsColorIcon = XNewHandle(XGetHandleSize(picture));
            XThrowIfNULL(itsColorIcon);
            SKHandleLock lock(picture);
            std::memcpy(*itsColorIcon, *picture, size_t(XGetHandleSize(picture)));
        }
    }
    // The one-bit icon is loaded even when a colour picture was found, though DrawIcon then
    // prefers the picture.
    Handle icon = UResource::GetResource(FourCC("ICN#"), itsIconID);
    itsHasImage = icon != nullptr;
    if (icon) {
        SKHandleLock lock(icon);
        // Only the first 128 bytes, a 32 x 32 image, are taken; anything after them is ignored and
        // IconPaneMask works out the mask. A shorter resource leaves the remaining rows clear.
        std::memset(itsIconImage, 0, sizeof itsIconImage);
        std::memcpy(itsIconImage, *icon, size_t(std::min<SInt32>(XGetHandleSize(icon), 128)));
    } else if (!itsColorIcon && !(itsIconID == kApplicationIconID &&
                                  UResource::GetResource(FourCC("PNGf"), kApplicationIconID))) {
        // Reached when there is neither a picture copy nor a one-bit icon. The application icon
        // passes if its picture exists, even without useColor, since Draw has UCheckbox draw it.
        XThrow(kIconPaneResNotFound);
    }
}

void CIconPane::Dispose() {
    XForgetHandle(&itsColorIcon);
    CPane::Dispose();
}

Rect CIconPane::IconRect() {
    Rect r;
    FrameToQDR(&itsFrame, &r);
    // Always 32 by 32 from the frame's top-left corner, even in a larger frame. Track tests the
    // mouse against this rectangle too, not against the frame.
    return Rect{r.top, r.left, SInt16(r.top + 32), SInt16(r.left + 32)};
}

void CIconPane::Draw(Rect*) {
    if (itsIconID == kApplicationIconID) {
        const Rect r = IconRect();
        UCheckbox::DrawIcon(&r, kApplicationIconID, FALSE, FALSE);
        return;
    }
    DrawIcon(FALSE);
}

void CIconPane::DrawIcon(Boolean hilited) {
    XGraphics* port = GetPort();
    if (!port) return;
    const Rect r = IconRect();
    // One-bit images are copied in the port's colours, so black and white are set for the drawing.
    // The caller's colours are put back on both the normal and the exception path.
    RGBColor fore, back;
    port->GetForeColor(&fore);
    port->GetBackColor(&back);
    port->RGBForeColor(&UColor::kBlack);
    port->RGBBackColor(&UColor::kWhite);
    try {
        if (itsColorIcon) {
            SKHandleLock lock(itsColorIcon);
            DrawThemeImageIcon(port, r, *itsColorIcon, XGetHandleSize(itsColorIcon), kIconPaneMaxPixels,
                               hilited ? kThemeIconSelected : kThemeIconNormal);
        } else if (itsHasImage) {
            UInt8 mask[128];
            IconPaneMask(itsIconImage, mask);
            const Rect from = {0, 0, 32, 32};
            const BitMap maskMap = {reinterpret_cast<Ptr>(mask), 4, {0, 0, 32, 32}};
            const BitMap imageMap = {reinterpret_cast<Ptr>(itsIconImage), 4, {0, 0, 32, 32}};
            // Hilited: a black outline with the image inverted inside it.
            port->CopyBits(&maskMap, &from, &r, hilited ? kIconPaneSrcOr : kIconPaneSrcBic);
            // The order matters. Normally the masked area is first cleared to white and the XOR
            // turns the image's pixels black; hilited, the area is first filled black and the XOR
            // turns those pixels white. Every set pixel of the image lies inside its mask, so the
            // XOR never disturbs the background.
            port->CopyBits(&imageMap, &from, &r, kIconPaneSrcXor);
        }
    } catch (...) {
        port->RGBForeColor(&fore);
        port->RGBBackColor(&back);
        throw;
    }
    port->RGBForeColor(&fore);
    port->RGBBackColor(&back);
}

Boolean CIconPane::Track() {
    Prepare();
    const Rect r = IconRect();
    Boolean inside = TRUE;
    DrawIcon(TRUE);
    if (XGraphics* port = GetPort()) UCarbon::QDFlushPortBuffer(port, nullptr);
    Point where;
    for (Boolean held = TRUE; held;) {
        held = UCheckbox::TrackMouseDown(&where);
        const Boolean now = PtInRect(where, &r);
        // Redraws only when the mouse crosses the edge with the button still down. On the release
        // inside is still updated, and it becomes the result.
        if (held && now != inside) {
            DrawIcon(now);
            if (XGraphics* port = GetPort()) UCarbon::QDFlushPortBuffer(port, nullptr);
        }
        inside = now;
    }
    // The hilite comes off wherever the button was released, and before DoClick sends the command.
    DrawIcon(FALSE);
    if (XGraphics* port = GetPort()) UCarbon::QDFlushPortBuffer(port, nullptr);
    return inside;
}

void CIconPane::DoClick(Point, SInt16, UInt32) {
    // Tracking is tested first, so the icon follows the mouse even without a supervisor; a release
    // outside sends nothing.
    if (Track() && itsSupervisor) itsSupervisor->DoCommand(itsClickCmd);
}
