// Writes the program's built-in black-and-white map icons, drawn here from
// rectangles, lines and ellipses (no outside artwork):
//
//     tq_make_icons <resource folder>
//
// writes <folder>/ICN%23/<id> <name> (type 'ICN#') for each icon: 128
// bytes of 32 x 32 icon bits, a row of 4 bytes each, bit 7 leftmost, then
// 128 bytes of mask (every pixel that the outside cannot reach through
// clear pixels); the fallback icon 1000 drawn for unknown icons; and
// <folder>/pIC%23/128, the list of the built-in ids (16-bit count, then
// the ids, high byte first); and the reference point's badge 9005, a
// 16 x 16 target in the top-left corner, which is no map icon and so not
// in the list. The output is the same on every run.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "WriteBytes.h"

namespace {

struct Bits {
    bool px[32][32] = {};
    void Set(int x, int y) {
        if (x >= 0 && x < 32 && y >= 0 && y < 32) px[y][x] = true;
    }
    void Line(int x0, int y0, int x1, int y1) {
        int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0), sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
        int err = dx + dy;
        for (;;) {
            Set(x0, y0);
            if (x0 == x1 && y0 == y1) break;
            int e2 = 2 * err;
            if (e2 >= dy) err += dy, x0 += sx;
            if (e2 <= dx) err += dx, y0 += sy;
        }
    }
    void Frame(int l, int t, int r, int b) {
        Line(l, t, r, t);
        Line(r, t, r, b);
        Line(r, b, l, b);
        Line(l, b, l, t);
    }
    void Fill(int l, int t, int r, int b) {
        for (int y = t; y <= b; ++y)
            for (int x = l; x <= r; ++x) Set(x, y);
    }
    // The ellipse in the box, outline or filled.
    void Ellipse(int l, int t, int r, int b, bool fill) {
        double cx = (l + r) / 2.0, cy = (t + b) / 2.0, a = (r - l) / 2.0, c = (b - t) / 2.0;
        for (int y = t; y <= b; ++y)
            for (int x = l; x <= r; ++x) {
                double u = (x - cx) / (a + 0.5), v = (y - cy) / (c + 0.5);
                double d = u * u + v * v;
                double ui = (x - cx) / (a - 0.5 > 0 ? a - 0.5 : 0.5), vi = (y - cy) / (c - 0.5 > 0 ? c - 0.5 : 0.5);
                if (d <= 1.0 && (fill || ui * ui + vi * vi >= 1.0)) Set(x, y);
            }
    }
};

struct Icon {
    int id;
    const char* name;
    std::function<void(Bits&)> draw;
};

const std::vector<Icon>& Icons() {
    static const std::vector<Icon> icons = {
        {128, "Device",
         [](Bits& b) {
             b.Frame(3, 3, 28, 21);  // monitor
             b.Frame(5, 5, 26, 19);
             b.Fill(13, 22, 18, 24);
             b.Frame(7, 25, 24, 28);  // keyboard base
         }},
        {129, "Router",
         [](Bits& b) {
             b.Ellipse(2, 8, 29, 23, false);
             b.Line(9, 12, 14, 15), b.Line(9, 12, 11, 12), b.Line(9, 12, 9, 14);
             b.Line(22, 19, 17, 16), b.Line(22, 19, 20, 19), b.Line(22, 19, 22, 17);
             b.Line(22, 12, 17, 15), b.Line(22, 12, 20, 12), b.Line(22, 12, 22, 14);
             b.Line(9, 19, 14, 16), b.Line(9, 19, 11, 19), b.Line(9, 19, 9, 17);
         }},
        {130, "Switch",
         [](Bits& b) {
             b.Frame(1, 10, 30, 21);
             for (int x = 4; x <= 26; x += 4) b.Fill(x, 16, x + 2, 18);
             b.Line(4, 13, 27, 13), b.Line(24, 12, 27, 13), b.Line(24, 14, 27, 13);
         }},
        {131, "Printer",
         [](Bits& b) {
             b.Frame(8, 2, 23, 11);  // paper in
             b.Frame(2, 11, 29, 23);
             b.Fill(22, 14, 26, 15);
             b.Frame(7, 19, 24, 29);  // paper out
             b.Line(10, 23, 21, 23), b.Line(10, 26, 18, 26);
         }},
        {132, "Server",
         [](Bits& b) {
             b.Frame(8, 1, 23, 30);
             for (int y = 5; y <= 13; y += 4) b.Line(11, y, 20, y);
             b.Fill(14, 22, 17, 25);
         }},
        {133, "Cloud",
         [](Bits& b) {
             Bits fill;
             fill.Ellipse(2, 12, 14, 24, true);
             fill.Ellipse(8, 6, 22, 20, true);
             fill.Ellipse(17, 10, 29, 24, true);
             fill.Fill(8, 18, 23, 24);
             // The outline of the union.
             for (int y = 0; y < 32; ++y)
                 for (int x = 0; x < 32; ++x) {
                     if (!fill.px[y][x]) continue;
                     bool edge = x == 0 || y == 0 || x == 31 || y == 31 || !fill.px[y - 1][x] ||
                                 !fill.px[y + 1][x] || !fill.px[y][x - 1] || !fill.px[y][x + 1];
                     if (edge) b.Set(x, y);
                 }
         }},
        {134, "Hub",
         [](Bits& b) {
             b.Frame(4, 12, 27, 19);
             for (int x = 7; x <= 24; x += 6) b.Line(x, 12, x, 4), b.Line(x, 19, x, 27);
         }},
        {135, "Laptop",
         [](Bits& b) {
             b.Frame(6, 5, 25, 19);
             b.Frame(8, 7, 23, 17);
             b.Line(6, 19, 1, 26), b.Line(25, 19, 30, 26), b.Line(1, 26, 30, 26), b.Line(1, 27, 30, 27);
         }},
        {136, "Modem",
         [](Bits& b) {
             b.Frame(2, 14, 29, 24);
             b.Line(4, 14, 8, 9), b.Line(27, 14, 23, 9), b.Line(8, 9, 23, 9);
             for (int x = 6; x <= 16; x += 5) b.Fill(x, 19, x + 1, 20);
         }},
        {137, "Firewall",
         [](Bits& b) {
             b.Frame(1, 4, 30, 27);
             for (int y = 10; y <= 22; y += 6) b.Line(1, y, 30, y);
             for (int row = 0; row < 4; ++row) {
                 int top = 4 + 6 * row, bottom = top + 6 > 27 ? 27 : top + 6;
                 for (int x = row % 2 ? 8 : 15; x < 30; x += 14) b.Line(x, top, x, bottom);
             }
         }},
        {138, "Database",
         [](Bits& b) {
             b.Ellipse(5, 2, 26, 9, false);
             b.Line(5, 6, 5, 25), b.Line(26, 6, 26, 25);
             Bits bottom;
             bottom.Ellipse(5, 22, 26, 29, false);
             for (int y = 26; y < 32; ++y)
                 for (int x = 0; x < 32; ++x)
                     if (bottom.px[y][x]) b.Set(x, y);
         }},
        {139, "Phone",
         [](Bits& b) {
             b.Frame(5, 13, 26, 28);
             b.Fill(3, 6, 28, 9);
             b.Fill(3, 9, 7, 12), b.Fill(24, 9, 28, 12);
             for (int y = 17; y <= 25; y += 4)
                 for (int x = 10; x <= 20; x += 5) b.Fill(x, y, x + 1, y + 1);
         }},
    };
    return icons;
}

