// CALL, DOS and SHELL: other programs run while gradix waits.
#pragma once

#include "core/command.h"

int cmd_shell(int argc, CommandArg* argv);
