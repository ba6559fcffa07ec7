// The Post action's work: which lines make the revisions file, the progress it reports, the mail it
// sets up for a recording mail system, and its failures.
#include "actions/Revisions.h"
#include "base/Errors.h"

#include "../mail/RecordingSender.h"
#include "TempHome.h"

#include <cerrno>
#include <filesystem>
#include <gtest/gtest.h>

using namespace norvanta;
namespace fs = std::filesystem;

namespace {

// Builds revisions files from small source files in a temporary program folder, then checks the
// output bytes, the line count, the progress calls and the mail. The Revisions fixture writes the
// inputs and turns each progress callback into a string in one shared log, so the order of
// different callbacks can be compared. The Post fixture adds a recording sender behind a real mail
// control and runs the whole action, with status texts going to the same log. Sources are written
// before the action runs; the failure tests leave out or block one file instead.
const std::string kRegions = "[+All]\r\nEurope=1\r\n[Europe]\r\nNorway=3\r\n";

// A program folder in a temporary home, with a log of what the window would be asked to do.
class Revisions : public ::testing::Test {
protected:
    // Must be declared before FFolder, whose initializer calls it: members are initialized in the
    // order of their declaration.
    TempHome FHome;
    // Ends in a slash because file names are appended to it directly.
    std::string FFolder = FHome.Path("prog") + "/";
    std::vector<std::string> FLog;
    // The callbacks are given by position: maximum, position, hide, process messages. They hold
    // this fixture's address and append to FLog.
    TRevisionsProgress FProgress{
        [this](int max) { FLog.push_back("show " + std::to_string(max)); },
        [this](int position) { FLog.push_back("step " + std::to_string(position)); },
        [this] { FLog.push_back("hide"); },
        [this] { FLog.push_back("process"); },
    };

    // Lines of the first text are candidates for the revisions file; lines of the second, the copy
    // in bak, cancel them. Calling it again replaces the inputs but leaves the output of an
    // earlier build in place.
    void Sources(const std::string& current, const std::string& installation) {
        FHome.Write("prog/Norvanta.csv", current);
        FHome.Write("prog/bak/Norvanta.csv", installation);
        FHome.Write("prog/Regions.idx", kRegions);
    }
    std::string Revised() const { return TempHome::Read(FFolder + "MyLocations.csv"); }
    bool Exists(const std::string& name) const { return fs::exists(FFolder + name); }
    // Every file of the program folder but the sources: nothing else may appear on a failure.
    std::vector<std::string> Written() const {
        // A folder listing has no fixed order, so a comparison with more than one name would need
        // sorting first.
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(FFolder)) {
            std::string name = entry.path().filename().string();
            if (name != "Norvanta.csv" && name != "Regions.idx" && name != "bak")
                names.push_back(name);
        }
        return names;
    }
    std::vector<int> Steps() const {
        std::vector<int> steps;
        for (const auto& entry : FLog)
            if (entry.rfind("step ", 0) == 0)
                steps.push_back(std::stoi(entry.substr(5)));
        return steps;
    }
};

// In the row texts a hex escape is cut off by closing the literal when a hex digit follows: "\xDF"
// and "e" written together would be read as one longer escape.
struct LinesCase {
    const char* Name;
    std::string Current, Installation, Revisions;
};

