// The theme's drawing of controls: each kind is one of Qt's style
// elements, drawn with Fusion and its standard palette into the port's
// image through the port's own painter set-up (clip, origin, font).
#include "XControls.h"

#include <QApplication>
#include <QBuffer>
#include <QIcon>
#include <QImageReader>
#include <QPainter>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <algorithm>
#include <memory>

#include "UString.h"
#include "XQtGraphics.h"
#include "XQtPort.h"

namespace {

// Creates the style on first use and keeps it in a static for later calls. If the factory answers
// null the pointer stays empty and the next call tries again, so the public drawing functions test
// the result before they paint.
QStyle* ThemeStyle() {
    static std::unique_ptr<QStyle> style;
    if (!style) style.reset(QStyleFactory::create(QStringLiteral("Fusion")));
    return style.get();
}

QString ThemeTitle(const std::string& macRoman) {
    QString s;
    // The loop variable is unsigned so that bytes from 0x80 up reach the conversion as 128 to 255
    // and not as negative numbers.
    for (unsigned char c : macRoman) s.append(QChar(char16_t(UString::MacRomanToUnicode(c))));
    return s;
}

// QRect takes a width and a height, so the right and bottom edges stay outside: left 10 and right
// 30 give 20 pixels, columns 10 to 29.
QRect ThemeRect(const Rect& r) { return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top); }

// The state every element shares: enabled and window-active when the
// control is, sunken while pressed.
void ThemeState(QStyleOption& option, const XThemeControlInfo& info, QPainter* painter) {
    QStyle* style = ThemeStyle();
    option.rect = ThemeRect(info.bounds);
    option.palette = style->standardPalette();
    // The style measures text with these metrics, so they come from the painter's font, the one
    // the title is drawn in.
    option.fontMetrics = QFontMetrics(painter->font());
    option.direction = Qt::LeftToRight;
    // This assigns the state afresh, so a caller must call ThemeState first and add its element's
    // own flags afterwards; flags set earlier would be lost.
    option.state = QStyle::State_None;
    if (info.active) option.state |= QStyle::State_Enabled | QStyle::State_Active;
    if (info.pressed) option.state |= QStyle::State_Sunken;
    // The state flags alone do not change which colours the palette hands out; its current group
    // has to be switched as well for an inactive control to look faded.
    if (!info.active) option.palette.setCurrentColorGroup(QPalette::Disabled);
}

// Draws the push button, check box, radio button and bevel button. It is also where
// DrawThemeControl sends a kind it does not list, which then comes out as a push button.
void DrawThemeButton(QPainter* painter, const XThemeControlInfo& info) {
    QStyleOptionButton option;
    ThemeState(option, info, painter);
    option.text = ThemeTitle(info.title);
    QStyle::ControlElement element = QStyle::CE_PushButton;
    switch (info.kind) {
        case kThemeCheckBox:
            element = QStyle::CE_CheckBox;
            break;
        case kThemeRadioButton:
            element = QStyle::CE_RadioButton;
            break;
        case kThemeBevelButton:
            element = QStyle::CE_PushButtonBevel;
            option.text.clear();
            break;
        default:
            break;
    }
    if (info.kind == kThemeCheckBox || info.kind == kThemeRadioButton) {
        // Values other than 1 and 2 count as off, so a stray 3 draws an empty box.
        option.state |= info.value == 1   ? QStyle::State_On
                        : info.value == 2 ? QStyle::State_NoChange
                                          : QStyle::State_Off;
    } else {
        // Raised and sunken exclude each other: ThemeState has already set sunken for a pressed
        // button.
        if (!info.pressed) option.state |= QStyle::State_Raised;
        if (info.isDefault) option.features |= QStyleOptionButton::DefaultButton;
    }
    ThemeStyle()->drawControl(element, &option, painter, nullptr);
}

