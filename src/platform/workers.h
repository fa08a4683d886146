// A small pool of worker threads for the commands that split their work (dos.h has the positional file access
// they share handles with).
//
// GX_THREADS says how many threads a command may use: unset, 0 or not a number means one per core, 1 means
// the single-threaded path, where no thread is ever started. The pool's threads start when first needed and
// wait between commands; they never take a signal, so Ctrl-C and the others reach the main thread.
#pragma once

#include <atomic>
#include <cstdint>

constexpr int kMaxWorkers = 64;

// Threads a command may use: 1 to kMaxWorkers.
int workers_available();

using WorkerJob = void (*)(void* context, int worker);
using WorkerWatch = void (*)(void* context);

// Runs job(context, w) for every w below count (1 to workers_available()), each on a thread of the pool, and
// returns when all have returned. Meanwhile the calling thread runs watch(context) every few milliseconds
// and each time a worker calls workers_notify(), and once more after the last job has returned, so that it
// sees everything they did.
void workers_run(int count, WorkerJob job, WorkerWatch watch, void* context);
// From a job that waits for the watch: it runs soon (several notices may wake it once).
void workers_notify();
// From a job that looks at memory another job is about to change: a moment's pause of the processor, which
// lets the other thread of a shared core run.
void workers_pause();
// From a job waiting for another: sleeps while word still holds `seen`, until workers_wake(word) or a short
// while has passed (so a wake that came too early costs a moment, not the run). Returns at once when word no
// longer holds `seen`.
void workers_sleep(const std::atomic<uint32_t>& word, uint32_t seen);
void workers_wake(const std::atomic<uint32_t>& word);

// How many bytes a worker should have to move before work is split for it: a worker's start and the memory it
// touches cost about what moving this many does. Tests lower it to put small pictures on the workers.
uint64_t workers_least_bytes();
void workers_set_least_bytes_for_tests(uint64_t bytes);

// Start-up state: the threads are stopped and GX_THREADS is read again at the next use.
void workers_reset();
