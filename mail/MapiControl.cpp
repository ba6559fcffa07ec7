#include "mail/MapiControl.h"

#include "base/Path.h"

namespace norvanta {

TMapiControl::TMapiControl(IMapiSender& sender) : FSender(&sender) {}

TPath ExtractMailFileName(const TPath& path) {
    return FileNameOf(path);
}

void TMapiControl::SendMail() {
    // The message owns copies of its texts, so whatever happens below (a failed allocation, a
    // handler that raises) releases them on the way out.
    MapiMessage message;
    message.lpszSubject = Subject;
    message.lpszNoteText = Body;
    message.lpOriginator = {MAPI_ORIG, FromName, FromAdress};

    message.lpRecips.reserve(Recipients.size() + CopyTo.size() + BlindCopyTo.size());
    const auto addRecipients = [&message](const std::vector<std::string>& lines,
                                          uint32_t recipClass) {
        // The prefix goes on every line as it stands, even one that already carries it; the mail
        // system decides what it can deliver to.
        for (const auto& line : lines)
            message.lpRecips.push_back({recipClass, line, "SMTP:" + line});
    };
    addRecipients(Recipients, MAPI_TO);
    addRecipients(CopyTo, MAPI_CC);
    addRecipients(BlindCopyTo, MAPI_BCC);

    if (!AttachedFiles.empty()) {
        std::vector<TPath> names;
        names.reserve(AttachedFiles.size());
        for (const auto& path : AttachedFiles)
            names.push_back(ExtractMailFileName(path));
        FDisplayFileName = std::move(names);
        message.lpFiles.reserve(AttachedFiles.size());
        for (size_t i = 0; i < AttachedFiles.size(); ++i)
            message.lpFiles.push_back({0, 0xFFFFFFFF, AttachedFiles[i], FDisplayFileName[i]});
    }

    const uint32_t flags = ShowDialog ? (MAPI_LOGON_UI | MAPI_NEW_SESSION | MAPI_DIALOG) : 0;
    const int32_t code = FSender->SendMail(message, flags);
    FErrorText = code == SUCCESS_SUCCESS ? std::string() : FSender->ErrorText();

    if (code == SUCCESS_SUCCESS) {
        if (OnSuccess)
            OnSuccess(*this);
    } else if (code == MAPI_USER_ABORT) {
        if (OnUserAbort)
            OnUserAbort(*this);
    } else if (OnMapiError) {
        OnMapiError(*this, code);
    }
}

} // namespace norvanta