void DrawThemePopup(QPainter* painter, const XThemeControlInfo& info) {
    QStyleOptionComboBox option;
    ThemeState(option, info, painter);
    option.currentText = ThemeTitle(info.title);
    option.editable = false;
    option.frame = true;
    option.subControls = QStyle::SC_All;
    if (info.pressed) option.activeSubControls = QStyle::SC_ComboBoxArrow;
    // The complex control paints the frame and the arrow but not the text; the label call after it
    // puts the current choice on top, so the order matters.
    ThemeStyle()->drawComplexControl(QStyle::CC_ComboBox, &option, painter, nullptr);
    ThemeStyle()->drawControl(QStyle::CE_ComboBoxLabel, &option, painter, nullptr);
}

void DrawThemeTab(QPainter* painter, const XThemeControlInfo& info) {
    QStyleOptionTab option;
    ThemeState(option, info, painter);
    option.text = ThemeTitle(info.title);
    option.shape = QTabBar::RoundedNorth;
    // The info does not tell where the tab stands in its strip, so each tab is drawn as one with
    // neighbours on both sides.
    option.position = QStyleOptionTab::Middle;
    if (info.value == 1) option.state |= QStyle::State_Selected;
    ThemeStyle()->drawControl(QStyle::CE_TabBarTab, &option, painter, nullptr);
}

void DrawThemeTabPane(QPainter* painter, const XThemeControlInfo& info) {
    QStyleOptionTabWidgetFrame option;
    ThemeState(option, info, painter);
    option.shape = QTabBar::RoundedNorth;
    option.lineWidth = 1;
    ThemeStyle()->drawPrimitive(QStyle::PE_FrameTabWidget, &option, painter, nullptr);
}

// The indeterminate bar is a block a fifth of the bar long that moves
// along it by the phase and starts over at the end.
void DrawThemeProgress(QPainter* painter, const XThemeControlInfo& info) {
    QStyleOptionProgressBar option;
    ThemeState(option, info, painter);
    option.textVisible = false;
    option.state |= QStyle::State_Horizontal;
    option.minimum = info.minimum;
    // std::clamp needs a lower bound that is not above the upper one. With minimum 10 and maximum
    // 0 the maximum becomes 10, and the progress is then 10 whatever the value.
    option.maximum = std::max(info.minimum, info.maximum);
    option.progress = std::clamp(info.value, info.minimum, SInt16(option.maximum));
    QStyle* style = ThemeStyle();
    // The groove goes first because the contents are painted over it, in both the determinate and
    // the moving form.
    style->drawControl(QStyle::CE_ProgressBarGroove, &option, painter, nullptr);
    if (!info.indeterminate) {
        style->drawControl(QStyle::CE_ProgressBarContents, &option, painter, nullptr);
        return;
    }
    const int length = std::max(option.rect.width(), 1);
    const int block = std::max(length / 5, 4);
    // Each phase step moves the block 4 pixels, over a cycle of the bar's length plus the block's.
    // For a bar 100 wide the block is 20 and the cycle 120: phase 0 puts it at -20, just outside
    // the left end, phase 5 at 0, phase 29 at 96 with 4 pixels still showing, and phase 30 starts
    // again at -20.
    const int at = int(info.phase * 4 % UInt32(length + block)) - block;
    QStyleOptionProgressBar moving = option;
    // The intersection cuts off what sticks out at either end, so the block slides in and out
    // instead of painting beyond the bar.
    moving.rect = QRect(option.rect.left() + at, option.rect.top(), block, option.rect.height())
                      .intersected(option.rect);
    // A range of 0 to 1 with progress 1 is a full bar, so the contents fill the whole of the small
    // rectangle.
    moving.minimum = 0;
    moving.maximum = 1;
    moving.progress = 1;
    // At phase 0 the block lies wholly outside the bar and nothing is left to draw.
    if (!moving.rect.isEmpty()) style->drawControl(QStyle::CE_ProgressBarContents, &moving, painter, nullptr);
}

