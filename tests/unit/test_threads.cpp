// The commands that split their work over the worker threads: the same files, headers and console text at any
// thread count, one thread (the single-threaded path) being the reference.
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "ops_fixture.h"
#include "platform/dos.h"
#include "platform/workers.h"
#include "sha256.h"

namespace {

using ops_test::Bytes;
using ops_test::Picture;

// What a run leaves: everything printed with each line's result code, every buffer's header and planes, and
// the files it saved (OUT.*).
struct Outcome {
    std::string console;
    std::vector<Picture> buffers;
    std::map<std::string, Bytes> saved;
    bool operator==(const Outcome&) const = default;
};

// Pictures A (colour), B (colour, for the two-image commands), S (a small colour overlay), G (grey), written
// once into the test's directory; each run works in a directory of its own beside them.
struct Scene {
    uint16_t width;
    uint16_t height;
};

class ThreadsTest : public ops_test::OpsTest {
  protected:
    void write_pictures(const Scene& scene) {
        const Picture a = ops_test::random_picture(scene.width, scene.height, 3, 11);
        const Picture b = ops_test::random_picture(scene.width, scene.height, 3, 23);
        const Picture s = ops_test::random_picture(7, 5, 3, 37);
        const Picture g = ops_test::random_picture(scene.width, scene.height, 1, 41);
        const char* planes[] = {"R8", "G8", "B8"};
        for (int p = 0; p < 3; ++p) {
            ops_test::write_bytes(std::string("A.") + planes[p], a.planes[p]);
            ops_test::write_bytes(std::string("B.") + planes[p], b.planes[p]);
            ops_test::write_bytes(std::string("S.") + planes[p], s.planes[p]);
        }
        ops_test::write_bytes("G.R8", g.planes[0]);
        // A palette of 256 scattered colours, some of them twice.
        std::string palette;
        const Bytes levels = ops_test::random_bytes(3 * 256, 53);
        for (int i = 0; i < 256; ++i) {
            const int e = i % 61 == 60 ? i - 1 : i;
            palette += std::to_string(levels[3 * e]) + " " + std::to_string(levels[3 * e + 1]) + " " +
                       std::to_string(levels[3 * e + 2]) + "\r\n";
        }
        write_file("PAL.MAP", palette);
    }

    // The script's lines separated by ";", %W and %H standing for the scene's size, at one thread count.
    // The plane files go into a directory of the run's own, or into `dir` (named as SET stores it,
    // upper-cased).
    Outcome run_at(int threads, const Scene& scene, const std::string& script, std::string dir = "") {
        if (dir.empty()) dir = "RUN" + std::to_string(threads);
        std::filesystem::create_directory(dir);
        setenv("GX_THREADS", std::to_string(threads).c_str(), 1);
        state_reset_all();
        workers_set_least_bytes_for_tests(1); // small pictures on the workers too
        run(("SET TEMPDIR " + dir).c_str());
        Outcome o;
        for (size_t from = 0; from <= script.size();) {
            const size_t end = std::min(script.find(';', from), script.size());
            o.console += line(script.substr(from, end - from), scene);
            from = end + 1;
        }
        collect(o);
        unsetenv("GX_THREADS");
        return o;
    }

    // Runs one line, %W and %H standing for the scene's size; returns the line, what it printed and its
    // result.
    std::string line(std::string text, const Scene& scene) {
        for (size_t at; (at = text.find("%W")) != std::string::npos;)
            text.replace(at, 2, std::to_string(scene.width));
        for (size_t at; (at = text.find("%H")) != std::string::npos;)
            text.replace(at, 2, std::to_string(scene.height));
        const std::string printed = run(text.c_str());
        return text + "\n" + printed + "= " + std::to_string(lastResult_) + "\n";
    }

    // The buffers as LIST BUFFERS shows them, their planes, and the files saved.
    void collect(Outcome& o) {
        o.console += run("LIST BUFFERS");
        for (const ImageBuffer& b : g_images.records)
            o.buffers.push_back(picture_of(b));
        for (const auto& entry : std::filesystem::directory_iterator(".")) {
            const std::string name = entry.path().filename().string();
            if (name.rfind("out.", 0) != 0) continue;
            o.saved[name] = ops_test::read_file(name);
            std::filesystem::remove(entry.path());
        }
    }

