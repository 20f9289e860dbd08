// The text engine beside Qt's text classes, offscreen, on one text of
// 32,000 bytes (paragraphs of words, CR line ends) in DejaVu Sans 12 px
// wrapped at 500 px:
//
// - Layout: the engine's line breaking of the whole text with the GUI's
//   measures (XQtTextMetrics, warmed), beside QTextLayout breaking the same
//   text at the same width. Goal: no slower than QTextLayout.
// - Keystroke: one character typed at the text's start and taken back with
//   a backspace, each followed by what a pane does: the re-break and a
//   redraw through XGraphics into an offscreen image, either of every
//   visible line of a 500 x 400 view (Visible) or of the area the engine
//   reports changed (Changed). Beside it, the same insert and backspace in
//   a QPlainTextEdit of 500 x 400 rendered to an image after each. The
//   "keystroke" counter is the time of one keystroke. Goal: at most 2 ms.
// - Keystroke through a text pane (Pane): the same key typed into a
//   CEditText of 500 x 400 (its limit check, the key, its bounds and the
//   scroll to the caret), then the pane's drawing of its visible lines on a
//   surface of its own. Its text is one byte short of the pane's 32,000-byte
//   limit, so that the key fits.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <algorithm>
#include <QImage>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextLayout>
#include <cstdlib>
#include <string>

#include "CEditText.h"
#include "XGraphics.h"
#include "XQtTextMetrics.h"
#include "XTextEngine.h"

namespace {

constexpr SInt32 kBenchTextLength = 32000;
constexpr SInt32 kBenchWidth = 500;
constexpr SInt32 kBenchViewHeight = 400;

void EnsureApplication() {
    static int argc = 1;
    static char name[] = "tq-text-pane-bench";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("QT_ENABLE_HIGHDPI_SCALING", "0", 1);
        return new QApplication(argc, argv);
    }();
    (void)app;
}

// Words of 1 to 12 letters in paragraphs of about 600 bytes.
const std::string& BenchText() {
    static const std::string text = [] {
        static const char* words[] = {"the", "network", "monitor", "polls", "each", "device", "and", "reports",
                                      "status", "changes", "to", "a", "window", "of", "events", "Tomato",
                                      "AVAV", "interfaces", "routers", "switches", "Wayfarer", "is", "up"};
        std::string s;
        unsigned seed = 95;
        SInt32 sinceBreak = 0;
        while (SInt32(s.size()) < kBenchTextLength) {
            seed = seed * 1103515245u + 12345u;
            s += words[(seed >> 16) % (sizeof(words) / sizeof(words[0]))];
            sinceBreak += 8;
            if (sinceBreak > 600 && (seed & 0x300) == 0) {
                s += '\r';
                sinceBreak = 0;
            } else {
                s += ' ';
            }
        }
        s.resize(size_t(kBenchTextLength));
        return s;
    }();
    return text;
}

QString BenchQString(QChar lineEnd) {
    QString q = QString::fromLatin1(BenchText().data(), qsizetype(BenchText().size()));
    q.replace(QChar('\r'), lineEnd);
    return q;
}

// The font the port draws the engine's text with.
QFont BenchFont() {
    QFont f("DejaVu Sans");
    f.setPixelSize(12);
    f.setStyleStrategy(QFont::StyleStrategy(QFont::NoAntialias | QFont::NoSubpixelAntialias));
    f.setHintingPreference(QFont::PreferFullHinting);
    f.setKerning(false);
    return f;
}

struct BenchEngine {
    LongRect dest = {0, 0, kBenchViewHeight, kBenchWidth};
    XTextStyle style;
    XTextEngine engine;
    BenchEngine() : engine(XQtTextMetrics::Shared(), &dest, &dest, &style, FALSE) {
        engine.SetText(BenchText().data(), SInt32(BenchText().size()));
    }
};

void BM_Layout_Engine(benchmark::State& state) {
    EnsureApplication();
    BenchEngine b;
    for (auto _ : state) {
        b.engine.Recalculate();
        benchmark::DoNotOptimize(b.engine.GetLineCount());
    }
    state.counters["lines"] = double(b.engine.GetLineCount());
}
BENCHMARK(BM_Layout_Engine)->Unit(benchmark::kMicrosecond);