// The fallback: a framed question mark.
void DrawFallback(Bits& b) {
    b.Frame(4, 2, 27, 29);
    b.Line(11, 10, 13, 7), b.Line(13, 7, 18, 7), b.Line(18, 7, 20, 10), b.Line(20, 10, 20, 12);
    b.Line(20, 12, 16, 15), b.Line(16, 15, 16, 19);
    b.Fill(15, 22, 17, 24);
}

// The badge: a ring around a dot, white between them (the mask fills
// the ring).
void DrawBadge(Bits& b) {
    b.Ellipse(0, 0, 15, 15, false);
    b.Ellipse(1, 1, 14, 14, false);
    b.Ellipse(5, 5, 10, 10, true);
}

std::vector<uint8_t> Resource(const Bits& icon) {
    // The mask: what the outside cannot reach through clear pixels.
    bool outside[32][32] = {};
    std::vector<std::pair<int, int>> stack;
    for (int i = 0; i < 32; ++i)
        for (auto [x, y] : {std::pair{i, 0}, {i, 31}, {0, i}, {31, i}}) stack.push_back({x, y});
    while (!stack.empty()) {
        auto [x, y] = stack.back();
        stack.pop_back();
        if (x < 0 || y < 0 || x > 31 || y > 31 || outside[y][x] || icon.px[y][x]) continue;
        outside[y][x] = true;
        stack.push_back({x + 1, y}), stack.push_back({x - 1, y}), stack.push_back({x, y + 1}),
            stack.push_back({x, y - 1});
    }
    std::vector<uint8_t> out(256, 0);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            if (icon.px[y][x]) out[size_t(y * 4 + x / 8)] |= uint8_t(0x80 >> (x % 8));
            if (!outside[y][x]) out[size_t(128 + y * 4 + x / 8)] |= uint8_t(0x80 >> (x % 8));
        }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: tq_make_icons <resource folder>\n");
        return 2;
    }
    std::string folder = argv[1];
    std::vector<uint8_t> list{0, uint8_t(Icons().size())};
    for (const Icon& icon : Icons()) {
        Bits bits;
        icon.draw(bits);
        if (!WriteBytes(folder + "/ICN%23/" + std::to_string(icon.id) + " " + icon.name, Resource(bits))) return 1;
        list.push_back(uint8_t(icon.id >> 8));
        list.push_back(uint8_t(icon.id));
    }
    Bits fallback;
    DrawFallback(fallback);
    if (!WriteBytes(folder + "/ICN%23/1000 Unknown", Resource(fallback))) return 1;
    Bits badge;
    DrawBadge(badge);
    if (!WriteBytes(folder + "/ICN%23/9005 Reference Point", Resource(badge))) return 1;
    if (!WriteBytes(folder + "/pIC%23/128", list)) return 1;
    return 0;
}