// The pieces beside the controls, each one of Fusion's primitives.
void DrawThemePiece(QPainter* painter, const XThemeControlInfo& info) {
    QStyle* style = ThemeStyle();
    switch (info.kind) {
        case kThemeDisclosureTriangle: {
            QStyleOption option;
            ThemeState(option, info, painter);
            // The branch primitive draws its arrow only for an item with children; without this
            // flag nothing would appear.
            option.state |= QStyle::State_Children;
            if (info.value == 1) option.state |= QStyle::State_Open;
            style->drawPrimitive(QStyle::PE_IndicatorBranch, &option, painter, nullptr);
            break;
        }
        case kThemeWindowHeader: {
            QStyleOptionHeader option;
            ThemeState(option, info, painter);
            option.orientation = Qt::Horizontal;
            // The strip stands alone, so it is drawn as a header's single section, without
            // neighbours to join up with.
            option.position = QStyleOptionHeader::OnlyOneSection;
            style->drawControl(QStyle::CE_HeaderSection, &option, painter, nullptr);
            break;
        }
        case kThemeEditTextFrame:
        case kThemeListBoxFrame: {
            QStyleOptionFrame option;
            ThemeState(option, info, painter);
            option.lineWidth = 1;
            option.midLineWidth = 0;
            // The frames are sunken whether or not the info says pressed, which gives the inset
            // look of a field.
            option.state |= QStyle::State_Sunken;
            style->drawPrimitive(info.kind == kThemeEditTextFrame ? QStyle::PE_FrameLineEdit : QStyle::PE_Frame,
                                 &option, painter, nullptr);
            break;
        }
        // DrawThemeControl sends only the placard here.
        default: {
            QStyleOption option;
            ThemeState(option, info, painter);
            if (!info.pressed) option.state |= QStyle::State_Raised;
            style->drawPrimitive(QStyle::PE_PanelButtonTool, &option, painter, nullptr);
            break;
        }
    }
}

// The order of the tests counts: the style is asked for only once a QApplication is known to
// exist. A true answer also promises that PortOf gives a port, which the icon functions rely on
// when they use it without another test.
bool ThemeAvailable(XGraphics* port) {
    return port && qobject_cast<QApplication*>(QCoreApplication::instance()) && ThemeStyle() &&
           XQtGraphics::PortOf(port);
}

// The pixmap in the transform's look, scaled into the rectangle.
void PaintIconPixmap(QPainter* painter, const Rect& bounds, const QPixmap& pixmap, SInt16 transform) {
    QStyleOption option;
    option.palette = ThemeStyle()->standardPalette();
    QPixmap shown = pixmap;
    // The two bits are tested separately and the second works on the result of the first, so a
    // transform of 3 gives the selected look, then faded.
    if (transform & kThemeIconSelected)
        shown = ThemeStyle()->generatedIconPixmap(QIcon::Selected, shown, &option);
    if (transform & kThemeIconDisabled)
        shown = ThemeStyle()->generatedIconPixmap(QIcon::Disabled, shown, &option);
    // The pixmap may differ in size from the rectangle, and drawPixmap then stretches it; the hint
    // makes that smooth.
    painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter->drawPixmap(ThemeRect(bounds), shown);
}

}  // namespace

void DrawThemeControl(XGraphics* port, const XThemeControlInfo& info) {
    if (!port || !qobject_cast<QApplication*>(QCoreApplication::instance()) || !ThemeStyle()) return;
    XQtPort* qtPort = XQtGraphics::PortOf(port);
    if (!qtPort) return;
    // The painter arrives as an untyped pointer and is cast back here. The lambda holds info by
    // reference, so it must run before this function returns.
    qtPort->PaintNative([&info](void* p) {
        auto* painter = static_cast<QPainter*>(p);
        switch (info.kind) {
            case kThemePopupButton:
                DrawThemePopup(painter, info);
                break;
            case kThemeTab:
                DrawThemeTab(painter, info);
                break;
            case kThemeTabPane:
                DrawThemeTabPane(painter, info);
                break;
            case kThemeProgressBar:
                DrawThemeProgress(painter, info);
                break;
            case kThemeDisclosureTriangle:
            case kThemeWindowHeader:
            case kThemeEditTextFrame:
            case kThemeListBoxFrame:
            case kThemePlacard:
                DrawThemePiece(painter, info);
                break;
            default:
                DrawThemeButton(painter, info);
                break;
        }
    });
}