void BM_Layout_QTextLayout(benchmark::State& state) {
    EnsureApplication();
    // A forced line break inside one layout, as CR is inside the engine's.
    QString text = BenchQString(QChar::LineSeparator);
    QFont font = BenchFont();
    int lines = 0;
    for (auto _ : state) {
        QTextLayout layout(text, font);
        layout.beginLayout();
        lines = 0;
        for (;;) {
            QTextLine line = layout.createLine();
            if (!line.isValid()) break;
            line.setLineWidth(kBenchWidth);
            ++lines;
        }
        layout.endLayout();
        benchmark::DoNotOptimize(lines);
    }
    state.counters["lines"] = double(lines);
}
BENCHMARK(BM_Layout_QTextLayout)->Unit(benchmark::kMicrosecond);

// One keystroke: the key, then the pane's redraw.
void EngineKeystroke(benchmark::State& state, Boolean changedOnly) {
    EnsureApplication();
    BenchEngine b;
    b.engine.Activate();
    b.engine.SetSelection(0, 0);
    XGraphics g(kBenchWidth, kBenchViewHeight);
    RGBColor white = {0xFFFF, 0xFFFF, 0xFFFF};
    g.RGBBackColor(&white);
    LongRect view = b.dest;
    auto redraw = [&] {
        LongRect area;
        b.engine.TakeChangedArea(&area);
        if (!changedOnly) area = view;
        area.top = std::max(area.top, view.top);
        area.bottom = std::min(area.bottom, view.bottom);
        area.left = std::max(area.left, view.left);
        area.right = std::min(area.right, view.right);
        if (area.top >= area.bottom || area.left >= area.right) return;
        Rect r;
        LongToQDRect(&area, &r);
        g.EraseRect(&r);
        b.engine.Draw(&g, &area);
    };
    redraw();
    for (auto _ : state) {
        b.engine.Key('x');
        redraw();
        b.engine.Key(XTextEngine::kKeyBackspace);
        redraw();
    }
    state.counters["keystroke"] =
        benchmark::Counter(double(2 * state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_Keystroke_Engine_Visible(benchmark::State& state) { EngineKeystroke(state, FALSE); }
BENCHMARK(BM_Keystroke_Engine_Visible)->Unit(benchmark::kMicrosecond);

void BM_Keystroke_Engine_Changed(benchmark::State& state) { EngineKeystroke(state, TRUE); }
BENCHMARK(BM_Keystroke_Engine_Changed)->Unit(benchmark::kMicrosecond);

void BM_Keystroke_Pane(benchmark::State& state) {
    EnsureApplication();
    XGraphics g(kBenchWidth, kBenchViewHeight);
    auto* pane = New<CEditText>(&CEditText::IEditText, static_cast<CView*>(nullptr), static_cast<CBureaucrat*>(nullptr),
                                SInt16(kBenchWidth), SInt16(kBenchViewHeight), SInt32(0), SInt32(0), sizingFollowLeft,
                                sizingFollowTop, SInt16(0));
    pane->SetPort(&g);
    pane->SetTextPtr(BenchText().data(), CEditText::kMaxTextLength - 1);
    pane->SetSelection(0, 0, FALSE);
    pane->GetMacTE()->Activate();
    Rect visible = {0, 0, SInt16(kBenchViewHeight), SInt16(kBenchWidth)};
    auto redraw = [&] {
        pane->Prepare();
        Rect area = visible;
        pane->Draw(&area);
    };
    redraw();
    for (auto _ : state) {
        pane->TypeChar('x', 0);
        redraw();
        pane->TypeChar(XTextEngine::kKeyBackspace, 0);
        redraw();
    }
    state.counters["keystroke"] =
        benchmark::Counter(double(2 * state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    pane->Dispose();
    CView::ForceNextPrepare();
}
BENCHMARK(BM_Keystroke_Pane)->Unit(benchmark::kMicrosecond);

void BM_Keystroke_QPlainTextEdit(benchmark::State& state) {
    EnsureApplication();
    QPlainTextEdit edit;
    edit.setFont(BenchFont());
    edit.setFrameShape(QFrame::NoFrame);
    edit.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edit.resize(kBenchWidth, kBenchViewHeight);
    edit.setPlainText(BenchQString(QChar('\n')));
    QTextCursor cursor(edit.document());
    cursor.setPosition(0);
    edit.setTextCursor(cursor);
    QImage image(kBenchWidth, kBenchViewHeight, QImage::Format_RGB32);
    edit.render(&image);
    for (auto _ : state) {
        edit.insertPlainText("x");
        edit.render(&image);
        edit.textCursor().deletePreviousChar();
        edit.render(&image);
    }
    state.counters["keystroke"] =
        benchmark::Counter(double(2 * state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Keystroke_QPlainTextEdit)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
