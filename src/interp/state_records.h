// Every global record of the program that has a start-up state, with the function that restores it. Start-up
// and every test fixture reset them all through this one table, so no record is forgotten by either.
#pragma once

struct StateRecord {
    const char* name;
    void (*reset)();
};
extern const StateRecord kStateRecords[];
extern const int kStateRecordCount;

// Resets every record, bottom floor first: the emulated PC and the keyboard, then the interpreter's own.
void state_reset_all();
