// The Linux mail hand-off with stand-in programs: a fake sendmail and a fake xdg-email record
// their arguments and standard input, so the tests see exactly what the mail system would get.
#include "base/Errors.h"
#include "mail/MailSender.h"
#include "mail/MapiControl.h"

#include "MimeReader.h"
#include "TempHome.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace norvanta;

namespace {

// The recorded argument vector, one entry per NUL-terminated piece.
std::vector<std::string> SplitNul(const std::string& bytes) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t end; (end = bytes.find('\0', start)) != std::string::npos; start = end + 1)
        parts.push_back(bytes.substr(start, end - start));
    return parts;
}

std::string AllBytes() {
    std::string bytes;
    for (int i = 0; i < 256; ++i)
        bytes += static_cast<char>(i);
    return bytes + "\r\n.\r\n\n\r";
}

class MailSenderTest : public ::testing::Test {
protected:
    TempHome Home;

    // A program that records its arguments (after argv[0]) and its input, then exits with
    // `exitCode`.
    std::string FakeProgram(const std::string& name, int exitCode, bool readInput = true) {
        const std::string path = Home.Write(
            name, "#!/bin/sh\nprintf '%s\\0' \"$@\" > \"" + Home.Path(name + ".argv") + "\"\n" +
                      (readInput ? "cat > \"" + Home.Path(name + ".stdin") + "\"\n" : "") +
                      "exit " + std::to_string(exitCode) + "\n");
        ::chmod(path.c_str(), 0755);
        return path;
    }
    std::vector<std::string> Argv(const std::string& name) {
        return SplitNul(TempHome::Read(Home.Path(name + ".argv")));
    }
    bool Ran(const std::string& name) { return std::filesystem::exists(Home.Path(name + ".argv")); }
    std::string Input(const std::string& name) {
        return TempHome::Read(Home.Path(name + ".stdin"));
    }
};

TEST_F(MailSenderTest, SendmailGetsRecipientsAsArgumentsAndTheMessageOnItsInput) {
    TMailSender sender(FakeProgram("sendmail", 0));
    TMapiControl mapi(sender);
    mapi.FromName = "Jo Smith";
    mapi.FromAdress = "jo@example.org";
    mapi.Recipients = {"to1@example.org", "to2@example.org"};
    mapi.CopyTo = {"cc@example.org"};
    mapi.BlindCopyTo = {"hidden@example.org"};
    mapi.Subject = "Norvanta Database \xB0";
    mapi.Body = "Please update\r\nJo Smith\r\n.\r\nCaf\xE9";
    mapi.AttachedFiles = {Home.Write("a/MyRegions.idx", "[+All]\r\nEurope=1\r\n"),
                          Home.Write("b/MyLocations.csv", AllBytes())};
    int32_t code = -1;
    mapi.OnSuccess = [&](TMapiControl&) { code = 0; };
    mapi.OnMapiError = [&](TMapiControl&, int32_t c) { code = c; };
    mapi.SendMail();
    ASSERT_EQ(code, 0);

    EXPECT_EQ(Argv("sendmail"),
              (std::vector<std::string>{"-oi", "--", "to1@example.org", "to2@example.org",
                                        "cc@example.org", "hidden@example.org"}));
    const std::string raw = Input("sendmail");
    EXPECT_EQ(raw.find("hidden@example.org"), std::string::npos) << raw;
    EXPECT_EQ(raw.find('\r'), std::string::npos) << "sendmail takes LF line ends";

    const ReadMessage read = ReadMime(raw);
    ASSERT_TRUE(read.Parsed);
    EXPECT_EQ(read.From, "Jo Smith <jo@example.org>");
    EXPECT_EQ(read.To, "to1@example.org, to2@example.org");
    EXPECT_EQ(read.Cc, "cc@example.org");
    EXPECT_FALSE(read.HasHeader("Bcc"));
    EXPECT_TRUE(read.HasHeader("Date"));
    EXPECT_TRUE(read.HasHeader("Message-Id"));
    EXPECT_EQ(read.Subject, "Norvanta Database \xC2\xB0");
    EXPECT_EQ(g_ascii_strcasecmp(read.BodyCharset.c_str(), "windows-1252"), 0);
    EXPECT_EQ(read.Body, "Please update\nJo Smith\n.\nCaf\xE9");
    ASSERT_EQ(read.Attachments.size(), 2u);
    EXPECT_EQ(read.Attachments[0].FileName, "MyRegions.idx");
    EXPECT_EQ(read.Attachments[0].Bytes, "[+All]\r\nEurope=1\r\n");
    EXPECT_EQ(read.Attachments[1].FileName, "MyLocations.csv");
    EXPECT_EQ(read.Attachments[1].Bytes, AllBytes());
}

