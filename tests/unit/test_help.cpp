// The help file as shipped (data/GX.HLP), read through HELP as a user reads it: a topic for every row of the
// five tables, found by whole names only, and a file whose text shows cleanly on a terminal.
#include "interp/help.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "interp_fixture.h"
#include "platform/dos.h"

namespace {

namespace fs = std::filesystem;

const char* const kShippedHelpFile = GX_SOURCE_DIR "/data/GX.HLP";

struct TableRow {
    std::string name;
    const char* label; // the category HELP prints
};

template <class Row, int N>
void add_rows(std::vector<TableRow>& rows, const Row (&table)[N], const char* label) {
    for (const Row& row : table)
        rows.push_back({row.name, label});
}

// Every name HELP can find, in the order HELP searches the tables.
std::vector<TableRow> all_rows() {
    std::vector<TableRow> rows;
    add_rows(rows, kCommandTable, "Command");
    add_rows(rows, kFormatTable, "File format");
    add_rows(rows, kDisplayTable, "Display type");
    add_rows(rows, kPrinterTable, "Printer type");
    add_rows(rows, kSettingTable, "Variable");
    return rows;
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Topic text bypasses the console and goes straight to standard output: it is caught in a file while a
// command runs.
class StdoutToFile {
  public:
    explicit StdoutToFile(const fs::path& file) : file_(file) {
        dos_flush_stdout();
        std::fflush(stdout);
        saved_ = dup(STDOUT_FILENO);
        const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, STDOUT_FILENO);
        close(fd);
    }
    ~StdoutToFile() { restore(); }
    StdoutToFile(const StdoutToFile&) = delete;
    StdoutToFile& operator=(const StdoutToFile&) = delete;
    std::string take() {
        restore();
        return read_file(file_);
    }

  private:
    void restore() {
        if (saved_ < 0) return;
        dos_flush_stdout();
        dup2(saved_, STDOUT_FILENO);
        close(saved_);
        saved_ = -1;
    }
    fs::path file_;
    int saved_ = -1;
};

// HELPFILE keeps its default, a bare GX.HLP, and finds the shipped file in the working directory: a path into
// the source tree may be longer than a text setting holds.
class HelpFileTest : public InterpTest {
  protected:
    void SetUp() override {
        InterpTest::SetUp();
        help_reset();
        fs::copy_file(kShippedHelpFile, "GX.HLP");
    }

    struct Shown {
        std::string console; // the heading, or the "Sorry" line
        std::string topic;   // what went to standard output directly
    };
    Shown help(const std::string& name) {
        const std::string line = "HELP " + name;
        StdoutToFile out(fs::path(dir_) / "topic.out");
        std::string console = run(line.c_str());
        std::string topic = out.take();
        return {console, topic};
    }
};

TEST_F(HelpFileTest, EveryTableRowShowsItsOwnTopic) {
    const std::vector<TableRow> rows = all_rows();
    ASSERT_EQ(rows.size(),
              size_t{kCommandCount + kFormatCount + kDisplayCount + kPrinterCount + kSettingCount});
    EXPECT_EQ(help("NOTHING-OF-THAT-NAME").console,
              "Reading help file...\r\nSorry, no help is available on that subject.\r\n");
    for (const TableRow& row : rows) {
        SCOPED_TRACE(row.name);
        const Shown shown = help(row.name);
        EXPECT_EQ(lastResult_, kOk);
        EXPECT_EQ(shown.console, "\r\n" + row.name + " (" + row.label + "):\r\n\r\n");
        // A real text, cut at the next topic: not empty, not beginning with white space, ending with a line
        // end, and never running on into the next topic's heading.
        ASSERT_GT(shown.topic.size(), 40u);
        EXPECT_NE(shown.topic.front(), ' ');
        EXPECT_NE(shown.topic.front(), '\r');
        EXPECT_EQ(shown.topic.substr(shown.topic.size() - 2), "\r\n");
        EXPECT_EQ(shown.topic.find("\r\n\r\n\r\n"), std::string::npos);
    }
}

// Topics are found by whole names in the tables, whatever case is typed; a prefix that the dispatcher would
// accept as a command finds nothing here.
TEST_F(HelpFileTest, NamesAreMatchedWholeInEveryTable) {
    struct Case {
        const char* typed;
        const char* heading; // nullptr: no topic
    };
    const Case cases[] = {
        {"GL", nullptr},
        {"SVGA", nullptr},
        {"PAINT", nullptr},
        {"GIF", "\r\nGIF (File format):\r\n\r\n"},
        {"load", "\r\nLOAD (Command):\r\n\r\n"},
        {"Palette", "\r\nPALETTE (Variable):\r\n\r\n"},
        {"HICLR2", "\r\nHICLR2 (Display type):\r\n\r\n"},
        {"LASERJET", "\r\nLASERJET (Printer type):\r\n\r\n"},
    };
    help("HELP"); // indexes the file
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const Shown shown = help(c.typed);
        if (!c.heading) {
            EXPECT_EQ(shown.console, "Sorry, no help is available on that subject.\r\n");
            EXPECT_EQ(shown.topic, "");
            continue;
        }
        EXPECT_EQ(shown.console, c.heading);
        EXPECT_NE(shown.topic, "");
    }
}

