// The dispatcher: one line of text becomes a command call.
#pragma once

#include "core/command.h"

struct CommandEntry {
    const char* name;
    CommandHandler handler;
};

constexpr int kCommandCount = 54;
extern const CommandEntry kCommandTable[kCommandCount];

int dispatch_line(char* line);
const CommandEntry* find_command(const char* word);
const char* result_text(int code); // nullptr outside 1..10
