#include "XQtPort.h"

#include <algorithm>
#include <array>
#include <climits>
#include <map>
#include <string>
#include <unordered_map>
#include <cmath>
#include <vector>

#include <QBitmap>
#include <QBuffer>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QScreen>
#include <QStaticText>

#include "UString.h"
#include "XCanvasWindow.h"
#include "XPlatform.h"
#include "XRegionQt.h"

namespace {

enum : SInt16 { srcCopy = 0, srcOr = 1, srcXor = 2, srcBic = 3 };

QColor ToQColor(const RGBColor& c) { return QColor::fromRgb(c.red >> 8, c.green >> 8, c.blue >> 8); }

QRect ToQRect(const Rect* r) { return QRect(r->left, r->top, r->right - r->left, r->bottom - r->top); }

// Every pixel a path's fill may touch, with a pixel to spare.
QRect PathReach(const QPainterPath& path) { return path.boundingRect().toAlignedRect().adjusted(-1, -1, 1, 1); }

// The pixels a painter fills for an oval of that size (with a pen of that
// size, its frame: the oval less the oval the pen's size inside it), as
// rectangles that do not overlap, each a run of rows, from the oval's
// top-left. The painter's fill of an oval's path is laid once for each
// size and pen, on an image of its own: a path's fill moved by whole
// pixels fills the same pixels moved, so every oval drawn after that is
// its runs (a map's oval devices are drawn on every blink). Empty for an
// oval too large to keep, which is then filled as a path.
const std::vector<QRect>& OvalRuns(int width, int height, int penWidth, int penHeight, bool frame) {
    static const std::vector<QRect> kNone;
    static std::map<std::array<int, 5>, std::vector<QRect>> sRuns;
    if (width <= 0 || height <= 0 || SInt64(width) * height > 512 * 512) return kNone;
    const std::array<int, 5> key = {width, height, frame ? penWidth : 0, frame ? penHeight : 0, frame};
    if (auto it = sRuns.find(key); it != sRuns.end()) return it->second;
    if (sRuns.size() >= 1024) sRuns.clear();
    QPainterPath path;
    path.addEllipse(QRect(0, 0, width, height));
    if (frame) {
        const QRect inner = QRect(0, 0, width, height).adjusted(penWidth, penHeight, -penWidth, -penHeight);
        if (inner.isValid()) path.addEllipse(inner);
        path.setFillRule(Qt::OddEvenFill);
    }
    QImage mask(width + 2, height + 2, QImage::Format_RGB32);
    mask.fill(Qt::white);
    {
        QPainter p(&mask);
        p.fillPath(path, Qt::black);
    }
    std::vector<QRect> runs;
    std::vector<std::pair<int, int>> row, above;
    int since = 0;
    auto close = [&](int y) {
        for (const auto& [left, right] : above) runs.emplace_back(left, since, right - left, y - since);
    };
    for (int y = 0; y <= mask.height(); ++y) {
        row.clear();
        if (y < mask.height()) {
            const QRgb* pixels = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
            for (int x = 0; x < mask.width();) {
                if ((pixels[x] & 0xFFFFFF) != 0) {
                    ++x;
                    continue;
                }
                const int left = x;
                while (x < mask.width() && (pixels[x] & 0xFFFFFF) == 0) ++x;
                row.emplace_back(left, x);
            }
        }
        if (row != above) {
            close(y);
            above = row;
            since = y;
        }
    }
    return sRuns.emplace(key, std::move(runs)).first->second;
}

// The runs of the oval in r (OvalRuns) moved to its place; false for an
// oval not kept so.
bool OvalAt(const Rect* r, int penWidth, int penHeight, bool frame, std::vector<QRect>* runs) {
    const std::vector<QRect>& kept = OvalRuns(r->right - r->left, r->bottom - r->top, penWidth, penHeight, frame);
    if (kept.empty()) return false;
    runs->clear();
    for (const QRect& run : kept) runs->push_back(run.translated(r->left, r->top));
    return true;
}

// A region's rectangles come in bands from top to bottom (the rectangles
// of a band share their top and bottom, left to right), so the first one
// that may meet a rectangle is found by a search on their bottoms.
const QRect* FirstBandReaching(const QRect* begin, const QRect* end, int top) {
    return std::lower_bound(begin, end, top, [](const QRect& band, int v) { return band.bottom() < v; });
}

// Appends the parts of r inside region, each pixel of them once.
void AppendInside(const QRegion& region, const QRect& r, std::vector<QRect>* out) {
    const QRect* end = region.end();
    const int left = r.left(), right = r.right(), bottom = r.bottom();
    for (const QRect* it = FirstBandReaching(region.begin(), end, r.top()); it != end && it->top() <= bottom; ++it) {
        const int l = std::max(left, it->left()), rr = std::min(right, it->right());
        if (l > rr) continue;
        out->emplace_back(QPoint(l, std::max(r.top(), it->top())), QPoint(rr, std::min(bottom, it->bottom())));
    }
}

bool RegionMeets(const QRegion& region, const QRect& r) {
    if (!region.boundingRect().intersects(r)) return false;
    const QRect* end = region.end();
    for (const QRect* it = FirstBandReaching(region.begin(), end, r.top()); it != end && it->top() <= r.bottom(); ++it)
        if (it->intersects(r)) return true;
    return false;
}

QString FromMacRoman(const unsigned char* bytes, int count) {
    QString s;
    for (int i = 0; i < count; ++i) s.append(QChar(UString::MacRomanToUnicode(bytes[i])));
    return s;
}

// QuickDraw's arc (degrees from twelve o'clock, clockwise) as a wedge of
// the oval: from the centre along the arc and back.
QPainterPath Wedge(const QRect& oval, SInt16 start, SInt16 arc) {
    QPainterPath path;
    if (arc >= 360 || arc <= -360) {
        path.addEllipse(oval);
        return path;
    }
    path.moveTo(QRectF(oval).center());
    path.arcTo(oval, 90.0 - start, -double(arc));
    path.closeSubpath();
    return path;
}

// What family 0 and size 0 draw in.
SInt16 sSystemFamily = 0;
SInt16 sSystemSize = 12;

// The pattern's set bits (or its clear bits) as an 8 x 8 bitmap.
QBitmap PatternBitmap(const Pattern& pattern, bool inverted) {
    QImage image(8, 8, QImage::Format_Mono);
    image.setColor(0, qRgb(255, 255, 255));
    image.setColor(1, qRgb(0, 0, 0));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            bool set = (pattern.pat[y] >> (7 - x)) & 1;
            image.setPixel(x, y, set != inverted ? 1 : 0);
        }
    return QBitmap::fromImage(image);
}

// std::lround (halves away from zero) for the coordinates of a line's
// steps, without the library call: x minus its truncation is exact.
int RoundHalfAway(double x) {
    long long r = static_cast<long long>(x);
    const double f = x - static_cast<double>(r);
    if (f >= 0.5)
        ++r;
    else if (f <= -0.5)
        --r;
    return int(r);
}

