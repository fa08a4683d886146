// SHARPEN, SMOOTH, MEDIAN and RESCALE on a large colour image, beside one plain read-and-write pass of its
// planes: the pass is the floor that any streaming command pays, so each operation's time reads as a multiple
// of it.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/arena.h"
#include "core/console.h"
#include "core/settings.h"
#include "interp/dispatch.h"
#include "ops/line_driver.h"
#include "store/file_slot.h"
#include "store/histogram_state.h"
#include "store/image.h"
#include "store/point_state.h"

namespace {

constexpr int kWidth = 2048;
constexpr int kHeight = 1536;

void discard(void*, const char*, size_t) {}

int run(const char* line) {
    std::string text = std::string(line) + "\n";
    return dispatch_line(text.data());
}

// A work directory with a loaded colour image of noise and gradients; the console goes nowhere.
struct Workbench {
    std::filesystem::path dir;
    Workbench() {
        dir = std::filesystem::temp_directory_path() / ("gx_bench_" + std::to_string(std::rand()));
        std::filesystem::create_directories(dir);
        std::filesystem::current_path(dir);
        settings_reset();
        images_reset();
        palette_reset();
        slots_reset();
        point_reset();
        histogram_state_reset();
        console_redirect_for_tests(discard, nullptr);
        std::vector<unsigned char> plane(size_t{kWidth} * kHeight);
        const char* names[] = {"big.r8", "big.g8", "big.b8"};
        for (int p = 0; p < 3; ++p) {
            for (size_t i = 0; i < plane.size(); ++i)
                plane[i] = static_cast<unsigned char>((i % kWidth) * (p + 1) + (i / kWidth) +
                                                      (i * 2654435761u >> 28));
            FILE* f = std::fopen(names[p], "wb");
            std::fwrite(plane.data(), 1, plane.size(), f);
            std::fclose(f);
        }
        const std::string load = "rload big " + std::to_string(kWidth) + " " + std::to_string(kHeight);
        run(load.c_str());
    }
    ~Workbench() {
        console_redirect_for_tests(nullptr, nullptr);
        std::filesystem::current_path(dir.parent_path());
        std::filesystem::remove_all(dir);
    }
};

Workbench& bench() {
    static Workbench w;
    return w;
}

void copy_line(const uint8_t* const* in, uint8_t* out, uint32_t width, int, void*) {
    std::memcpy(out, in[0], width);
}

// One read stream and one write stream per plane, every line copied: what every command costs at least.
void BM_ReadWritePass(benchmark::State& state) {
    bench();
    for (auto _ : state) {
        if (rotate_buffers() != 0) state.SkipWithError("the buffers did not rotate");
        const ImageBuffer* inputs[] = {&img_old()};
        benchmark::DoNotOptimize(run_lines(inputs, 1, copy_line, nullptr));
        mem_reset();
        swap_old_new();
    }
    state.SetBytesProcessed(state.iterations() * int64_t{kWidth} * kHeight * 3);
}

// Runs the command on the loaded image, then UNDO, so every iteration sees the same input.
void command(benchmark::State& state, const char* line) {
    bench();
    for (auto _ : state) {
        if (run(line) != 0) state.SkipWithError(line);
        run("undo");
    }
    state.SetBytesProcessed(state.iterations() * int64_t{kWidth} * kHeight * 3);
}

void BM_Sharpen(benchmark::State& state) {
    command(state, "sharpen");
}
void BM_Smooth(benchmark::State& state) {
    command(state, "smooth");
}
void BM_Median(benchmark::State& state) {
    command(state, "median");
}
void BM_MedianWeighted(benchmark::State& state) {
    command(state, "median w");
}
void BM_RescaleHalf(benchmark::State& state) {
    command(state, "rescale 0.5");
}
void BM_RescaleDouble(benchmark::State& state) {
    command(state, "rescale 2");
}
void BM_RescaleOdd(benchmark::State& state) {
    command(state, "rescale 1500 1111");
}
void BM_RescaleOddLarger(benchmark::State& state) {
    command(state, "rescale 2900 2000");
}

} // namespace

BENCHMARK(BM_ReadWritePass)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sharpen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Smooth)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Median)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MedianWeighted)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RescaleHalf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RescaleDouble)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RescaleOdd)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RescaleOddLarger)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
