#include "base/Errors.h"

#include "base/Path.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace norvanta {

std::string InOutErrorMessage(int errorCode) {
    switch (errorCode) {
    case 2:
        return "File not found";
    case 3:
        return "Invalid filename";
    case 4:
        return "Too many open files";
    case 5:
        return "File access denied";
    case 100:
        return "Read beyond end of file";
    case 101:
        return "Disk full";
    case 106:
        return "Invalid numeric input";
    default:
        return "I/O error " + std::to_string(errorCode);
    }
}

EInOutError::EInOutError(int errorCode)
    : Exception(InOutErrorMessage(errorCode)), FErrorCode(errorCode) {}

static bool ParentFolderExists(const std::string& path) {
    struct stat st {};
    return ::stat(FolderOf(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int InOutErrorCode(int err, const std::string& path) {
    switch (err) {
    case ENOENT:
        return ParentFolderExists(path) ? 2 : 3;
    case ENOTDIR:
    case ENAMETOOLONG:
    case EINVAL:
        return 3;
    case EMFILE:
    case ENFILE:
        return 4;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
    case EISDIR: // a folder where a file is expected: the user sees "File access denied", which
                 // is what stops them, not a number they cannot look up
        return 5;
    case ENOSPC:
    case EDQUOT:
        return 101;
    case EIO:
        // Its number would read as "File access denied"; the platform calls it a read fault.
        return 30;
    default:
        return err;
    }
}

EInOutError EInOutError::FromErrno(int err, const std::string& path) {
    EInOutError error(InOutErrorCode(err, path));
    error.SetContext(path);
    return error;
}

std::string SysErrorMessage(int err) {
    char buffer[256];
    // The GNU strerror_r returns the text, which may or may not be in the buffer.
    return ::strerror_r(err, buffer, sizeof buffer);
}

std::string ErrorReportText(const std::string& message) {
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.')
        return message + ".";
    return message;
}

std::string ErrorReportText(const Exception& e) {
    std::string text = ErrorReportText(e.Message());
    if (!e.Context().empty())
        text += "\n" + e.Context();
    return text;
}

} // namespace norvanta