// One coordinate of a line's steps: step i of `steps` lies at
// from + d * i / steps (|d| <= steps), rounded half away from zero. Kept
// as from + q + r / steps (0 <= r < steps) and advanced by additions; a
// step that falls exactly on a half is rounded from the floating-point
// form from + d * (i / steps), whose rounding there the lines have always
// had (it can fall on either side of the half).
class LineAxis {
public:
    LineAxis(int from, int d, int steps, int first) : itsFrom(from), itsD(d), itsSteps(steps), itsStep(first) {
        const long long n = static_cast<long long>(d) * first;
        itsQ = FloorDiv(n, steps);
        itsR = n - itsQ * steps;
        itsDQ = FloorDiv(d, steps);
        itsDR = d - itsDQ * steps;
    }
    int Value() const {
        const int base = int(itsFrom + itsQ);
        if (2 * itsR < itsSteps) return base;
        if (2 * itsR > itsSteps) return base + 1;
        return RoundHalfAway(itsFrom + itsD * (double(itsStep) / itsSteps));
    }
    void Next() {
        ++itsStep;
        itsQ += itsDQ;
        itsR += itsDR;
        if (itsR >= itsSteps) {
            itsR -= itsSteps;
            ++itsQ;
        }
    }

private:
    static long long FloorDiv(long long a, long long b) {
        long long q = a / b;
        if (a % b != 0 && (a < 0) != (b < 0)) --q;
        return q;
    }
    int itsFrom, itsD, itsSteps, itsStep;
    long long itsQ = 0, itsR = 0, itsDQ = 0, itsDR = 0;
};

// Narrows [*first, *last], the steps of a line from a to b, to those whose
// w x ht pen rectangle may meet bounds (local coordinates): each axis
// gives a range of steps, widened by one on each side for the rounding.
void StepsWithin(const QRect& bounds, Point a, Point b, int w, int ht, int* first, int* last) {
    const int steps = *last;
    if (bounds.isEmpty()) {
        *first = 1;
        *last = 0;
        return;
    }
    auto narrow = [&](int from, int to, int lowest, int highest) {
        // The step's coordinate c must lie in [lowest, highest].
        const int d = to - from;
        if (d == 0) {
            if (from < lowest || from > highest) {
                *first = 1;
                *last = 0;
            }
            return;
        }
        double i0 = double(lowest - 1 - from) * steps / d, i1 = double(highest + 1 - from) * steps / d;
        if (i0 > i1) std::swap(i0, i1);
        *first = std::max(*first, int(std::floor(i0)) - 1);
        *last = std::min(*last, int(std::ceil(i1)) + 1);
    };
    narrow(a.h, b.h, bounds.left() - w + 1, bounds.right());
    narrow(a.v, b.v, bounds.top() - ht + 1, bounds.bottom());
}

}  // namespace

// A line drawn outside a window's update is noted as drawn by bands of
// this many rows.
constexpr int kNotedBandRows = 16;

struct XQtPort::Impl {
    QImage ownImage;
    QImage* image = nullptr;
    RGBColor fore = {0, 0, 0};
    RGBColor back = {0xFFFF, 0xFFFF, 0xFFFF};
    SInt16 penMode = patCopy;
    Pattern penPat = kBlackPattern;
    SInt16 penWidth = 1;
    SInt16 penHeight = 1;
    Point pen = {0, 0};
    SInt16 family = 0;
    SInt16 size = 12;
    SInt16 face = 0;
    SInt16 textMode = srcOr;
    bool kerning = true;
    bool clipped = false;
    // The clip is this rectangle (local coordinates) when it was set as
    // one; else it is only the path.
    bool clipIsRect = false;
    QRect clipRect;
    // A rectangle's path is made only when a drawing asks for it: the
    // views set their clip before every turn's look at what to draw,
    // most of which draw nothing.
    bool clipPathMade = true;
    QPainterPath clip;
    const QPainterPath& ClipPath() {
        if (!clipPathMade) {
            clip = QPainterPath();
            clip.addRect(clipRect);
            clipPathMade = true;
        }
        return clip;
    }
    // Image coordinates.
    bool visibleSet = false;
    QRegion visible;
    BitMap pixMap = {nullptr, 0, {0, 0, 0, 0}};
    bool transparent = false;
    RGBColor transparentColor = {0, 0, 0};
    bool patternsAtImage = false;
    bool recordText = false;
    // What LineTo works in.
    std::vector<int> lineLo, lineHi;
    std::vector<QRect> lineRuns;
    // The runs of the last lines drawn through no banded region, by the
    // ends, the pen's size and the bounds drawing could reach.
    typedef std::array<int, 10> LineKey;
    std::map<LineKey, std::vector<QRect>> keptLines;
    const std::vector<QRect>* KeptLine(const LineKey& key) const {
        auto it = keptLines.find(key);
        return it == keptLines.end() ? nullptr : &it->second;
    }
    void KeepLine(const LineKey& key, const std::vector<QRect>& runs) {
        if (keptLines.size() >= 256) keptLines.clear();
        keptLines[key] = runs;
    }
    // An oval's runs at its place, kept likewise.
    std::vector<QRect> ovalRuns;
    std::vector<std::pair<int, int>> lineSpans;
    std::vector<XQtPort::TextRun> runs;

    // The image with the transparent colour's pixels cleared.
    QImage WithTransparency() const {
        if (!transparent) return *image;
        QImage out = image->convertToFormat(QImage::Format_ARGB32);
        QRgb key = ToQColor(transparentColor).rgb();
        for (int y = 0; y < out.height(); ++y) {
            QRgb* row = reinterpret_cast<QRgb*>(out.scanLine(y));
            for (int x = 0; x < out.width(); ++x)
                if ((row[x] | 0xFF000000u) == key) row[x] = 0;
        }
        return out;
    }

    // Where drawing can land (local coordinates): the image, the visible
    // region and the clip, by their bounds.
    QRect DrawableBounds(const Point& origin) const {
        QRect bounds = (visibleSet ? visible.boundingRect() : image->rect()).translated(origin.h, origin.v);
        if (clipped) bounds &= clipPathMade ? clip.boundingRect().toAlignedRect() : clipRect;
        return bounds;
    }

    // The window whose image this is, NULL for a picture.
    XCanvasWindow* window = nullptr;

    // Drawing on a window outside its update is shown by the window's
    // next flush: the part of `touched` (local coordinates) that drawing
    // can reach is noted as drawn.
    void Note(const QRect& touched, const Point& origin) {
        if (!window || window->IsUpdating()) return;
        const QRect r = (DrawableBounds(origin) & touched).translated(-origin.h, -origin.v) & image->rect();
        if (!r.isEmpty())
            window->NoteDrawnOutsideUpdate(
                Rect{SInt16(r.top()), SInt16(r.left()), SInt16(r.bottom() + 1), SInt16(r.right() + 1)});
    }

