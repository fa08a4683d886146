// Writes the demo pictures into the directory named on the command line: colourful photo-like scenes and a
// grey relief, as Targa and PPM files and, where the GIF writer (and for colour, MAKEPAL and MAP) are built,
// as GIF files. The pixels are computed here, the same on every run; the files are written by the program's
// own savers, running a script over raw planes of the pictures, so they are exactly what gradix makes.
// Only missing pictures are made: one that is there, perhaps replaced by the user, is left as it is.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/command.h"
#include "interp/dispatch.h"
#include "interp/program.h"

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;

struct Rgb {
    double r, g, b;
};

Rgb mix(const Rgb& a, const Rgb& b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Rgb scale(const Rgb& a, double k) {
    return {a.r * k, a.g * k, a.b * k};
}

double clamp01(double v) {
    return v < 0 ? 0 : v > 1 ? 1 : v;
}

double smooth(double t) {
    return t * t * (3 - 2 * t);
}

// A hash of a lattice point to 0..1: the randomness of every picture, fixed for all runs.
double lattice(int x, int y, uint32_t seed) {
    uint32_t h =
        static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return ((h ^ (h >> 16)) & 0xFFFFFF) / double(0xFFFFFF);
}

double value_noise(double x, double y, uint32_t seed) {
    const int xi = static_cast<int>(std::floor(x));
    const int yi = static_cast<int>(std::floor(y));
    const double tx = smooth(x - xi);
    const double ty = smooth(y - yi);
    const double top = lattice(xi, yi, seed) + (lattice(xi + 1, yi, seed) - lattice(xi, yi, seed)) * tx;
    const double bottom =
        lattice(xi, yi + 1, seed) + (lattice(xi + 1, yi + 1, seed) - lattice(xi, yi + 1, seed)) * tx;
    return top + (bottom - top) * ty;
}

// Fractal noise of several octaves, about 0..1.
double fractal(double x, double y, int octaves, uint32_t seed) {
    double sum = 0, amplitude = 0.5, total = 0;
    for (int i = 0; i < octaves; ++i) {
        sum += value_noise(x, y, seed + static_cast<uint32_t>(i)) * amplitude;
        total += amplitude;
        x *= 2.03;
        y *= 2.03;
        amplitude *= 0.5;
    }
    return sum / total;
}

// A sunset over the sea: a sky from deep blue to orange, a sun with its glow, a ridge of mountains and a
// rippled sea that mirrors the sky with a glittering path below the sun.
Rgb sunset(int x, int y) {
    const double u = double(x) / kWidth;
    const double v = double(y) / kHeight;
    const double horizon = 0.62;
    const double sunX = 0.68, sunY = 0.52;
    auto sky = [&](double vy) {
        const double t = clamp01(vy / horizon);
        const Rgb high{0.05, 0.07, 0.30}, middle{0.55, 0.25, 0.45}, low{1.0, 0.55, 0.18};
        Rgb c = t < 0.6 ? mix(high, middle, t / 0.6) : mix(middle, low, (t - 0.6) / 0.4);
        const double dx = (u - sunX) * kWidth / kHeight, dy = vy - sunY;
        const double d = std::sqrt(dx * dx + dy * dy);
        const double glow = std::exp(-d * 9.0);
        c = mix(c, Rgb{1.0, 0.85, 0.5}, clamp01(glow * 0.9));
        if (d < 0.055) c = mix(c, Rgb{1.0, 0.97, 0.8}, clamp01((0.055 - d) / 0.01));
        // Thin clouds lit from below.
        const double cloud = fractal(u * 6, vy * 18, 5, 11);
        if (vy < horizon - 0.05) c = mix(c, Rgb{0.95, 0.45, 0.35}, clamp01((cloud - 0.55) * 2.5) * 0.7);
        return c;
    };
    const double ridge = horizon - 0.03 - 0.09 * fractal(u * 3.0, 0.5, 6, 3);
    if (v < ridge) return sky(v);
    if (v < horizon) {
        const double haze = (v - ridge) / (horizon - ridge + 1e-9);
        return mix(Rgb{0.18, 0.08, 0.22}, Rgb{0.30, 0.14, 0.28}, haze * 0.5);
    }
    // The sea: the sky mirrored about the horizon, darkened with depth and broken by ripples.
    const double depth = (v - horizon) / (1 - horizon);
    const double ripple =
        std::sin(v * 420.0 / (0.2 + depth) + fractal(u * 20, v * 60, 3, 7) * 6.0) * 0.5 + 0.5;
    const double mirrored = clamp01(2 * horizon - v + (ripple - 0.5) * 0.02 * (1 + 3 * depth));
    Rgb c = scale(sky(mirrored), 0.75 - 0.35 * depth);
    const double path = std::exp(-std::pow((u - sunX) * 14.0 / (0.4 + depth), 2));
    if (ripple > 0.8) c = mix(c, Rgb{1.0, 0.9, 0.6}, path * 0.8);
    return c;
}

// Shaded balls on a chequered floor under a soft gradient wall, lit from the upper left.
Rgb orbs(int x, int y) {
    struct Ball {
        double cx, cy, r;
        Rgb colour;
    };
    static const Ball balls[] = {
        {0.25, 0.58, 0.16, {0.85, 0.12, 0.10}}, {0.52, 0.50, 0.13, {0.15, 0.55, 0.90}},
        {0.76, 0.62, 0.11, {0.95, 0.80, 0.10}}, {0.40, 0.80, 0.08, {0.20, 0.80, 0.30}},
        {0.88, 0.40, 0.07, {0.75, 0.30, 0.85}},
    };
    const double u = double(x) / kWidth * kWidth / kHeight;
    const double v = double(y) / kHeight;
    const double floorLine = 0.55;
    Rgb c;
    if (v < floorLine) {
        c = mix(Rgb{0.82, 0.86, 0.92}, Rgb{0.45, 0.50, 0.60}, v / floorLine);
    } else {
        const double depth = (v - floorLine) / (1 - floorLine);
        const double fx = (u - 0.67) / (0.15 + depth) * 2.0, fz = 1.0 / (0.15 + depth);
        const bool dark = (static_cast<int>(std::floor(fx)) + static_cast<int>(std::floor(fz * 1.5))) & 1;
        c = dark ? Rgb{0.25, 0.22, 0.20} : Rgb{0.80, 0.76, 0.68};
        c = scale(c, 0.6 + 0.4 * depth);
    }
    for (const Ball& b : balls) {
        const double cx = b.cx * kWidth / kHeight;
        // A soft shadow on the floor below and to the right of each ball.
        const double sx = (u - cx - b.r * 0.5) / (b.r * 1.2), sy = (v - b.cy - b.r * 0.9) / (b.r * 0.35);
        const double s = sx * sx + sy * sy;
        if (v > floorLine && s < 1) c = scale(c, 0.55 + 0.45 * s);
    }
    for (const Ball& b : balls) {
        const double cx = b.cx * kWidth / kHeight;
        const double dx = (u - cx) / b.r, dy = (v - b.cy) / b.r;
        const double d2 = dx * dx + dy * dy;
        if (d2 >= 1) continue;
        const double nz = std::sqrt(1 - d2);
        const double lx = -0.5, ly = -0.6, lz = 0.62;
        const double diffuse = clamp01(dx * lx + dy * ly + nz * lz);
        const double rz = 2 * nz * (dx * lx + dy * ly + nz * lz) - lz;
        const double specular = std::pow(clamp01(rz), 30);
        c = scale(b.colour, 0.18 + 0.82 * diffuse);
        c = mix(c, Rgb{1, 1, 1}, specular * 0.9);
        // Fine grain, as a photograph has.
        c = scale(c, 0.96 + 0.08 * lattice(x, y, 5));
    }
    return c;
}

// The Mandelbrot set at the seahorse valley, coloured smoothly from deep blue through gold to white.
Rgb fractal_picture(int x, int y) {
    const double step = 0.006 / kWidth;
    const double cx = -0.7453 + (x - kWidth / 2.0) * step;
    const double cy = 0.1127 + (y - kHeight / 2.0) * step;
    double zx = 0, zy = 0;
    int n = 0;
    constexpr int kLimit = 800;
    for (; n < kLimit && zx * zx + zy * zy < 256; ++n) {
        const double t = zx * zx - zy * zy + cx;
        zy = 2 * zx * zy + cy;
        zx = t;
    }
    if (n == kLimit) return {0.01, 0.01, 0.04};
    const double smoothN = n + 1 - std::log2(std::log2(zx * zx + zy * zy) / 2);
    const double t = std::fmod(std::sqrt(smoothN) / 4.0, 1.0);
    static const Rgb stops[] = {{0.0, 0.03, 0.20}, {0.10, 0.35, 0.75}, {0.95, 0.95, 1.0},
                                {1.0, 0.70, 0.05}, {0.45, 0.05, 0.05}, {0.0, 0.03, 0.20}};
    const double k = t * 5;
    const int i = static_cast<int>(k);
    return mix(stops[i], stops[i + 1], smooth(k - i));
}

// A grey relief of fractal hills, lit from the upper left, with a river valley.
double relief_height(double u, double v) {
    const double valley = std::exp(-std::pow((u - 0.65 - 0.12 * std::sin(v * 5)) * 6, 2));
    return fractal(u * 1.6, v * 1.6, 8, 21) * (1 - 0.7 * valley);
}

double relief(int x, int y) {
    const double u = double(x) / kWidth * kWidth / kHeight, v = double(y) / kHeight;
    const double e = 1.0 / kHeight;
    const double h = relief_height(u, v);
    const double gx = (relief_height(u + e, v) - relief_height(u - e, v)) / (2 * e);
    const double gy = (relief_height(u, v + e) - relief_height(u, v - e)) / (2 * e);
    const double shade = clamp01(0.55 - 0.25 * (gx + gy));
    return clamp01(shade * 0.7 + h * 0.5);
}

uint8_t byte_of(double v) {
    return static_cast<uint8_t>(std::lround(clamp01(v) * 255));
}

bool write_plane(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream out(name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

struct Scene {
    const char* name; // lower case: the file names
    Rgb (*colour)(int x, int y);
    double (*grey)(int x, int y);
};

constexpr Scene kScenes[] = {
    {"sunset", sunset, nullptr},
    {"orbs", orbs, nullptr},
    {"fractal", fractal_picture, nullptr},
    {"relief", nullptr, relief},
};

constexpr const char* kPlaneExtensions[3] = {".r8", ".g8", ".b8"};
// The raw planes go to a directory of their own, so that no file of the user's is touched. Its name has no
// ".", so that RLOAD still adds the plane extensions to a name in it.
constexpr const char* kPlaneDir = "make_demo_planes";

bool missing(const Scene& s, const char* extension) {
    return !std::filesystem::exists(std::string(s.name) + extension);
}

bool needed(const Scene& s) {
    return missing(s, ".tga") || missing(s, ".ppm") || missing(s, ".gif");
}

bool write_scene(const Scene& s) {
    std::vector<uint8_t> planes[3];
    for (auto& p : planes)
        p.reserve(size_t{kWidth} * kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            if (s.grey) {
                planes[0].push_back(byte_of(s.grey(x, y)));
                continue;
            }
            const Rgb c = s.colour(x, y);
            planes[0].push_back(byte_of(c.r));
            planes[1].push_back(byte_of(c.g));
            planes[2].push_back(byte_of(c.b));
        }
    for (int p = 0; p < (s.grey ? 1 : 3); ++p)
        if (!write_plane(std::string(kPlaneDir) + "/" + s.name + kPlaneExtensions[p], planes[p]))
            return false;
    return true;
}

std::string upper(const char* name) {
    std::string s(name);
    for (char& c : s)
        c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    return s;
}

std::string rload(const Scene& s) {
    return "RLOAD " + upper(kPlaneDir) + "/" + upper(s.name) + " " + std::to_string(kWidth) + " " +
           std::to_string(kHeight) + (s.grey ? " MONO\n" : " COLOR\n");
}

// The missing Targa and PPM files first; the GIF files last, since a script ends at its first failing
// command.
std::string script() {
    std::string text = "SET PICDIR\nSET FILEFORMAT PPM\n";
    for (const Scene& s : kScenes) {
        if (!missing(s, ".tga") && !missing(s, ".ppm")) continue;
        text += rload(s);
        if (missing(s, ".tga")) text += "TSAVE " + upper(s.name) + "\n";
        if (missing(s, ".ppm")) text += "SAVE " + upper(s.name) + "\n";
    }
    for (const bool grey : {true, false})
        for (const Scene& s : kScenes) {
            if ((s.grey != nullptr) != grey || !missing(s, ".gif")) continue;
            text += rload(s) + (grey ? "" : "MAKEPAL\nMAP\n") + "GSAVE " + upper(s.name) + "\n";
        }
    return text;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "Usage: make_demo DIRECTORY\n");
        return 2;
    }
    std::error_code error;
    std::filesystem::create_directories(argv[1], error);
    std::filesystem::current_path(argv[1], error);
    if (error) {
        std::fprintf(stderr, "make_demo: cannot work in %s\n", argv[1]);
        return 1;
    }
    if (!std::filesystem::create_directory(kPlaneDir, error)) {
        std::fprintf(stderr, "make_demo: %s/%s is in the way\n", argv[1], kPlaneDir);
        return 1;
    }
    for (const Scene& s : kScenes)
        if (needed(s) && !write_scene(s)) {
            std::fprintf(stderr, "make_demo: cannot write the planes of %s\n", s.name);
            std::filesystem::remove_all(kPlaneDir, error);
            return 1;
        }
    char scriptArg[] = "make_demo_planes/make.gx";
    {
        std::ofstream out(scriptArg);
        out << script();
    }
    char program[] = "make_demo";
    char silent[] = "-S";
    char* args[] = {program, silent, scriptArg, nullptr};
    program_main(3, args);
    std::filesystem::remove_all(kPlaneDir, error);
    bool complete = true;
    for (const Scene& s : kScenes)
        for (const char* ext : {".tga", ".ppm"})
            if (!std::filesystem::exists(std::string(s.name) + ext)) complete = false;
    if (!complete) std::fprintf(stderr, "make_demo: some pictures were not written\n");
    return complete ? 0 : 1;
}