TEST_F(MailSenderTest, WithoutAttachmentsTheBodyIsTheWholeMessage) {
    TMailSender sender(FakeProgram("sendmail", 0));
    TMapiControl mapi(sender);
    mapi.Recipients = {"to@example.org"};
    mapi.Body = "Just text";
    mapi.SendMail();
    const ReadMessage read = ReadMime(Input("sendmail"));
    EXPECT_FALSE(read.HasHeader("From")) << "left to the mail system";
    EXPECT_EQ(read.Body, "Just text\n") << "the last line of a mail ends in a line break";
    EXPECT_TRUE(read.Attachments.empty());
}

// Attachments are found by their paths as the system has them, in folders of any script; the
// recipient sees the file's name as text, a byte that is no UTF-8 as U+FFFD.
TEST_F(MailSenderTest, AttachmentsAreReadByTheirPathsAndNamedAsText) {
    TMailSender sender(FakeProgram("sendmail", 0));
    TMapiControl mapi(sender);
    mapi.Recipients = {"to@example.org"};
    mapi.AttachedFiles = {Home.Write("Документы/Регионы.idx", "one"),
                          Home.Write("caf\xE9/caf\xE9.csv", "two")};
    int32_t code = -1;
    mapi.OnMapiError = [&](TMapiControl&, int32_t c) { code = c; };
    mapi.SendMail();
    EXPECT_EQ(code, -1);
    const ReadMessage read = ReadMime(Input("sendmail"));
    ASSERT_EQ(read.Attachments.size(), 2u);
    EXPECT_EQ(read.Attachments[0].FileName, "Регионы.idx");
    EXPECT_EQ(read.Attachments[0].Bytes, "one");
    EXPECT_EQ(read.Attachments[1].FileName, "caf\uFFFD.csv");
    EXPECT_EQ(read.Attachments[1].Bytes, "two");
}

TEST_F(MailSenderTest, FieldsCannotAddHeadersOrRecipients) {
    TMailSender sender(FakeProgram("sendmail", 0));
    TMapiControl mapi(sender);
    mapi.Recipients = {"to@example.org"};
    mapi.FromName = "Jo\r\nX-Injected: from-name\r\nBcc: evil@example.org";
    mapi.FromAdress = "jo@example.org";
    mapi.Subject = "Hi\r\nX-Injected: subject\r\nBcc: evil@example.org";
    mapi.Body = "\r\nX-Injected: body";
    // File names on Linux may hold line breaks and quotes.
    const std::string odd = "odd\"name\r\nX-Injected: file.txt";
    mapi.AttachedFiles = {Home.Write(odd, "payload")};
    mapi.SendMail();

    EXPECT_EQ(Argv("sendmail"), (std::vector<std::string>{"-oi", "--", "to@example.org"}));
    const std::string raw = Input("sendmail");
    const ReadMessage read = ReadMime(raw);
    ASSERT_TRUE(read.Parsed);
    EXPECT_FALSE(read.HasHeader("X-Injected")) << raw;
    EXPECT_FALSE(read.HasHeader("Bcc")) << raw;
    // The only line that starts like a header is the body's own.
    size_t lines = 0;
    for (size_t at = raw.find("\nX-Injected"); at != std::string::npos;
         at = raw.find("\nX-Injected", at + 1))
        ++lines;
    EXPECT_EQ(lines, 1u) << raw;
    EXPECT_NE(raw.find("\nX-Injected: body"), std::string::npos) << raw;
    EXPECT_EQ(read.To, "to@example.org");
    EXPECT_EQ(read.Subject, "Hi\r\nX-Injected: subject\r\nBcc: evil@example.org");
    ASSERT_EQ(read.Attachments.size(), 1u);
    EXPECT_EQ(read.Attachments[0].FileName, "odd\"name__X-Injected: file.txt");
    EXPECT_EQ(read.Attachments[0].Bytes, "payload");
}

