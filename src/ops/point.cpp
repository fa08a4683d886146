#include "ops/point.h"

#include <algorithm>
#include <cmath>

#include "core/console.h"
#include "ops/line_driver.h"
#include "store/histogram_state.h"
#include "store/image.h"
#include "store/point_state.h"

namespace {

constexpr const char* kPlaneKeywords[] = {"RED", "GREEN", "BLUE", ""};

uint8_t clamp_byte(long v) {
    return static_cast<uint8_t>(std::clamp(v, 0L, 255L));
}

// Maps every entry of a plane's table through the curve, so the new step follows those already pending.
void compose(int plane, const uint8_t* curve) {
    uint8_t* table = point_table(plane);
    for (int i = 0; i < 256; ++i)
        table[i] = curve[table[i]];
}

int set_pending() {
    con_print("Point transformation pending.\r\n");
    g_point.transformPending = 1;
    return kOk;
}

// The shared argument walk. One argument is the amount of every plane; with more, RED, GREEN and BLUE move
// the plane counter and each other argument is the amount of the counter's plane. An amount after the blue
// one has no plane left: it is ignored with the surplus-argument warning. False when there is no argument.
bool read_amounts(int argc, CommandArg* argv, float* amounts) {
    amounts[0] = amounts[1] = amounts[2] = 0.0f;
    if (argc < 2) {
        con_print("Syntax is %s <amount>\r\n", argv[0].text);
        return false;
    }
    if (argc == 2) {
        amounts[0] = amounts[1] = amounts[2] = argv[1].value;
        return true;
    }
    int plane = 0;
    bool surplus = false;
    for (int i = 1; i < argc; ++i) {
        const int keyword = keyword_index(argv[i].text, kPlaneKeywords);
        if (keyword) {
            plane = keyword - 1;
            continue;
        }
        if (plane > 2) {
            surplus = true;
            continue;
        }
        amounts[plane++] = argv[i].value;
    }
    if (surplus) warn(kWarnArgsIgnored);
    return true;
}

// An integer tone step: the amounts are truncated toward zero and must lie within -limit..limit.
struct IntegerTone {
    int limit;
    uint8_t (*map)(int t, int amount);
};

uint8_t brighten_entry(int t, int amount) {
    return clamp_byte(t + amount);
}

// d = 255 - 2c is at least 1 within the accepted range; the quotient truncates toward zero.
uint8_t contrast_entry(int t, int c) {
    const int32_t d = 255 - 2 * c;
    return clamp_byte((int32_t{t - c} * 256) / d);
}

constexpr IntegerTone kBrighten = {255, brighten_entry};
constexpr IntegerTone kContrast = {127, contrast_entry};

// The range is checked before any narrowing: a value far outside 16 bits must not wrap into an accepted one.
int apply_integer_tone(int argc, CommandArg* argv, const IntegerTone& tone, int sign) {
    float amounts[3];
    if (!read_amounts(argc, argv, amounts)) return kOk;
    int whole[3];
    for (int p = 0; p < 3; ++p) {
        const int32_t a = arg_integer(amounts[p]);
        if (a < -tone.limit || a > tone.limit) return kErrParam;
        whole[p] = a * sign;
    }
    for (int p = 0; p < 3; ++p) {
        if (whole[p] == 0) continue;
        uint8_t curve[256];
        for (int t = 0; t < 256; ++t)
            curve[t] = tone.map(t, whole[p]);
        compose(p, curve);
    }
    return set_pending();
}

void transform_palette() {
    for (int i = 0; i < 256; ++i) {
        g_palette.red[i] = g_point.red[g_palette.red[i]];
        g_palette.green[i] = g_point.green[g_palette.green[i]];
        g_palette.blue[i] = g_point.blue[g_palette.blue[i]];
    }
}

// Each plane has its own table.
void transform_line(const uint8_t* const* in, uint8_t* out, uint32_t width, int plane, void*) {
    const uint8_t* table = point_table(plane);
    const uint8_t* from = in[0];
    for (uint32_t x = 0; x < width; ++x)
        out[x] = table[from[x]];
}

// An empty image has nothing to rewrite; rotating would only put an empty image over the previous one.
int transform_planes() {
    if (img_new().planes == 0) return kOk;
    const int rc = rotate_buffers();
    if (rc) return rc;
    con_print("Working...\r\n");
    const ImageBuffer* source = &img_old();
    return run_lines(&source, 1, transform_line, nullptr);
}

} // namespace

unsigned plane_selection(int argc, CommandArg* argv) {
    if (argc < 2) return 7;
    unsigned planes = 0;
    for (int i = 1; i < argc; ++i) {
        const int keyword = keyword_index(argv[i].text, kPlaneKeywords);
        if (keyword) planes |= 1u << (keyword - 1);
    }
    return planes;
}

// Both powers leave the range of doubles for amounts above about 128 (and 1 / (-g) makes such amounts out of
// tiny negative ones). The quotient is then undefined (inf / inf), so the curve falls back to the same value
// written as 255 * (q / 255)^g, which stays finite for any amount and tends to the quotient's limit.
void gamma_curve(double g, uint8_t* curve) {
    curve[0] = 0;
    for (int q = 1; q < 256; ++q) {
        const double num = std::pow(q, g);
        const double den = std::pow(255.0, g - 1.0);
        double v = num / den;
        if (!std::isfinite(num) || !std::isfinite(den) || !(den > 0.0)) v = 255.0 * std::pow(q / 255.0, g);
        curve[q] = v >= 255.0 ? 255 : v > 0.0 ? static_cast<uint8_t>(v) : 0;
    }
}

int cmd_brighten(int argc, CommandArg* argv) {
    return apply_integer_tone(argc, argv, kBrighten, argv[0].text[0] == 'D' ? -1 : 1);
}

int cmd_contrast(int argc, CommandArg* argv) {
    return apply_integer_tone(argc, argv, kContrast, 1);
}

int cmd_gamma(int argc, CommandArg* argv) {
    float amounts[3];
    if (!read_amounts(argc, argv, amounts)) return kOk;
    for (int p = 0; p < 3; ++p) {
        double g = amounts[p];
        if (g < 0.0) g = 1.0 / -g;
        if (!(g > 0.0)) continue;
        uint8_t curve[256];
        gamma_curve(g, curve);
        compose(p, curve);
    }
    warn(kWarnInfoLoss);
    return set_pending();
}

int cmd_negate(int argc, CommandArg* argv) {
    const unsigned planes = plane_selection(argc, argv);
    uint8_t curve[256];
    for (int t = 0; t < 256; ++t)
        curve[t] = static_cast<uint8_t>(255 - t);
    for (int p = 0; p < 3; ++p) {
        if (!(planes & (1u << p))) continue;
        compose(p, curve);
        histogram_reverse_counts(p);
    }
    return set_pending();
}

// A mapped image's counts describe its palette, which changes in place here without a rotation to
// invalidate them; they are dropped so the next HISTOGRAM counts the new palette. After a failure the
// tables go back to the identity as well: with nothing pending any more, tables left over would show in
// SHOW and HISTOGRAM and would silently join the next transform of another image.
int cmd_transform(int, CommandArg*) {
    if (!g_point.transformPending) {
        con_print("No transformation pending.\r\n");
        return kOk;
    }
    g_point.transformPending = 0;
    int rc = kOk;
    if (img_new().flags & kFlagMapped) {
        transform_palette();
        g_histogram.histogramValid = 0;
    } else {
        rc = transform_planes();
    }
    point_reset();
    if (rc) return rc;
    con_print("\rDone.    \r\n");
    return kOk;
}
