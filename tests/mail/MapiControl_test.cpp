// The mail component against a recording mail system: what it passes for each property setting,
// which event it raises for which code, and that it cleans up when a handler raises.
#include "mail/MailSender.h"
#include "mail/MapiControl.h"

#include "RecordingSender.h"

#include <gtest/gtest.h>
#include <stdexcept>

using namespace norvanta;

namespace {

struct EventLog {
    int Success = 0, UserAbort = 0, Error = 0;
    int32_t LastCode = 0;
    const TMapiControl* LastSender = nullptr;

    // The handlers capture this, so the log must still exist whenever the control sends. Binding
    // again replaces all three handlers, which lets a loop give each send its own log.
    void Bind(TMapiControl& mapi) {
        mapi.OnSuccess = [this](TMapiControl& s) { ++Success, LastSender = &s; };
        mapi.OnUserAbort = [this](TMapiControl& s) { ++UserAbort, LastSender = &s; };
        mapi.OnMapiError = [this](TMapiControl& s, int32_t code) {
            ++Error, LastCode = code, LastSender = &s;
        };
    }
};

class MapiControlTest : public ::testing::Test {
protected:
    // Declared before the control because members are built in this order and Mapi takes a
    // reference to it.
    RecordingSender Sender;
    TMapiControl Mapi{Sender};
    // Needs at least one send before it, since back() on an empty vector is undefined. The
    // reference can go stale at the next send, because push_back may move the messages.
    const MapiMessage& Sent() { return Sender.Messages.back(); }
};

TEST_F(MapiControlTest, StartsEmpty) {
    EXPECT_EQ(Mapi.Subject, "");
    EXPECT_EQ(Mapi.Body, "");
    EXPECT_EQ(Mapi.FromName, "");
    EXPECT_EQ(Mapi.FromAdress, "");
    EXPECT_TRUE(Mapi.Recipients.empty());
    EXPECT_TRUE(Mapi.CopyTo.empty());
    EXPECT_TRUE(Mapi.BlindCopyTo.empty());
    EXPECT_TRUE(Mapi.AttachedFiles.empty());
    EXPECT_TRUE(Mapi.DisplayFileName().empty());
    EXPECT_FALSE(Mapi.ShowDialog);
    EXPECT_FALSE(Mapi.UseAppHandle);
    EXPECT_FALSE(Mapi.OnUserAbort);
    EXPECT_FALSE(Mapi.OnMapiError);
    EXPECT_FALSE(Mapi.OnSuccess);
}

TEST_F(MapiControlTest, AssigningAListCopiesIt) {
    std::vector<std::string> list{"a@example.org"};
    Mapi.Recipients = list;
    // Changing the source after the assignment is what tells a copy from a shared list: the
    // control must still hold one entry.
    list.push_back("b@example.org");
    EXPECT_EQ(Mapi.Recipients, std::vector<std::string>{"a@example.org"});
}

// One control sends twice and gets two different flag values, so the property must be read at each
// send. Flags holds one entry per send, in order: 0x0000000B with the dialog, then 0 without it.
TEST_F(MapiControlTest, ShowDialogChoosesTheFlags) {
    Mapi.ShowDialog = true;
    Mapi.SendMail();
    Mapi.ShowDialog = false;
    Mapi.SendMail();
    EXPECT_EQ(Sender.Flags, (std::vector<uint32_t>{0x0000000B, 0}));
}

TEST_F(MapiControlTest, TextsAndSenderEntryPassUnchanged) {
    Mapi.Subject = "Norvanta Database";
    Mapi.Body = "line 1\r\nline 2";
    Mapi.FromName = "Jo Smith";
    Mapi.FromAdress = "jo@example.org";
    Mapi.SendMail();
    EXPECT_EQ(Sent().lpszSubject, "Norvanta Database");
    EXPECT_EQ(Sent().lpszNoteText, "line 1\r\nline 2");
    EXPECT_EQ(Sent().lpOriginator.ulRecipClass, MAPI_ORIG);
    EXPECT_EQ(Sent().lpOriginator.lpszName, "Jo Smith");
    EXPECT_EQ(Sent().lpOriginator.lpszAddress, "jo@example.org"); // no prefix on the sender
}

TEST_F(MapiControlTest, NoRecipientsStillSends) {
    Mapi.SendMail();
    // Asserted rather than expected, because Sent() below must not run on an empty record.
    ASSERT_EQ(Sender.Messages.size(), 1u);
    EXPECT_TRUE(Sent().lpRecips.empty());
    EXPECT_TRUE(Sent().lpFiles.empty());
    EXPECT_EQ(Sent().lpOriginator.lpszName, "");
    EXPECT_EQ(Sent().lpOriginator.lpszAddress, "");
}

TEST_F(MapiControlTest, RecipientsInClassOrderWithPrefixAddedAsTheyStand) {
    // The three lists are filled in reverse, so the order found later can only come from the
    // recipient class: four entries of class 1, then one of class 2 and one of class 3.
    Mapi.BlindCopyTo = {"bcc@example.org"};
    Mapi.CopyTo = {"cc@example.org"};
    Mapi.Recipients = {"to@example.org", "SMTP:x@example.org", " spaced ", ""};
    Mapi.SendMail();
    const auto& r = Sent().lpRecips;
    // Stops the test on a wrong count, since the loop below runs to r.size() and would otherwise
    // index past the six expected rows.
    ASSERT_EQ(r.size(), 6u);
    const struct {
        uint32_t recipClass;
        const char* name;
        const char* address;
    } expected[] = {{1, "to@example.org", "SMTP:to@example.org"},
                    {1, "SMTP:x@example.org", "SMTP:SMTP:x@example.org"},
                    {1, " spaced ", "SMTP: spaced "},
                    {1, "", "SMTP:"},
                    {2, "cc@example.org", "SMTP:cc@example.org"},
                    {3, "bcc@example.org", "SMTP:bcc@example.org"}};
    for (size_t i = 0; i < r.size(); ++i) {
        EXPECT_EQ(r[i].ulRecipClass, expected[i].recipClass) << i;
        EXPECT_EQ(r[i].lpszName, expected[i].name) << i;
        EXPECT_EQ(r[i].lpszAddress, expected[i].address) << i;
    }
}

TEST_F(MapiControlTest, AttachmentsCarryPathNameAndNoPosition) {
    Mapi.AttachedFiles = {"/home/jo/Norvanta/MyRegions.idx", "/tmp/other/MyLocations.csv"};
    Mapi.SendMail();
    // The display names are worked out during SendMail, not when AttachedFiles is assigned, so
    // they are read after the send.
    EXPECT_EQ(Mapi.DisplayFileName(),
              (std::vector<std::string>{"MyRegions.idx", "MyLocations.csv"}));
    const auto& f = Sent().lpFiles;
    ASSERT_EQ(f.size(), 2u);
    for (size_t i = 0; i < f.size(); ++i) {
        // All bits set is -1 as an unsigned value and stands for no position in the text.
        EXPECT_EQ(f[i].nPosition, 0xFFFFFFFFu);
        EXPECT_EQ(f[i].flFlags, 0u);
        EXPECT_EQ(f[i].lpszPathName, Mapi.AttachedFiles[i]);
        EXPECT_EQ(f[i].lpszFileName, Mapi.DisplayFileName()[i]);
    }
}

// Only the forward slash separates. A path without one comes back whole, a path ending in one
// gives an empty name, and a backslash is an ordinary character of the name.
TEST(ExtractMailFileName, TakesTheTextAfterTheLastSlash) {
    EXPECT_EQ(ExtractMailFileName("/a/b/c.txt"), "c.txt");
    EXPECT_EQ(ExtractMailFileName("c.txt"), "c.txt");
    EXPECT_EQ(ExtractMailFileName("/a/b/"), "");
    EXPECT_EQ(ExtractMailFileName("dir/back\\slash"), "back\\slash");
}

TEST_F(MapiControlTest, SendWithoutAttachmentsKeepsTheEarlierDisplayNames) {
    Mapi.AttachedFiles = {"/a/one.txt"};
    Mapi.SendMail();
    // A send with no attachments leaves the display names alone, so "one.txt" survives although
    // the message carries no files. The next send with attachments replaces the names instead of
    // appending: two entries, not three.
    Mapi.AttachedFiles.clear();
    Mapi.SendMail();
    EXPECT_TRUE(Sent().lpFiles.empty());
    EXPECT_EQ(Mapi.DisplayFileName(), std::vector<std::string>{"one.txt"});
    Mapi.AttachedFiles = {"/b/two.txt", "/c/three.txt"};
    Mapi.SendMail();
    EXPECT_EQ(Mapi.DisplayFileName(), (std::vector<std::string>{"two.txt", "three.txt"}));
}

TEST_F(MapiControlTest, ExactlyOneEventPerCode) {
    // Code 0 is success and 1 is a user abort; the other codes tried, including the negative one,
    // count as errors. Checking all three counters for each code also catches a second event
    // raised by the same send.
    const struct {
        int32_t code;
        int success, abort, error;
    } cases[] = {{0, 1, 0, 0}, {1, 0, 1, 0},  {2, 0, 0, 1},
                 {3, 0, 0, 1}, {14, 0, 0, 1}, {-1, 0, 0, 1}};
    for (const auto& c : cases) {
        // A fresh log for each code starts the counters at zero, and Bind drops the handlers that
        // point to the log of the previous pass.
        EventLog log;
        log.Bind(Mapi);
        Sender.Code = c.code;
        Mapi.SendMail();
        EXPECT_EQ(log.Success, c.success) << c.code;
        EXPECT_EQ(log.UserAbort, c.abort) << c.code;
        EXPECT_EQ(log.Error, c.error) << c.code;
        EXPECT_EQ(log.LastSender, &Mapi) << c.code;
        // LastCode is written only by the error handler, so it means nothing for the other two
        // events.
        if (c.error) {
            EXPECT_EQ(log.LastCode, c.code);
        }
    }
}

// The error handler can show the mail system's own words on the send that failed; a send that
// works leaves none behind.
TEST_F(MapiControlTest, TheMailSystemsWordsReachTheErrorHandler) {
    std::string seen;
    // The text is read inside the handler, so the control must have it ready before it raises the
    // event.
    Mapi.OnMapiError = [&](TMapiControl& sender, int32_t) { seen = sender.ErrorText(); };
    Sender.Code = 2;
    Sender.Error = "sendmail: no configuration";
    Mapi.SendMail();
    EXPECT_EQ(seen, "sendmail: no configuration");
    // Sender.Error keeps its text here, so the empty result below must come from the control's
    // treatment of a successful send.
    Sender.Code = 0;
    Mapi.SendMail();
    EXPECT_EQ(Mapi.ErrorText(), "");
}

TEST_F(MapiControlTest, UnassignedEventsAreSkipped) {
    // These three codes lead to the three different events, so each unassigned handler is passed
    // over once. The message count shows that every send was still made.
    for (int32_t code : {0, 1, 2})
        Sender.Code = code, Mapi.SendMail();
    EXPECT_EQ(Sender.Messages.size(), 3u);
}

TEST_F(MapiControlTest, NoMailSystemIsAUserAbortNotAnError) {
    // A real TMailSender replaces the fixture's recorder, with both program paths pointing
    // nowhere.
    TMailSender none("/nonexistent/sendmail", "/nonexistent/xdg-email");
    TMapiControl mapi(none);
    EventLog log;
    log.Bind(mapi);
    mapi.Recipients = {"x@example.org"};
    mapi.SendMail();
    EXPECT_EQ(log.UserAbort, 1);
    EXPECT_EQ(log.Error, 0);
}

TEST_F(MapiControlTest, HandlerExceptionReachesTheCallerAndTheComponentStaysUsable) {
    Mapi.Recipients = {"a@example.org", "b@example.org"};
    Mapi.AttachedFiles = {"/x/file.bin"};
    Mapi.OnMapiError = [](TMapiControl&, int32_t) { throw std::runtime_error("handler failed"); };
    Sender.Code = 3;
    // The exception must pass through SendMail to its caller. The sends that follow use the same
    // control, so any state left from the interrupted one would show there.
    EXPECT_THROW(Mapi.SendMail(), std::runtime_error);
    Sender.Code = 0;
    bool succeeded = false;
    Mapi.OnSuccess = [&](TMapiControl&) { succeeded = true; };
    Mapi.SendMail();
    EXPECT_TRUE(succeeded);
    // Still two recipients: the failed send neither cleared the list nor added to it.
    EXPECT_EQ(Mapi.Recipients.size(), 2u);
}

} // namespace