void DrawThemeAlertIcon(XGraphics* port, const Rect& bounds, SInt16 kind) {
    // The kind indexes the three-entry table below, so it has to be checked before the lookup.
    if (kind < 0 || kind > 2) return;
    if (!port || !qobject_cast<QApplication*>(QCoreApplication::instance()) || !ThemeStyle()) return;
    XQtPort* qtPort = XQtGraphics::PortOf(port);
    if (!qtPort) return;
    static const QStyle::StandardPixmap kIcons[3] = {QStyle::SP_MessageBoxCritical, QStyle::SP_MessageBoxInformation,
                                                     QStyle::SP_MessageBoxWarning};
    const QIcon icon = ThemeStyle()->standardIcon(kIcons[kind]);
    qtPort->PaintNative([&](void* p) { icon.paint(static_cast<QPainter*>(p), ThemeRect(bounds)); });
}

Boolean DrawThemeSystemIcon(XGraphics* port, const Rect& bounds, UInt32 type, SInt16 transform) {
    QStyle::StandardPixmap which;
    switch (type) {
        case 0x68656C70:  // 'help'
            which = QStyle::SP_MessageBoxQuestion;
            break;
        case 0x61736E64:  // 'asnd'
            which = QStyle::SP_MediaVolume;
            break;
        case 0x64736E64:  // 'dsnd'
            which = QStyle::SP_MediaPlay;
            break;
        default:
            // An unknown type leaves here, before the port is looked at, so past the switch the
            // icon has always been chosen.
            return FALSE;
    }
    if (!ThemeAvailable(port)) return FALSE;
    const QIcon icon = ThemeStyle()->standardIcon(which);
    const QRect r = ThemeRect(bounds);
    // Bounds with no width or height, or with their edges reversed, make an empty rectangle and
    // count as nothing drawn.
    if (icon.isNull() || r.isEmpty()) return FALSE;
    // The icon may answer a pixmap smaller than asked for; PaintIconPixmap stretches it to the
    // bounds.
    const QPixmap pixmap = icon.pixmap(r.size());
    XQtGraphics::PortOf(port)->PaintNative(
        [&](void* p) { PaintIconPixmap(static_cast<QPainter*>(p), bounds, pixmap, transform); });
    return TRUE;
}

Boolean DrawThemeImageIcon(XGraphics* port, const Rect& bounds, const void* data, SInt32 size, SInt64 maxPixels,
                           SInt16 transform) {
    if (!data || size <= 0 || !ThemeAvailable(port)) return FALSE;
    // The byte array wraps the caller's memory without copying it, so data must stay valid until
    // the reader has decoded the image below.
    QByteArray bytes = QByteArray::fromRawData(static_cast<const char*>(data), size);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize natural = reader.size();
    // A format that cannot tell its size beforehand is refused too. The width is widened before
    // multiplying because 50000 by 50000 is 2500000000, more than a 32-bit int holds.
    if (!natural.isValid() || SInt64(natural.width()) * natural.height() > maxPixels) return FALSE;
    const QImage image = reader.read();
    // Bytes with a good header can still fail to decode, for instance when they are cut short.
    if (image.isNull()) return FALSE;
    const QPixmap pixmap = QPixmap::fromImage(image);
    XQtGraphics::PortOf(port)->PaintNative(
        [&](void* p) { PaintIconPixmap(static_cast<QPainter*>(p), bounds, pixmap, transform); });
    return TRUE;
}

Boolean GetThemeBrushColor(SInt16 brush, RGBColor* color) {
    QPalette::ColorRole role;
    QPalette::ColorGroup group = QPalette::Active;
    switch (brush) {
        case 1: case 3: case 5:
            role = QPalette::Window;
            break;
        case 2: case 4: case 6:
            role = QPalette::Window;
            group = QPalette::Inactive;
            break;
        case 10: case 15:
            role = QPalette::Base;
            break;
        default:
            // Each FALSE leaves color untouched, so a caller can set a fallback colour beforehand.
            return FALSE;
    }
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()) || !ThemeStyle()) return FALSE;
    // The components read below have 8 bits; multiplying by 257 repeats the byte in both halves of
    // the 16, so 255 becomes 65535 and 0x80 becomes 0x8080.
    const QColor c = ThemeStyle()->standardPalette().color(group, role);
    *color = RGBColor{UInt16(c.red() * 257), UInt16(c.green() * 257), UInt16(c.blue() * 257)};
    return TRUE;
}