    // A painter in local coordinates with the clip set. Drawing on a
    // window outside its update is shown by the window's next flush: what
    // the drawing can reach is noted as drawn, unless `noted` says the
    // caller noted what it draws itself.
    // With reach (local coordinates: every pixel the drawing may touch),
    // the visible region is cut to it first, so the painter clips to the
    // few rectangles of it the drawing meets rather than to all of a
    // window's update region; false when none is left (nothing can land,
    // no painter is begun). A caller that keeps its drawing inside the
    // visible region (and the clip, when that is a rectangle) itself says
    // so with own: the painter then leaves that clipping out.
    enum class Own { kNothing, kVisible, kVisibleAndClip };
    bool Begin(QPainter& p, const Point& origin, const QRect* reach = nullptr, Own own = Own::kNothing,
               bool noted = false) {
        const bool clipVisible = visibleSet && own == Own::kNothing;
        const bool clipPath = clipped && !(own == Own::kVisibleAndClip && clipIsRect);
        QRegion within;
        if (clipVisible && reach) {
            std::vector<QRect> pieces;
            AppendInside(visible, reach->translated(-origin.h, -origin.v), &pieces);
            if (pieces.empty()) return false;
            within.setRects(pieces.data(), int(pieces.size()));
        }
        if (!noted) Note(reach ? *reach : DrawableBounds(origin), origin);
        p.begin(image);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setRenderHint(QPainter::TextAntialiasing, false);
        // The visible region is the image's: set before the translation,
        // it needs no moving (a window's update region may have hundreds
        // of rectangles).
        if (clipVisible) p.setClipRegion(reach ? within : visible);
        p.translate(-origin.h, -origin.v);
        // The brush origin is in local coordinates: the local origin by
        // default, else the local point of the image's pixel (0, 0).
        if (patternsAtImage) p.setBrushOrigin(origin.h, origin.v);
        if (clipPath) p.setClipPath(ClipPath(), clipVisible ? Qt::IntersectClip : Qt::ReplaceClip);
        return true;
    }

    // Rectangles (local coordinates) cut to the visible region and to the
    // clip when that is a rectangle: what Begin's painter would keep of
    // them, as rectangles that it need not clip again.
    std::vector<QRect> Inside(const std::vector<QRect>& rects, const Point& origin) const {
        std::vector<QRect> out;
        for (QRect r : rects) {
            if (clipped && clipIsRect) r &= clipRect;
            if (r.isEmpty()) continue;
            if (!visibleSet) {
                out.push_back(r);
                continue;
            }
            const size_t from = out.size();
            AppendInside(visible, r.translated(-origin.h, -origin.v), &out);
            for (size_t i = from; i < out.size(); ++i) out[i].translate(origin.h, origin.v);
        }
        return out;
    }

    // The font of the text settings, made again only when they change (a
    // map's labels measure and draw thousands of lines in one font).
    QFont Font() const {
        SInt16 drawn = family == 0 ? sSystemFamily : family;
        const int pixels = std::max<int>(size == 0 ? sSystemSize : size, 1);
        const std::array<int, 4> key = {drawn, pixels, face, kerning ? 1 : 0};
        if (fontKnown && key == fontKey) return font;
        const char* name = drawn == 2 ? "DejaVu Serif" : drawn == 4 ? "DejaVu Sans Mono" : "DejaVu Sans";
        QFont f(name);
        f.setPixelSize(pixels);
        f.setBold(face & bold);
        f.setItalic(face & italic);
        f.setUnderline(face & underline);
        f.setKerning(kerning);
        f.setStyleStrategy(QFont::StyleStrategy(QFont::NoAntialias | QFont::NoSubpixelAntialias));
        f.setHintingPreference(QFont::PreferFullHinting);
        font = f;
        fontKey = key;
        fontKnown = true;
        return f;
    }
    mutable QFont font;
    mutable std::array<int, 4> fontKey = {0, 0, 0, 0};
    mutable bool fontKnown = false;

    // The text laid out in the current font (font), kept by font and text
    // for every port alike.
    const QStaticText& StaticText(const QFont& f, const QString& text) const {
        static std::unordered_map<std::string, QStaticText> sTexts;
        std::string key(reinterpret_cast<const char*>(fontKey.data()), sizeof fontKey);
        key.append(reinterpret_cast<const char*>(text.utf16()), size_t(text.size()) * sizeof(char16_t));
        if (auto it = sTexts.find(key); it != sTexts.end()) return it->second;
        if (sTexts.size() >= 4096) sTexts.clear();
        QStaticText laid(text);
        laid.setTextFormat(Qt::PlainText);
        laid.setPerformanceHint(QStaticText::AggressiveCaching);
        laid.prepare(QTransform(), f);
        return sTexts.emplace(std::move(key), std::move(laid)).first->second;
    }

    // The width of a text in the current font. Measuring shapes the text
    // each time, and a map measures the same labels on every redraw: the
    // widths are kept, by font and text, for every port alike.
    int Width(const QString& text) const {
        static std::unordered_map<std::string, int> sWidths;
        Font();
        std::string key(reinterpret_cast<const char*>(fontKey.data()), sizeof fontKey);
        key.append(reinterpret_cast<const char*>(text.utf16()), size_t(text.size()) * sizeof(char16_t));
        if (auto it = sWidths.find(key); it != sWidths.end()) return it->second;
        if (sWidths.size() >= 50000) sWidths.clear();
        const int width = QFontMetrics(font).horizontalAdvance(text);
        sWidths.emplace(std::move(key), width);
        return width;
    }

    // Fills rectangles that do not overlap in the pen's pattern and mode,
    // as FillPattern fills a path, one rectangle at a time (the raster
    // engine's fast path).
    // Rectangles that do not overlap (local coordinates) written into the
    // image's pixels as a painter writes them, cut to the visible region
    // and the clip: write(row, v, h, count) sets count pixels of a row
    // from row[0], the first at local (h, v). A map's lines are thousands
    // of runs of a row or a few, each more work for a painter than its
    // pixels. False when a painter must do it (a clip that is no
    // rectangle, an image of another pixel format).
    template <class Write>
    bool WriteClipped(const std::vector<QRect>& rects, const Point& origin, Write write, bool noted = false) {
        if (image->format() != QImage::Format_RGB32 || (clipped && !clipIsRect)) return false;
        if (!noted && window && !window->IsUpdating()) {
            QRect touched;
            for (const QRect& r : rects) touched |= r;
            Note(touched, origin);
        }
        // Image coordinates from here. A visible region of one rectangle
        // (a whole window drawn) is only a bound.
        QRect bound = image->rect();
        if (clipped) bound &= clipRect.translated(-origin.h, -origin.v);
        const bool banded = visibleSet && visible.rectCount() > 1;
        if (visibleSet && !banded) bound &= visible.boundingRect();
        uchar* bits = nullptr;
        const qsizetype rowBytes = image->bytesPerLine();
        auto rows = [&](const QRect& r) {
            if (!bits) bits = image->bits();
            for (int y = r.top(); y <= r.bottom(); ++y)
                write(reinterpret_cast<QRgb*>(bits + y * rowBytes) + r.left(), y + origin.v, r.left() + origin.h,
                      r.width());
        };
        std::vector<QRect> pieces;
        for (const QRect& each : rects) {
            const QRect r = each.translated(-origin.h, -origin.v) & bound;
            if (r.isEmpty()) continue;
            if (!banded) {
                rows(r);
                continue;
            }
            pieces.clear();
            AppendInside(visible, r, &pieces);
            for (const QRect& piece : pieces) rows(piece);
        }
        return true;
    }

    // In one colour, or inverted under white (XOR).
    bool WriteRects(const std::vector<QRect>& rects, const Point& origin, QRgb colour, bool inverting,
                    bool noted = false) {
        if (inverting)
            return WriteClipped(
                rects, origin,
                [](QRgb* row, int, int, int count) {
                    for (int i = 0; i < count; ++i) row[i] ^= 0x00FFFFFFu;
                },
                noted);
        return WriteClipped(
            rects, origin, [colour](QRgb* row, int, int, int count) { std::fill_n(row, count, colour); }, noted);
    }

