// Runs a program of ours as a user runs it (no shell), optionally as another user, and collects
// its exit status and output.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "TempHome.h"

struct TRun {
    int Status = -1;
    std::string Out, Err;
};

// Runs `program` with `args`; its standard output and error go to files below `home`. With `uid`
// not -1, the program runs as that user (and group `uid`), with no other groups: only root can do
// that, for the cases where root's rights would hide a refusal.
inline TRun RunProgram(const TempHome& home, const std::string& program,
                       std::vector<std::string> args, int uid = -1) {
    args.insert(args.begin(), program);
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string out = home.Path("stdout"), err = home.Path("stderr");
    TRun run;
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        if (o < 0 || e < 0 || ::dup2(o, 1) < 0 || ::dup2(e, 2) < 0)
            ::_exit(126);
        if (uid != -1 && (::setgroups(0, nullptr) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0))
            ::_exit(126);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    if (pid > 0) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    run.Out = TempHome::Read(out);
    run.Err = TempHome::Read(err);
    return run;
}
