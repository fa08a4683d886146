// An emulated PC built fresh for each test, detected as start-up detects it, with no presentation.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

#include "display/adapter.h"
#include "display/bank.h"
#include "display/line_routines.h"
#include "interp/state_records.h"
#include "platform/pc/monitor.h"
#include "platform/pc/pc.h"

// SetUp resets state but selects no PC; machine() does that, and TearDown calls it to leave the
// same one configured after each test.
class DisplayTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("GX_VIDEO", "none", 1);
        unsetenv("GX_SCREENSHOT");
        state_reset_all();
    }
    void TearDown() override { machine("svga1:1024+hicolor"); }
    void machine(const char* setting) {
        // A refused setting leaves this function only, before the adapter is reset.
        ASSERT_EQ(pc_configure(setting), 0) << setting;
        adapter_reset();
        detect_adapter();
    }
    Picture screen() {
        Picture p;
        EXPECT_TRUE(monitor_picture(p));
        return p;
    }
    static const uint8_t* pixel(const Picture& p, int x, int y) {
        // At width 640, pixel (2, 1) starts at byte (640 + 2) * 3 = 1926; p must outlive the
        // pointer.
        return &p.rgb[(size_t(y) * p.width + x) * 3];
    }
};