    // Rectangles that do not overlap (local coordinates) written into the
    // pixels in the pen's pattern and mode, as FillPatternRects' painter
    // lays them: the pattern's (0, 0) at the local origin, or at the
    // image's pixel (0, 0) once anchored there; its set bits (clear bits in
    // the "not" modes) take the mode, the others keep the pixel, or take
    // the back colour in patCopy. A pattern of one plain colour (every bit
    // set, or clear for the "not" modes) is WriteRects. The map's marching
    // ants are patterned lines, drawn several times a second. False where a
    // painter must draw (WriteClipped).
    bool WritePenRects(const std::vector<QRect>& rects, SInt16 mode, const Point& origin, bool noted) {
        const bool inverted = mode >= notPatCopy;
        const SInt16 base = SInt16(inverted ? mode - 4 : mode);
        const bool solid = std::all_of(std::begin(penPat.pat), std::end(penPat.pat),
                                       [inverted](UInt8 row) { return row == (inverted ? 0x00 : 0xFF); });
        if (solid)
            return WriteRects(rects, origin, ToQColor(base == patBic ? back : fore).rgb(), base == patXor, noted);
        const QRgb foreRgb = ToQColor(fore).rgb(), backRgb = ToQColor(back).rgb();
        UInt8 bits[8];
        for (int i = 0; i < 8; ++i) bits[i] = inverted ? UInt8(~penPat.pat[i]) : penPat.pat[i];
        const int dh = patternsAtImage ? -origin.h : 0, dv = patternsAtImage ? -origin.v : 0;
        auto write = [&](auto lay) {
            return WriteClipped(
                rects, origin,
                [&](QRgb* row, int v, int h, int count) {
                    const unsigned line = bits[unsigned(v + dv) & 7u];
                    unsigned x = unsigned(h + dh) & 7u;
                    for (int i = 0; i < count; ++i, x = (x + 1) & 7u) lay(row[i], ((line >> (7 - x)) & 1u) != 0);
                },
                noted);
        };
        switch (base) {
            case patCopy: return write([&](QRgb& pixel, bool set) { pixel = set ? foreRgb : backRgb; });
            case patXor: return write([](QRgb& pixel, bool set) { if (set) pixel ^= 0x00FFFFFFu; });
            case patBic: return write([&](QRgb& pixel, bool set) { if (set) pixel = backRgb; });
            default: return write([&](QRgb& pixel, bool set) { if (set) pixel = foreRgb; });
        }
    }

    // Rectangles that do not overlap (local coordinates) in the pen's
    // pattern and mode: written into the pixels (WritePenRects), else by a
    // painter that clips only the few of them the visible region and the
    // clip cut.
    void FillRects(const std::vector<QRect>& rects, const Point& origin, bool noted = false) {
        if (rects.empty() || WritePenRects(rects, penMode, origin, noted)) return;
        const std::vector<QRect> shown = Inside(rects, origin);
        QRect reach;
        for (const QRect& r : shown) reach |= r;
        QPainter p;
        if (!shown.empty() && Begin(p, origin, &reach, Own::kVisibleAndClip, noted))
            FillPatternRects(p, shown, penMode);
    }

    void FillPatternRects(QPainter& p, const std::vector<QRect>& rects, SInt16 mode) {
        bool inverted = mode >= notPatCopy;
        SInt16 base = SInt16(inverted ? mode - 4 : mode);
        const QColor colour =
            ToQColor(base == patBic ? back : base == patXor ? RGBColor{0xFFFF, 0xFFFF, 0xFFFF} : fore);
        // Every bit set (the common black pen): one plain colour, without
        // a texture or the back colour beneath.
        const bool solid = std::all_of(std::begin(penPat.pat), std::end(penPat.pat),
                                       [inverted](UInt8 row) { return row == (inverted ? 0x00 : 0xFF); });
        const QBrush pattern = solid ? QBrush(colour) : QBrush(colour, PatternBitmap(penPat, inverted));
        if (base == patXor) p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        // All in one call each: a line's runs are a row or a few rows each,
        // and the painter's per-call work outweighs filling them.
        p.setPen(Qt::NoPen);
        if (base == patCopy && !solid) {
            p.setBrush(ToQColor(back));
            p.drawRects(rects.data(), int(rects.size()));
        }
        p.setBrush(pattern);
        p.drawRects(rects.data(), int(rects.size()));
        if (base == patXor) p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }

    // Fills the path in the pen's pattern and mode.
    void FillPattern(QPainter& p, const QPainterPath& path, SInt16 mode) {
        bool inverted = mode >= notPatCopy;
        SInt16 base = SInt16(inverted ? mode - 4 : mode);
        QBitmap bits = PatternBitmap(penPat, inverted);
        switch (base) {
            case patCopy:
                p.fillPath(path, ToQColor(back));
                p.fillPath(path, QBrush(ToQColor(fore), bits));
                break;
            case patOr:
                p.fillPath(path, QBrush(ToQColor(fore), bits));
                break;
            case patXor:
                p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
                p.fillPath(path, QBrush(Qt::white, bits));
                p.setCompositionMode(QPainter::CompositionMode_SourceOver);
                break;
            case patBic:
                p.fillPath(path, QBrush(ToQColor(back), bits));
                break;
            default:
                p.fillPath(path, QBrush(ToQColor(fore), bits));
                break;
        }
    }
};

XQtPort::XQtPort(XCanvasWindow* window) : itsImpl(std::make_unique<Impl>()), itsWindow(window) {
    itsImpl->window = window;
    itsImpl->image = static_cast<QImage*>(window->GetImage());
}

XQtPort::XQtPort(int width, int height) : itsImpl(std::make_unique<Impl>()) {
    itsImpl->ownImage = QImage(width, height, QImage::Format_RGB32);
    if (itsImpl->ownImage.isNull()) XThrow(kErrMemFull);
    itsImpl->ownImage.fill(Qt::white);
    itsImpl->image = &itsImpl->ownImage;
}

namespace {

// The picture when it is a PNG or JPEG of at most maxPixels pixels (any
// number for a negative maxPixels), known before it is decoded; null else.
QImage ReadPicture(QImageReader& reader, SInt64 maxPixels) {
    QByteArray format = reader.format();
    if (format != "png" && format != "jpeg") return QImage();
    QSize size = reader.size();
    if (!size.isValid() || (maxPixels >= 0 && SInt64(size.width()) * size.height() > maxPixels)) return QImage();
    return reader.read().convertToFormat(QImage::Format_RGB32);
}

}  // namespace

XQtPort* XQtPort::NewFromFile(const char* path) {
    QImageReader reader(QString::fromLocal8Bit(path));
    return NewOnPicture(&reader, -1);
}

XQtPort* XQtPort::NewFromData(const void* data, SInt32 size, SInt64 maxPixels) {
    if (!data || size <= 0) return nullptr;
    QByteArray bytes = QByteArray::fromRawData(static_cast<const char*>(data), size);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return NewOnPicture(&reader, maxPixels);
}

XQtPort* XQtPort::NewOnPicture(void* reader, SInt64 maxPixels) {
    QImage picture = ReadPicture(*static_cast<QImageReader*>(reader), maxPixels);
    if (picture.isNull()) return nullptr;
    auto* port = new XQtPort(1, 1);
    port->itsImpl->ownImage = picture;
    return port;
}

XQtPort::~XQtPort() = default;

// ---------------------------------------------------------------- origin and clip

