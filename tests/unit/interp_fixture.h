// A clean interpreter for each test: every global record at its start-up values, working in a fresh
// directory.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "console_capture.h"
#include "core/arena.h"
#include "core/settings.h"
#include "interp/dispatch.h"
#include "interp/program.h"
#include "interp/script.h"
#include "interp/state_records.h"
#include "store/file_slot.h"
#include "store/histogram_state.h"
#include "store/image.h"
#include "store/point_state.h"

class InterpTest : public ::testing::Test {
  protected:
    void SetUp() override {
        state_reset_all();
        char pattern[] = "/tmp/gxtest-XXXXXX";
        dir_ = mkdtemp(pattern);
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_);
    }
    void TearDown() override {
        fs_close_all();
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(dir_);
    }
    // Runs one command line as typed and returns what it printed.
    std::string run(const char* line) {
        char buffer[512];
        std::snprintf(buffer, sizeof buffer, "%s\n", line);
        lastResult_ = dispatch_line(buffer);
        return console_.take();
    }
    void write_file(const char* name, const std::string& text) {
        FILE* f = std::fopen(name, "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }

    ConsoleCapture console_;
    int lastResult_ = 0;
    std::string dir_;
    std::filesystem::path previous_;
};
