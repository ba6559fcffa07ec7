#include "suite/SysInfo.h"

#include "StartupTestSupport.h"
#include "TempHome.h"
#include "base/Errors.h"

#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace norvanta;

namespace {

// ---------------------------------------------------------------- address check

TEST(IsAtomChar, EveryCode) {
    for (int c = 0; c < 256; ++c) {
        bool expected = (c >= 33 && c <= 126 && !std::strchr("\"(),./:;<>@[]\\", c)) || c >= 128;
        EXPECT_EQ(IsAtomChar(static_cast<unsigned char>(c)), expected) << c;
    }
}

struct AddressCase {
    const char* row; // the state and the character the case exercises
    std::string text;
    bool valid;
};

// Each case drives the machine into one state and feeds it one kind of character; the rest of the
// text either completes a valid address or shows that the scan stopped.
const std::vector<AddressCase> StateTableCases = {
    {"Start, atom character", "a@b.c", true},
    {"Start, atom character 128-255", "\xE9@b.c", true},
    {"Start, double quote", "\"a\"@b.c", true},
    {"Start, full stop", ".a@b.c", false},
    {"Start, at sign", "@b.c", false},
    {"Start, space", " a@b.c", false},
    {"Start, parenthesis", "(a@b.c", false},
    {"Atom, at sign", "ab@c.d", true},
    {"Atom, full stop", "a.b@c.d", true},
    {"Atom, atom character", "a#$%&'*+-=?^_`{|}~!0Z\xFF@c.d", true},
    {"Atom, double quote", "a\"b\"@c.d", false},
    {"Atom, space", "a b@c.d", false},
    {"Atom, comma", "a,b@c.d", false},
    {"Atom, DEL", "a\x7F@c.d", false},
    {"Atom, control", std::string("a\x01@c.d"), false},
    {"Quoted, backslash", "\"a\\\"b\"@c.d", true},
    {"Quoted, double quote", "\"a\"@c.d", true},
    {"Quoted, carriage return", "\"a\rb\"@c.d", false},
    {"Quoted, any other", "\"a @(b),;<>[]\"@c.d", true},
    {"Quoted, line feed", "\"a\nb\"@c.d", true},
    {"Quoted, control and high", std::string("\"\x01\xFF\x7F\"@c.d"), true},
    {"Quoted, unterminated", "\"a@c.d", false},
    {"Escaped, carriage return", "\"\\\r\"@c.d", true},
    {"Escaped, backslash", "\"\\\\\"@c.d", true},
    {"Escaped, double quote then no end", "\"\\\"@c.d", false},
    {"QuoteClosed, at sign", "\"a\"@b.c", true},
    {"QuoteClosed, full stop", "\"a\".b@c.d", true},
    {"QuoteClosed, atom character", "\"a\"b@c.d", false},
    {"QuoteClosed, double quote", "\"a\"\"b\"@c.d", false},
    {"LocalDot, atom character", "a.b@c.d", true},
    {"LocalDot, double quote", "a.\"b c\"@d.e", true},
    {"LocalDot, full stop", "a..b@c.d", false},
    {"LocalDot, at sign", "a.@c.d", false},
    {"LabelStart, letter", "a@b.c", true},
    {"LabelStart, digit", "a@1b.c", false},
    {"LabelStart, hyphen", "a@-b.c", false},
    {"LabelStart, full stop", "a@b..c", false},
    {"LabelStart, character 128-255", "a@\xE9.c", false},
    {"LabelStart, at end", "a@", false},
    {"Label, full stop", "a@b.c.d", true},
    {"Label, hyphen", "a@b-c.d", true},
    {"Label, letter or digit", "a@bZ9.d2", true},
    {"Label, underscore", "a@b_c.d", false},
    {"Label, character 128-255", "a@b\xE9.c", false},
    {"Label, at sign", "a@b.c@d.e", false},
    {"Hyphen, hyphen", "a@b--c.d", true},
    {"Hyphen, letter or digit", "a@b-1.c", true},
    {"Hyphen, full stop", "a@b-.c", false},
    {"Hyphen, at end", "a@b.c-", false},
};

const std::vector<AddressCase> EndCases = {
    {"empty text", "", false},
    {"ends in Atom", "a", false},
    {"ends in QuoteClosed", "\"a\"", false},
    {"ends in LocalDot", "a.", false},
    {"ends in LabelStart", "a@b.", false},
    {"ends in Label without a domain dot", "a@b", false},
    {"label ends in a digit", "a@b1.c2", true},
    {"quoted local part with an escaped quote", "\"John \\\"Q\\\" @ home\"@b.c", true},
};

TEST(IsValidEmailAddress, EveryRowOfTheStateTable) {
    for (const auto& c : StateTableCases)
        EXPECT_EQ(IsValidEmailAddress(c.text), c.valid) << c.row;
}

TEST(IsValidEmailAddress, FinalStateAndDomainDots) {
    for (const auto& c : EndCases)
        EXPECT_EQ(IsValidEmailAddress(c.text), c.valid) << c.row;
}

// ---------------------------------------------------------------- registry lookups

const char* const NtKey = "Software\\Microsoft\\Windows NT\\CurrentVersion";
const char* const WinKey = "Software\\Microsoft\\Windows\\CurrentVersion";
const char* const AccountsKey = "Software\\Microsoft\\Internet Account Manager";
const char* const AccountKey = "Software\\Microsoft\\Internet Account Manager\\accounts\\Mail 1";

class RegisteredUserTest : public ::testing::Test {
protected:
    void Set(const char* key, const char* name, const char* value) {
        RegWriteString(RootKey::LocalMachine, key, name, value);
    }
    std::pair<std::string, std::string> Get() {
        std::string owner = "stale", organisation = "stale";
        GetRegisteredUser(owner, organisation);
        return {owner, organisation};
    }
    using Pair = std::pair<std::string, std::string>;