void XQtPort::SetOrigin(SInt16 h, SInt16 v) {
    // The clip stays where it was on the screen, as QuickDraw's does.
    if (itsImpl->clipped) {
        if (itsImpl->clipPathMade) itsImpl->clip.translate(h - itsOrigin.h, v - itsOrigin.v);
        itsImpl->clipRect.translate(h - itsOrigin.h, v - itsOrigin.v);
    }
    itsOrigin = Point{v, h};
}

void XQtPort::SetLongOrigin(SInt32 h, SInt32 v) { SetOrigin(SInt16(h % 8192), SInt16(v % 8192)); }

void XQtPort::ClipRect(const Rect* r) {
    itsImpl->clipped = true;
    // An inverted rectangle stays a path, as it always was.
    itsImpl->clipRect = ToQRect(r);
    itsImpl->clipIsRect = itsImpl->clipRect.isValid();
    itsImpl->clipPathMade = false;
    if (!itsImpl->clipIsRect) itsImpl->ClipPath();
}

void XQtPort::ClipOval(const Rect* r) {
    itsImpl->clipPathMade = true;
    itsImpl->clip = QPainterPath();
    itsImpl->clip.addEllipse(ToQRect(r));
    itsImpl->clipped = true;
    itsImpl->clipIsRect = false;
}

void XQtPort::NoClip() { itsImpl->clipped = false; }

void XQtPort::GetClipRegion(RgnHandle rgn) const {
    QRegion& region = QRegionOf(rgn);
    if (itsImpl->clipped)
        region = QRegion(itsImpl->ClipPath().toFillPolygon().toPolygon());
    else
        region = QRegion(-32767, -32767, 65534, 65534);
}

void XQtPort::SetClipRegion(RgnHandle rgn) {
    itsImpl->clipPathMade = true;
    itsImpl->clip = QPainterPath();
    itsImpl->clip.addRegion(QRegionOf(rgn));
    itsImpl->clipped = true;
    itsImpl->clipIsRect = QRegionOf(rgn).rectCount() == 1;
    itsImpl->clipRect = QRegionOf(rgn).boundingRect();
}

void XQtPort::GetVisibleRegion(RgnHandle rgn) const {
    QRegionOf(rgn) = (itsImpl->visibleSet ? itsImpl->visible : QRegion(itsImpl->image->rect()))
                         .translated(itsOrigin.h, itsOrigin.v);
}

void XQtPort::SetVisibleRegion(RgnHandle rgn) {
    itsImpl->visible = QRegionOf(rgn).translated(-itsOrigin.h, -itsOrigin.v);
    itsImpl->visibleSet = true;
}

bool XQtPort::IsImageRectVisible(const Rect* r) const {
    if (r->right <= r->left || r->bottom <= r->top) return false;
    return !itsImpl->visibleSet || RegionMeets(itsImpl->visible, ToQRect(r));
}

// ---------------------------------------------------------------- colours and pen

void XQtPort::RGBForeColor(const RGBColor* color) { itsImpl->fore = *color; }
void XQtPort::RGBBackColor(const RGBColor* color) { itsImpl->back = *color; }
void XQtPort::PenMode(SInt16 mode) { itsImpl->penMode = mode; }
void XQtPort::PenPat(const Pattern* pattern) { itsImpl->penPat = *pattern; }

void XQtPort::AnchorPatternsAtImage() { itsImpl->patternsAtImage = true; }

void XQtPort::PenSize(SInt16 width, SInt16 height) {
    itsImpl->penWidth = std::max<SInt16>(width, 0);
    itsImpl->penHeight = std::max<SInt16>(height, 0);
}

void XQtPort::PenNormal() {
    PenSize(1, 1);
    itsImpl->penMode = patCopy;
    itsImpl->penPat = kBlackPattern;
}

RGBColor XQtPort::GetForeColor() const { return itsImpl->fore; }
RGBColor XQtPort::GetBackColor() const { return itsImpl->back; }
SInt16 XQtPort::GetPenMode() const { return itsImpl->penMode; }
Pattern XQtPort::GetPenPat() const { return itsImpl->penPat; }
Point XQtPort::GetPen() const { return itsImpl->pen; }

void XQtPort::GetPenSize(SInt16* width, SInt16* height) const {
    *width = itsImpl->penWidth;
    *height = itsImpl->penHeight;
}

void XQtPort::SetSystemFont(SInt16 family, SInt16 size) {
    sSystemFamily = family;
    sSystemSize = size;
}

void XQtPort::GetSystemFont(SInt16* family, SInt16* size) {
    *family = sSystemFamily;
    *size = sSystemSize;
}

RGBColor XQtPort::GetHilite() {
    QColor c = QGuiApplication::palette().color(QPalette::Highlight);
    return RGBColor{UInt16(c.red() * 257), UInt16(c.green() * 257), UInt16(c.blue() * 257)};
}

// ---------------------------------------------------------------- shapes

void XQtPort::MoveTo(SInt16 h, SInt16 v) { itsImpl->pen = Point{v, h}; }