    // The same in a child process whose files may grow to at most `limit` bytes, writes beyond failing as on
    // a full disk, or with a Ctrl-C pending as the script's last line begins (limit 0). What the child saw
    // comes back as a digest: its console text, its buffers' headers and the digests of their planes and of
    // the files it saved.
    std::string digest_at(int threads, const Scene& scene, const std::string& script, long limit) {
        const std::string file = "child" + std::to_string(threads) + ".txt";
        std::filesystem::remove_all("LIMITED"); // every child's warnings name the same directory
        dos_flush_stdout();
        const pid_t pid = fork();
        if (pid == 0) {
            // The script up to its last line as it is; then the limit or the Ctrl-C, and the last line.
            const size_t at = script.rfind(';');
            Outcome o = run_at(threads, scene, script.substr(0, at), "LIMITED");
            setenv("GX_THREADS", std::to_string(threads).c_str(), 1);
            if (limit > 0) {
                std::signal(SIGXFSZ, SIG_IGN);
                const rlimit lim{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
                setrlimit(RLIMIT_FSIZE, &lim);
            } else {
                platform_init([] { _exit(90); });
                raise(SIGINT);
            }
            o.console += line(script.substr(at + 1), scene);
            o.buffers.clear();
            collect(o);
            std::string text = o.console;
            for (const Picture& p : o.buffers) {
                text +=
                    std::to_string(p.width) + "x" + std::to_string(p.height) + " " + std::to_string(p.flags);
                for (const Bytes& plane : p.planes)
                    text += " " + sha256_hex(plane);
                text += "\n";
            }
            for (const auto& [name, bytes] : o.saved)
                text += name + " " + std::to_string(bytes.size()) + " " + sha256_hex(bytes) + "\n";
            write_file(file.c_str(), text);
            _exit(0);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        const Bytes text = ops_test::read_file(file);
        return std::string(text.begin(), text.end());
    }

    void expect_same_at_every_count(const Scene& scene, const std::string& script) {
        write_pictures(scene);
        const Outcome one = run_at(1, scene, script);
        for (int threads : {2, 4, 7}) {
            const Outcome many = run_at(threads, scene, script);
            EXPECT_EQ(many.console, one.console) << threads << " threads: " << script;
            EXPECT_TRUE(many.buffers == one.buffers) << threads << " threads: " << script;
            EXPECT_TRUE(many.saved == one.saved) << threads << " threads: " << script;
        }
    }
};

constexpr const char* kColour = "RLOAD A %W %H";
constexpr const char* kTwo = "RLOAD B %W %H;RLOAD A %W %H";

struct Case {
    const char* load;
    const char* commands;
};

const Case kCases[] = {
    {kColour, "BRIGHTEN 20;CONTRAST 30 BLUE 40;TRANSFORM"},
    {kColour, "MIRROR"},
    {kColour, "REVERSE"},
    {kColour, "SET XORIGIN 5;SET YORIGIN 3;CLIP 20 17"},
    {kColour, "SET XORIGIN 2;SET YORIGIN 9;CLIP"},
    {kColour, "EXPAND 70 60 10 20 30"},
    {kColour, "EXPAND 44 W"},
    {kColour, "SHARPEN"},
    {kColour, "SMOOTH 2.5"},
    {kColour, "MEDIAN"},
    {kColour, "MEDIAN W"},
    {kTwo, "ADD"},
    {kTwo, "ADD W"},
    {kTwo, "SUBTRACT"},
    {kTwo, "AVERAGE"},
    {kTwo, "AVERAGE 1"},
    {"RLOAD A %W %H;RLOAD S 7 5", "OVERLAY 9 4 100"},
    {"RLOAD A %W %H;RLOAD S 7 5", "OVERLAY 0 30"},
    {kColour, "RESCALE 0.37"},
    {kColour, "RESCALE 2.6"},
    {kColour, "RESCALE 2"},
    {kColour, "RESCALE 0.5"},
    {kColour, "RESCALE 100 %H"},
    {kColour, "RESCALE 20 97"},
    {kColour, "RESCALE 97 3"},
    {kColour, "RESCALE 1 1"},
    {kColour, "ROTATE"},
    {kColour, "ROTATE 2"},
    {kColour, "ROTATE 270"},
    {"RLOAD A %W %H;REVERSE", "ROTATE"},
    {kColour, "GRAY"},
    {"RLOAD G %W %H MONO;COLOR;PLOAD PAL", "GRAY"},
    {"SET PALETTE 256;PLOAD PAL;RLOAD A %W %H", "MAP"},
    {"SET PALETTE 256;PLOAD PAL;RLOAD A %W %H", "SET DITHER TRUE;MAP"},
    {"SET PALETTE 3;PLOAD PAL;RLOAD A %W %H", "SET DITHER TRUE;MAP"},
    {"SET PALETTE 256;PLOAD PAL;RLOAD A %W %H;MAP", "UNMAP"},
    {kColour, "HISTOGRAM"},
    {"SET PALETTE 256;PLOAD PAL;RLOAD A %W %H;MAP", "HISTOGRAM"},
    {kColour, "MAKEPAL"},
    {kColour, "SET PALETTE 16;MAKEPAL"},
    {kColour, "EGAPAL"},
    {kColour, "RSAVE OUT;RLOAD OUT %W %H"},
    {"RLOAD G %W %H MONO", "RSAVE OUT;RLOAD OUT %W %H MONO"},
    {kColour, "TSAVE OUT;TLOAD OUT"},
    {kColour, "TSAVE OUT 16;TLOAD OUT"},
    {kColour, "REVERSE;TSAVE OUT 32;TLOAD OUT"},
    {"RLOAD G %W %H MONO", "TSAVE OUT;TLOAD OUT"},
    {"SET PALETTE 256;PLOAD PAL;RLOAD A %W %H;MAP", "TSAVE OUT;TLOAD OUT"},
    {"SET FILEFORMAT PPM;RLOAD A %W %H", "SAVE OUT;LOAD OUT"},
    {"SET FILEFORMAT PPM;RLOAD A %W %H", "REVERSE;SAVE OUT;LOAD OUT"},
    {"SET FILEFORMAT PPM;RLOAD G %W %H MONO", "SAVE OUT;LOAD OUT"},
    {"SET FILEFORMAT PPM;RLOAD A %W %H", "SAVE OUT ASCII;LOAD OUT"},
};

// PNG files are deflated in bands of a fixed number of rows: the same bytes at any count.
const Case kPngCases[] = {
    {kColour, "SAVE OUT.PNG;LOAD OUT.PNG"},
    {kColour, "REVERSE;SAVE OUT.PNG;LOAD OUT.PNG"},
    {kColour, "SAVE OUT.PNG 0"},
    {kColour, "SAVE OUT.PNG 1"},
    {kColour, "SAVE OUT.PNG 9"},
    {kColour, "SAVE OUT.PNG INTERLACE"},
    {"RLOAD G %W %H MONO", "SAVE OUT.PNG;LOAD OUT.PNG"},
    {"SET PALETTE 3;PLOAD PAL;RLOAD A %W %H", "MAP;SAVE OUT.PNG;LOAD OUT.PNG"},
    {"SET PALETTE 256;PLOAD PAL;RLOAD A %W %H", "MAP;SAVE OUT.PNG;LOAD OUT.PNG"},
};

TEST_F(ThreadsTest, EveryStreamingCommandGivesTheSameResultAtAnyThreadCount) {
    for (const Scene scene : {Scene{41, 37}, Scene{3, 2}, Scene{1, 1}, Scene{129, 5}, Scene{700, 12}}) {
        for (const Case& c : kCases)
            expect_same_at_every_count(scene, std::string(c.load) + ";" + c.commands);
        for (const Case& c : kPngCases)
            expect_same_at_every_count(scene, std::string(c.load) + ";" + c.commands);
    }
}

// Pictures of several PNG bands: rows of a few hundred bytes, and rows of 5 pixels, the window before a band
// thousands of them.
TEST_F(ThreadsTest, PngBandsGiveTheSameFileAtAnyThreadCount) {
    for (const Scene scene : {Scene{700, 400}, Scene{5, 60000}}) {
        for (const Case& c : kPngCases)
            expect_same_at_every_count(scene, std::string(c.load) + ";" + c.commands);
    }
}

// Dithered lines run as a wavefront, each some way behind the line above, only on pictures wide enough for
// several lines to be under way at once.
TEST_F(ThreadsTest, DitheredLinesAsAWavefrontGiveTheSameResult) {
    for (const Scene scene : {Scene{5000, 9}, Scene{4700, 3}}) {
        expect_same_at_every_count(scene, "SET PALETTE 256;PLOAD PAL;RLOAD A %W %H;SET DITHER TRUE;MAP");
        expect_same_at_every_count(scene, "SET PALETTE 7;PLOAD PAL;RLOAD A %W %H;SET DITHER TRUE;MAP");
    }
}

// MAKEPAL stops counting a colour level at 65535 pixels, so which pixels count depends on their order: with
// two levels a side every level reaches the limit early; with one common colour among scattered ones only
// that colour's levels do, somewhere in the middle of the picture.
TEST_F(ThreadsTest, ColourCountsThatReachTheLimitGiveTheSamePalette) {
    const Scene scene{700, 500};
    const auto twoLevels = [](uint8_t v, size_t) { return static_cast<uint8_t>(v & 0x80); };
    const auto oneCommon = [](uint8_t v, size_t i) { return static_cast<uint8_t>(i % 3 ? 200 : v); };
    const std::function<uint8_t(uint8_t, size_t)> kinds[] = {twoLevels, oneCommon};
    for (const auto& kind : kinds) {
        Picture p = ops_test::random_picture(scene.width, scene.height, 3, 71);
        for (Bytes& plane : p.planes)
            for (size_t i = 0; i < plane.size(); ++i)
                plane[i] = kind(plane[i], i);
        const char* names[] = {"C.R8", "C.G8", "C.B8"};
        for (int i = 0; i < 3; ++i)
            ops_test::write_bytes(names[i], p.planes[i]);
        const char* script = "RLOAD C %W %H;MAKEPAL;PSAVE P";
        const Outcome one = run_at(1, scene, script);
        const Bytes palette = ops_test::read_file("p.map");
        for (int threads : {2, 5}) {
            const Outcome many = run_at(threads, scene, script);
            EXPECT_EQ(many.console, one.console) << threads << " threads";
            EXPECT_EQ(ops_test::read_file("p.map"), palette) << threads << " threads";
        }
    }
}

// A disk that runs full: the warning where a plane stream prints it (in the middle of a pass, or as the
// stream closes) and the command goes on; a save fails at the row where its slot would have found the loss,
// or as the file closes; and the files hold what they would hold.
TEST_F(ThreadsTest, AFullDiskStopsAndWarnsWhereOneThreadDoes) {
    const Scene scene{600, 400};
    write_pictures(scene);
    const struct {
        const char* commands;
        long limit;
    } cases[] = {
        {"BRIGHTEN 9;TRANSFORM", 100000},
        {"BRIGHTEN 9;TRANSFORM", 200000},
        {"RSAVE OUT", 100000},
        {"RSAVE OUT", 200000},
        {"TSAVE OUT", 100000},
        {"TSAVE OUT", 700000},
        {"SET FILEFORMAT PPM;SAVE OUT", 300000},
        {"SAVE OUT.PNG", 200000},
        {"SAVE OUT.PNG", 500000},
        {"ROTATE", 100000},
        {"ROTATE 2", 200000},
        {"ROTATE 3", 239000},
    };
    for (const auto& c : cases) {
        const std::string script = std::string(kColour) + ";" + c.commands;
        const std::string one = digest_at(1, scene, script, c.limit);
        ASSERT_FALSE(one.empty()) << c.commands;
        for (int threads : {3, 6})
            EXPECT_EQ(digest_at(threads, scene, script, c.limit), one) << c.commands << ", " << threads;
    }
}

// Ctrl-C before a command of bands has written a line stops it there, as one thread stops: nothing written,
// the command interrupted, its files left open.
TEST_F(ThreadsTest, CtrlCStopsACommandBeforeItsFirstLine) {
    const Scene scene{300, 200};
    write_pictures(scene);
    for (const char* command :
         {"MEDIAN", "RESCALE 2", "SET DITHER TRUE;MAP", "TSAVE OUT", "ROTATE", "SAVE OUT.PNG"}) {
        const std::string script = std::string(kColour) + ";SET PALETTE 256;PLOAD PAL;" + command;
        const std::string one = digest_at(1, scene, script, 0);
        EXPECT_NE(one.find("Interrupted"), std::string::npos) << command;
        EXPECT_EQ(digest_at(4, scene, script, 0), one) << command;
    }
}

// GX_THREADS: a whole number from 1 is the count (at most 64); unset, 0 or anything else is one per core.
TEST(WorkerCount, GxThreadsSaysHowManyThreadsACommandMayUse) {
    unsetenv("GX_THREADS");
    workers_reset();
    const int cores = workers_available();
    const struct {
        const char* text;
        int count;
    } cases[] = {{"1", 1},      {"3", 3},       {"64", 64},    {"1000", 64}, {"0", cores},
                 {"-2", cores}, {"two", cores}, {"4x", cores}, {"", cores}};
    for (const auto& c : cases) {
        setenv("GX_THREADS", c.text, 1);
        workers_reset();
        EXPECT_EQ(workers_available(), c.count) << '"' << c.text << '"';
    }
    unsetenv("GX_THREADS");
    workers_reset();
}

} // namespace
