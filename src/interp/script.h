// Scripts and the small commands that steer the work.
#pragma once

#include "core/command.h"

struct ScriptArgs {
    int count;
    char text[kMaxArgs][256]; // own copies, so nothing refers to a finished command's tokens
};
extern ScriptArgs g_scriptArgs;
void script_args_reset();
void script_args_set(int count, const char* const* texts);

[[nodiscard]] int run_script();
int cmd_run(int argc, CommandArg* argv);
int cmd_pause(int argc, CommandArg* argv);
int cmd_exit(int argc, CommandArg* argv);
int cmd_undo(int argc, CommandArg* argv);