void XQtPort::LineTo(SInt16 h, SInt16 v) {
    // QuickDraw's pen hangs below and to the right of the line: the line
    // is the area the pen rectangle sweeps.
    Point from = itsImpl->pen;
    int w = itsImpl->penWidth;
    int ht = itsImpl->penHeight;
    if (w > 0 && ht > 0) {
        // Each step's pen rectangle covers [x, x + w) on rows y to
        // y + ht - 1. Consecutive steps move by at most one pixel on each
        // axis, so what the pen covers on a row is one run: the area is
        // built row by row (rows with the same run as one rectangle),
        // without overlaps, so XOR inverts each pixel once. (A union of
        // the step rectangles through the path clipper cost seconds for a
        // map's edges, and a path of the runs still tens of milliseconds.)
        int steps = std::max(std::abs(h - from.h), std::abs(v - from.v));
        const int top = std::min<int>(from.v, v);
        const size_t rows = size_t(std::abs(v - from.v) + ht);
        // Only the steps whose pen rectangle may land where drawing can
        // (the visible region's and the clip's bounds): a long line seen
        // through a small part of a window costs that part. The pixels
        // there are the same, as every step touching them is kept.
        int firstStep = 0, lastStep = steps;
        const QRect drawable = itsImpl->DrawableBounds(itsOrigin);
        StepsWithin(drawable, from, Point{v, h}, w, ht, &firstStep, &lastStep);
        std::vector<QRect>& runs = itsImpl->lineRuns;
        const QRegion& visible = itsImpl->visible;
        const bool banded = itsImpl->visibleSet && visible.rectCount() > 1;
        // A line drawn again where it was (an edge's ants, several times a
        // second) has the same runs: they are kept for the last lines
        // drawn through no banded region, by everything they follow from.
        const Impl::LineKey key = {from.h,       from.v,       h,           v,          w, ht, drawable.left(),
                                   drawable.top(), drawable.width(), drawable.height()};
        if (const std::vector<QRect>* kept = banded ? nullptr : itsImpl->KeptLine(key)) {
            runs = *kept;
        } else {
            // The port's own buffers, kept from line to line.
            std::vector<int>& lo = itsImpl->lineLo;
            std::vector<int>& hi = itsImpl->lineHi;
            lo.assign(rows, INT_MAX);
            hi.assign(rows, INT_MIN);
            // Through a visible region of many rectangles (a drag's update),
            // only the steps that may land in one of them: a line crossing the
            // region's bounds is seen in a few thin bands of it. A row's run of
            // the kept steps lies within its run of all steps, and holds every
            // pixel of it that can be drawn, so the pixels are the same.
            std::vector<std::pair<int, int>>& spans = itsImpl->lineSpans;
            spans.clear();
            if (steps > 0 && firstStep <= lastStep && banded) {
                const int bottom = top + int(rows) - 1 - itsOrigin.v;
                const QRect* end = visible.end();
                for (const QRect* it = FirstBandReaching(visible.begin(), end, top - itsOrigin.v);
                     it != end && it->top() <= bottom; ++it) {
                    const QRect piece = it->translated(itsOrigin.h, itsOrigin.v) & drawable;
                    int a = 0, b = steps;
                    StepsWithin(piece, from, Point{v, h}, w, ht, &a, &b);
                    a = std::max(a, firstStep);
                    b = std::min(b, lastStep);
                    if (a <= b) spans.emplace_back(a, b);
                }
                std::sort(spans.begin(), spans.end());
                size_t kept = 0;
                for (const auto& span : spans) {
                    if (kept > 0 && span.first <= spans[kept - 1].second + 1)
                        spans[kept - 1].second = std::max(spans[kept - 1].second, span.second);
                    else
                        spans[kept++] = span;
                }
                spans.resize(kept);
            } else if (firstStep <= lastStep) {
                spans.emplace_back(firstStep, lastStep);
            }
            auto cover = [&](int x, int y) {
                for (int r = y - top; r < y - top + ht; ++r) {
                    lo[size_t(r)] = std::min(lo[size_t(r)], x);
                    hi[size_t(r)] = std::max(hi[size_t(r)], x + w);
                }
            };
            if (steps == 0) {
                if (firstStep <= lastStep) cover(from.h, from.v);
            } else {
                for (const auto& [a, b] : spans) {
                    LineAxis xs(from.h, h - from.h, steps, a), ys(from.v, v - from.v, steps, a);
                    for (int i = a; i <= b; ++i, xs.Next(), ys.Next()) cover(xs.Value(), ys.Value());
                }
            }
            runs.clear();
            size_t first = 0;
            for (size_t r = 1; r <= rows; ++r) {
                if (r < rows && lo[r] == lo[first] && hi[r] == hi[first]) continue;
                if (lo[first] < hi[first]) runs.emplace_back(lo[first], top + int(first), hi[first] - lo[first], int(r - first));
                first = r;
            }
            if (!banded) itsImpl->KeepLine(key, runs);
        }
        // What the line covers, noted by bands of rows: the bounds of a
        // long slanted line would take in much that it does not touch.
        for (size_t i = 0; i < runs.size();) {
            QRect band = runs[i];
            for (++i; i < runs.size() && runs[i].bottom() - band.top() < kNotedBandRows; ++i) band |= runs[i];
            itsImpl->Note(band, itsOrigin);
        }
        itsImpl->FillRects(runs, itsOrigin, true);
    }
    itsImpl->pen = Point{v, h};
}

void XQtPort::FrameRect(const Rect* r) {
    QRect outer = ToQRect(r);
    QRect inner = outer.adjusted(itsImpl->penWidth, itsImpl->penHeight, -itsImpl->penWidth, -itsImpl->penHeight);
    if (outer.isValid()) {
        // The frame's four bands (the whole rectangle when the pens meet),
        // each pixel in one of them.
        std::vector<QRect> bands;
        if (!inner.isValid()) {
            bands.push_back(outer);
        } else {
            bands.emplace_back(outer.left(), outer.top(), outer.width(), inner.top() - outer.top());
            bands.emplace_back(outer.left(), inner.bottom() + 1, outer.width(), outer.bottom() - inner.bottom());
            bands.emplace_back(outer.left(), inner.top(), inner.left() - outer.left(), inner.height());
            bands.emplace_back(inner.right() + 1, inner.top(), outer.right() - inner.right(), inner.height());
            std::erase_if(bands, [](const QRect& band) { return band.isEmpty(); });
        }
        itsImpl->FillRects(bands, itsOrigin);
        return;
    }
    QPainterPath path;
    path.addRect(outer);
    if (inner.isValid()) path.addRect(inner);
    path.setFillRule(Qt::OddEvenFill);
    QPainter p;
    const QRect reach = outer.normalized();
    if (!itsImpl->Begin(p, itsOrigin, &reach)) return;
    itsImpl->FillPattern(p, path, itsImpl->penMode);
}

void XQtPort::PaintRect(const Rect* r) {
    const QRect rect = ToQRect(r);
    if (rect.isValid()) {
        itsImpl->FillRects({rect}, itsOrigin);
        return;
    }
    const QRect reach = rect.normalized();
    QPainter p;
    if (!itsImpl->Begin(p, itsOrigin, &reach)) return;
    QPainterPath path;
    path.addRect(rect);
    itsImpl->FillPattern(p, path, itsImpl->penMode);
}

void XQtPort::EraseRect(const Rect* r) {
    const QRect rect = ToQRect(r);
    if (rect.isValid() && itsImpl->WriteRects({rect}, itsOrigin, ToQColor(itsImpl->back).rgb(), false)) return;
    const QRect reach = rect.normalized();
    QPainter p;
    if (!itsImpl->Begin(p, itsOrigin, &reach)) return;
    p.fillRect(rect, ToQColor(itsImpl->back));
}

void XQtPort::InvertRect(const Rect* r) {
    const QRect reach = ToQRect(r).normalized();
    QPainter p;
    if (!itsImpl->Begin(p, itsOrigin, &reach)) return;
    p.setCompositionMode(QPainter::RasterOp_NotDestination);
    p.fillRect(ToQRect(r), Qt::black);
}

void XQtPort::FrameOval(const Rect* r) {
    if (std::vector<QRect>& runs = itsImpl->ovalRuns; OvalAt(r, itsImpl->penWidth, itsImpl->penHeight, true, &runs)) {
        itsImpl->FillRects(runs, itsOrigin);
        return;
    }
    QRect outer = ToQRect(r);
    QPainterPath path;
    path.addEllipse(outer);
    QRect inner = outer.adjusted(itsImpl->penWidth, itsImpl->penHeight, -itsImpl->penWidth, -itsImpl->penHeight);
    if (inner.isValid()) path.addEllipse(inner);
    path.setFillRule(Qt::OddEvenFill);
    QPainter p;
    const QRect reach = outer.normalized();
    if (!itsImpl->Begin(p, itsOrigin, &reach)) return;
    itsImpl->FillPattern(p, path, itsImpl->penMode);
}

void XQtPort::PaintOval(const Rect* r) {
    if (std::vector<QRect>& runs = itsImpl->ovalRuns; OvalAt(r, itsImpl->penWidth, itsImpl->penHeight, false, &runs)) {
        itsImpl->FillRects(runs, itsOrigin);
        return;
    }
    QPainterPath path;
    path.addEllipse(ToQRect(r));
    QPainter p;
    const QRect reach = PathReach(path);
    if (!itsImpl->Begin(p, itsOrigin, &reach)) return;
    itsImpl->FillPattern(p, path, itsImpl->penMode);
}

