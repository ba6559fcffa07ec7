#include "mail/ProgramRun.h"

#include "base/Errors.h"
#include "base/UniqueFd.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace norvanta {

namespace {

// How long a wait on the program's streams lasts before it looks whether the program has exited.
constexpr int ExitCheckMs = 100;

// The stages of a run and the events that lead from one to the next:
//
//   Feeding ──input ended──▶ Listening ──errors ended──▶ Reaping ──exit──▶ Ended
//      │                                                    ▲
//      └──errors ended──▶ FeedingOnly ──input ended─────────┘
//
// The input ends when it is all written or the program refuses it; the errors end when the
// program's side of them is closed. In Feeding, FeedingOnly and Listening the program's exit
// leads to Ended at once: what it has not taken by then it never will, and what still holds its
// streams open is a process it left behind.
enum class TStage {
    Feeding,     // writing the input, reading the errors
    FeedingOnly, // the errors have ended: writing the rest of the input
    Listening,   // the input has ended: reading the errors
    Reaping,     // both have ended: waiting for the exit
    Ended,       // the program has exited (or can no longer be waited for)
};

bool Writes(TStage stage) {
    return stage == TStage::Feeding || stage == TStage::FeedingOnly;
}

bool Reads(TStage stage) {
    return stage == TStage::Feeding || stage == TStage::Listening;
}

// A started program's run: one wait at a time in the stage it has reached, until it has exited.
class TProgramRunner {
public:
    TProgramRunner(pid_t pid, TUniqueFd toProgram, TUniqueFd fromProgram, std::string_view input)
        : FPid(pid), FToProgram(std::move(toProgram)), FFromProgram(std::move(fromProgram)),
          FInput(input) {
        ::fcntl(FToProgram.Get(), F_SETFL, O_NONBLOCK);
        ::fcntl(FFromProgram.Get(), F_SETFL, O_NONBLOCK);
    }

    TProgramRun Finish() {
        TStage stage = TStage::Feeding;
        if (FInput.empty())
            stage = InputEnded(stage);
        while (stage != TStage::Ended)
            stage = stage == TStage::Reaping ? Reap() : Wait(stage);
        if (!FFailure.empty())
            FRun.Failure = FFailure;
        else if (FWritten < FInput.size())
            FRun.Failure = "did not take the whole message";
        else if (WIFSIGNALED(FStatus))
            FRun.Failure = "was ended by signal " + std::to_string(WTERMSIG(FStatus));
        else
            FRun.ExitCode = WEXITSTATUS(FStatus);
        return std::move(FRun);
    }

private:
    // The stage after `stage` once the input has ended, and after it once the errors have.
    TStage InputEnded(TStage stage) {
        FToProgram.Reset();
        return stage == TStage::Feeding ? TStage::Listening : TStage::Reaping;
    }
    TStage ErrorsEnded(TStage stage) {
        FFromProgram.Reset();
        return stage == TStage::Feeding ? TStage::FeedingOnly : TStage::Reaping;
    }

    // One wait on the streams `stage` has open, and what it leads to.
    TStage Wait(TStage stage) {
        pollfd fds[2];
        nfds_t count = 0;
        if (Writes(stage))
            fds[count++] = {FToProgram.Get(), POLLOUT, 0};
        if (Reads(stage))
            fds[count++] = {FFromProgram.Get(), POLLIN, 0};
        const int ready = ::poll(fds, count, ExitCheckMs);
        if (ready < 0 && errno == EINTR)
            return stage;
        if (ready < 0) {
            // Nothing more can be written or read: what is unwritten counts as not taken.
            if (Writes(stage))
                stage = InputEnded(stage);
            return Reads(stage) ? ErrorsEnded(stage) : stage;
        }
        if (ready == 0)
            return Exited() ? Exit() : stage;
        const TStage before = stage;
        if (Writes(before) && fds[0].revents != 0 && Write())
            stage = InputEnded(stage);
        if (Reads(before) && fds[count - 1].revents != 0 && !ReadErrors())
            stage = ErrorsEnded(stage);
        return stage;
    }

    // Writes what the socket takes; true once the input has ended (all written, or refused).
    bool Write() {
        // MSG_NOSIGNAL: a program that has closed its input fails the send with EPIPE instead of
        // killing this process with SIGPIPE.
        const ssize_t n = ::send(FToProgram.Get(), FInput.data() + FWritten,
                                 FInput.size() - FWritten, MSG_NOSIGNAL);
        if (n >= 0)
            FWritten += static_cast<size_t>(n);
        else if (errno != EINTR && errno != EAGAIN)
            return true;
        return FWritten == FInput.size();
    }

    // Reads what is waiting on the error output, keeping the first MaxErrorBytes. False once the
    // program's side is closed (or cannot be read any more).
    bool ReadErrors() {
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(FFromProgram.Get(), buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return errno == EAGAIN;
            if (n == 0)
                return false;
            const size_t room = MaxErrorBytes - std::min(FRun.Errors.size(), MaxErrorBytes);
            FRun.Errors.append(buffer, std::min(static_cast<size_t>(n), room));
            FRun.MoreErrors = FRun.MoreErrors || static_cast<size_t>(n) > room;
        }
    }

    // True once the program has exited, or can no longer be waited for (then with the reason).
    bool Exited() {
        const pid_t pid = ::waitpid(FPid, &FStatus, WNOHANG);
        if (pid < 0 && errno != EINTR)
            FFailure = SysErrorMessage(errno);
        return pid == FPid || !FFailure.empty();
    }

    // The program has exited while a stream was open: what it wrote last is still waiting.
    TStage Exit() {
        if (FFromProgram.Valid())
            ReadErrors();
        FToProgram.Reset();
        FFromProgram.Reset();
        return TStage::Ended;
    }

    TStage Reap() {
        while (::waitpid(FPid, &FStatus, 0) < 0) {
            if (errno != EINTR) {
                FFailure = SysErrorMessage(errno);
                break;
            }
        }
        return TStage::Ended;
    }

    const pid_t FPid;
    TUniqueFd FToProgram;   // the program's standard input, until the input has ended
    TUniqueFd FFromProgram; // its standard error, until it has ended
    const std::string_view FInput;
    size_t FWritten = 0;
    int FStatus = 0;
    std::string FFailure; // why the program could not be waited for
    TProgramRun FRun;
};

} // namespace

TProgramRun RunProgram(const std::vector<std::string>& args, std::string_view input) {
    TProgramRun run;
    // A socket rather than a pipe for the input, so that the send can refuse SIGPIPE.
    int in[2], err[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, in) != 0) {
        run.Failure = SysErrorMessage(errno);
        return run;
    }
    TUniqueFd toProgram(in[0]), programInput(in[1]);
    if (::pipe2(err, O_CLOEXEC) != 0) {
        run.Failure = SysErrorMessage(errno);
        return run;
    }
    TUniqueFd fromProgram(err[0]), programErrors(err[1]);

    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (const auto& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[1], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    programInput.Reset();
    programErrors.Reset();
    if (spawned != 0) {
        run.Failure = "could not be started: " + SysErrorMessage(spawned);
        return run;
    }
    return TProgramRunner(pid, std::move(toProgram), std::move(fromProgram), input).Finish();
}

} // namespace norvanta
