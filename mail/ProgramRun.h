// One run of a mail program (sendmail, xdg-email): started directly, never through a shell, with
// a message on its standard input and its standard error read meanwhile, so that neither side
// waits for the other however much the program writes before it reads.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace norvanta {

// How much of a mail program's error output a run keeps.
inline constexpr size_t MaxErrorBytes = 2048;

// How a run of the mail program went.
struct TProgramRun {
    int ExitCode = -1;   // its exit status; -1 when it did not exit normally having taken its input
    std::string Failure; // why not, when ExitCode is -1
    std::string Errors;  // the first MaxErrorBytes of what it wrote to its standard error
    bool MoreErrors = false; // it wrote more than that
};

// Runs `args[0]` with `args` as its argument vector and `input` on its standard input; its
// standard output is this process's. The run ends when the program has exited: a process it
// leaves behind holding its input or error output open does not keep the run waiting. A program
// that exits (or closes its input) before it has taken the whole input fails the run with "did
// not take the whole message", never with SIGPIPE in this process; one ended by a signal fails it
// with "was ended by signal N"; one that cannot be started with "could not be started: REASON".
TProgramRun RunProgram(const std::vector<std::string>& args, std::string_view input);

} // namespace norvanta
