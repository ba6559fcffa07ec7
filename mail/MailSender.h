// TMailSender: the Linux mail system behind the mail component. GMime builds the MIME message;
// without a compose dialog it goes to the system's sendmail program ("sendmail -oi -- addresses",
// any MTA: msmtp, Postfix, Exim), with one to xdg-email, which opens the user's mail client.
#pragma once

#include "mail/MapiSender.h"
#include "mail/ProgramRun.h"
#include "platform/DesktopCalls.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace norvanta {

class TMailSender : public IMapiSender {
public:
    static constexpr const char* DefaultSendmailPath = "/usr/sbin/sendmail";
    static constexpr const char* DefaultXdgEmailPath = "/usr/bin/xdg-email";

    // Takes the programs to run; both are started directly, never through a shell. `calls` reach
    // GMime (the window's come from its desktop module) and must outlive the sender.
    explicit TMailSender(std::string sendmailPath = DefaultSendmailPath,
                         std::string xdgEmailPath = DefaultXdgEmailPath,
                         const TDesktopCalls& calls = *NorvantaDesktopCalls());

    // Sends `message`; with MAPI_DIALOG in `flags` hands it to xdg-email instead. Gives 0 on
    // success; 1 when the program to run is missing or cannot be run (found out at its first use
    // and kept); 14 when a recipient (after its "SMTP:" prefix) or the sender address is not a
    // plain mail address; 11 when an attachment does not exist, 12 when it cannot be read; 2 when
    // there is no recipient to deliver to without a dialog, or the program cannot take the message
    // or exits with a code other than 0. Raises only when out of memory.
    int32_t SendMail(const MapiMessage& message, uint32_t flags) override;

    // After a send that the mail program failed (code 2 from a run of sendmail or xdg-email):
    // the program's path, how it ended ("exited with status 75", "could not be started: ...")
    // and, on the lines after a colon, the first MaxErrorBytes of what it wrote to its standard
    // error, as text to show (see IMapiSender::ErrorText). Empty after any other outcome.
    std::string ErrorText() const override { return FErrorText; }

private:
    const TDesktopCalls& FCalls;
    std::string FSendmailPath;
    std::string FXdgEmailPath;
    std::optional<bool> FSendmailAvailable;
    std::optional<bool> FXdgEmailAvailable;
    std::string FErrorText;
};

// True for a plain address "local@domain" that nothing can read as a header, a list or an option:
// ASCII only; no blanks, controls, quotes, commas, brackets or angle brackets; not starting with
// "-"; one "@" with a dot-separated local part and a domain of letters, digits and hyphens.
bool IsPlainMailAddress(std::string_view address);

// An attachment's bytes and the name the recipient sees.
struct TMailAttachment {
    TPath FileName; // the file's name, the system's bytes
    std::string Bytes;
};

// The MIME message for `message` in the form sendmail takes (lines end in LF): From (when a sender
// address is given), To and Cc from the recipients of those classes, never Bcc; Subject; the body
// as text/plain in Windows-1252; then each attachment as application/octet-stream in base64 with
// its file name. The sender and recipient addresses must have passed IsPlainMailAddress. GMime,
// reached through `calls`, encodes the headers. Raises std::bad_alloc when out of memory.
std::string BuildMimeMessage(const MapiMessage& message,
                             const std::vector<TMailAttachment>& attachments,
                             const TDesktopCalls& calls = *NorvantaDesktopCalls());

} // namespace norvanta