    TempHome FHome;
};

TEST_F(RegisteredUserTest, NothingFound) {
    EXPECT_EQ(Get(), Pair("", ""));
    RegCreateKey(RootKey::LocalMachine, NtKey);
    RegCreateKey(RootKey::LocalMachine, WinKey);
    EXPECT_EQ(Get(), Pair("", ""));
}

TEST_F(RegisteredUserTest, WindowsNtKeyFirst) {
    Set(NtKey, "RegisteredOwner", "Ann");
    Set(NtKey, "RegisteredOrganization", "Ann Ltd");
    Set(WinKey, "RegisteredOwner", "Bob");
    Set(WinKey, "RegisteredOrganization", "Bob Ltd");
    EXPECT_EQ(Get(), Pair("Ann", "Ann Ltd"));
}

TEST_F(RegisteredUserTest, EachValueFromItsOwnKey) {
    Set(NtKey, "RegisteredOwner", "Ann");
    Set(WinKey, "RegisteredOwner", "Bob");
    Set(WinKey, "RegisteredOrganization", "Bob Ltd");
    EXPECT_EQ(Get(), Pair("Ann", "Bob Ltd"));
}

TEST_F(RegisteredUserTest, EmptyValuesFallBackToTheWindowsKey) {
    Set(NtKey, "RegisteredOwner", "");
    Set(NtKey, "RegisteredOrganization", "Ann Ltd");
    Set(WinKey, "RegisteredOwner", "Bob");
    Set(WinKey, "RegisteredOrganization", "Bob Ltd");
    EXPECT_EQ(Get(), Pair("Bob", "Ann Ltd"));
}

TEST_F(RegisteredUserTest, OnlyTheWindowsKey) {
    Set(WinKey, "RegisteredOwner", "Bob");
    EXPECT_EQ(Get(), Pair("Bob", ""));
}

TEST_F(RegisteredUserTest, ValueOfAnotherTypeIsRaised) {
    Set(NtKey, "RegisteredOwner", "Ann");
    RegWriteInteger(RootKey::LocalMachine, WinKey, "RegisteredOrganization", 5);
    std::string owner, organisation;
    try {
        GetRegisteredUser(owner, organisation);
        FAIL() << "no exception";
    } catch (const ERegistryException& e) {
        EXPECT_EQ(e.Message(), "Invalid data type for 'RegisteredOrganization'");
    }
}

TEST_F(RegisteredUserTest, KeysRefusedFullAccessAreNotRead) {
    Set(NtKey, "RegisteredOwner", "Ann");
    Set(WinKey, "RegisteredOrganization", "Bob Ltd");
    std::filesystem::permissions(HiveFile(RootKey::LocalMachine),
                                 std::filesystem::perms::owner_read);
    EXPECT_EQ(Get(), Pair("", ""));
}

class MailAddressTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegWriteString(RootKey::CurrentUser, AccountsKey, "default mail account", "Mail 1");
    }
    void Set(const char* name, const char* value) {
        RegWriteString(RootKey::CurrentUser, AccountKey, name, value);
    }

    TempHome FHome;
};

