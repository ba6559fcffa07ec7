// Error messages, input/output error numbers from system errors, and the standard error report.
#include "TempHome.h"
#include "base/Errors.h"

#include <gtest/gtest.h>

#include <cerrno>

using namespace norvanta;

namespace {

// Follows a failure through three conversions: a code becomes a message, a system error number and
// path become a code, and a message gains its closing full stop. Tables pair inputs with exact
// results, so a changed wording or mapping shows at once. The tests share no state.
TEST(Errors, InOutErrorMessages) {
    const struct {
        int code;
        const char* message;
    } cases[] = {
        {2, "File not found"},
        {3, "Invalid filename"},
        {4, "Too many open files"},
        {5, "File access denied"},
        {100, "Read beyond end of file"},
        {101, "Disk full"},
        {106, "Invalid numeric input"},
        {103, "I/O error 103"},
        {0, "I/O error 0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(InOutErrorMessage(c.code), c.message);
        EXPECT_EQ(EInOutError(c.code).Message(), c.message);
        EXPECT_EQ(EInOutError(c.code).ErrorCode(), c.code);
    }
}

TEST(Errors, ErrnoToInOutError) {
    TempHome home;
    // ENOENT gives two codes, told apart by the folder part of the path. The temporary home
    // exists, so "missing" in it gives 2, while "missing/x" lacks its parent folder and gives 3.
    // EBADF passes through as its own number.
    const struct {
        int err;
        std::string path;
        int code;
    } cases[] = {
        {ENOENT, home.Path("missing"), 2},
        {ENOENT, home.Path("missing/x"), 3},
        {ENOENT, "relative-name", 2},
        {ENOTDIR, home.Path("x"), 3},
        {EMFILE, "", 4},
        {EACCES, "", 5},
        {EROFS, "", 5},
        {EISDIR, "", 5},
        {ENOSPC, "", 101},
        {EIO, "", 30},
        {EBADF, "", EBADF},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EInOutError::FromErrno(c.err, c.path).ErrorCode(), c.code) << c.err << c.path;
}

TEST(Errors, ErrorReportAddsAFullStop) {
    EXPECT_EQ(ErrorReportText("Disk full"), "Disk full.");
    EXPECT_EQ(ErrorReportText("Converting..."), "Converting...");
    EXPECT_EQ(ErrorReportText("List index out of bounds (0)"), "List index out of bounds (0)");
    EXPECT_EQ(ErrorReportText("'2 ' is not a valid integer value"),
              "'2 ' is not a valid integer value.");
    EXPECT_EQ(ErrorReportText("Done!"), "Done!");
    // The degree sign is a byte above 127, negative where char is signed, and still takes a full
    // stop.
    EXPECT_EQ(ErrorReportText("Temperature \xB0"), "Temperature \xB0.");
    EXPECT_EQ(ErrorReportText("42"), "42.");
    EXPECT_EQ(ErrorReportText("a/"), "a/.");
    EXPECT_EQ(ErrorReportText(""), "");
}

} // namespace
