#include "display/show.h"

#include <algorithm>
#include <cstring>

#include "colour/grey_palette.h"
#include "core/arena.h"
#include "core/settings.h"
#include "display/adapter_io.h"
#include "display/display_mode.h"
#include "display/register_io.h"
#include "display/show_fill.h"
#include "platform/pc/pc.h"
#include "store/image.h"
#include "store/plane_stream.h"
#include "store/point_state.h"

namespace {

constexpr int kKeyUp = -72, kKeyLeft = -75, kKeyRight = -77, kKeyDown = -80;
constexpr int kDacBytes = 768;

// One SHOW command from its start to its ending steps.
struct ShowRun {
    const DisplayEntry* row;
    int32_t x0, y0; // not negative; beyond the image (up to 65535 wide and high) it is refused when drawing
    uint8_t* line;
    int lineBytes;
    uint8_t* savedDac; // type 2: the DAC as it was, once it has been read
    PlaneStream* streams[3];
    int opened;
    LineFill fill;
};

uint8_t current_video_mode() {
    BiosRegs r{};
    r.ax = 0x0F00;
    pc_interrupt(0x10, r);
    return lo_byte(r.ax);
}

void restore_mode(uint8_t mode) {
    BiosRegs r{};
    r.ax = mode;
    pc_interrupt(0x10, r);
}

// A high-colour DAC answers the DAC type call with AX = 0010h and a type in BL other than 0 and FFh.
bool have_hicolor_dac() {
    BiosRegs r{};
    r.ax = 0x10F1;
    r.bx = 0x00FF;
    pc_interrupt(0x10, r);
    return r.ax == 0x0010 && lo_byte(r.bx) != 0x00 && lo_byte(r.bx) != 0xFF;
}

// Palette registers 8 to 15 show full black, red, green, yellow, blue, magenta, cyan and white for
// 8 + v (bit 0 red, bit 1 green, bit 2 blue); the graphics controller writes CPU bytes as they are.
void prepare_eight_colours() {
    constexpr uint8_t kColours[8] = {0x00, 0x24, 0x12, 0x36, 0x09, 0x2D, 0x1B, 0x3F};
    for (int v = 0; v < 8; ++v) {
        BiosRegs r{};
        r.ax = 0x1000;
        r.bx = make_word(kColours[v], static_cast<uint8_t>(8 + v));
        pc_interrupt(0x10, r);
    }
    reg_write(kGfxPort, 0x08, 0xFF);
    reg_write(kGfxPort, 0x05, 0x00);
    reg_write(kGfxPort, 0x03, 0x00);
    reg_write(kGfxPort, 0x01, 0x00);
}

// The DAC is saved, then loaded with the Palette (through a pending point transform) for a mapped image, or
// with the DisplayGreyPalette for any other.
int prepare_palette(ShowRun& run) {
    run.savedDac = static_cast<uint8_t*>(mem_alloc(kDacBytes));
    if (!run.savedDac) return kErrMemory;
    dac_read_all(run.savedDac);
    if (!(img_new().flags & kFlagMapped)) {
        dac_write_all(&g_greyPalette.entries[0][0]);
        return kOk;
    }
    uint8_t* dac = static_cast<uint8_t*>(mem_alloc(kDacBytes));
    if (!dac) return kErrMemory;
    const uint8_t* palette[3] = {g_palette.red, g_palette.green, g_palette.blue};
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 3; ++c)
            dac[3 * i + c] = pending_value(c, palette[c][i]) >> 2;
    dac_write_all(dac);
    return kOk;
}

int open_streams(ShowRun& run) {
    for (int p = 0; p < img_new().planes; ++p) {
        run.streams[p] = ps_open(p, img_new(), kReadMode);
        if (!run.streams[p]) return kErrFileIo;
        run.opened = p + 1;
    }
    return kOk;
}

// Draws the image from the origin, then blank rows down to the end of the screen. A key pressed while
// drawing stops it at once; the blank rows then start at the row of the last line drawn.
int draw(ShowRun& run) {
    const ImageBuffer& image = img_new();
    const int screenWidth = run.row->width, screenHeight = run.row->height;
    int shownWidth = image.width - run.x0, shownHeight = image.height - run.y0;
    if (shownWidth <= 0 || shownHeight <= 0) return kErrParam;
    if (shownWidth > screenWidth) shownWidth = screenWidth;
    if (shownHeight > screenHeight) shownHeight = screenHeight;
    const bool bottomUp = image.flags & kFlagBottomUp;
    const int step = bottomUp ? -1 : 1;
    int16_t screenRow = static_cast<int16_t>(bottomUp ? screenHeight - 1 : 0);
    for (int p = 0; p < run.opened; ++p)
        if (ps_seek_line(run.streams[p], static_cast<uint32_t>(run.y0)) < 0) return kErrEof;
    const int sectionBytes = screenWidth;
    int y = run.y0;
    for (; y < run.y0 + shownHeight; ++y) {
        std::memset(run.line, 0, static_cast<size_t>(run.lineBytes));
        for (int p = 0; p < run.opened; ++p)
            if (ps_read_line(run.streams[p]) == 0) return kErrEof;
        fill_line(run.fill, run.streams, run.x0, shownWidth, run.line, sectionBytes);
        run.row->driver(screenRow, run.line);
        if (key_waiting()) break;
        screenRow = static_cast<int16_t>(screenRow + step);
    }
    for (; y < run.y0 + screenHeight; ++y) {
        std::memset(run.line, 0, static_cast<size_t>(run.lineBytes));
        run.row->driver(screenRow, run.line);
        screenRow = static_cast<int16_t>(screenRow + step);
    }
    return kOk;
}

