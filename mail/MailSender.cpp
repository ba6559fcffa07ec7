#include "mail/MailSender.h"

#include "base/Ansi.h"
#include "base/Errors.h"
#include "base/UniqueFd.h"
#include "platform/Launcher.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <new>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace norvanta {

namespace {

// The address of a recipient entry: one "SMTP:" prefix taken off, any case.
std::string_view AddressOf(const MapiRecipDesc& recip) {
    std::string_view address = recip.lpszAddress;
    if (address.size() >= 5 && SameText(address.substr(0, 5), "SMTP:"))
        address.remove_prefix(5);
    return address;
}

// The characters of an unquoted word of an address ("atext": letters, digits and
// !#$%&*+/=?^_`{|}~-).
bool IsAtomText(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    return std::string_view("!#$%&*+/=?^_`{|}~-").find(c) != std::string_view::npos;
}

bool IsDomainChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

// Dot-separated non-empty labels, each made only of characters that `valid` accepts.
template <class Pred> bool IsDottedLabels(std::string_view text, Pred valid) {
    if (text.empty() || text.front() == '.' || text.back() == '.')
        return false;
    char previous = '\0';
    for (char c : text) {
        if (c == '.' ? previous == '.' : !valid(c))
            return false;
        previous = c;
    }
    return true;
}

// Reads every attachment whole. Gives 0, or 11 for a missing file, 12 for one that cannot be read.
int32_t ReadAttachments(const MapiMessage& message, std::vector<TMailAttachment>& attachments) {
    for (const auto& file : message.lpFiles) {
        const TUniqueFd fd(::open(file.lpszPathName.c_str(), O_RDONLY | O_CLOEXEC));
        if (!fd.Valid())
            return errno == ENOENT || errno == ENOTDIR ? MAPI_E_ATTACHMENT_NOT_FOUND
                                                       : MAPI_E_ATTACHMENT_OPEN_FAILURE;
        TMailAttachment attachment{file.lpszFileName, {}};
        char buffer[65536];
        ssize_t got;
        while ((got = ::read(fd.Get(), buffer, sizeof buffer)) != 0) {
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                return MAPI_E_ATTACHMENT_OPEN_FAILURE;
            attachment.Bytes.append(buffer, static_cast<size_t>(got));
        }
        attachments.push_back(std::move(attachment));
    }
    return SUCCESS_SUCCESS;
}

// How a run of the mail program went.
struct TProgramRun {
    int ExitCode = -1;   // its exit status; -1 when it did not exit normally having taken its input
    std::string Failure; // why not, when ExitCode is -1
    std::string Errors;  // the first MaxErrorBytes of what it wrote to its standard error
    bool MoreErrors = false;
};

// Reads what is waiting on `fd` into `run`'s errors, keeping the first MaxErrorBytes. False once
// the program's side is closed (or cannot be read any more).
bool ReadErrors(int fd, TProgramRun& run) {
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno == EAGAIN;
        if (n == 0)
            return false;
        const size_t room = MaxErrorBytes - std::min(run.Errors.size(), MaxErrorBytes);
        run.Errors.append(buffer, std::min(static_cast<size_t>(n), room));
        run.MoreErrors = run.MoreErrors || static_cast<size_t>(n) > room;
    }
}

// Runs `args[0]` with `args` as its argument vector, no shell, `input` on its standard input and
// its standard error read meanwhile, so that neither side waits for the other.
TProgramRun RunProgram(const std::vector<std::string>& args, const std::string& input) {
    TProgramRun run;
    // A socket rather than a pipe: a program that exits without reading its input then fails the
    // send (MSG_NOSIGNAL) instead of killing this process with SIGPIPE.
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
    ::fcntl(toProgram.Get(), F_SETFL, O_NONBLOCK);
    ::fcntl(fromProgram.Get(), F_SETFL, O_NONBLOCK);

    bool writing = true, reading = true, written = true, exited = false;
    int status = 0;
    size_t done = 0;
    while (writing || reading) {
        if (writing && done == input.size()) {
            writing = false;
            toProgram.Reset();
            continue;
        }
        pollfd fds[2];
        nfds_t count = 0;
        if (writing)
            fds[count++] = {toProgram.Get(), POLLOUT, 0};
        if (reading)
            fds[count++] = {fromProgram.Get(), POLLIN, 0};
        // Once the input is written, the error output ends with the program, unless a process it
        // left behind holds it open: then the program's exit ends the wait.
        const int ready = ::poll(fds, count, writing ? -1 : 100);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            break;
        if (writing && fds[0].revents != 0) {
            const ssize_t n =
                ::send(toProgram.Get(), input.data() + done, input.size() - done, MSG_NOSIGNAL);
            if (n >= 0) {
                done += static_cast<size_t>(n);
            } else if (errno != EINTR && errno != EAGAIN) {
                written = writing = false;
                toProgram.Reset();
            }
        }
        if (reading && fds[count - 1].revents != 0)
            reading = ReadErrors(fromProgram.Get(), run);
        if (!writing && reading && ready == 0 && ::waitpid(pid, &status, WNOHANG) == pid) {
            exited = true;
            ReadErrors(fromProgram.Get(), run);
            reading = false;
        }
    }
    toProgram.Reset();
    fromProgram.Reset();

    while (!exited && ::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            run.Failure = SysErrorMessage(errno);
            return run;
        }
    }
    if (!written)
        run.Failure = "did not take the whole message";
    else if (WIFSIGNALED(status))
        run.Failure = "was ended by signal " + std::to_string(WTERMSIG(status));
    else
        run.ExitCode = WEXITSTATUS(status);
    return run;
}

