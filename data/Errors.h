// The error classes every layer raises. Each carries the exact message the user sees in the
// standard error report; the window catches them in one place and shows that message.
#pragma once

#include <exception>
#include <string>

namespace norvanta {

// Common base: holds the message, and where it is known the context of the failure (the file,
// the file and line), which the error report shows on a line of its own under the message.
class Exception : public std::exception {
public:
    explicit Exception(std::string message) : FMessage(std::move(message)) {}
    const std::string& Message() const noexcept { return FMessage; }
    const char* what() const noexcept override { return FMessage.c_str(); }
    // Program text (Windows-1252); empty when nothing more is known.
    const std::string& Context() const noexcept { return FContext; }
    void SetContext(std::string context) { FContext = std::move(context); }

private:
    std::string FMessage;
    std::string FContext;
};

class EConvertError : public Exception {
    using Exception::Exception;
};
class EOverflow : public Exception {
    using Exception::Exception;
};
class EStringListError : public Exception {
    using Exception::Exception;
};
class EFOpenError : public Exception {
    using Exception::Exception;
};
class EFCreateError : public Exception {
    using Exception::Exception;
};
class EIniFileException : public Exception {
    using Exception::Exception;
};
class ERegistryException : public Exception {
    using Exception::Exception;
};

// File input and output failures, identified by the program's error number (2 "File not found",
// 3 "Invalid filename", 4, 5, 100, 101, 106, any other "I/O error %d").
class EInOutError : public Exception {
public:
    explicit EInOutError(int errorCode);
    int ErrorCode() const noexcept { return FErrorCode; }

    // Builds the error for a failed system call on `path` (a name on disk, UTF-8) from its errno:
    // a missing file is 2, a missing folder on the way 3, too many open files 4, no permission 5,
    // a full disk 101, any other the system's own number. The path becomes the context.
    static EInOutError FromErrno(int err, const std::string& path);

private:
    int FErrorCode;
};

// The message of an input/output error number.
std::string InOutErrorMessage(int errorCode);

// Maps a system errno for an operation on `path` to the program's error number.
int InOutErrorCode(int err, const std::string& path);

// The system's own description of an errno, for "Cannot open file "%s". %s" and the launch errors.
std::string SysErrorMessage(int err);

// The text of the standard error report: the message with a full stop added when its last
// character has a code above that of ".".
std::string ErrorReportText(const std::string& message);
// The whole report of `e`: ErrorReportText of its message, then its context on a second line.
std::string ErrorReportText(const Exception& e);

} // namespace norvanta
