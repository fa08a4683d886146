// HISTOGRAM: the value counts of the current image, drawn as text bar graphs through the pending tables.
#pragma once

#include "core/command.h"

int cmd_histogram(int argc, CommandArg* argv);