// Draws, then each arrow key moves the origin a quarter screen (within the image) and draws again; any other
// key ends.
int draw_and_pan(ShowRun& run) {
    const ImageBuffer& image = img_new();
    for (;;) {
        if (const int rc = draw(run)) return rc;
        const int quarterWidth = run.row->width / 4, quarterHeight = run.row->height / 4;
        int x0 = run.x0, y0 = run.y0;
        switch (key_read()) {
        case kKeyUp:
            y0 = y0 - quarterHeight < 0 ? 0 : y0 - quarterHeight;
            break;
        case kKeyLeft:
            x0 = x0 - quarterWidth < 0 ? 0 : x0 - quarterWidth;
            break;
        case kKeyRight:
            x0 = x0 + quarterWidth > image.width - 1 ? image.width - 1 : x0 + quarterWidth;
            break;
        case kKeyDown:
            y0 = y0 + quarterHeight > image.height - 1 ? image.height - 1 : y0 + quarterHeight;
            break;
        default:
            return kOk;
        }
        run.x0 = x0;
        run.y0 = y0;
    }
}

// Sets the display mode, prepares the colours and the plane streams, then draws and pans until a key ends it;
// the caller undoes the set-up with release_show whatever this returns.
int show_on_screen(ShowRun& run) {
    const DisplayEntry& row = *run.row;
    if (row.type == kDisplayDirect) {
        if (!have_hicolor_dac()) return kErrMemory;
        const DisplayEntry& base = *(&row - 2); // SVGA2 for HICLR1, SVGA3 for HICLR2
        if (set_display_mode(base.modeAx, base.modeBx) != 0) return kErrMemory;
    }
    if (set_display_mode(row.modeAx, row.modeBx) != 0) return kErrMemory;
    g_showScreen = ShowScreen{static_cast<int16_t>(row.width), static_cast<int16_t>(row.height)};
    const bool sections = row.type == kDisplayEightColour || row.type == kDisplayDirect;
    run.lineBytes = sections ? 3 * row.width : row.width;
    if (row.driver == line_vga360 && run.lineBytes < kVga360WorkBytes) run.lineBytes = kVga360WorkBytes;
    run.line = static_cast<uint8_t*>(mem_alloc(static_cast<size_t>(run.lineBytes)));
    if (!run.line) return kErrMemory;
    if (row.type == kDisplayEightColour) prepare_eight_colours();
    if (row.type == kDisplayPalette)
        if (const int rc = prepare_palette(run)) return rc;
    if (const int rc = open_streams(run)) return rc;
    fill_prepare(run.fill, img_new(), row.type);
    return draw_and_pan(run);
}

// Closes the plane streams and puts back the adapter registers and the DAC that showing changed.
void release_show(const ShowRun& run) {
    for (int p = 0; p < run.opened; ++p)
        ps_close(run.streams[p]);
    if (run.row->type == kDisplayEightColour) {
        reg_write(kSeqPort, 0x02, 0x0F);
        reg_write(kGfxPort, 0x08, 0xFF);
        reg_write(kGfxPort, 0x03, 0x00);
        reg_write(kGfxPort, 0x01, 0x00);
    }
    if (run.row->type == kDisplayPalette && run.savedDac) dac_write_all(run.savedDac);
}

} // namespace

const DisplayEntry* display_row(const char* display) {
    for (const DisplayEntry& row : kDisplayTable)
        if (name_begins_with(row.name, display)) return &row;
    return nullptr;
}

// Negative arguments are taken as 0: no pixel lies before the first of a line or above the first line, and a
// picture from the corner is what the user most likely wants. One beyond the image is refused (9) when
// drawing.
int cmd_show(int argc, CommandArg* argv) {
    const size_t mark = mem_mark();
    const uint8_t startMode = current_video_mode();
    ShowRun run{};
    if (argc > 3) warn(kWarnArgsIgnored);
    run.x0 = argc >= 2 ? std::max(arg_integer(argv[1].value), 0) : g_settings.xOrigin;
    run.y0 = argc >= 3 ? std::max(arg_integer(argv[2].value), 0) : g_settings.yOrigin;
    run.row = display_row(g_settings.display);
    if (!run.row) return kErrParam;
    const int rc = show_on_screen(run);
    release_show(run);
    mem_release(mark);
    restore_mode(startMode);
    return rc;
}
