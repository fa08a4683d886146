// The dispatcher: one line of text becomes a command call.
#pragma once

#include "core/command.h"

struct CommandEntry {
    const char* name;
    CommandHandler handler;
};

constexpr int kCommandCount = 54;
extern const CommandEntry kCommandTable[kCommandCount];

// A command line holds at most this many characters, as DOS buffered input takes them at the prompt; a
// longer one, typed or in a script, runs cut to them after warn_long_line.
constexpr int kLineLimit = 124;
void warn_long_line();

int dispatch_line(char* line);
const CommandEntry* find_command(const char* word);
const char* result_text(int code); // nullptr outside 1..10
