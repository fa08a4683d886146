// IP: every plane in one headerless file, read only.
#pragma once

#include "core/command.h"

int ip_load(int argc, CommandArg* argv);
