// The whole way of a message: the mail component hands it to a real MTA (msmtp acting as
// sendmail), which relays it over SMTP to a real server on the loopback interface; the test reads
// back what the server received.
#include "mail/MailSender.h"
#include "mail/MapiControl.h"

#include "MimeReader.h"
#include "SmtpSink.h"
#include "TempHome.h"

#include <gtest/gtest.h>

using namespace norvanta;
using namespace smtpsink;

namespace {

std::string Binary() {
    std::string bytes;
    for (int i = 0; i < 3000; ++i)
        bytes += static_cast<char>((i * 7919) & 0xFF);
    return bytes;
}

using MailEndToEnd = MailPathTest;

TEST_F(MailEndToEnd, MessageReachesTheSmtpServerThroughMsmtp) {
    TMailSender sender(Msmtp);
    TMapiControl mapi(sender);
    mapi.ShowDialog = false;
    mapi.UseAppHandle = true;
    mapi.Subject = "Norvanta Database";
    mapi.Recipients = {"maker@receiver.test"};
    mapi.Body = "Please update the norvanta database to include my revisions\r\nJo Smith\r\n"
                ".\r\nCaf\xE9 S\xE0rl\r\njo@sender.test";
    const std::string regions = "[+All]\r\nEurope=1\r\n";
    const std::string locations = Binary();
    mapi.AttachedFiles = {FHome.Write("prog/MyRegions.idx", regions),
                          FHome.Write("prog/MyLocations.csv", locations)};
    int32_t code = -1;
    mapi.OnSuccess = [&](TMapiControl&) { code = 0; };
    mapi.OnUserAbort = [&](TMapiControl&) { code = 1; };
    mapi.OnMapiError = [&](TMapiControl&, int32_t e) { code = e; };
    mapi.SendMail();
    ASSERT_EQ(code, 0) << TempHome::Read(FHome.Path("msmtp.log"));

    EXPECT_EQ(FSink->Received(1, "rcpt"), "maker@receiver.test\n");
    const std::string raw = FSink->Received(1, "eml");
    const ReadMessage read = ReadMime(raw);
    ASSERT_TRUE(read.Parsed) << raw;
    EXPECT_EQ(read.To, "maker@receiver.test");
    EXPECT_EQ(read.Subject, "Norvanta Database");
    EXPECT_EQ(g_ascii_strcasecmp(read.BodyCharset.c_str(), "windows-1252"), 0);
    EXPECT_EQ(read.Body,
              "Please update the norvanta database to include my revisions\r\nJo Smith\r\n"
              ".\r\nCaf\xE9 S\xE0rl\r\njo@sender.test");
    ASSERT_EQ(read.Attachments.size(), 2u) << raw;
    EXPECT_EQ(read.Attachments[0].FileName, "MyRegions.idx");
    EXPECT_EQ(read.Attachments[0].Bytes, regions);
    EXPECT_EQ(read.Attachments[1].FileName, "MyLocations.csv");
    EXPECT_EQ(read.Attachments[1].Bytes, locations);
}

TEST(MailUnreachable, ServerUnreachableIsAMailError) {
    if (::access(Msmtp, X_OK) != 0)
        GTEST_SKIP() << "msmtp is not installed (Debian package msmtp)";
    TempHome home;
    // Nothing listens on port 1 of the loopback interface, so msmtp cannot deliver.
    ConfigureMsmtp(home, 1);
    TMailSender sender(Msmtp);
    TMapiControl mapi(sender);
    mapi.Recipients = {"maker@receiver.test"};
    int32_t code = -1;
    mapi.OnMapiError = [&](TMapiControl&, int32_t e) { code = e; };
    mapi.SendMail();
    EXPECT_EQ(code, MAPI_E_FAILURE);
}

} // namespace
