#include "platform/workers.h"

#include <climits>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <linux/futex.h>
#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/dos.h"

namespace {

// The pool: threads that sleep until a run hands them a job. Each thread keeps its number for its life, so
// worker w of every run is the same thread.
struct WorkerPool {
    bool configured;
    int available;
    int started; // threads running, numbered 0 to started - 1
    pthread_t threads[kMaxWorkers];
    pthread_mutex_t lock;
    pthread_cond_t wake;     // a new run, or the end of the pool
    pthread_cond_t progress; // a job returned or a worker called workers_notify
    uint64_t run;            // counts the runs, so a thread knows a new one from the one it did
    int jobCount;
    WorkerJob job;
    void* context;
    int running; // jobs of this run not yet returned
    bool noticed;
    bool stopping;
    uint64_t leastBytes; // 0: kLeastBytes
};
WorkerPool g_workers;

constexpr uint64_t kLeastBytes = 8u << 20;

int cores() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<int>(online) : 1;
}

// A whole number from 1 up is a count; anything else asks for one thread per core.
int configured_count() {
    const char* text = dos_getenv("GX_THREADS");
    char* end = nullptr;
    const long n = text ? std::strtol(text, &end, 10) : 0;
    const bool counted = text && end != text && *end == '\0' && n > 0;
    const long count = counted ? n : cores();
    return count > kMaxWorkers ? kMaxWorkers : static_cast<int>(count);
}

// The watch looks this often without being told: often enough for a line counter, seldom enough to cost
// nothing, and the jobs need not tell it of every piece of work.
constexpr long kWatchNanoseconds = 10 * 1000 * 1000;

void init_sync() {
    pthread_mutex_init(&g_workers.lock, nullptr);
    pthread_cond_init(&g_workers.wake, nullptr);
    pthread_condattr_t clock;
    pthread_condattr_init(&clock);
    pthread_condattr_setclock(&clock, CLOCK_MONOTONIC);
    pthread_cond_init(&g_workers.progress, &clock);
    pthread_condattr_destroy(&clock);
}

// A child process made by fork has only the thread that forked: its pool starts afresh, without threads.
void forget_threads_in_child() {
    const bool configured = g_workers.configured;
    const int available = g_workers.available;
    g_workers = WorkerPool{};
    const uint64_t leastBytes = g_workers.leastBytes;
    g_workers.configured = configured;
    g_workers.available = available;
    g_workers.leastBytes = leastBytes;
    if (configured) init_sync();
}

void configure() {
    if (g_workers.configured) return;
    g_workers.configured = true;
    g_workers.available = configured_count();
    init_sync();
    static const bool registered = pthread_atfork(nullptr, nullptr, forget_threads_in_child) == 0; // once
    (void)registered;
}

// A moment kWatchNanoseconds from now on the clock the progress condition waits by.
timespec watch_deadline() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    t.tv_nsec += kWatchNanoseconds;
    if (t.tv_nsec >= 1000 * 1000 * 1000) {
        t.tv_nsec -= 1000 * 1000 * 1000;
        ++t.tv_sec;
    }
    return t;
}

void* worker_main(void* number) {
    const int self = static_cast<int>(reinterpret_cast<intptr_t>(number));
    WorkerPool& p = g_workers;
    uint64_t done = 0;
    pthread_mutex_lock(&p.lock);
    for (;;) {
        while (!p.stopping && (p.run == done || self >= p.jobCount)) {
            if (p.run != done) done = p.run; // a run with fewer jobs than threads: nothing here
            pthread_cond_wait(&p.wake, &p.lock);
        }
        if (p.stopping) break;
        done = p.run;
        const WorkerJob job = p.job;
        void* context = p.context;
        pthread_mutex_unlock(&p.lock);
        job(context, self);
        pthread_mutex_lock(&p.lock);
        --p.running;
        pthread_cond_signal(&p.progress);
    }
    pthread_mutex_unlock(&p.lock);
    return nullptr;
}

// Threads are made with every signal blocked, which they keep: a signal then goes to the main thread, whose
// handlers assume they run there.
bool start_threads(int count) {
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    while (g_workers.started < count) {
        const int n = g_workers.started;
        void* number = reinterpret_cast<void*>(static_cast<intptr_t>(n));
        if (pthread_create(&g_workers.threads[n], nullptr, worker_main, number) != 0) break;
        ++g_workers.started;
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return g_workers.started >= count;
}

} // namespace

int workers_available() {
    configure();
    return g_workers.available;
}

// A thread that cannot be made leaves its jobs to the calling thread, one after another: the jobs of a run
// never wait for each other to start, so they end the same either way.
void workers_run(int count, WorkerJob job, WorkerWatch watch, void* context) {
    configure();
    WorkerPool& p = g_workers;
    if (count > p.available) count = p.available;
    start_threads(count);
    const int threaded = count < p.started ? count : p.started;
    pthread_mutex_lock(&p.lock);
    p.job = job;
    p.context = context;
    p.jobCount = threaded;
    p.running = threaded;
    p.noticed = false;
    ++p.run;
    pthread_cond_broadcast(&p.wake);
    pthread_mutex_unlock(&p.lock);
    for (int w = threaded; w < count; ++w)
        job(context, w);
    pthread_mutex_lock(&p.lock);
    while (p.running > 0) {
        const timespec deadline = watch_deadline();
        while (!p.noticed && p.running > 0)
            if (pthread_cond_timedwait(&p.progress, &p.lock, &deadline) != 0) break;
        p.noticed = false;
        pthread_mutex_unlock(&p.lock);
        watch(context);
        pthread_mutex_lock(&p.lock);
    }
    pthread_mutex_unlock(&p.lock);
    watch(context);
}

void workers_notify() {
    WorkerPool& p = g_workers;
    pthread_mutex_lock(&p.lock);
    p.noticed = true;
    pthread_cond_signal(&p.progress);
    pthread_mutex_unlock(&p.lock);
}

uint64_t workers_least_bytes() {
    return g_workers.leastBytes ? g_workers.leastBytes : kLeastBytes;
}

void workers_set_least_bytes_for_tests(uint64_t bytes) {
    g_workers.leastBytes = bytes;
}

void workers_pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

// A futex on the word itself: the kernel compares it with `seen` before the thread sleeps, so a change made
// in between is never slept through.
static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t));
constexpr long kSleepNanoseconds = 2 * 1000 * 1000;

void workers_sleep(const std::atomic<uint32_t>& word, uint32_t seen) {
    const timespec limit{0, kSleepNanoseconds};
    syscall(SYS_futex, reinterpret_cast<const uint32_t*>(&word), FUTEX_WAIT_PRIVATE, seen, &limit, nullptr,
            0);
}

void workers_wake(const std::atomic<uint32_t>& word) {
    syscall(SYS_futex, reinterpret_cast<const uint32_t*>(&word), FUTEX_WAKE_PRIVATE, INT32_MAX, nullptr,
            nullptr, 0);
}

void workers_reset() {
    WorkerPool& p = g_workers;
    if (p.configured) {
        pthread_mutex_lock(&p.lock);
        p.stopping = true;
        pthread_cond_broadcast(&p.wake);
        pthread_mutex_unlock(&p.lock);
        for (int n = 0; n < p.started; ++n)
            pthread_join(p.threads[n], nullptr);
        pthread_cond_destroy(&p.progress);
        pthread_cond_destroy(&p.wake);
        pthread_mutex_destroy(&p.lock);
    }
    p = WorkerPool{};
}