// What the user is shown of a failed run: the program, how it ended and what it said, as UTF-8
// text (a byte that is no UTF-8 shows as U+FFFD) without control characters but line feeds and
// tabs, and without blank lines at its end.
std::string RunFailureText(const std::string& program, const TProgramRun& run) {
    std::string text = PathDisplayText(program) +
                       (run.ExitCode >= 0 ? " exited with status " + std::to_string(run.ExitCode)
                                          : " " + run.Failure);
    std::string said;
    for (char c : PathDisplayText(run.Errors)) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7F)
            said += c;
        else if (c == '\n' || c == '\t')
            said += c;
        else if (c != '\r')
            said += ' ';
    }
    while (!said.empty() && std::isspace(static_cast<unsigned char>(said.back())))
        said.pop_back();
    if (said.empty())
        return text + ".";
    return text + ":\n" + said + (run.MoreErrors ? " [...]" : "");
}

// An attachment's name for its header parameter: the file name as UTF-8 text (a byte that is no
// UTF-8 shows as U+FFFD). GMime writes a plain ASCII parameter as a quoted string without encoding
// its line breaks, so a file name holding one (Linux allows it) could start a header of its own;
// control characters become "_".
std::string ParameterText(std::string_view fileName) {
    std::string text(fileName);
    for (char& c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '_';
    }
    return PathDisplayText(text);
}

// The domain for the Message-Id: the sender's, else this host's name when it is a plain domain.
std::string MessageIdDomain(std::string_view senderAddress) {
    if (const auto at = senderAddress.rfind('@'); at != std::string_view::npos) {
        if (const auto domain = senderAddress.substr(at + 1); IsDottedLabels(domain, IsDomainChar))
            return std::string(domain);
    }
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) == 0 && IsDottedLabels(host, IsDomainChar))
        return host;
    return "localhost";
}

// A mailbox's name to show: a name that only repeats the address adds nothing to the header.
std::string DisplayName(const std::string& name, std::string_view address) {
    return name == address ? std::string() : AnsiToUtf8(name);
}

// The body's line breaks (CR LF, CR or LF) as LF, the form sendmail takes; the mail system
// writes them as CR LF on the wire.
std::string UnixLines(std::string_view text) {
    std::string lines;
    lines.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            lines += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            lines += text[i];
        }
    }
    return lines;
}

} // namespace

bool IsPlainMailAddress(std::string_view address) {
    const auto at = address.find('@');
    if (address.empty() || address.size() > 254 || address.front() == '-' ||
        at == std::string_view::npos || address.find('@', at + 1) != std::string_view::npos)
        return false;
    return IsDottedLabels(address.substr(0, at), IsAtomText) &&
           IsDottedLabels(address.substr(at + 1), IsDomainChar) && address[at + 1] != '-';
}