void XQtPort::EraseOval(const Rect* r) {
    if (std::vector<QRect>& runs = itsImpl->ovalRuns;
        OvalAt(r, itsImpl->penWidth, itsImpl->penHeight, false, &runs) && itsImpl->WriteRects(runs, itsOrigin, ToQColor(itsImpl->back).rgb(), false))
        return;
    QPainterPath path;
    path.addEllipse(ToQRect(r));
    QPainter p;
    const QRect reach = PathReach(path);
    if (!itsImpl->Begin(p, itsOrigin, &reach)) return;
    p.fillPath(path, ToQColor(itsImpl->back));
}

void XQtPort::FrameArc(const Rect* r, SInt16 start, SInt16 arc) {
    // The wedge less the wedge of the oval one pen inside it.
    QRect outer = ToQRect(r);
    QPainterPath path = Wedge(outer, start, arc);
    QRect inner = outer.adjusted(itsImpl->penWidth, itsImpl->penHeight, -itsImpl->penWidth, -itsImpl->penHeight);
    if (inner.isValid()) {
        QPainterPath hole;
        hole.addEllipse(inner);
        path = path.subtracted(hole);
    }
    QPainter p;
    const QRect reach = PathReach(path);
    if (!itsImpl->Begin(p, itsOrigin, &reach)) return;
    itsImpl->FillPattern(p, path, itsImpl->penMode);
}

void XQtPort::EraseArc(const Rect* r, SInt16 start, SInt16 arc) {
    QPainter p;
    itsImpl->Begin(p, itsOrigin);
    p.fillPath(Wedge(ToQRect(r), start, arc), ToQColor(itsImpl->back));
}

void XQtPort::PaintArc(const Rect* r, SInt16 start, SInt16 arc) {
    QPainter p;
    itsImpl->Begin(p, itsOrigin);
    itsImpl->FillPattern(p, Wedge(ToQRect(r), start, arc), itsImpl->penMode);
}

void XQtPort::FrameRoundRect(const Rect* r, SInt16 ovalWidth, SInt16 ovalHeight) {
    QRect outer = ToQRect(r);
    QPainterPath path;
    path.addRoundedRect(outer, ovalWidth / 2.0, ovalHeight / 2.0);
    QRect inner = outer.adjusted(itsImpl->penWidth, itsImpl->penHeight, -itsImpl->penWidth, -itsImpl->penHeight);
    if (inner.isValid()) {
        QPainterPath hole;
        hole.addRoundedRect(inner, std::max(0.0, ovalWidth / 2.0 - itsImpl->penWidth),
                            std::max(0.0, ovalHeight / 2.0 - itsImpl->penHeight));
        path = path.subtracted(hole);
    }
    QPainter p;
    const QRect reach = PathReach(path);
    if (!itsImpl->Begin(p, itsOrigin, &reach)) return;
    itsImpl->FillPattern(p, path, itsImpl->penMode);
}

namespace {

QPainterPath PolygonPath(const Point* points, int count) {
    QPolygon polygon;
    for (int i = 0; i < count; ++i) polygon << QPoint(points[i].h, points[i].v);
    QPainterPath path;
    path.addPolygon(polygon);
    path.closeSubpath();
    return path;
}

}  // namespace

void XQtPort::PaintPolygon(const Point* points, int count) {
    if (!points || count < 3) return;
    QPainter p;
    itsImpl->Begin(p, itsOrigin);
    itsImpl->FillPattern(p, PolygonPath(points, count), itsImpl->penMode);
}

void XQtPort::ErasePolygon(const Point* points, int count) {
    if (!points || count < 3) return;
    QPainter p;
    itsImpl->Begin(p, itsOrigin);
    p.fillPath(PolygonPath(points, count), ToQColor(itsImpl->back));
}

void XQtPort::InvertOval(const Rect* r) { InvertArc(r, 0, 360); }

void XQtPort::InvertArc(const Rect* r, SInt16 start, SInt16 arc) {
    QPainter p;
    itsImpl->Begin(p, itsOrigin);
    p.setCompositionMode(QPainter::RasterOp_NotDestination);
    p.fillPath(Wedge(ToQRect(r), start, arc), Qt::black);
}

// ---------------------------------------------------------------- text

void XQtPort::TextFont(SInt16 family) { itsImpl->family = family; }
void XQtPort::TextSize(SInt16 size) { itsImpl->size = size; }
void XQtPort::TextFace(SInt16 face) { itsImpl->face = face; }
void XQtPort::TextMode(SInt16 mode) { itsImpl->textMode = mode; }

SInt16 XQtPort::GetTextFont() const { return itsImpl->family; }
SInt16 XQtPort::GetTextSize() const { return itsImpl->size; }
SInt16 XQtPort::GetTextFace() const { return itsImpl->face; }
SInt16 XQtPort::GetTextMode() const { return itsImpl->textMode; }
void XQtPort::TextKerning(bool on) { itsImpl->kerning = on; }
bool XQtPort::GetTextKerning() const { return itsImpl->kerning; }

SInt16 XQtPort::StringWidth(const unsigned char* text) { return TextWidth(text + 1, text[0]); }

SInt16 XQtPort::TextWidth(const unsigned char* bytes, int count) {
    return SInt16(itsImpl->Width(FromMacRoman(bytes, count)));
}

SInt16 XQtPort::GetAscent() { return SInt16(QFontMetrics(itsImpl->Font()).ascent()); }
SInt16 XQtPort::GetDescent() { return SInt16(QFontMetrics(itsImpl->Font()).descent()); }
SInt16 XQtPort::GetLeading() { return SInt16(std::max(0, QFontMetrics(itsImpl->Font()).leading())); }

void XQtPort::DrawString(const unsigned char* text) { DrawText(text + 1, text[0]); }

void XQtPort::DrawText(const unsigned char* bytes, int count) {
    QString s = FromMacRoman(bytes, count);
    QFont font = itsImpl->Font();
    QFontMetrics metrics(font);
    int width = itsImpl->Width(s);
    QPoint at(itsImpl->pen.h, itsImpl->pen.v);
    // Text where nothing can be drawn is only measured (its run, when
    // recorded, would not show either); glyphs may hang past the advance
    // (italics, underline), by less than a line's height.
    const int line = metrics.height();
    const QRect box(at.x() - line, at.y() - metrics.ascent() - line, width + 2 * line, 3 * line);
    if (!itsImpl->recordText && !box.intersects(itsImpl->DrawableBounds(itsOrigin))) {
        itsImpl->pen.h = SInt16(itsImpl->pen.h + width);
        return;
    }
    QPainter p;
    if (!itsImpl->Begin(p, itsOrigin, &box)) {
        itsImpl->pen.h = SInt16(itsImpl->pen.h + width);
        return;
    }
    p.setFont(font);
    if (itsImpl->textMode == srcCopy)
        p.fillRect(QRect(at.x(), at.y() - metrics.ascent(), width, metrics.height()), ToQColor(itsImpl->back));
    if (itsImpl->textMode == srcXor) {
        p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        p.setPen(Qt::white);
    } else {
        p.setPen(ToQColor(itsImpl->fore));
    }
    // Laid out once for each font and text: a map draws the same labels
    // on every redraw, and shaping a text costs more than drawing it. (A
    // text laid out so draws its underline otherwise than the painter's
    // own text does: underlined text is shaped each time.)
    if (font.underline())
        p.drawText(at, s);
    else
        p.drawStaticText(QPoint(at.x(), at.y() - metrics.ascent()), itsImpl->StaticText(font, s));
    if (itsImpl->recordText && itsImpl->textMode != srcXor && !s.isEmpty()) {
        // Image pixels, as the painter's translation maps the pen.
        const QPoint pixel = at - QPoint(itsOrigin.h, itsOrigin.v);
        const bool shown = itsImpl->image->rect().contains(pixel) &&
                           (!itsImpl->clipped || itsImpl->ClipPath().contains(QPointF(at))) &&
                           (!itsImpl->visibleSet || itsImpl->visible.contains(pixel));
        if (shown)
            itsImpl->runs.push_back(TextRun{s.toStdString(), pixel.x(), pixel.y(), font.family().toStdString(),
                                            font.pixelSize(), font.bold(), font.italic()});
    }
    itsImpl->pen.h = SInt16(itsImpl->pen.h + width);
}

