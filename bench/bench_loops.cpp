// The hot loops on their own, without the plane files around them: LZW encoding and decoding of one raster,
// the palette tree's nearest-colour search and the colour cache in front of it, and the line resampling of
// RESCALE. Each reports the pixels it handles per second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "colour/colour_cache.h"
#include "colour/map_tree.h"
#include "formats/gif_lzw_decode.h"
#include "formats/gif_lzw_encode.h"
#include "ops/geometry_rescale.h"
#include "store/file_slot.h"
#include "store/image.h"

namespace {

constexpr uint32_t kWidth = 2000;
constexpr uint32_t kHeight = 500;

uint32_t mix(uint32_t x, uint32_t y) {
    uint32_t h = x * 0x9E3779B1u ^ (y + 0x7F4A7C15u) * 0x85EBCA77u;
    h ^= h >> 15;
    h *= 0xC2B2AE3Du;
    return h ^ (h >> 13);
}

// The same kind of picture as bench/make_pictures: gradients and rings with a little noise.
std::vector<uint8_t> picture_plane(int plane) {
    std::vector<uint8_t> p(size_t{kWidth} * kHeight);
    for (uint32_t y = 0; y < kHeight; ++y)
        for (uint32_t x = 0; x < kWidth; ++x) {
            const int ring = static_cast<int>((x * x / 64 + y * y / 32) % 64);
            const int v = static_cast<int>(x * 255 / kWidth) / 2 + ring * (plane + 1) +
                          static_cast<int>(mix(x, y + plane) % 25);
            p[size_t{y} * kWidth + x] = static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
        }
    return p;
}

std::string work_file(const char* name) {
    static const std::filesystem::path dir = [] {
        auto d = std::filesystem::temp_directory_path() / "gx_bench_loops";
        std::filesystem::create_directories(d);
        return d;
    }();
    return (dir / name).string();
}

std::vector<uint8_t> g_buffer(kStreamBufferBytes + 1024);

// One raster of the grey plane, minimum code size 8, into path: true when it was all written.
bool encode_to(const std::string& path, const std::vector<uint8_t>& plane, LzwEncoder& e) {
    const int slot = fs_open(path.c_str(), g_buffer.data(), kStreamBufferBytes, 768, kWriteMode);
    if (slot < 0) return false;
    *fs_current(slot) = 8;
    bool ok = fs_write(slot, 1) == 1 && lzw_encode_start(&e, slot, 8) == 0;
    for (uint32_t y = 0; ok && y < kHeight; ++y)
        ok = lzw_encode_row(&e, plane.data() + size_t{y} * kWidth, kWidth) == 0;
    ok = ok && lzw_encode_finish(&e) == 0;
    return fs_close(slot) == 0 && ok;
}

void BM_LzwEncode(benchmark::State& state) {
    const auto plane = picture_plane(0);
    static LzwEncoder e;
    for (auto _ : state)
        if (!encode_to(work_file("encode.lzw"), plane, e))
            state.SkipWithError("the encoded file was not written");
    state.SetItemsProcessed(state.iterations() * int64_t{kWidth} * kHeight);
}

int count_line(void* lines) {
    ++*static_cast<uint32_t*>(lines);
    return 0;
}

void BM_LzwDecode(benchmark::State& state) {
    static LzwEncoder e;
    static LzwDecoder d;
    const std::string path = work_file("decode.lzw");
    if (!encode_to(path, picture_plane(0), e)) state.SkipWithError("the encoded file was not written");
    std::vector<uint8_t> line(kWidth);
    for (auto _ : state) {
        const int slot = fs_open(path.c_str(), g_buffer.data(), kStreamBufferBytes, 768, kReadMode);
        uint32_t lines = 0;
        const int rc = lzw_decode(&d, slot, line.data(), kWidth, kHeight, count_line, &lines);
        fs_close(slot);
        if (rc != 0 || lines != kHeight) state.SkipWithError("decoded the wrong number of lines");
    }
    state.SetItemsProcessed(state.iterations() * int64_t{kWidth} * kHeight);
}

// A palette of 256 scattered colours, its tree, and the picture's pixels as search colours.
struct Colours {
    ColourTree tree{};
    std::vector<Rgb> pixels;
    Colours() {
        for (int i = 0; i < 256; ++i) {
            g_palette.red[i] = static_cast<uint8_t>(mix(i, 1));
            g_palette.green[i] = static_cast<uint8_t>(mix(i, 2));
            g_palette.blue[i] = static_cast<uint8_t>(mix(i, 3));
        }
        uint8_t list[256];
        for (int i = 0; i < 256; ++i)
            list[i] = static_cast<uint8_t>(i);
        tree_build(tree, list, 256);
        const auto r = picture_plane(0), g = picture_plane(1), b = picture_plane(2);
        for (size_t i = 0; i < r.size(); i += 7)
            pixels.push_back(Rgb{r[i], g[i], b[i]});
    }
};

const Colours& colours() {
    static Colours c;
    return c;
}

void BM_TreeSearch(benchmark::State& state) {
    const Colours& c = colours();
    for (auto _ : state)
        for (const Rgb p : c.pixels)
            benchmark::DoNotOptimize(tree_search(c.tree, p));
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(c.pixels.size()));
}

// The grid's cells are found afresh each round, as they are at the start of each MAP.
void BM_GridSearch(benchmark::State& state) {
    const Colours& c = colours();
    static ColourGrid grid;
    for (auto _ : state) {
        grid_setup(grid, c.tree);
        for (const Rgb p : c.pixels)
            benchmark::DoNotOptimize(grid_search(grid, p));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(c.pixels.size()));
}

// The cache starts empty each round, as it does at the start of each MAP.
void BM_ColourCache(benchmark::State& state) {
    const Colours& c = colours();
    static ColourCache cache;
    static ColourGrid grid;
    for (auto _ : state) {
        cache = ColourCache{};
        grid_setup(grid, c.tree);
        for (const Rgb p : c.pixels)
            benchmark::DoNotOptimize(nearest_colour(cache, grid, p));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(c.pixels.size()));
}

// One 8000-byte line to range(0) bytes: 4000 is RESCALE 0.5 and 16000 RESCALE 2 (their own paths), 6000 and
// 10000 the general reducing and enlarging paths, whose times include building their line tables (RESCALE
// builds them once per command).
void BM_ResampleLine(benchmark::State& state) {
    const auto plane = picture_plane(0);
    const auto to = static_cast<uint32_t>(state.range(0));
    std::vector<uint8_t> out(to);
    for (auto _ : state) {
        resample_line(plane.data(), 8000, out.data(), to);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * 8000);
}

} // namespace

BENCHMARK(BM_LzwEncode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LzwDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TreeSearch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridSearch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColourCache)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResampleLine)->Arg(4000)->Arg(6000)->Arg(10000)->Arg(16000)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
