// Runs a Python script that defines draw() (the work to time, with "time"
// imported), as the picture benchmarks do to set Pillow beside our drawing:
// the runner adds a warm-up call and one timed call whose seconds the script
// prints, so each iteration's time is the drawing, not the interpreter's
// start.
#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <string>

inline void RunTimedPythonScript(benchmark::State& state, const char* name, const char* source,
                                 const std::string& arguments) {
    std::string script = std::string("/tmp/") + name + "." + std::to_string(getpid()) + ".py";
    FILE* f = fopen(script.c_str(), "w");
    if (!f) {
        state.SkipWithError("cannot write the Pillow script");
        return;
    }
    fputs(source, f);
    fputs("draw()\nt = time.perf_counter()\ndraw()\nprint(time.perf_counter() - t)\n", f);
    fclose(f);
    for (auto _ : state) {
        std::string command = "/usr/bin/python3 " + script + arguments;
        FILE* p = popen(command.c_str(), "r");
        double seconds = -1;
        if (!p || fscanf(p, "%lf", &seconds) != 1) seconds = -1;
        if (p) pclose(p);
        if (seconds < 0) {
            state.SkipWithError("Pillow did not run");
            break;
        }
        state.SetIterationTime(seconds);
    }
    unlink(script.c_str());
}
