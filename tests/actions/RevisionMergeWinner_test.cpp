// The winner rule of a merge: which of a place's changed lines is taken, when the master's line
// stays, and when the place is a conflict.
#include "actions/RevisionMergeWinner.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

using namespace norvanta;

namespace {

// Runs ChooseWinner over a table of rows, each holding the inputs of one merge decision and the
// answer expected. The instantiation at the end feeds the rows to WinnerRule, so the single test
// body runs once per row as a test of its own. That body compares the verdict first, and the index
// of the line taken only when a revision wins. The stream operator puts a row's description into
// the test output.
struct TWinnerCase {
    const char* What;
    // The views point into string literals, or at kPreferMaster, so the copies of a row that
    // GoogleTest keeps stay valid.
    std::vector<std::string_view> Revisions; // the revision of each changed line, in order
    // Agreement is an input of the rule: it is stated by the row and not worked out from
    // Revisions, which holds file names and no line contents.
    bool Agree;
    bool MakerChanged;
    std::string_view Prefer;
    TMergeVerdict Verdict;
    // A zero-based index into Revisions. Rows with another verdict carry 0 as filler, and the test
    // does not look at it.
    size_t Line; // the line taken, for TMergeVerdict::Revision
};

// Must stay in the namespace of TWinnerCase, where GoogleTest's printer finds it by argument
// lookup; without it a failing row is shown as raw bytes.
std::ostream& operator<<(std::ostream& out, const TWinnerCase& c) {
    return out << c.What;
}

class WinnerRule : public testing::TestWithParam<TWinnerCase> {};

TEST_P(WinnerRule, SettlesThePlace) {
    const TWinnerCase& c = GetParam();
    const TMergeChoice choice = ChooseWinner(c.Revisions, c.Agree, c.MakerChanged, c.Prefer);
    EXPECT_EQ(choice.Verdict, c.Verdict);
    // Keeps the filler index of Master and Conflict rows from becoming a promise about what
    // ChooseWinner leaves in Line.
    if (c.Verdict == TMergeVerdict::Revision) {
        EXPECT_EQ(choice.Line, c.Line);
    }
}

constexpr auto kRevision = TMergeVerdict::Revision;
constexpr auto kMaster = TMergeVerdict::Master;
constexpr auto kConflict = TMergeVerdict::Conflict;

INSTANTIATE_TEST_SUITE_P(
    Cases, WinnerRule,
    testing::Values(
        TWinnerCase{"one line is taken", {"a.csv"}, true, false, "", kRevision, 0},
        TWinnerCase{
            "lines that agree give the first", {"a.csv", "b.csv"}, true, false, "", kRevision, 0},
        TWinnerCase{"a preference does not matter to lines that agree",
                    {"a.csv", "b.csv"},
                    true,
                    false,
                    "b.csv",
                    kRevision,
                    0},
        TWinnerCase{"lines that disagree are a conflict",
                    {"a.csv", "b.csv"},
                    false,
                    false,
                    "",
                    kConflict,
                    0},
        TWinnerCase{"the preferred revision's line wins",
                    {"a.csv", "b.csv", "c.csv"},
                    false,
                    false,
                    "b.csv",
                    kRevision,
                    1},
        TWinnerCase{"the preferred revision's first line wins",
                    {"a.csv", "b.csv", "b.csv"},
                    false,
                    false,
                    "b.csv",
                    kRevision,
                    1},
        TWinnerCase{"a preferred revision without a line here settles nothing",
                    {"a.csv", "b.csv"},
                    false,
                    false,
                    "c.csv",
                    kConflict,
                    0},
        TWinnerCase{"preferring the master settles no disagreement of revisions",
                    {"a.csv", "b.csv"},
                    false,
                    false,
                    kPreferMaster,
                    kConflict,
                    0},
        TWinnerCase{
            "the maker's change too is a conflict", {"a.csv"}, true, true, "", kConflict, 0},
        TWinnerCase{"the maker's change too keeps the master's line when it is preferred",
                    {"a.csv"},
                    true,
                    true,
                    kPreferMaster,
                    kMaster,
                    0},
        TWinnerCase{
            "against the maker's change, agreeing lines give their first, which is not preferred",
            {"a.csv", "b.csv"},
            true,
            true,
            "b.csv",
            kConflict,
            0},
        TWinnerCase{"the maker's change too gives way to the preferred revision's line",
                    {"a.csv", "b.csv"},
                    false,
                    true,
                    "b.csv",
                    kRevision,
                    1},
        TWinnerCase{"the maker's change too stays against another revision",
                    {"a.csv"},
                    true,
                    true,
                    "b.csv",
                    kConflict,
                    0},
        TWinnerCase{
            "a place without lines is nothing to take", {}, true, false, "", kConflict, 0}));

} // namespace
