// Runs the same work in this process and in a forked copy of it at the same time, for tests of
// two programs writing one file at once. `work` gets true in the child; it returns whether it
// succeeded (an exception counts as a failure). Gives true when both succeeded.
#pragma once

#include <functional>
#include <sys/wait.h>
#include <unistd.h>

inline bool RunInBothProcesses(const std::function<bool(bool child)>& work) {
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    bool ok = false;
    try {
        ok = work(child == 0);
    } catch (...) {
        ok = false;
    }
    if (child == 0)
        ::_exit(ok ? 0 : 1);
    int status = 0;
    ::waitpid(child, &status, 0);
    return ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
