// Start-up time as a user sees it: from starting a program to its window being mapped on the
// screen (the window manager's frame appears on the root window), for two programs in turns, on
// the X display of $DISPLAY. Prints each program's median and the ratio of the first to the
// second, for the wall clock and for the processor time each program used until then.
//
//   startup-bench PROGRAM YARDSTICK [RUNS]        (RUNS: 10 by default)
//
// Each program first runs once unmeasured, so that both start from a warm disk cache.
#include "BenchTiming.h"
#include <X11/Xlib.h>

#include <dirent.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Waits for a top-level window to be mapped; false after `timeout`.
bool WaitForMap(Display* display, Clock::duration timeout) {
    const Clock::time_point end = Clock::now() + timeout;
    const int fd = ConnectionNumber(display);
    for (;;) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify && !event.xmap.override_redirect)
                return true;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
        if (left.count() <= 0)
            return false;
        pollfd p{fd, POLLIN, 0};
        ::poll(&p, 1, static_cast<int>(left.count()));
    }
}

// Milliseconds of processor time that process `pid` has used so far, all its threads together
// (/proc/PID/task/*/schedstat, nanoseconds on the processor); negative when unknown.
double ProcessorMs(pid_t pid) {
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = ::opendir(tasks.c_str());
    if (!dir)
        return -1;
    double ns = 0;
    while (dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        std::FILE* f = std::fopen((tasks + "/" + entry->d_name + "/schedstat").c_str(), "r");
        if (!f)
            continue;
        unsigned long long onCpu = 0;
        if (std::fscanf(f, "%llu", &onCpu) == 1)
            ns += double(onCpu);
        std::fclose(f);
    }
    ::closedir(dir);
    return ns / 1e6;
}

struct TStart {
    double Ms = -1;          // wall-clock time from spawning to the window's mapping
    double ProcessorMs = -1; // processor time the program used until then
};

// Starts `program` and times it until its window is mapped; negative times on failure.
TStart TimeStart(Display* display, const std::string& program) {
    XSync(display, True); // forget what earlier runs left
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    pid_t pid = 0;
    const Clock::time_point start = Clock::now();
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0)
        return {};
    const bool mapped = WaitForMap(display, std::chrono::seconds(20));
    TStart result;
    result.Ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    result.ProcessorMs = ProcessorMs(pid);
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Let the window manager finish with the closed window before the next start.
    XSync(display, False);
    ::usleep(200 * 1000);
    return mapped ? result : TStart{};
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s PROGRAM YARDSTICK [RUNS]\n", argv[0]);
        return 2;
    }
    const std::string programs[2] = {argv[1], argv[2]};
    const int runs = argc > 3 ? std::atoi(argv[3]) : 10;
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "no X display (DISPLAY=%s)\n", std::getenv("DISPLAY"));
        return 1;
    }
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);

    for (const std::string& program : programs)
        TimeStart(display, program);
    std::vector<double> times[2];
    std::vector<double> processor[2];
    for (int run = 0; run < runs; ++run) {
        // Turn about, so that neither program always comes first.
        for (int k = 0; k < 2; ++k) {
            const int which = (run + k) % 2;
            const TStart start = TimeStart(display, programs[which]);
            if (start.Ms < 0) {
                std::fprintf(stderr, "%s showed no window\n", programs[which].c_str());
                return 1;
            }
            times[which].push_back(start.Ms);
            processor[which].push_back(start.ProcessorMs);
        }
    }
    for (int which = 0; which < 2; ++which) {
        std::printf("%s\n  wall ms:     ", programs[which].c_str());
        for (double ms : times[which])
            std::printf(" %6.1f", ms);
        std::printf("\n  processor ms:");
        for (double ms : processor[which])
            std::printf(" %6.1f", ms);
        std::printf("\n");
    }
    const double program = Median(times[0]);
    const double yardstick = Median(times[1]);
    std::printf("median to window shown: %.1f ms (program), %.1f ms (one-label window)\n", program,
                yardstick);
    std::printf("ratio: %.2f\n", program / yardstick);
    // On a busy machine the wall clock mostly measures the others' work; the processor time that
    // each program spent until its window was shown is its own.
    const double programCpu = Median(processor[0]);
    const double yardstickCpu = Median(processor[1]);
    std::printf("median processor time to window shown: %.1f ms (program), %.1f ms (one-label "
                "window), ratio %.2f\n",
                programCpu, yardstickCpu, programCpu / yardstickCpu);
    XCloseDisplay(display);
    return 0;
}
