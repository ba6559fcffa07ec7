// The error classes every layer raises. Each carries the exact message the user sees in the
// standard error report; the window catches them in one place and shows that message.
//
// A message is text to show, held as UTF-8, because it may name a path, which has no Windows-1252
// form: program text in a message (a source field, a value name) is converted with AnsiToUtf8
// where the message is made, a path goes in as its bytes, and the window decodes the whole message
// from UTF-8 (a byte that is no UTF-8 shows as U+FFFD).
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
    // Text to show, UTF-8 like the message; empty when nothing more is known.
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

    // Builds the error for a failed system call on `path` (the system's bytes) from its errno:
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

// The system's own description of an errno, for "Cannot open file "%s". %s" and the launch errors
// (the C library's English text, or the user's language in UTF-8).
std::string SysErrorMessage(int err);

// The text of the standard error report: the message with a full stop added when its last
// character has a code above that of ".".
std::string ErrorReportText(const std::string& message);
// The whole report of `e`: ErrorReportText of its message, then its context on a second line.
std::string ErrorReportText(const Exception& e);

} // namespace norvanta