TEST_F(MailAddressTest, NoAccountGivesEmptyText) {
    RegWriteString(RootKey::CurrentUser, AccountsKey, "default mail account", "");
    Set("SMTP Email Address", "ann@example.com");
    EXPECT_EQ(GetDefaultMailAddress(), "");
    // A named account without its key.
    RegWriteString(RootKey::CurrentUser, AccountsKey, "default mail account", "Mail 2");
    EXPECT_EQ(GetDefaultMailAddress(), "");
}

TEST(MailAddress, NoAccountManagerKey) {
    TempHome home;
    EXPECT_EQ(GetDefaultMailAddress(), "");
}

TEST_F(MailAddressTest, FirstValidOfTheFiveValuesInOrder) {
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, const char*>> values;
        const char* expected;
    };
    for (const Case& c : std::vector<Case>{
             {"SMTP first",
              {{"SMTP Email Address", "smtp@a.b"},
               {"SMTP Reply To Email Address", "reply@a.b"},
               {"POP3 Email Address", "pop@a.b"},
               {"POP3 Reply To Email Address", "popreply@a.b"},
               {"POP3 User Name", "user@a.b"}},
              "smtp@a.b"},
             {"invalid SMTP, no reply-to, valid POP3",
              {{"SMTP Email Address", "not an address"}, {"POP3 Email Address", "pop@a.b"}},
              "pop@a.b"},
             {"reply-to second",
              {{"SMTP Email Address", ""}, {"SMTP Reply To Email Address", "reply@a.b"}},
              "reply@a.b"},
             {"POP3 reply-to fourth",
              {{"POP3 Email Address", "pop@nodot"}, {"POP3 Reply To Email Address", "pr@a.b"}},
              "pr@a.b"},
             {"only the user name", {{"POP3 User Name", "user@a.b"}}, "user@a.b"},
             {"none valid",
              {{"SMTP Email Address", "a@"},
               {"SMTP Reply To Email Address", "@b.c"},
               {"POP3 Email Address", "a@1.c"},
               {"POP3 Reply To Email Address", "a@b."},
               {"POP3 User Name", "ann"}},
              ""},
         }) {
        TempHome home;
        SetUp();
        for (const auto& [name, value] : c.values)
            Set(name, value);
        EXPECT_EQ(GetDefaultMailAddress(), c.expected) << c.name;
    }
}

TEST_F(MailAddressTest, ValueOfAnotherTypeIsRaisedUnlessAnEarlierOneWasTaken) {
    Set("SMTP Email Address", "smtp@a.b");
    RegWriteInteger(RootKey::CurrentUser, AccountKey, "POP3 Email Address", 1);
    EXPECT_EQ(GetDefaultMailAddress(), "smtp@a.b");

    Set("SMTP Email Address", "bad");
    try {
        GetDefaultMailAddress();
        FAIL() << "no exception";
    } catch (const ERegistryException& e) {
        EXPECT_EQ(e.Message(), "Invalid data type for 'POP3 Email Address'");
    }
}

// ---------------------------------------------------------------- file search

class FindFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* file :
             {"b.txt", "a.txt", "c.dat", "noext", ".hidden.txt", "sub2/x.txt", "sub1/y.txt",
              "sub1/deeper/z.txt", ".hid/h.txt", ".hid/inner/i.txt", "empty/.keep"})
            FHome.Write("tree/" + std::string(file), "x");
        ::mkfifo(Tree("fifo.txt").c_str(), 0600);
        std::filesystem::create_directory_symlink(Tree(""), Tree("loop"));
        std::filesystem::create_directory_symlink("..", Tree("sub1/up.txt"));
        std::filesystem::create_symlink(Tree("a.txt"), Tree("sub2/link.txt"));
    }
    std::string Tree(const std::string& relative) const {
        return relative.empty() ? FHome.Path("tree") : FHome.Path("tree/" + relative);
    }
    TStrings Find(const std::string& folder, const std::string& mask, bool recurse) const {
        TStrings list;
        FindFiles(folder, mask, list, nullptr, recurse);
        return list;
    }

    TempHome FHome;
};

TEST_F(FindFilesTest, OwnMatchesFirstThenSubfoldersDepthFirst) {
    // Hidden and system files are listed; hidden folders and links to folders are not entered.
    EXPECT_EQ(Find(Tree(""), "*.txt", true),
              (TStrings{Tree(".hidden.txt"), Tree("a.txt"), Tree("b.txt"), Tree("fifo.txt"),
                        Tree("sub1/y.txt"), Tree("sub1/deeper/z.txt"), Tree("sub2/link.txt"),
                        Tree("sub2/x.txt")}));
}

TEST_F(FindFilesTest, WithoutRecursionOnlyTheFolderItself) {
    EXPECT_EQ(Find(Tree(""), "*.txt", false),
              (TStrings{Tree(".hidden.txt"), Tree("a.txt"), Tree("b.txt"), Tree("fifo.txt")}));
}

TEST_F(FindFilesTest, AHiddenStartingFolderIsSearched) {
    EXPECT_EQ(Find(Tree(".hid"), "*.txt", true),
              (TStrings{Tree(".hid/h.txt"), Tree(".hid/inner/i.txt")}));
}

TEST_F(FindFilesTest, TrailingSeparatorGivesSinglySeparatedPaths) {
    EXPECT_EQ(Find(Tree("") + "/", "y.txt", true), (TStrings{Tree("sub1/y.txt")}));
}

TEST_F(FindFilesTest, Masks) {
    struct Case {
        const char* mask;
        TStrings names;
    };
    for (const Case& c : std::vector<Case>{
             {"a.txt", {"a.txt"}},
             {"A.TXT", {}},
             {"?.txt", {"a.txt", "b.txt"}},
             {"*.dat", {"c.dat"}},
             {"*t", {".hidden.txt", "a.txt", "b.txt", "c.dat", "fifo.txt", "noext"}},
             {"*", {".hidden.txt", "a.txt", "b.txt", "c.dat", "fifo.txt", "noext"}},
             {"*.*", {".hidden.txt", "a.txt", "b.txt", "c.dat", "fifo.txt", "noext"}},
             {"*i*o*", {"fifo.txt"}},
             {"no", {}},
         }) {
        TStrings expected;
        for (const auto& name : c.names)
            expected.push_back(Tree(name));
        EXPECT_EQ(Find(Tree(""), c.mask, false), expected) << c.mask;
    }
}

TEST_F(FindFilesTest, NotifyBeforeEachFolderIsListed) {
    TStrings list{"kept"};
    std::vector<std::pair<std::string, size_t>> calls;
    FindFiles(
        Tree("") + "/", "*.txt", list,
        [&](const std::string& folder) {
            calls.push_back({folder, list.size()});
        },
        true);
    EXPECT_EQ(list.front(), "kept");
    EXPECT_EQ(calls, (std::vector<std::pair<std::string, size_t>>{{Tree("") + "/", 1},
                                                                  {Tree("empty"), 5},
                                                                  {Tree("sub1"), 5},
                                                                  {Tree("sub1/deeper"), 6},
                                                                  {Tree("sub2"), 7}}));
}

TEST_F(FindFilesTest, EmptyOrMissingFolder) {
    int calls = 0;
    TStrings list;
    FindFiles(
        "", "*", list, [&](const std::string&) { ++calls; }, true);
    EXPECT_EQ(calls, 0);
    FindFiles(
        Tree("missing"), "*", list, [&](const std::string&) { ++calls; }, true);
    EXPECT_EQ(calls, 1);
    FindFiles(Tree("empty"), "*.txt", list, nullptr, true);
    EXPECT_TRUE(list.empty());
}

} // namespace
