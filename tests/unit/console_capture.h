// Captures everything printed through the console while it lives.
#pragma once

#include <string>

#include "core/console.h"

// Printed text is appended to text_ through a callback that holds its address, so the object must
// stay in place; destruction registers nulls instead.
class ConsoleCapture {
  public:
    ConsoleCapture() { console_redirect_for_tests(append, &text_); }
    ~ConsoleCapture() { console_redirect_for_tests(nullptr, nullptr); }
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;
    std::string take() {
        std::string out;
        // The swap empties text_, so the next call returns only later output.
        out.swap(text_);
        return out;
    }

  private:
    static void append(void* ctx, const char* text, size_t length) {
        static_cast<std::string*>(ctx)->append(text, length);
    }
    std::string text_;
};