TEST_F(Revisions, RevisionLinesInSourceOrder) {
    // Each copy line cancels the earliest equal line still left, ignoring case: A, b, a against a
    // single a leaves b, a. Case pairs above 7F count too, and not at one fixed distance: FC
    // matches DC, but FF matches 9F. The two files are split differently: the copy's "x\ry" reads
    // as xy and cancels the current line xy, while the current file's "x\ry" is two lines, which
    // remain. Lines are written with CR LF whatever ended them in the source.
    const LinesCase cases[] = {
        {"unchanged", "a,1\r\nb,2\r\n", "a,1\r\nb,2\r\n", ""},
        {"case only", "Oslo,1\r\nZ\xFCrich\r\n\xFF\x9A\xE9\r\n",
         "OSLO,1\r\nz\xDCRICH\r\n\x9F\x8A\xC9\r\n", ""},
        {"one changed, one added", "a\r\nB2\r\nc\r\nd\r\n", "a\r\nb\r\nc\r\n", "B2\r\nd\r\n"},
        {"one deleted", "a\r\nc\r\n", "a\r\nb\r\nc\r\n", ""},
        {"doubled line listed once", "a\r\na\r\nb\r\n", "a\r\nb\r\n", "a\r\n"},
        {"first equal line cancelled", "A\r\nb\r\na\r\n", "a\r\n", "b\r\na\r\n"},
        {"each copy line cancels one", "a\r\na\r\na\r\n", "a\r\na\r\n", "a\r\n"},
        {"trailing blank counts", "a \r\nb\r\n", "a\r\nb\r\n", "a \r\n"},
        {"no case pair",
         "\xD7\r\n\xDF\r\nStra\xDF"
         "e\r\n",
         "\xF7\r\n\xDF\r\nSTRASSE\r\n",
         "\xD7\r\nStra\xDF"
         "e\r\n"},
        {"CR alone ends a current line", "a\rb\rc", "a\nb\n", "c\r\n"},
        {"mixed line ends", "a\r\nb\rc\nd", "", "a\r\nb\r\nc\r\nd\r\n"},
        {"LF then CR is an empty line", "a\n\rb", "", "a\r\n\r\nb\r\n"},
        {"empty lines kept", "a\r\n\r\n", "", "a\r\n\r\n"},
        {"final break adds no line", "a\r\n", "", "a\r\n"},
        {"empty current file", "", "a\r\n", ""},
        // The installation copy is read as text: a CR inside a line is dropped, not a break.
        {"CR inside a copy line", "x\ry\r\nxy\r\n", "x\ry\n", "x\r\ny\r\n"},
        {"copy line ends LF or CR LF", "a\r\nb\r\n", "a\nb\r\r\n", ""},
        {"Ctrl-Z ends the copy", "a\r\nb\r\n",
         "a\r\n\x1A"
         "b\r\n",
         "b\r\n"},
        {"Ctrl-Z is a character of the current file", "a\x1A\r\n", "a\x1A\r\n", "a\x1A\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Sources(c.Current, c.Installation);
        // An empty progress set must be accepted: the build has to run without any callbacks.
        const int n = BuildRevisionsFile(FFolder, {});
        EXPECT_EQ(Revised(), c.Revisions);
        size_t lines = 0;
        // Every expected line ends in CR LF, so counting the pairs counts the lines, empty ones
        // included: "a\r\n\r\nb\r\n" gives 3.
        for (size_t at = 0; (at = c.Revisions.find("\r\n", at)) != std::string::npos; at += 2)
            ++lines;
        EXPECT_EQ(n, static_cast<int>(lines));
        // The region index is copied byte for byte even when there are no revisions.
        EXPECT_EQ(TempHome::Read(FFolder + "MyRegions.idx"), kRegions);
    }
}

TEST_F(Revisions, ProgressCountsWholeBlocksOfTheCopy) {
    // 20 lines of 50 bytes: 1,000 bytes, 7 whole blocks of 128.
    std::string copy;
    // Each line is one letter repeated 48 times plus CR LF, with a different letter per line, so
    // no line can cancel another's twin.
    for (int i = 0; i < 20; ++i)
        copy += std::string(48, static_cast<char>('a' + i)) + "\r\n";
    ASSERT_EQ(copy.size(), 1000u);
    // The extra line stands only in the current file: it makes the result 1 but does not move the
    // maximum, which comes from the copy's size.
    Sources(copy + "new\r\n", copy);
    EXPECT_EQ(BuildRevisionsFile(FFolder, FProgress), 1);
    ASSERT_GE(FLog.size(), 3u);
    EXPECT_EQ(FLog.front(), "show 7");
    // A step is the block in which the line just read ends, counted from 1 and held at the
    // maximum. The first line ends at byte 50, in block 1, and the third at byte 150, in block 2.
    // The last lines end in block 8 and stay at 7, and a repeated position is not reported again.
    EXPECT_EQ(Steps(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(std::vector<std::string>(FLog.end() - 2, FLog.end()),
              (std::vector<std::string>{"hide", "process"}));
}

TEST_F(Revisions, ProgressOfLongLinesAndShortFiles) {
    // A 300-byte line ends in block 3; the last line ends the 400-byte file inside block 4.
    Sources("", std::string(298, 'x') + "\r\n" + std::string(100, 'y'));
    BuildRevisionsFile(FFolder, FProgress);
    EXPECT_EQ(FLog.front(), "show 3");
    // The first line ends at byte 300, in the third block, so the bar jumps straight to 3. The end
    // at byte 400 lies in the fourth, beyond the maximum of 400 / 128 = 3, and adds no step.
    EXPECT_EQ(Steps(), (std::vector<int>{3}));

    // Below one block the bar stays at 0; it is still set once.
    FLog.clear();
    Sources("", "a\r\nb\r\n");
    BuildRevisionsFile(FFolder, FProgress);
    EXPECT_EQ(FLog, (std::vector<std::string>{"show 0", "step 0", "hide", "process"}));
}

TEST_F(Revisions, ProgressOfALargeCopyMovesByThousandths) {
    // 3,000 lines of 100 bytes: 2,343 blocks, so the bar moves by at least 2 blocks a time.
    std::string copy;
    for (int i = 0; i < 3000; ++i) {
        // The number makes each line unique and the filler brings it to 98 characters, so with CR
        // LF the copy has 300,000 bytes: 2,343 whole blocks of 128.
        std::string line = std::to_string(i);
        copy += line + std::string(98 - line.size(), 'x') + "\r\n";
    }
    Sources(copy, copy);
    EXPECT_EQ(BuildRevisionsFile(FFolder, FProgress), 0);
    EXPECT_EQ(FLog.front(), "show 2343");
    const std::vector<int> steps = Steps();
    ASSERT_FALSE(steps.empty());
    // Steps of at least 2 blocks allow 1,171 of them; the 2 added leave room for the first step,
    // at 1, and for the closing one.
    EXPECT_LE(steps.size(), 2343u / 2 + 2);
    EXPECT_EQ(steps.front(), 1);
    EXPECT_EQ(steps.back(), 2343);
    // The gap before the last step is left out, because the bar must end on 2343 however near the
    // previous step was.
    for (size_t i = 1; i + 1 < steps.size(); ++i)
        EXPECT_GE(steps[i] - steps[i - 1], 2) << i;
}

// Each case sets up one obstacle in an otherwise empty folder, and the build must throw the
// matching error and leave no output or temporary file behind.
TEST_F(Revisions, FailuresWriteNothing) {
    struct FailureCase {
        const char* Name;
        std::function<void()> Arrange;
        std::function<void(const Exception&, const std::string& folder)> Check;
    };
    const FailureCase cases[] = {
        {"current file missing", [this] { FHome.Write("prog/bak/Norvanta.csv", "a\r\n"); },
         [](const Exception& e, const std::string& folder) {
             // A fatal assertion inside this lambda leaves only the lambda, so the loop still
             // checks the folder and goes on to the next case.
             ASSERT_NE(dynamic_cast<const EFOpenError*>(&e), nullptr);
             EXPECT_EQ(e.Message(), "Cannot open file \"" + folder + "Norvanta.csv\". " +
                                        SysErrorMessage(ENOENT));
         }},
        {"installation copy missing",
         [this] {
             FHome.Write("prog/Norvanta.csv", "a\r\n");
             // The folder has to exist here, so that the missing file gives code 2 and not the
             // code 3 of a missing folder.
             fs::create_directories(FFolder + "bak");
         },
         [](const Exception& e, const std::string&) {
             auto* io = dynamic_cast<const EInOutError*>(&e);
             ASSERT_NE(io, nullptr);
             EXPECT_EQ(io->ErrorCode(), 2);
             EXPECT_EQ(e.Message(), "File not found");
         }},
        // A missing folder on the way is a bad path, not a missing file.
        {"bak folder missing", [this] { FHome.Write("prog/Norvanta.csv", "a\r\n"); },
         [](const Exception& e, const std::string&) {
             auto* io = dynamic_cast<const EInOutError*>(&e);
             ASSERT_NE(io, nullptr);
             EXPECT_EQ(io->ErrorCode(), 3);
             EXPECT_EQ(e.Message(), "Invalid filename");
         }},
        {"installation copy is a folder",
         [this] {
             FHome.Write("prog/Norvanta.csv", "a\r\n");
             fs::create_directories(FFolder + "bak/Norvanta.csv");
         },
         [](const Exception& e, const std::string&) {
             auto* io = dynamic_cast<const EInOutError*>(&e);
             ASSERT_NE(io, nullptr);
             EXPECT_EQ(e.Message(), "File access denied");
         }},
        {"revisions file cannot be created",
         [this] {
             Sources("a\r\nnew\r\n", "a\r\n");
             // A folder under the output's name blocks its creation even for root, which file
             // permissions would not stop.
             fs::create_directories(FFolder + "MyLocations.csv");
         },
         [](const Exception& e, const std::string& folder) {
             ASSERT_NE(dynamic_cast<const EFCreateError*>(&e), nullptr);
             EXPECT_EQ(e.Message(), "Cannot create file \"" + folder + "MyLocations.csv\". " +
                                        SysErrorMessage(EISDIR));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Starts each case from nothing, or a file left by the case before could supply the one
        // that should be missing.
        fs::remove_all(FFolder);
        fs::create_directories(FFolder);
        // Present in every case, so that a missing region index cannot be the cause of the error.
        FHome.Write("prog/Regions.idx", kRegions);
        c.Arrange();
        try {
            BuildRevisionsFile(FFolder, {});
            // Not fatal, so the folder is still examined when the expected error does not come.
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            c.Check(e, FFolder);
        }
        std::vector<std::string> written = Written();
        std::erase(written, "MyLocations.csv"); // the folder the last case put in the way
        // MyRegions.idx would show up here too: a build that fails on the revisions must not leave
        // the region index copy either.
        EXPECT_EQ(written, std::vector<std::string>{});
    }
}

TEST_F(Revisions, FailureKeepsTheEarlierRevisionsFile) {
    FHome.Write("prog/Norvanta.csv", "a\r\n");
    FHome.Write("prog/MyLocations.csv", "earlier\r\n");
    // There is no copy in bak, so the build has to fail before it touches the earlier output.
    EXPECT_THROW(BuildRevisionsFile(FFolder, {}), EInOutError);
    EXPECT_EQ(Revised(), "earlier\r\n");
}

TEST_F(Revisions, ARegionIndexThatCannotBeCopiedIsReportedAndNoStaleCopyStays) {
    FHome.Write("prog/Norvanta.csv", "a\r\nb\r\n");
    FHome.Write("prog/bak/Norvanta.csv", "a\r\n");
    // An earlier run's MyRegions.idx must not be mailed as this one.
    FHome.Write("prog/MyRegions.idx", "[+All]\r\nOld=1\r\n");
    try {
        BuildRevisionsFile(FFolder, {});
        ADD_FAILURE() << "a missing region index went unreported";
    } catch (const EInOutError& e) {
        // The report carries the path under the message, since "File not found" alone would not
        // say which of the input files is meant.
        EXPECT_EQ(ErrorReportText(e), "File not found.\n" + FFolder + "Regions.idx");
    }
    EXPECT_FALSE(Exists("MyRegions.idx"));

    // A region index that is there but cannot be written as MyRegions.idx (a folder in its way).
    FHome.Write("prog/Regions.idx", kRegions);
    // The folder has something in it because an empty one could be deleted like a stale file, and
    // would then no longer be in the way.
    fs::create_directories(FFolder + "MyRegions.idx/inside");
    try {
        BuildRevisionsFile(FFolder, {});
        ADD_FAILURE() << "a failed copy went unreported";
    } catch (const EFCreateError& e) {
        EXPECT_EQ(e.Message(), "Cannot create file \"" + FFolder + "MyRegions.idx\". " +
                                   SysErrorMessage(EISDIR));
    }
}

// The Post action against a recording mail system.
class Post : public Revisions {
protected:
    // Declared before FMapi, which is constructed with it. It keeps each message sent, so
    // Messages[0] is the first since the test began, and its Code is the answer it gives to a
    // send.
    RecordingSender FSender;
    TMapiControl FMapi{FSender};
    TPostSettings FSettings{FFolder, "Jo Smith", "Caf\xE9 S\xE0rl", "jo@sender.test",
                            "maker@receiver.test"};
    // Filled by both the status callback and the mail error handler, in the order they run; FLog
    // gets only the callback's texts.
    std::vector<std::string> FStatus;
    std::vector<int32_t> FErrors;
    int FAborts = 0;

    void SetUp() override {
        // Stands in for the window, which is the one to put a send error on the status line.
        FMapi.OnMapiError = [this](TMapiControl&, int32_t code) {
            FErrors.push_back(code);
            FStatus.push_back("Error sending email...");
        };
    }
    // Can be run repeatedly in one test: the mail control, the settings and the logs carry over
    // unless the test clears them.
    TPostOutcome Run() {
        return PostRevisions(FMapi, FSettings, FProgress, [this](const std::string& text) {
            FStatus.push_back(text);
            FLog.push_back("status " + text);
        });
    }
};

TEST_F(Post, NoChangesSendsNothing) {
    // The copy is equal, equal but for case, or has one line more. None of these gives a revision,
    // since a deleted line is not reported.
    for (const char* installation : {"a\r\nb\r\n", "A\r\nB\r\n", "a\r\nb\r\nc\r\n"}) {
        SCOPED_TRACE(installation);
        FStatus.clear();
        Sources("a\r\nb\r\n", installation);
        Run();
        EXPECT_EQ(FStatus, (std::vector<std::string>{"Building database revisions file...",
                                                     "You have not yet made any changes..."}));
        EXPECT_TRUE(FSender.Messages.empty());
        // The output is written even without changes, as an empty file; only the mail is left out.
        EXPECT_TRUE(Exists("MyLocations.csv"));
        EXPECT_EQ(Revised(), "");
        EXPECT_EQ(TempHome::Read(FFolder + "MyRegions.idx"), kRegions);
    }
}

TEST_F(Post, RevisionsAreMailedToTheMaker) {
    Sources("a\r\nB2\r\nc\r\nd\r\n", "a\r\nb\r\nc\r\n");
    // Whatever the component held before is replaced.
    FMapi.ShowDialog = true;
    FMapi.Recipients = {"old@example.org"};
    FMapi.AttachedFiles = {"/old"};
    Run();
    ASSERT_EQ(FSender.Messages.size(), 1u);
    const MapiMessage& sent = FSender.Messages[0];
    // ShowDialog was true before the run, so a flag value of 0 shows that the action turned the
    // dialog off.
    EXPECT_EQ(FSender.Flags[0], 0u);
    ASSERT_EQ(sent.lpRecips.size(), 1u);
    EXPECT_EQ(sent.lpRecips[0].ulRecipClass, MAPI_TO);
    EXPECT_EQ(sent.lpRecips[0].lpszAddress, "SMTP:maker@receiver.test");
    EXPECT_EQ(sent.lpszSubject, "Norvanta Database");
    // The owner, organisation and address follow the request on lines of their own, with their
    // bytes unchanged and no break after the last.
    EXPECT_EQ(sent.lpszNoteText, "Please update the norvanta database to include my revisions\r\n"
                                 "Jo Smith\r\nCaf\xE9 S\xE0rl\r\njo@sender.test");
    ASSERT_EQ(sent.lpFiles.size(), 2u);
    EXPECT_EQ(sent.lpFiles[0].lpszPathName, FFolder + "MyRegions.idx");
    EXPECT_EQ(sent.lpFiles[0].lpszFileName, "MyRegions.idx");
    EXPECT_EQ(sent.lpFiles[1].lpszPathName, FFolder + "MyLocations.csv");
    EXPECT_EQ(sent.lpFiles[1].lpszFileName, "MyLocations.csv");
    EXPECT_EQ(Revised(), "B2\r\nd\r\n");
    // The user's address appears in the note text only and is not set as the sender.
    EXPECT_TRUE(sent.lpOriginator.lpszAddress.empty());
    // Success is said on the status line.
    EXPECT_EQ(FStatus, (std::vector<std::string>{"Building database revisions file...",
                                                 "Revisions sent to maker@receiver.test..."}));
    // The window repaints after the status is set and again when the file is written.
    EXPECT_EQ(FLog, (std::vector<std::string>{"status Building database revisions file...",
                                              "process", "show 0", "step 0", "hide", "process",
                                              "status Revisions sent to maker@receiver.test..."}));
}

TEST_F(Post, EmptyOwnerOrganisationAndAddress) {
    Sources("new\r\n", "");
    FSettings.OwnerName = FSettings.OrganisationName = FSettings.UserMailAddress = "";
    Run();
    ASSERT_EQ(FSender.Messages.size(), 1u);
    // Empty fields keep their lines: three CR LF pairs remain, one after the request and one after
    // each of the first two fields.
    EXPECT_EQ(FSender.Messages[0].lpszNoteText,
              "Please update the norvanta database to include my revisions\r\n\r\n\r\n");
}

TEST_F(Post, SendOutcomes) {
    Sources("new\r\n", "");
    // Set before the runs, because the action must still call this handler and leave it in place
    // afterwards.
    FMapi.OnUserAbort = [this](TMapiControl&) { ++FAborts; };

    FSender.Code = 3;
    EXPECT_EQ(Run(), TPostOutcome::SendFailed);
    EXPECT_EQ(FErrors, std::vector<int32_t>{3});
    EXPECT_EQ(FStatus.back(), "Error sending email...");

    // No mail system gives code 1: the abort event, never the error handler; the status line
    // says where the revisions are, and the caller's own abort handler still runs.
    FStatus.clear();
    FSender.Code = MAPI_USER_ABORT;
    EXPECT_EQ(Run(), TPostOutcome::NoMailSystem);
    EXPECT_EQ(FAborts, 1);
    // FErrors is not cleared between the runs, so the single 3 from the first one proves that the
    // abort did not reach the error handler.
    EXPECT_EQ(FErrors, std::vector<int32_t>{3});
    EXPECT_EQ(FStatus, (std::vector<std::string>{
                           "Building database revisions file...",
                           "Revisions written to MyLocations.csv and MyRegions.idx..."}));
    EXPECT_EQ(NoMailSystemMessage(FSettings),
              "No mail system could send your revisions. They were written to MyLocations.csv "
              "and MyRegions.idx in the program folder\n" +
                  FFolder + "\nPlease send these two files to maker@receiver.test.");

    // The component's events are the caller's again after the send.
    FSender.Code = 0;
    EXPECT_EQ(Run(), TPostOutcome::Sent);
    ASSERT_TRUE(FMapi.OnUserAbort);
    // Called by hand to show that the handler left in place is the test's own: the count goes from
    // 1 to 2, although this send succeeded.
    FMapi.OnUserAbort(FMapi);
    EXPECT_EQ(FAborts, 2);
    EXPECT_FALSE(FMapi.OnSuccess);
}

TEST_F(Post, FailureMailsNothing) {
    FHome.Write("prog/Norvanta.csv", "new\r\n");
    // The copy in bak is missing, so the error leaves the action as an exception. The status stays
    // at its first text, and reporting the failure is left to the caller.
    EXPECT_THROW(Run(), EInOutError);
    EXPECT_TRUE(FSender.Messages.empty());
    EXPECT_EQ(FStatus, std::vector<std::string>{"Building database revisions file..."});
}

} // namespace