TEST_F(MailSenderTest, ResultCodes) {
    const std::string directory = Home.Path("a-folder");
    std::filesystem::create_directories(directory);
    const std::string present = Home.Write("present.txt", "x");
    const struct {
        const char* name;
        int exitCode;
        std::vector<std::string> recipients;
        std::vector<std::string> files;
        std::string from;
        int32_t code;
        bool runs;
    } cases[] = {
        {"delivered", 0, {"a@example.org"}, {present}, "", 0, true},
        {"sendmail refuses", 75, {"a@example.org"}, {}, "", 2, true},
        {"no recipient without a dialog", 0, {}, {}, "", 2, false},
        {"recipient with its own prefix", 0, {"SMTP:a@example.org"}, {}, "", 14, false},
        {"recipient like an option", 0, {"-oQ/tmp@example.org"}, {}, "", 14, false},
        {"two addresses in one line", 0, {"a@example.org, b@example.org"}, {}, "", 14, false},
        {"empty recipient line", 0, {"a@example.org", ""}, {}, "", 14, false},
        {"sender address with a line break",
         0,
         {"a@example.org"},
         {},
         "jo@x.org\r\nBcc: e@x.org",
         14,
         false},
        {"missing attachment",
         0,
         {"a@example.org"},
         {present, Home.Path("gone.txt")},
         "",
         11,
         false},
        {"attachment below a file", 0, {"a@example.org"}, {present + "/x"}, "", 11, false},
        {"attachment is a folder", 0, {"a@example.org"}, {directory}, "", 12, false},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(Home.Path("sendmail.argv"));
        TMailSender sender(FakeProgram("sendmail", c.exitCode));
        TMapiControl mapi(sender);
        mapi.Recipients = c.recipients;
        mapi.AttachedFiles = c.files;
        mapi.FromAdress = c.from;
        int32_t code = -1;
        mapi.OnSuccess = [&](TMapiControl&) { code = 0; };
        mapi.OnUserAbort = [&](TMapiControl&) { code = 1; };
        mapi.OnMapiError = [&](TMapiControl&, int32_t e) { code = e; };
        mapi.SendMail();
        EXPECT_EQ(code, c.code) << c.name;
        EXPECT_EQ(Ran("sendmail"), c.runs) << c.name;
    }
}

