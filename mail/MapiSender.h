// The send operation of the mail component and the message it sends. The structures carry what a
// Simple MAPI message carries; IMapiSender is the seam between the component and the mail system,
// so the program uses the real hand-off (MailSender.h) and tests may record what would be sent.
#pragma once

#include "base/Path.h"

#include <cstdint>
#include <string>
#include <vector>

namespace norvanta {

// Result codes of a send, as Simple MAPI numbers them.
inline constexpr int32_t SUCCESS_SUCCESS = 0;
inline constexpr int32_t MAPI_USER_ABORT = 1; // also: no mail system available
inline constexpr int32_t MAPI_E_FAILURE = 2;
inline constexpr int32_t MAPI_E_ATTACHMENT_NOT_FOUND = 11;
inline constexpr int32_t MAPI_E_ATTACHMENT_OPEN_FAILURE = 12;
inline constexpr int32_t MAPI_E_UNKNOWN_RECIPIENT = 14;

// Send flags.
inline constexpr uint32_t MAPI_LOGON_UI = 0x00000001;
inline constexpr uint32_t MAPI_NEW_SESSION = 0x00000002;
inline constexpr uint32_t MAPI_DIALOG = 0x00000008;

// Recipient classes.
inline constexpr uint32_t MAPI_ORIG = 0;
inline constexpr uint32_t MAPI_TO = 1;
inline constexpr uint32_t MAPI_CC = 2;
inline constexpr uint32_t MAPI_BCC = 3;

// One sender or recipient entry. Texts are Windows-1252.
struct MapiRecipDesc {
    uint32_t ulRecipClass = MAPI_ORIG;
    std::string lpszName;
    std::string lpszAddress; // recipients: "SMTP:" + address; the sender: the address as given
};

// One attachment: the path of the file and the name the recipient sees, both the system's bytes
// (a file name, not program text).
struct MapiFileDesc {
    uint32_t flFlags = 0;
    uint32_t nPosition = 0xFFFFFFFF; // no position in the message text
    TPath lpszPathName;
    TPath lpszFileName;
};

// One message. nRecipCount and nFileCount are the sizes of lpRecips and lpFiles.
struct MapiMessage {
    std::string lpszSubject;
    std::string lpszNoteText;
    MapiRecipDesc lpOriginator;
    std::vector<MapiRecipDesc> lpRecips;
    std::vector<MapiFileDesc> lpFiles;
};

// Hands one message to the mail system and gives its result code (the constants above). Never
// raises for a failed send; the code says what went wrong.
class IMapiSender {
public:
    virtual ~IMapiSender() = default;
    virtual int32_t SendMail(const MapiMessage& message, uint32_t flags) = 0;
    // The mail system's own account of why the last send failed, as UTF-8 text to show (line
    // feeds between its lines, no other control characters); empty when it gave none.
    virtual std::string ErrorText() const { return {}; }
};

} // namespace norvanta
