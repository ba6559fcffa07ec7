#include "mail/MailSender.h"

#include "base/Ansi.h"
#include "base/Errors.h"
#include "base/UniqueFd.h"
#include "mail/ProgramRun.h"
#include "platform/Launcher.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <new>
#include <unistd.h>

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