std::string BuildMimeMessage(const MapiMessage& message,
                             const std::vector<TMailAttachment>& attachments,
                             const TDesktopCalls& calls) {
    // The texts the table points at live here until the message is built.
    const std::string fromName =
        DisplayName(message.lpOriginator.lpszName, message.lpOriginator.lpszAddress);
    std::vector<std::pair<std::string, std::string>> recipients[2]; // To, Cc: name, address
    for (const auto& recip : message.lpRecips) {
        if (recip.ulRecipClass == MAPI_TO || recip.ulRecipClass == MAPI_CC)
            recipients[recip.ulRecipClass == MAPI_TO ? 0 : 1].emplace_back(
                DisplayName(recip.lpszName, AddressOf(recip)), AddressOf(recip));
    }
    std::vector<TDesktopMailAddress> mailboxes[2];
    for (int i = 0; i < 2; ++i) {
        for (const auto& [name, address] : recipients[i])
            mailboxes[i].push_back({name.c_str(), address.c_str()});
    }
    const std::string subject = AnsiToUtf8(message.lpszSubject);
    const std::string body = UnixLines(message.lpszNoteText);
    const std::string domain = MessageIdDomain(message.lpOriginator.lpszAddress);
    std::vector<std::string> fileNames;
    fileNames.reserve(attachments.size());
    std::vector<TDesktopMailAttachment> parts;
    for (const auto& attachment : attachments) {
        fileNames.push_back(ParameterText(attachment.FileName));
        parts.push_back(
            {fileNames.back().c_str(), attachment.Bytes.data(), attachment.Bytes.size()});
    }

    const TDesktopMailMessage mail{{fromName.c_str(), message.lpOriginator.lpszAddress.c_str()},
                                   mailboxes[0].data(),
                                   mailboxes[0].size(),
                                   mailboxes[1].data(),
                                   mailboxes[1].size(),
                                   subject.c_str(),
                                   body.data(),
                                   body.size(),
                                   domain.c_str(),
                                   parts.data(),
                                   parts.size()};
    size_t size = 0;
    char* bytes = calls.BuildMimeMessage(&mail, &size);
    if (!bytes)
        throw std::bad_alloc();
    std::string text(bytes, size);
    std::free(bytes);
    return text;
}

TMailSender::TMailSender(std::string sendmailPath, std::string xdgEmailPath,
                         const TDesktopCalls& calls)
    : FCalls(calls), FSendmailPath(std::move(sendmailPath)),
      FXdgEmailPath(std::move(xdgEmailPath)) {}

int32_t TMailSender::SendMail(const MapiMessage& message, uint32_t flags) {
    FErrorText.clear();
    const bool dialog = (flags & MAPI_DIALOG) != 0;
    auto& available = dialog ? FXdgEmailAvailable : FSendmailAvailable;
    if (!available)
        available = IsExecutableFile(dialog ? FXdgEmailPath : FSendmailPath);
    if (!*available)
        return MAPI_USER_ABORT;

    const auto& sender = message.lpOriginator.lpszAddress;
    if (!sender.empty() && !IsPlainMailAddress(sender))
        return MAPI_E_UNKNOWN_RECIPIENT;
    for (const auto& recip : message.lpRecips) {
        if (!IsPlainMailAddress(AddressOf(recip)))
            return MAPI_E_UNKNOWN_RECIPIENT;
    }
    std::vector<TMailAttachment> attachments;
    if (const int32_t code = ReadAttachments(message, attachments); code != SUCCESS_SUCCESS)
        return code;

    if (dialog) {
        // xdg-email composes the message in the user's mail client; it takes UTF-8 after --utf8.
        std::vector<std::string> args{FXdgEmailPath, "--utf8"};
        if (!message.lpszSubject.empty())
            args.insert(args.end(), {"--subject", AnsiToUtf8(message.lpszSubject)});
        if (!message.lpszNoteText.empty())
            args.insert(args.end(), {"--body", AnsiToUtf8(message.lpszNoteText)});
        for (const auto& recip : message.lpRecips) {
            if (recip.ulRecipClass == MAPI_CC)
                args.insert(args.end(), {"--cc", std::string(AddressOf(recip))});
            else if (recip.ulRecipClass == MAPI_BCC)
                args.insert(args.end(), {"--bcc", std::string(AddressOf(recip))});
        }
        for (const auto& file : message.lpFiles)
            args.insert(args.end(), {"--attach", file.lpszPathName});
        for (const auto& recip : message.lpRecips) {
            if (recip.ulRecipClass == MAPI_TO)
                args.emplace_back(AddressOf(recip));
        }
        const TProgramRun run = RunProgram(args, {});
        // xdg-email exits with 3 when no mail client is set up.
        if (run.ExitCode == 0 || run.ExitCode == 3)
            return run.ExitCode == 0 ? SUCCESS_SUCCESS : MAPI_USER_ABORT;
        FErrorText = RunFailureText(FXdgEmailPath, run);
        return MAPI_E_FAILURE;
    }

    if (message.lpRecips.empty())
        return MAPI_E_FAILURE;
    std::vector<std::string> args{FSendmailPath, "-oi", "--"};
    for (const auto& recip : message.lpRecips)
        args.emplace_back(AddressOf(recip));
    const TProgramRun run = RunProgram(args, BuildMimeMessage(message, attachments, FCalls));
    if (run.ExitCode == 0)
        return SUCCESS_SUCCESS;
    FErrorText = RunFailureText(FSendmailPath, run);
    return MAPI_E_FAILURE;
}

} // namespace norvanta
