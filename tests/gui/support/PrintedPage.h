// A printed PDF as the poppler tools read it: its page count (pdfinfo)
// and the red ink of its first page (pdftoppm at 72 dots per inch), where
// a chart whose data set is drawn in pure red shows its line.
#pragma once

#include <algorithm>
#include <cstdio>
#include <string>

#include "TestSupport.h"

namespace guitest {

// The "Pages:" figure of pdfinfo; -1 when it gives none.
inline int PdfPageCount(const std::string& pdf) {
    const std::string info = tqtest::RunOracle("pdfinfo '" + pdf + "'");
    int pages = -1;
    const size_t at = info.find("\nPages:");
    if (at != std::string::npos) sscanf(info.c_str() + at, "\nPages: %d", &pages);
    return pages;
}

// The red pixels of a page image: how many, and the columns the leftmost
// and rightmost lie in, counted in rows from `fromRow` down; the image's
// size (0 when there is none).
struct RedInk {
    int count = 0, left = -1, right = -1, width = 0, height = 0;
};

// Of a binary PPM (pdftoppm's output).
inline RedInk RedInkOf(const std::string& ppm, int fromRow) {
    RedInk ink;
    int maxValue = 0, consumed = 0;
    if (sscanf(ppm.c_str(), "P6 %d %d %d%n", &ink.width, &ink.height, &maxValue, &consumed) != 3) return ink;
    const size_t start = size_t(consumed) + 1;
    for (int y = std::max(fromRow, 0); y < ink.height; ++y)
        for (int x = 0; x < ink.width; ++x) {
            const size_t at = start + 3 * (size_t(y) * size_t(ink.width) + size_t(x));
            if (at + 3 > ppm.size()) return ink;
            const auto c = [&](size_t i) { return int(static_cast<unsigned char>(ppm[at + i])); };
            // The line's colour, smoothed by the scaling onto the sheet:
            // red well above green and blue.
            if (c(0) < 150 || c(0) - c(1) < 80 || c(0) - c(2) < 80) continue;
            ++ink.count;
            if (ink.left < 0 || x < ink.left) ink.left = x;
            if (x > ink.right) ink.right = x;
        }
    return ink;
}

// The red ink of the first page's plot, at 72 dots per inch (through a
// PPM file `stem`.ppm): below the top fifth of the sheet, which holds the
// margin, the title and the legend with its colour box.
inline RedInk PlotRedInk(const std::string& pdf, const std::string& stem) {
    tqtest::RunOracle("pdftoppm -r 72 -f 1 -l 1 -singlefile '" + pdf + "' '" + stem + "'");
    const std::string page = tqtest::ReadFileBytes(stem + ".ppm");
    return RedInkOf(page, RedInkOf(page, 0).height / 5);
}

}  // namespace guitest
