// Waiting for what a program started in the background says, instead of sleeping for a while.
#pragma once

#include "TempHome.h"

#include <chrono>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

// Waits until the file `output` (where the program `pid` writes) holds a whole line, which may
// come in more than one write, or until the program has ended (it is not reaped), 20 s at most;
// gives what the file holds by then.
inline std::string WaitForLine(pid_t pid, const std::string& output) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
        siginfo_t info{};
        const bool ended =
            ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 ||
            info.si_pid != 0;
        const std::string text = TempHome::Read(output);
        if (ended || text.find('\n') != std::string::npos || std::chrono::steady_clock::now() > end)
            return text;
        ::usleep(1000);
    }
}
