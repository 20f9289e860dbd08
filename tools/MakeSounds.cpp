// Writes the program's built-in notification sounds, "Klaxon", "Yahoo!"
// and "Scream", as Sun audio (.au) files: 8-bit linear PCM, 8000 samples a
// second, one channel, made here from simple waveforms (no recordings).
//
//     tq_make_sounds <resource folder>/Snds
//
// writes "128 Klaxon.au", "129 Yahoo!.au" and "130 Scream.au" there, each a
// resource of type 'Snds' named after its file. The output is the same on
// every run.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "WriteBytes.h"

namespace {

constexpr int kRate = 8000;
constexpr double kPi = 3.14159265358979323846;

void Put32(std::vector<uint8_t>* out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out->push_back(uint8_t(v >> shift));
}

// seconds of sound; wave(t) in -1..1.
std::vector<uint8_t> Au(double seconds, const std::function<double(double)>& wave) {
    const uint32_t n = uint32_t(seconds * kRate);
    std::vector<uint8_t> out;
    Put32(&out, 0x2E736E64);  // ".snd"
    Put32(&out, 24);          // data offset
    Put32(&out, n);           // data size
    Put32(&out, 2);           // 8-bit linear PCM
    Put32(&out, kRate);
    Put32(&out, 1);           // channels
    for (uint32_t i = 0; i < n; ++i) {
        double t = double(i) / kRate;
        // A short fade at both ends, so the sound neither clicks in nor out.
        double fade = std::min(1.0, std::min(t, seconds - t) / 0.01);
        double v = std::max(-1.0, std::min(1.0, wave(t) * fade));
        out.push_back(uint8_t(int8_t(std::lround(v * 100))));
    }
    return out;
}

double Square(double phase) { return std::sin(phase) >= 0 ? 0.8 : -0.8; }

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    // Two tones a quarter second each, three times.
    auto klaxon = Au(1.5, [](double t) {
        double f = int(t / 0.25) % 2 == 0 ? 440.0 : 330.0;
        return Square(2 * kPi * f * t);
    });
    // A rising whoop: 300 Hz to 900 Hz over 0.6 s.
    auto yahoo = Au(0.6, [](double t) { return 0.9 * std::sin(2 * kPi * (300 * t + 500 * t * t)); });
    // A falling shriek with a fast warble: 1800 Hz down to 1000 Hz.
    auto scream = Au(0.9, [](double t) {
        double f = 1800 - 880 * t + 60 * std::sin(2 * kPi * 30 * t);
        return 0.9 * std::sin(2 * kPi * f * t);
    });
    bool ok = WriteBytes(folder + "/128 Klaxon.au", klaxon) && WriteBytes(folder + "/129 Yahoo!.au", yahoo) &&
              WriteBytes(folder + "/130 Scream.au", scream);
    if (!ok) {
        perror(folder.c_str());
        return 1;
    }
    return 0;
}