// A failed send keeps what the mail program said on its standard error, bounded and as text to
// show, with how the program ended; the message goes on its input meanwhile, however much the
// program writes before it reads.
TEST_F(MailSenderTest, AFailedSendKeepsWhatTheProgramSaid) {
    const std::string bigMessage(4 << 20, 'm');
    const struct {
        const char* name;
        std::string script; // after "#!/bin/sh\n"
        std::string said;   // after the program's path
    } cases[] = {
        {"its reason", "cat > /dev/null\necho 'sendmail: account default not found' >&2\nexit 78\n",
         " exited with status 78:\nsendmail: account default not found"},
        {"nothing said", "cat > /dev/null\nexit 1\n", " exited with status 1."},
        {"lines kept, control characters and a byte of no UTF-8 not",
         "cat > /dev/null\nprintf 'bad \\377 byte\\r\\n\\033[31mred\\tend\\n\\n\\n' >&2\nexit 1\n",
         " exited with status 1:\nbad \xEF\xBF\xBD byte\n [31mred\tend"},
        {"much said before the message is read: only the start is kept",
         "head -c 300000 /dev/zero | tr '\\0' x >&2\ncat > /dev/null\nexit 75\n",
         " exited with status 75:\n" + std::string(MaxErrorBytes, 'x') + " [...]"},
        {"exactly as much as is kept",
         "cat > /dev/null\nhead -c " + std::to_string(MaxErrorBytes) +
             " /dev/zero | tr '\\0' y >&2\nexit 75\n",
         " exited with status 75:\n" + std::string(MaxErrorBytes, 'y')},
        {"one byte more",
         "cat > /dev/null\nhead -c " + std::to_string(MaxErrorBytes + 1) +
             " /dev/zero | tr '\\0' y >&2\nexit 75\n",
         " exited with status 75:\n" + std::string(MaxErrorBytes, 'y') + " [...]"},
        {"ended by a signal", "cat > /dev/null\nkill -9 $$\n", " was ended by signal 9."},
        {"did not read the message", "echo 'no input wanted' >&2\nexit 0\n",
         " did not take the whole message:\nno input wanted"},
        // Each stream ends on its own: the other is still written or read to its end.
        {"closes its error output first, then reads",
         "echo 'said early' >&2\nexec 2>&-\ncat > /dev/null\nexit 75\n",
         " exited with status 75:\nsaid early"},
        {"closes its input first, then speaks",
         "exec 0<&-\nsleep 0.2\necho 'said after' >&2\nexit 0\n",
         " did not take the whole message:\nsaid after"},
        {"killed while the message is written", "head -c 1000 > /dev/null\nkill -9 $$\n",
         " did not take the whole message."},
        // A process the program leaves behind keeps its standard error open: the program's
        // exit ends the send all the same.
        {"a process left behind",
         "cat > /dev/null\necho 'queued elsewhere' >&2\nsleep 20 > /dev/null &\nexit 1\n",
         " exited with status 1:\nqueued elsewhere"},
        // One that holds its input open, unread: the program's exit ends the writing too.
        {"a process left behind holding the input",
         "exec 3<&0\nsleep 20 > /dev/null 2>&1 &\necho 'gone' >&2\nexit 0\n",
         " did not take the whole message:\ngone"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string program = Home.Write("sendmail", "#!/bin/sh\n" + c.script);
        ::chmod(program.c_str(), 0755);
        TMailSender sender(program);
        MapiMessage message;
        message.lpRecips = {{MAPI_TO, "a@example.org", "SMTP:a@example.org"}};
        message.lpFiles = {{0, 0xFFFFFFFF, Home.Write("big.bin", bigMessage), "big"}};
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(sender.SendMail(message, 0), MAPI_E_FAILURE);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
        EXPECT_EQ(sender.ErrorText(), program + c.said);
    }
    // A send that works leaves nothing of the last failure.
    // (It reads the message first: one that exits unread may or may not have taken it.)
    const std::string program =
        Home.Write("sendmail", "#!/bin/sh\ncat > /dev/null\necho no >&2\nexit 1\n");
    TMailSender sender(program);
    MapiMessage message;
    message.lpRecips = {{MAPI_TO, "a@example.org", "SMTP:a@example.org"}};
    EXPECT_EQ(sender.SendMail(message, 0), MAPI_E_FAILURE);
    EXPECT_EQ(sender.ErrorText(), program + " exited with status 1:\nno");
    Home.Write("sendmail", "#!/bin/sh\ncat > /dev/null\n");
    EXPECT_EQ(sender.SendMail(message, 0), SUCCESS_SUCCESS);
    EXPECT_EQ(sender.ErrorText(), "");
}

TEST_F(MailSenderTest, ProgramThatStopsReadingFailsTheSendWithoutHarm) {
    TMailSender sender(FakeProgram("sendmail", 0, false));
    MapiMessage message;
    message.lpRecips = {{MAPI_TO, "a@example.org", "SMTP:a@example.org"}};
    message.lpFiles = {{0, 0xFFFFFFFF, Home.Write("big.bin", std::string(8 << 20, 'x')), "big"}};
    EXPECT_EQ(sender.SendMail(message, 0), MAPI_E_FAILURE);
    // GMime's first use (through GPGME) ignores SIGPIPE in the whole process; the send must not
    // rely on that, so the signal has its default action again for the next one.
    const auto previous = std::signal(SIGPIPE, SIG_DFL);
    EXPECT_EQ(sender.SendMail(message, 0), MAPI_E_FAILURE);
    EXPECT_EQ(sender.ErrorText(), Home.Path("sendmail") + " did not take the whole message.");
    std::signal(SIGPIPE, previous);
}

// With SIGCHLD ignored the system reaps the program itself: the send fails with the reason,
// also while a process the program left behind holds its error output open.
TEST_F(MailSenderTest, AProgramThatCannotBeWaitedForFailsTheSend) {
    MapiMessage message;
    message.lpRecips = {{MAPI_TO, "a@example.org", "SMTP:a@example.org"}};
    const auto previous = std::signal(SIGCHLD, SIG_IGN);
    for (const char* script :
         {"cat > /dev/null\nexit 0\n", "cat > /dev/null\nsleep 20 > /dev/null &\nexit 0\n"}) {
        SCOPED_TRACE(script);
        const std::string program = Home.Write("sendmail", std::string("#!/bin/sh\n") + script);
        ::chmod(program.c_str(), 0755);
        TMailSender sender(program);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(sender.SendMail(message, 0), MAPI_E_FAILURE);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
        EXPECT_EQ(sender.ErrorText(), program + " " + SysErrorMessage(ECHILD) + ".");
    }
    std::signal(SIGCHLD, previous);
}

TEST_F(MailSenderTest, MailSystemAvailabilityIsDecidedAtTheFirstSend) {
    const std::string path = Home.Path("late-sendmail");
    TMailSender sender(path);
    MapiMessage message;
    message.lpRecips = {{MAPI_TO, "a@example.org", "SMTP:a@example.org"}};
    EXPECT_EQ(sender.SendMail(message, 0), MAPI_USER_ABORT);
    FakeProgram("late-sendmail", 0);
    EXPECT_EQ(sender.SendMail(message, 0), MAPI_USER_ABORT);
    EXPECT_FALSE(Ran("late-sendmail"));

    const std::string notExecutable = Home.Write("plain-file", "#!/bin/sh\nexit 0\n");
    TMailSender plain(notExecutable);
    EXPECT_EQ(plain.SendMail(message, 0), MAPI_USER_ABORT);
    EXPECT_EQ(TMailSender(Home.Path("")).SendMail(message, 0), MAPI_USER_ABORT);
}

TEST_F(MailSenderTest, DialogGoesToXdgEmailWithSeparateArguments) {
    TMailSender sender(Home.Path("no-sendmail"), FakeProgram("xdg-email", 0, false));
    TMapiControl mapi(sender);
    mapi.ShowDialog = true;
    mapi.Recipients = {"to@example.org"};
    mapi.CopyTo = {"cc@example.org"};
    mapi.BlindCopyTo = {"bcc@example.org"};
    mapi.Subject = "Caf\xE9; rm -rf ~";
    mapi.Body = "a\r\nb";
    const std::string file = Home.Write("dir/My file.csv", "x");
    mapi.AttachedFiles = {file};
    int32_t code = -1;
    mapi.OnSuccess = [&](TMapiControl&) { code = 0; };
    mapi.SendMail();
    EXPECT_EQ(code, 0);
    EXPECT_EQ(Argv("xdg-email"),
              (std::vector<std::string>{"--utf8", "--subject", "Caf\xC3\xA9; rm -rf ~", "--body",
                                        "a\r\nb", "--cc", "cc@example.org", "--bcc",
                                        "bcc@example.org", "--attach", file, "to@example.org"}));
}

TEST_F(MailSenderTest, DialogCodes) {
    MapiMessage message;
    EXPECT_EQ(TMailSender("", Home.Path("none")).SendMail(message, 0x0B), MAPI_USER_ABORT);
    EXPECT_EQ(TMailSender("", FakeProgram("xdg-ok", 0, false)).SendMail(message, 0x0B), 0)
        << "a dialog needs no recipient";
    EXPECT_EQ(TMailSender("", FakeProgram("xdg-noclient", 3, false)).SendMail(message, 0x0B),
              MAPI_USER_ABORT);
    EXPECT_EQ(TMailSender("", FakeProgram("xdg-fails", 4, false)).SendMail(message, 0x0B),
              MAPI_E_FAILURE);
    message.lpFiles = {{0, 0xFFFFFFFF, Home.Path("gone"), "gone"}};
    EXPECT_EQ(TMailSender("", FakeProgram("xdg-ok", 0, false)).SendMail(message, 0x0B),
              MAPI_E_ATTACHMENT_NOT_FOUND);
}

TEST(IsPlainMailAddress, AcceptsOnlyPlainAddresses) {
    for (const char* good : {"a@b", "jo@example.org", "first.last+tag@mail.example-site.org",
                             "x_y=z/w@e.org", "UPPER@EXAMPLE.ORG"})
        EXPECT_TRUE(IsPlainMailAddress(good)) << good;
    for (const char* bad : {"",
                            "a",
                            "@b.org",
                            "a@",
                            "a@@b.org",
                            "a@b@c.org",
                            "-a@b.org",
                            "a b@c.org",
                            "a@b c.org",
                            "a\r\n@b.org",
                            "a@b.org\r\nBcc: c@d.org",
                            "\"a\"@b.org",
                            "a'b@c.org",
                            "a,b@c.org",
                            "<a@b.org>",
                            "a@b.org>",
                            ".a@b.org",
                            "a.@b.org",
                            "a..b@c.org",
                            "a@.b.org",
                            "a@b.org.",
                            "a@-b.org",
                            "a@b..org",
                            "SMTP:a@b.org",
                            "\xE9@b.org",
                            "a@b.org;c",
                            "a@[1.2.3.4]",
                            "a(b)@c.org",
                            "a\t@b.org"})
        EXPECT_FALSE(IsPlainMailAddress(bad)) << bad;
    EXPECT_FALSE(IsPlainMailAddress(std::string(250, 'a') + "@b.org"));
}

} // namespace
