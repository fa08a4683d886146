// What the platform's own input code tells the Ctrl-C state of process.cpp.
#pragma once

// A key was typed: a Ctrl-C after it is a first one again.
void break_key_typed();
