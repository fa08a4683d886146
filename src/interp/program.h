// Program start, the command loop and the end of the program.
#pragma once

#include <cstdint>

struct ProgramState {
    int16_t exitRequested;
};
extern ProgramState g_program;
void program_reset();

int program_main(int argc, char** argv);
void program_end(); // deletes the plane files unless LEAVETEMPS
