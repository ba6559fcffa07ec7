// A program started in the background that stops itself at a test stop point
// (NORVANTA_TEST_STOP): waiting for the stop, letting it go on, waiting for its end.
#pragma once

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

// Waits for the program to stop itself at its test stop point; false when it ended instead.
inline bool WaitForStop(pid_t pid) {
    int status = 0;
    return ::waitpid(pid, &status, WUNTRACED) == pid && WIFSTOPPED(status);
}

// Waits for the end of a program that is running, letting it go on past each later test stop;
// its exit status, -1 when killed. A running program is sent nothing: a SIGCONT would also
// cancel the stop that LeakSanitizer's check at the end of a sanitizer build sends, and leave
// that check waiting for ever.
inline int WaitForEnd(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, WUNTRACED) == pid && WIFSTOPPED(status))
        ::kill(pid, SIGCONT);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Lets a program stopped at its test stop point go on and waits for its end.
inline int Finish(pid_t pid) {
    ::kill(pid, SIGCONT);
    return WaitForEnd(pid);
}

inline void Kill(pid_t pid) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}