void XQtPort::RecordText(bool on) {
    itsImpl->recordText = on;
    if (!on) itsImpl->runs.clear();
}

const std::vector<XQtPort::TextRun>& XQtPort::GetTextRuns() const { return itsImpl->runs; }

void XQtPort::PaintNative(const std::function<void(void* painter)>& paint) {
    QPainter p;
    itsImpl->Begin(p, itsOrigin);
    p.setFont(itsImpl->Font());
    paint(&p);
}

// ---------------------------------------------------------------- images

namespace {
constexpr SInt16 kPixMapFlag = SInt16(0x8000);
}

const BitMap* XQtPort::GetBitMapForCopyBits() {
    itsImpl->pixMap.baseAddr = reinterpret_cast<Ptr>(this);
    itsImpl->pixMap.rowBytes = kPixMapFlag;
    itsImpl->pixMap.bounds = Rect{itsOrigin.v, itsOrigin.h, SInt16(itsOrigin.v + GetHeight()),
                                  SInt16(itsOrigin.h + GetWidth())};
    return &itsImpl->pixMap;
}

Rect XQtPort::GetScreenBounds() {
    QScreen* screen = qGuiApp ? QGuiApplication::primaryScreen() : nullptr;
    if (!screen) return Rect{0, 0, 0, 0};
    QRect r = screen->geometry();
    return Rect{SInt16(r.top()), SInt16(r.left()), SInt16(r.top() + r.height()), SInt16(r.left() + r.width())};
}

void XQtPort::CopyBits(const BitMap* source, const Rect* sourceRect, const Rect* destRect, SInt16 mode) {
    const Rect& b = source->bounds;
    if (source->rowBytes & kPixMapFlag) {
        const XQtPort* from = reinterpret_cast<const XQtPort*>(source->baseAddr);
        // A copy first: the source may be the image drawn into.
        QImage pixels = from->itsImpl->image->copy(ToQRect(sourceRect).translated(-b.left, -b.top));
        const QRect reach = ToQRect(destRect).normalized();
        QPainter p;
        if (!itsImpl->Begin(p, itsOrigin, &reach)) return;
        p.drawImage(ToQRect(destRect), pixels);
        return;
    }
    int width = b.right - b.left;
    int height = b.bottom - b.top;
    if (width <= 0 || height <= 0) return;
    // Only the source rectangle's part of the bitmap, bit 7 leftmost.
    QRect from = QRect(sourceRect->left, sourceRect->top, sourceRect->right - sourceRect->left,
                       sourceRect->bottom - sourceRect->top)
                     .intersected(QRect(b.left, b.top, width, height));
    if (from.isEmpty()) return;
    // Unscaled and not inverting (the common icon and its mask): the bits
    // straight into the image.
    const QRect dest = ToQRect(destRect);
    if (mode != srcXor && dest.size() == from.size()) {
        const QRgb set = mode == srcBic ? ToQColor(itsImpl->back).rgb() : ToQColor(itsImpl->fore).rgb();
        const QRgb clear = ToQColor(itsImpl->back).rgb();
        const bool paintsClear = mode == srcCopy;
        const UInt8* base = reinterpret_cast<const UInt8*>(source->baseAddr);
        auto write = [&](QRgb* row, int v, int h, int count) {
            const UInt8* bitsRow = base + size_t(from.top() - b.top + v - dest.top()) * size_t(source->rowBytes);
            const int firstBit = from.left() - b.left + h - dest.left();
            for (int i = 0; i < count; ++i) {
                const int bit = firstBit + i;
                if ((bitsRow[bit >> 3] >> (7 - (bit & 7))) & 1)
                    row[i] = set;
                else if (paintsClear)
                    row[i] = clear;
            }
        };
        if (itsImpl->WriteClipped({dest}, itsOrigin, write)) return;
    }
    const QRect reach = ToQRect(destRect).normalized();
    QPainter p;
    if (!itsImpl->Begin(p, itsOrigin, &reach)) return;
    QImage colored(from.width(), from.height(), QImage::Format_ARGB32);
    // srcXor inverts under the set bits: white xor the pixel, where the
    // clear bits (transparent black) leave it as it is.
    QRgb set = mode == srcXor   ? qRgba(255, 255, 255, 255)
               : mode == srcBic ? ToQColor(itsImpl->back).rgb()
                                : ToQColor(itsImpl->fore).rgb();
    QRgb clear = mode == srcCopy ? ToQColor(itsImpl->back).rgb() : qRgba(0, 0, 0, 0);
    for (int y = 0; y < from.height(); ++y) {
        const UInt8* row = reinterpret_cast<const UInt8*>(source->baseAddr) +
                           size_t(from.top() - b.top + y) * size_t(source->rowBytes);
        QRgb* out = reinterpret_cast<QRgb*>(colored.scanLine(y));
        for (int x = 0; x < from.width(); ++x) {
            int bit = from.left() - b.left + x;
            out[x] = (row[bit >> 3] >> (7 - (bit & 7))) & 1 ? set : clear;
        }
    }
    if (mode == srcXor) p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    p.drawImage(ToQRect(destRect), colored);
}

void XQtPort::DrawPort(const XQtPort& source, Point where) {
    QPainter p;
    itsImpl->Begin(p, itsOrigin);
    p.drawImage(QPoint(where.h, where.v), source.itsImpl->WithTransparency());
}

void XQtPort::SetTransparentColor(const RGBColor* color) {
    itsImpl->transparent = color != nullptr;
    if (color) itsImpl->transparentColor = *color;
}

namespace {

std::string Encoded(const QImage& image, const char* format, int quality) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, quality);
    return std::string(bytes.constData(), size_t(bytes.size()));
}

}  // namespace

std::string XQtPort::EncodePNG() const { return Encoded(itsImpl->WithTransparency(), "PNG", -1); }

std::string XQtPort::EncodeJPEG() const { return Encoded(*itsImpl->image, "JPEG", 90); }

void XQtPort::GetCPixel(SInt16 h, SInt16 v, RGBColor* color) const {
    QPoint at(h - itsOrigin.h, v - itsOrigin.v);
    QColor c = itsImpl->image->rect().contains(at) ? QColor(itsImpl->image->pixel(at)) : QColor(Qt::white);
    *color = RGBColor{UInt16(c.red() * 257), UInt16(c.green() * 257), UInt16(c.blue() * 257)};
}

SInt16 XQtPort::GetWidth() const { return SInt16(itsImpl->image->width()); }
SInt16 XQtPort::GetHeight() const { return SInt16(itsImpl->image->height()); }

Boolean XQtPort::WritePNG(const std::string& path) const {
    return itsImpl->WithTransparency().save(QString::fromStdString(path), "PNG");
}
