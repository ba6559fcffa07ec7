// TMapiControl: the mail component. It holds one message's settings as properties, hands the
// message to the mail system with SendMail and reports the outcome through exactly one event.
#pragma once

#include "mail/MapiSender.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace norvanta {

class TMapiControl;

// Raised with the component and the code of a failed send (any code but 0 and 1).
using TMapiErrEvent = std::function<void(TMapiControl& sender, int32_t errCode)>;

class TMapiControl {
public:
    using TNotifyEvent = std::function<void(TMapiControl& sender)>;

    // Builds the component with every property empty or False and no events. `sender` is the mail
    // system the component sends through (the system's own is a TMailSender, MailSender.h); it
    // must outlive the component.
    explicit TMapiControl(IMapiSender& sender);
    TMapiControl(const TMapiControl&) = delete;
    TMapiControl& operator=(const TMapiControl&) = delete;

    // Texts are Windows-1252; attachments are paths (the system's bytes). Lists hold one entry per
    // line; assigning copies the lines.
    std::string Subject;
    std::string Body;
    std::string FromName;
    std::string FromAdress;
    std::vector<std::string> Recipients;
    std::vector<std::string> CopyTo;
    std::vector<std::string> BlindCopyTo;
    std::vector<TPath> AttachedFiles;
    bool ShowDialog = false;
    // Kept for the caller; a send does not consult it.
    bool UseAppHandle = false;
    TNotifyEvent OnUserAbort;
    TMapiErrEvent OnMapiError;
    TNotifyEvent OnSuccess;

    // The file-name part of each attachment path of the last send that had attachments.
    const std::vector<TPath>& DisplayFileName() const { return FDisplayFileName; }

    // The mail system's own account of why the last send failed (IMapiSender::ErrorText), for
    // OnMapiError's handler to show; empty when it gave none.
    const std::string& ErrorText() const { return FErrorText; }

    // Builds the message from the properties, hands it to the mail system and raises OnSuccess
    // (code 0), OnUserAbort (code 1, also when no mail system is available) or OnMapiError (any
    // other code) if assigned. Raises nothing for a failed send; an exception from an event handler
    // reaches the caller after everything built for the send has been released.
    void SendMail();

private:
    IMapiSender* FSender;
    std::vector<TPath> FDisplayFileName;
    std::string FErrorText;
};

// The file-name part of a path: the text after the last "/", the whole path when it has none.
TPath ExtractMailFileName(const TPath& path);

} // namespace norvanta
