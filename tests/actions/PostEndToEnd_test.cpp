// The Post action the whole way: the revisions file is built from a program folder, the mail
// component hands the message to a real MTA (msmtp acting as sendmail), which relays it over SMTP
// to a real server on the loopback interface; the test reads back what the server received.
#include "actions/Revisions.h"
#include "mail/MailSender.h"

#include "../mail/MimeReader.h"
#include "../mail/SmtpSink.h"
#include "TempHome.h"

#include <gtest/gtest.h>

using namespace norvanta;
using namespace smtpsink;

namespace {

using PostEndToEnd = MailPathTest;

TEST_F(PostEndToEnd, RevisionsReachTheMakerThroughMsmtpAndSmtp) {
    // One line changed (only in its case: no revision), one changed for real, one added.
    const std::string regions = "[+All]\r\nEurope=1\r\n[Europe]\r\nNorway=3\r\n";
    FHome.Write("prog/bak/Norvanta.csv", "1,3,Oslo,59.9,10.7,1,17,22,16,-20,5,28,-24,8\r\n"
                                         "1,3,Bergen,60.4,5.3,1,12,20,15,-10,8,24,-12,6\r\n");
    FHome.Write("prog/Norvanta.csv", "1,3,OSLO,59.9,10.7,1,17,22,16,-20,5,28,-24,8\r\n"
                                     "1,3,Bergen,60.4,5.3,1,12,20,15,-11,8,24,-12,6\r\n"
                                     "1,3,Troms\xF8,69.7,18.9,1,17,15,12,-15,9,25,-18,5\r\n");
    FHome.Write("prog/Regions.idx", regions);

    TMailSender sender(Msmtp);
    TMapiControl mapi(sender);
    mapi.UseAppHandle = true;
    mapi.Subject = "Norvanta Database";
    int32_t code = -1;
    mapi.OnSuccess = [&](TMapiControl&) { code = 0; };
    mapi.OnUserAbort = [&](TMapiControl&) { code = 1; };
    mapi.OnMapiError = [&](TMapiControl&, int32_t e) { code = e; };
    const TPostSettings settings{FHome.Path("prog") + "/", "Jo Smith", "Caf\xE9 S\xE0rl",
                                 "jo@sender.test", "maker@receiver.test"};
    std::vector<std::string> status;
    PostRevisions(mapi, settings, {}, [&](const std::string& text) { status.push_back(text); });
    ASSERT_EQ(code, 0) << TempHome::Read(FHome.Path("msmtp.log"));
    EXPECT_EQ(status, (std::vector<std::string>{"Building database revisions file...",
                                                "Revisions sent to maker@receiver.test..."}));

    ASSERT_TRUE(FSink->HasReceived(1));
    EXPECT_FALSE(FSink->HasReceived(2));
    EXPECT_EQ(FSink->Received(1, "rcpt"), "maker@receiver.test\n");
    const std::string raw = FSink->Received(1, "eml");
    const ReadMessage read = ReadMime(raw);
    ASSERT_TRUE(read.Parsed) << raw;
    EXPECT_EQ(read.To, "maker@receiver.test");
    EXPECT_EQ(read.Subject, "Norvanta Database");
    EXPECT_EQ(read.Body, "Please update the norvanta database to include my revisions\r\n"
                         "Jo Smith\r\nCaf\xE9 S\xE0rl\r\njo@sender.test");
    ASSERT_EQ(read.Attachments.size(), 2u) << raw;
    EXPECT_EQ(read.Attachments[0].FileName, "MyRegions.idx");
    EXPECT_EQ(read.Attachments[0].Bytes, regions);
    EXPECT_EQ(read.Attachments[1].FileName, "MyLocations.csv");
    EXPECT_EQ(read.Attachments[1].Bytes, "1,3,Bergen,60.4,5.3,1,12,20,15,-11,8,24,-12,6\r\n"
                                         "1,3,Troms\xF8,69.7,18.9,1,17,15,12,-15,9,25,-18,5\r\n");
}

} // namespace