// The format topic, not some command's text, answers HELP GIF.
TEST_F(HelpFileTest, GifTopicDescribesTheFileFormat) {
    const Shown shown = help("GIF");
    EXPECT_EQ(shown.console, "Reading help file...\r\n\r\nGIF (File format):\r\n\r\n");
    EXPECT_EQ(shown.topic.rfind("GIF (extension .GIF)", 0), 0u) << shown.topic;
}

// Option -R silences the console, not the topic the user asked for.
TEST_F(HelpFileTest, TopicIsShownWithConsoleOutputOff) {
    g_console.outputEnabled = false;
    const Shown shown = help("HELPFILE");
    EXPECT_EQ(shown.console, "");
    EXPECT_EQ(shown.topic.rfind("HELPFILE: the name of the help file", 0), 0u) << shown.topic;
}

// The file as text: what the terminal receives unchanged, and no topic that HELP could never reach.
// Returns the first fault found, or an empty text.
std::string first_fault_as_terminal_text(const std::string& text) {
    size_t lineStart = 0;
    int line = 1;
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const std::string where = " on line " + std::to_string(line);
        if (c == '\r') {
            if (i + 1 == text.size() || text[i + 1] != '\n')
                return "a carriage return without line feed" + where;
            if (i - lineStart >= 80) return "more than 79 characters" + where;
            lineStart = i + 2;
            ++line;
            ++i;
            continue;
        }
        if (c == '\n') return "a line feed without carriage return" + where;
        if (c < ' ' || c > '~') return "byte " + std::to_string(c) + where;
    }
    return lineStart == text.size() ? "" : "no line end after the last line";
}

TEST(HelpFileText, IsPlainAsciiWithShortCrLfLines) {
    const std::string text = read_file(kShippedHelpFile);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(first_fault_as_terminal_text(text), "");
}

// A topic whose name is in no table can never be shown, and a second topic of one name silently replaces the
// first: both are mistakes in the file. Every command topic gives its syntax and an example.
TEST(HelpFileText, TopicsNameTableRowsOnceAndCommandsShowSyntaxAndExample) {
    const std::string text = read_file(kShippedHelpFile);
    std::set<std::string> known;
    for (const TableRow& row : all_rows())
        known.insert(row.name);
    std::set<std::string> commands;
    for (const CommandEntry& row : kCommandTable)
        commands.insert(row.name);
    std::set<std::string> seen;
    for (size_t at = text.find('~'); at != std::string::npos; at = text.find('~', at + 1)) {
        const size_t end = text.find_first_of(" \t\r\n\v\f", at + 1);
        const std::string name = text.substr(at + 1, end - at - 1);
        SCOPED_TRACE(name);
        EXPECT_TRUE(known.count(name)) << "no table row of this name";
        EXPECT_TRUE(seen.insert(name).second) << "a second topic of this name";
        if (!commands.count(name)) continue;
        const std::string body = text.substr(end, text.find('~', at + 1) - end);
        EXPECT_NE(body.find("\r\nSyntax:   "), std::string::npos);
        EXPECT_NE(body.find("\r\nExample:  "), std::string::npos);
    }
    EXPECT_EQ(seen.size(), known.size());
}

} // namespace
