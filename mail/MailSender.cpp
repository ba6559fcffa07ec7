#include "mail/MailSender.h"

#include "data/Ansi.h"
#include "platform/Launcher.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <new>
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
        const int fd = ::open(file.lpszPathName.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return errno == ENOENT || errno == ENOTDIR ? MAPI_E_ATTACHMENT_NOT_FOUND
                                                       : MAPI_E_ATTACHMENT_OPEN_FAILURE;
        TMailAttachment attachment{file.lpszFileName, {}};
        char buffer[65536];
        ssize_t got;
        while ((got = ::read(fd, buffer, sizeof buffer)) != 0) {
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0) {
                ::close(fd);
                return MAPI_E_ATTACHMENT_OPEN_FAILURE;
            }
            attachment.Bytes.append(buffer, static_cast<size_t>(got));
        }
        ::close(fd);
        attachments.push_back(std::move(attachment));
    }
    return SUCCESS_SUCCESS;
}

// Runs `args[0]` with `args` as its argument vector, no shell, `input` on its standard input.
// Gives the program's exit code, or -1 when it could not be started, could not take the whole
// input or did not exit normally.
int RunProgram(const std::vector<std::string>& args, const std::string& input) {
    // A socket rather than a pipe: a program that exits without reading its input then fails the
    // send (MSG_NOSIGNAL) instead of killing this process with SIGPIPE.
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
        return -1;

    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (const auto& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDIN_FILENO);
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (spawned != 0) {
        ::close(fds[0]);
        return -1;
    }

    bool written = true;
    for (size_t done = 0; done < input.size();) {
        const ssize_t n = ::send(fds[0], input.data() + done, input.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            written = false;
            break;
        }
        done += static_cast<size_t>(n);
    }
    ::close(fds[0]);

    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    if (!written || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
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
        const int exitCode = RunProgram(args, {});
        // xdg-email exits with 3 when no mail client is set up.
        return exitCode == 0 ? SUCCESS_SUCCESS : exitCode == 3 ? MAPI_USER_ABORT : MAPI_E_FAILURE;
    }

    if (message.lpRecips.empty())
        return MAPI_E_FAILURE;
    std::vector<std::string> args{FSendmailPath, "-oi", "--"};
    for (const auto& recip : message.lpRecips)
        args.emplace_back(AddressOf(recip));
    return RunProgram(args, BuildMimeMessage(message, attachments, FCalls)) == 0 ? SUCCESS_SUCCESS
                                                                                 : MAPI_E_FAILURE;
}

} // namespace norvanta
