// The three settings stores through real files: the private-profile rules of TIniFile (read, write,
// read back, and every other byte of the file compared), the in-memory parse, and the
// registry-backed store over a hive in a temporary home.
#include "base/Errors.h"
#include "platform/Registry.h"
#include "suite/QvIniFiles.h"

#include "BothProcesses.h"
#include "TempHome.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace norvanta;

namespace {

class IniFileTest : public ::testing::Test {
protected:
    TempHome FHome;
    std::string Ini(const std::string& bytes) { return FHome.Write("folder/test.ini", bytes); }
};

struct ReadCase {
    const char* Name;
    std::string File;
    std::string Section;
    std::string Ident;
    std::string Expected; // "<default>" when the default comes back
};

TEST_F(IniFileTest, ReadStringFollowsTheProfileRules) {
    const std::string longValue(3000, 'v');
    const std::vector<ReadCase> cases = {
        {"plain entry", "[S]\r\nA=1\r\n", "S", "A", "1"},
        {"names ignore case", "[Sect]\r\nName=x\r\n", "sECT", "nAME", "x"},
        {"Windows-1252 case pairs", "[\xC6R\xD8]\r\n\x8A\x9F=x\r\n", "\xE6r\xF8", "\x9A\xFF", "x"},
        {"blanks around names and value", " \t[ S ] \r\n \tA \t= \t v w \t\r\n", "S", "A", "v w"},
        {"ctrl-z and form feed are blanks", "[S]\r\nA=\x1A\fv\x1A\r\n", "S", "A", "v"},
        {"no-break space kept", "[S]\r\nA=\xA0v\xA0\r\n", "S", "A", "\xA0v\xA0"},
        {"double quotes removed", "[S]\r\nA=\" v \"\r\n", "S", "A", " v "},
        {"single quotes removed", "[S]\r\nA='v'\r\n", "S", "A", "v"},
        {"mixed quotes stay", "[S]\r\nA=\"v'\r\n", "S", "A", "\"v'"},
        {"lone quote stays", "[S]\r\nA=\"\r\n", "S", "A", "\""},
        {"inner quotes stay", "[S]\r\nA=\"a\" b\r\n", "S", "A", "\"a\" b"},
        {"comment line skipped", "[S]\r\n;A=1\r\nA=2\r\n", "S", "A", "2"},
        {"indented comment skipped", "[S]\r\n  ;A=1\r\n", "S", "A", "<default>"},
        {"semicolon after value kept", "[S]\r\nA=1 ; c\r\n", "S", "A", "1 ; c"},
        {"hash is ordinary", "[S]\r\n#A=1\r\n", "S", "#A", "1"},
        {"line without = unreadable", "[S]\r\nA\r\n", "S", "A", "<default>"},
        {"second = belongs to value", "[S]\r\nA=b=c\r\n", "S", "A", "b=c"},
        {"empty value is empty text", "[S]\r\nA=\r\n", "S", "A", ""},
        {"lines before first section never read", "A=1\r\n[S]\r\n", "S", "A", "<default>"},
        {"header name runs to last ]", "[A]B]\r\nX=1\r\n", "A]B", "X", "1"},
        {"text after ] ignored", "[C] junk\r\nX=1\r\n", "C", "X", "1"},
        {"[ without ] is no header", "[S]\r\n[T\r\nX=1\r\n", "S", "X", "1"},
        {"[ without ] line with = is an entry", "[S]\r\n[T=1\r\n", "S", "[T", "1"},
        {"first of a repeated section", "[S]\r\nA=1\r\n[S]\r\nA=2\r\nB=3\r\n", "S", "A", "1"},
        {"repeated section: second never read", "[S]\r\nA=1\r\n[s]\r\nB=3\r\n", "S", "B",
         "<default>"},
        {"first of a repeated entry", "[S]\r\nA=1\r\na=2\r\n", "S", "A", "1"},
        {"byte-order mark skipped", "\xEF\xBB\xBF[S]\r\nA=1\r\n", "S", "A", "1"},
        {"LF line ends", "[S]\nA=1\nB=2\n", "S", "B", "2"},
        {"CR line ends", "[S]\rA=1\rB=2\r", "S", "B", "2"},
        {"no final line end", "[S]\r\nA=1", "S", "A", "1"},
        {"value cut to 2047", "[S]\r\nA=" + longValue + "\r\n", "S", "A",
         longValue.substr(0, 2047)},
        {"missing section", "[S]\r\nA=1\r\n", "T", "A", "<default>"},
        {"missing entry", "[S]\r\nA=1\r\n", "S", "B", "<default>"},
        {"empty file", "", "S", "A", "<default>"},
        {"given names lose blanks", "[S]\r\nA=1\r\n", " S\t", " A ", "1"},
    };
    for (const auto& c : cases) {
        TIniFile ini(Ini(c.File));
        std::string expected = c.Expected == "<default>" ? "dflt" : c.Expected;
        EXPECT_EQ(ini.ReadString(c.Section, c.Ident, "dflt"), expected) << c.Name;
        // The same bytes held in memory read alike.
        auto inMemory = TIniFile::FromBytes("mem", c.File);
        EXPECT_EQ(inMemory->ReadString(c.Section, c.Ident, "dflt"), expected) << c.Name;
    }
}

TEST_F(IniFileTest, MissingFileReadsDefaultsAndNoSections) {
    TIniFile ini(FHome.Path("nowhere/none.ini"));
    EXPECT_EQ(ini.ReadString("S", "A", "d"), "d");
    EXPECT_EQ(ini.ReadInteger("S", "A", 7), 7);
    TStrings list = {"stale"};
    ini.ReadSections(list);
    EXPECT_TRUE(list.empty());
}

TEST_F(IniFileTest, BlankNamesGiveTheDefaultWithoutLookingAtTheFile) {
    // Both "[ ]" and " =1" have empty names: had the file been read, they would have matched.
    TIniFile ini(Ini("[ ]\r\nA=1\r\n =2\r\n[S]\r\n =3\r\n"));
    EXPECT_EQ(ini.ReadString(" ", "A", "d"), "d");
    EXPECT_EQ(ini.ReadString("", "A", "d"), "d");
    EXPECT_EQ(ini.ReadString("S", "\t", "d"), "d");
    EXPECT_EQ(ini.ReadString("S", "", "d"), "d");
}

struct IntCase {
    const char* Text;
    int32_t Expected;
};
const std::vector<IntCase> kIntCases = {
    {"0x1F", 31},       {"$1F", 31},
    {"-0x1F", -31},     {"x1f", 31},
    {"0X1F", 31},       {"-15", -15},
    {"+15", 15},        {"12abc", 99},
    {"", 99},           {"0x", 99},
    {"abc", 99},        {"1 2", 99},
    {"FFFFFFFF", 99},   {"$FFFFFFFF", -1},
    {"$123456789", 99}, {"2147483647", 2147483647},
    {"2147483648", 99}, {"-2147483648", INT32_MIN},
};

TEST_F(IniFileTest, ReadIntegerAndBoolOfBothIniStores) {
    for (const auto& c : kIntCases) {
        std::string bytes = std::string("[S]\r\nN=") + c.Text + "\r\n";
        TIniFile ini(Ini(bytes));
        EXPECT_EQ(ini.ReadInteger("S", "N", 99), c.Expected) << c.Text;
        auto mem = TMemIniFile::FromBytes("mem", bytes);
        EXPECT_EQ(mem->ReadInteger("S", "N", 99), c.Expected) << c.Text;
    }
    TIniFile ini(Ini("[S]\r\nT=1\r\nF=0\r\nX=x\r\nH=0x10\r\n"));
    EXPECT_TRUE(ini.ReadBool("S", "T", false));
    EXPECT_FALSE(ini.ReadBool("S", "F", true));
    EXPECT_TRUE(ini.ReadBool("S", "X", true));
    EXPECT_FALSE(ini.ReadBool("S", "X", false));
    EXPECT_TRUE(ini.ReadBool("S", "H", false));
    EXPECT_TRUE(ini.ReadBool("S", "missing", true));
}

TEST_F(IniFileTest, ListsSectionsAndEntriesInFileOrder) {
    TIniFile ini(Ini("X=0\r\n[B]\r\nz=1\r\n;c=2\r\nnoequals\r\ny=2\r\nz=3\r\n[A]\r\nq=1\r\n"
                     "[b]\r\nw=1\r\n[ ]\r\n=5\r\n"));
    TStrings list = {"stale"};
    ini.ReadSections(list);
    EXPECT_EQ(list, (TStrings{"B", "A", "b"}));
    ini.ReadSection("b", list);
    EXPECT_EQ(list, (TStrings{"z", "y", "z"}));
    ini.ReadSection("missing", list);
    EXPECT_TRUE(list.empty());
    list = {"kept"};
    ini.ReadSection(" ", list);
    EXPECT_EQ(list, (TStrings{"kept"}));
}

TEST_F(IniFileTest, ListingStopsAtTheBufferOfTheProfileFunctions) {
    // 16,384 bytes: names with a NUL each and one NUL more; the name crossing the limit is cut.
    std::string sections, entries = "[S]\r\n";
    TStrings expected;
    size_t used = 0;
    for (int i = 0; used < 16384 + 500; ++i) {
        std::string name = "N" + std::to_string(i) + std::string(90, 'x');
        sections += "[" + name + "]\r\n";
        entries += name + "=1\r\n";
        if (used + name.size() + 1 <= 16383)
            expected.push_back(name);
        else if (used < 16382)
            expected.push_back(name.substr(0, 16382 - used));
        used += name.size() + 1;
    }
    TStrings list;
    TIniFile(Ini(sections)).ReadSections(list);
    EXPECT_EQ(list, expected);
    EXPECT_NE(expected.back().size(), expected.front().size()); // the case does cut a name
    TIniFile(Ini(entries)).ReadSection("S", list);
    EXPECT_EQ(list, expected);

    // At the exact byte: 1,638 names of 9 letters take 16,380 bytes with their NULs; one byte
    // must stay for the NUL that ends the list.
    std::string head;
    TStrings names;
    for (int i = 0; i < 1638; ++i) {
        names.push_back(std::to_string(100000000 + i));
        head += "[" + names.back() + "]\r\n";
    }
    struct Boundary {
        const char* name;
        std::string last;
        std::string listed;
    } boundaries[] = {
        {"the last name ends at byte 16,383", "AB", "AB"},
        {"one byte more: the name is cut", "ABC", "AB"},
        {"one byte less: no room for a part of the next name", "A", "A"},
    };
    for (const Boundary& b : boundaries) {
        TIniFile(Ini(head + "[" + b.last + "]\r\n[Later]\r\n")).ReadSections(list);
        TStrings want = names;
        want.push_back(b.listed);
        EXPECT_EQ(list, want) << b.name;
    }
}

struct WriteCase {
    const char* Name;
    std::string Before;
    std::string Section, Ident, Value;
    std::string After;
};

TEST_F(IniFileTest, WriteChangesOnlyWhatItMust) {
    const std::vector<WriteCase> cases = {
        {"replace value keeps the rest",
         "; head\r\n[S]\r\n  A = old ; x\r\nB=2\r\n\r\n[T]\r\nA=9\r\n", "s", "a", "new",
         "; head\r\n[S]\r\n  A =new\r\nB=2\r\n\r\n[T]\r\nA=9\r\n"},
        {"new entry after last entry", "[S]\r\nA=1\r\n; trailing comment\r\n\r\n[T]\r\n", "S", "B",
         "2", "[S]\r\nA=1\r\nB=2\r\n; trailing comment\r\n\r\n[T]\r\n"},
        {"new entry in empty section", "[S]\r\n\r\n[T]\r\nX=1\r\n", "S", "B", "2",
         "[S]\r\nB=2\r\n\r\n[T]\r\nX=1\r\n"},
        {"new section after a blank line", "[S]\r\nA=1\r\n", "T", "B", "2",
         "[S]\r\nA=1\r\n\r\n[T]\r\nB=2\r\n"},
        {"new section, file already ends blank", "[S]\r\nA=1\r\n\r\n", "T", "B", "2",
         "[S]\r\nA=1\r\n\r\n[T]\r\nB=2\r\n"},
        {"no final line end", "[S]\r\nA=1", "T", "B", "2", "[S]\r\nA=1\r\n\r\n[T]\r\nB=2\r\n"},
        {"entry into last section without final line end", "[S]\r\nA=1", "S", "B", "2",
         "[S]\r\nA=1\r\nB=2\r\n"},
        {"LF file stays LF", "[S]\nA=1\n", "S", "B", "2", "[S]\nA=1\nB=2\n"},
        {"CR file stays CR", "[S]\rA=1\r", "T", "B", "2", "[S]\rA=1\r\r[T]\rB=2\r"},
        {"first of repeated section and entry", "[S]\r\nA=1\r\nA=2\r\n[S]\r\nA=3\r\n", "S", "A",
         "x", "[S]\r\nA=x\r\nA=2\r\n[S]\r\nA=3\r\n"},
        {"lines before first section untouched", "A=1\r\n[S]\r\n", "S", "A", "2",
         "A=1\r\n[S]\r\nA=2\r\n"},
        {"byte-order mark kept", "\xEF\xBB\xBF[S]\r\nA=1\r\n", "S", "A", "2",
         "\xEF\xBB\xBF[S]\r\nA=2\r\n"},
        {"byte-order mark kept, new entry", "\xEF\xBB\xBF[S]\r\nA=1\r\n", "S", "B", "2",
         "\xEF\xBB\xBF[S]\r\nA=1\r\nB=2\r\n"},
        {"empty value", "[S]\r\nA=1\r\n", "S", "A", "", "[S]\r\nA=\r\n"},
        {"empty file gets CR LF", "", "S", "A", "1", "[S]\r\nA=1\r\n"},
        {"Windows-1252 case", "[\xC9t\xE9]\r\n\xC5=1\r\n", "\xE9T\xC9", "\xE5", "2",
         "[\xC9t\xE9]\r\n\xC5=2\r\n"},
    };
    for (const auto& c : cases) {
        std::string path = Ini(c.Before);
        TIniFile ini(path);
        ini.WriteString(c.Section, c.Ident, c.Value);
        EXPECT_EQ(TempHome::Read(path), c.After) << c.Name;
        EXPECT_EQ(ini.ReadString(c.Section, c.Ident, "d"), c.Value) << c.Name;
        // A store in memory changes its own bytes alike, and no file.
        const std::string never = FHome.Path("folder/never.ini");
        auto inMemory = TIniFile::FromBytes(never, c.Before);
        inMemory->WriteString(c.Section, c.Ident, c.Value);
        EXPECT_EQ(inMemory->Bytes(), c.After) << c.Name;
        EXPECT_EQ(inMemory->ReadString(c.Section, c.Ident, "d"), c.Value) << c.Name;
        EXPECT_FALSE(std::filesystem::exists(never)) << c.Name;
    }
}

TEST_F(IniFileTest, WriteCreatesANewFileWithCrLfAndKeepsTheModeOfAnOldOne) {
    std::string path = FHome.Path("folder/new.ini");
    std::filesystem::create_directories(FHome.Path("folder"));
    TIniFile ini(path);
    ini.WriteString("Settings", "Editor", "/usr/bin/gedit");
    ini.WriteInteger("Settings", "Count", -5);
    ini.WriteBool("Settings", "Flag", true);
    EXPECT_EQ(TempHome::Read(path),
              "[Settings]\r\nEditor=/usr/bin/gedit\r\nCount=-5\r\nFlag=1\r\n");

    ::chmod(path.c_str(), 0640);
    ini.WriteBool("Settings", "Flag", false);
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(ini.ReadString("Settings", "Flag", ""), "0");
    // No temporary file is left beside it.
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(FHome.Path("folder")))
        files += e.path().filename() != "new.ini" ? 1 : 0;
    EXPECT_EQ(files, 0);
}

// The settings file lives in the program folder, which a team's members can all write: a link
// planted there must not send the write into another member's file. The link is replaced by a
// file holding the change; what it pointed to keeps its bytes.
TEST_F(IniFileTest, AWriteReplacesASymbolicLinkNeverItsTarget) {
    std::string target = Ini("[S]\r\nA=1\r\n");
    std::string link = FHome.Path("link.ini");
    std::filesystem::create_symlink(target, link);
    TIniFile(link).WriteString("S", "A", "2");
    EXPECT_FALSE(std::filesystem::is_symlink(link));
    EXPECT_EQ(TempHome::Read(link), "[S]\r\nA=2\r\n");
    EXPECT_EQ(TempHome::Read(target), "[S]\r\nA=1\r\n");
}

TEST_F(IniFileTest, RefusedWritesRaiseAndLeaveTheFileAsItWas) {
    const std::string before = "[S]\r\nA=1\r\n";
    struct Refused {
        const char* Name;
        std::string Section, Ident, Value;
    };
    const std::vector<Refused> cases = {
        {"LF in value", "S", "A", "a\nb"},
        {"CR in value", "S", "A", "a\rb"},
        {"NUL in value", "S", "A", std::string("a\0b", 3)},
        {"LF in name", "S", "A\nB", "1"},
        {"CR in section", "S\r", "A", "1"},
        {"NUL in section", std::string("S\0", 2), "A", "1"},
        {"blank section", " ", "A", "1"},
        {"blank name", "S", "", "1"},
        {"= in name", "S", "A=B", "1"},
        {"name like a comment", "S", ";A", "1"},
        {"name like a header", "S", "[A]", "1"},
    };
    std::string path = Ini(before);
    for (const auto& c : cases) {
        try {
            TIniFile(path).WriteString(c.Section, c.Ident, c.Value);
            ADD_FAILURE() << c.Name << ": no exception";
        } catch (const EIniFileException& e) {
            EXPECT_EQ(e.Message(), "Unable to write to " + path) << c.Name;
        }
        EXPECT_EQ(TempHome::Read(path), before) << c.Name;
    }
    std::string missing = FHome.Path("no/such/folder/x.ini");
    EXPECT_THROW(TIniFile(missing).WriteString("S", "A", "1"), EIniFileException);
}

TEST_F(IniFileTest, WriteToAReadOnlyFolderIsRefused) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes anywhere";
    std::string path = Ini("[S]\r\nA=1\r\n");
    ::chmod(FHome.Path("folder").c_str(), 0555);
    EXPECT_THROW(TIniFile(path).WriteString("S", "A", "2"), EIniFileException);
    ::chmod(FHome.Path("folder").c_str(), 0755);
    EXPECT_EQ(TempHome::Read(path), "[S]\r\nA=1\r\n");
}

TEST_F(IniFileTest, TwoProcessesWritingAtOnceLoseNothing) {
    std::string path = Ini("; shared\r\n");
    const int perProcess = 60;
    ASSERT_TRUE(RunInBothProcesses([&](bool child) {
        TIniFile ini(path);
        for (int i = 0; i < perProcess; ++i)
            ini.WriteInteger(child ? "P1" : "P0", "K" + std::to_string(i), i);
        return true;
    }));
    TIniFile ini(path);
    for (const char* section : {"P0", "P1"}) {
        TStrings names;
        ini.ReadSection(section, names);
        EXPECT_EQ(names.size(), static_cast<size_t>(perProcess)) << section;
        for (int i = 0; i < perProcess; ++i)
            EXPECT_EQ(ini.ReadInteger(section, "K" + std::to_string(i), -1), i) << section;
    }
}

// ---------------------------------------------------------------------------------------------

TEST(MemIniFileTest, ParsesByItsOwnRules) {
    auto mem = TMemIniFile::FromBytes(
        "mem", "x=1\r\n [ Sect ] \r\nA=1\r\n; comment\r\n\r\n  a = 2 \r\nloose line\rB=\"q\"\n"
               "[Other]\r\nZ=9\r\n[SECT]\r\nC=3\r\n[]\r\nE=5");
    TStrings list;
    mem->ReadSections(list);
    EXPECT_EQ(list, (TStrings{"Sect", "Other", "SECT", ""}));
    // The last occurrence of a section name is the one found.
    mem->ReadSection("sect", list);
    EXPECT_EQ(list, (TStrings{"C"}));
    EXPECT_EQ(mem->ReadInteger("Sect", "A", 0), 0);
    EXPECT_EQ(mem->ReadInteger("SECT", "C", 0), 3);
    EXPECT_EQ(mem->ReadString("", "E", "d"), "5");
    EXPECT_EQ(mem->ReadString("Other", "x", "d"), "d");

    auto one = TMemIniFile::FromBytes("m", "[S]\r\nA=1\r\na=2\r\nloose line\r\nB= \"q\" \r\n");
    EXPECT_EQ(one->ReadInteger("S", "A", 0), 2);
    one->ReadSection("S", list);
    EXPECT_EQ(list, (TStrings{"A", "a", "", "B"}));
    EXPECT_EQ(one->ReadString("S", "B", ""), "\"q\""); // quotes stay in this store
    EXPECT_EQ(one->ReadString("S", "", "d"), "d");     // a loose line is no named entry
    EXPECT_EQ(one->ReadString("s", "\xE4", "d"), "d");
    list = {"stale"};
    one->ReadSection("missing", list);
    EXPECT_TRUE(list.empty());
}

TEST(MemIniFileTest, AByteOrderMarkIsNoPartOfTheFirstLine) {
    const struct {
        const char* bytes;
        TStrings sections;
    } cases[] = {
        {"\xEF\xBB\xBF[S]\r\nA=1\r\n", {"S"}},
        {"\xEF\xBB\xBF\r\n[S]\r\nA=1\r\n", {"S"}},
        {"\xEF\xBB\xBF", {}},
        // Only at the very start: elsewhere the bytes are text.
        {"[S]\r\nA=1\r\n\xEF\xBB\xBF[T]\r\n", {"S"}},
    };
    for (const auto& c : cases) {
        auto mem = TMemIniFile::FromBytes("m", c.bytes);
        TStrings list;
        mem->ReadSections(list);
        EXPECT_EQ(list, c.sections) << c.bytes;
        if (!c.sections.empty()) {
            EXPECT_EQ(mem->ReadInteger("S", "A", 0), 1) << c.bytes;
        }
    }
}

TEST(MemIniFileTest, LinesBeforeTheFirstSectionAreIgnored) {
    auto mem = TMemIniFile::FromBytes("m", "x=1\r\n");
    TStrings list;
    mem->ReadSections(list);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(mem->ReadString("", "x", "d"), "d");
}

TEST(MemIniFileTest, NamesIgnoreWindows1252Case) {
    auto mem = TMemIniFile::FromBytes("m", "[\xC5land]\r\n\xD8st=1\r\n");
    EXPECT_EQ(mem->ReadInteger("\xE5LAND", "\xF8ST", 0), 1);
}

TEST(MemIniFileTest, WritesStayInMemory) {
    TempHome home;
    std::string path = home.Write("r.idx", "[S]\r\nA=1\r\n");
    TMemIniFile mem(path);
    mem.WriteString("S", "a", "2");
    mem.WriteInteger("T", "B", 3);
    EXPECT_EQ(mem.ReadInteger("S", "A", 0), 2);
    EXPECT_EQ(mem.ReadInteger("t", "b", 0), 3);
    EXPECT_EQ(TempHome::Read(path), "[S]\r\nA=1\r\n");
    EXPECT_EQ(mem.FileName(), path);
}

TEST(MemIniFileTest, MissingFileIsEmptyAndAnUnopenableOneRaises) {
    TempHome home;
    TStrings list;
    TMemIniFile(home.Path("none.idx")).ReadSections(list);
    EXPECT_TRUE(list.empty());
    TMemIniFile(home.Path("Documents")).ReadSections(list); // a folder is no file
    EXPECT_TRUE(list.empty());

    std::string fifo = home.Path("pipe.idx");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    try {
        TMemIniFile mem(fifo);
        ADD_FAILURE() << "no exception";
    } catch (const EFOpenError& e) {
        EXPECT_EQ(e.Message(), "Cannot open file \"" + fifo + "\". " + SysErrorMessage(EINVAL));
    }
    if (::geteuid() != 0) {
        std::string locked = home.Write("locked.idx", "[S]\r\n");
        ::chmod(locked.c_str(), 0);
        EXPECT_THROW(TMemIniFile{locked}, EFOpenError);
    }
}

// ---------------------------------------------------------------------------------------------

class RegistryIniFileTest : public ::testing::Test {
protected:
    TempHome FHome;
    std::string Hive() const { return HiveFile(RootKey::CurrentUser); }
};

TEST_F(RegistryIniFileTest, OpeningCreatesTheKeyEvenWithoutWrites) {
    { TRegistryIniFile store("Software\\Quorvane\\Norvanta"); }
    TRegistry reg;
    EXPECT_TRUE(reg.KeyExists("Software\\Quorvane\\Norvanta"));
    EXPECT_NE(TempHome::Read(Hive()).find("[HKEY_CURRENT_USER\\Software\\Quorvane\\Norvanta]"),
              std::string::npos);
}

TEST_F(RegistryIniFileTest, ReadsAndWritesTypedValues) {
    TRegistryIniFile store("Software\\Quorvane\\Test");
    EXPECT_EQ(store.ReadString("Form", "Caption", "d"), "d");
    EXPECT_EQ(store.ReadInteger("Form", "Left", 5), 5);
    {
        TRegistry reg;
        EXPECT_FALSE(reg.KeyExists("Software\\Quorvane\\Test\\Form")); // reading made nothing
    }
    store.WriteString("Form", "Caption", "Caf\xE9 \"x\"\\y");
    store.WriteInteger("Form", "Left", 15);
    store.WriteBool("Form", "Visible", true);
    EXPECT_EQ(store.ReadString("Form", "Caption", ""), "Caf\xE9 \"x\"\\y");
    EXPECT_EQ(store.ReadInteger("Form", "Left", 0), 15);
    EXPECT_TRUE(store.ReadBool("Form", "Visible", false));

    TRegistry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly("Software\\Quorvane\\Test\\Form"));
    EXPECT_EQ(reg.GetDataType("Left"), RegDataType::Integer);
    EXPECT_EQ(reg.GetDataType("Visible"), RegDataType::String);
    EXPECT_EQ(reg.ReadString("Visible"), "1");

    TStrings list;
    store.ReadSections(list);
    EXPECT_EQ(list, (TStrings{"Form"}));
    store.ReadSection("form", list);
    EXPECT_EQ(list, (TStrings{"Caption", "Left", "Visible"}));
}

TEST_F(RegistryIniFileTest, IntegersFromTextAndNumbers) {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("Software\\Q\\S", true));
    reg.WriteString("Text15", "15");
    reg.WriteString("Fifteen", "fifteen");
    reg.WriteString("Hex", "$1F");
    reg.WriteInteger("Number15", 15);
    reg.WriteExpandString("Expand", "7");
    reg.WriteBinaryData("Blob", {1, 2});
    TRegistryIniFile store("Software\\Q");
    EXPECT_EQ(store.ReadInteger("S", "Text15", 0), 15);
    EXPECT_EQ(store.ReadInteger("S", "Fifteen", 42), 42);
    EXPECT_EQ(store.ReadInteger("S", "Hex", 0), 31);
    EXPECT_EQ(store.ReadInteger("S", "Number15", 0), 15);
    EXPECT_EQ(store.ReadInteger("S", "Expand", 0), 7);
    EXPECT_EQ(store.ReadString("S", "Expand", ""), "7");
    try {
        store.ReadInteger("S", "Blob", 0);
        ADD_FAILURE() << "no exception";
    } catch (const ERegistryException& e) {
        EXPECT_EQ(e.Message(), "Invalid data type for 'Blob'");
    }
    try {
        store.ReadString("S", "Number15", "");
        ADD_FAILURE() << "no exception";
    } catch (const ERegistryException& e) {
        EXPECT_EQ(e.Message(), "Invalid data type for 'Number15'");
    }
    // An integer written over a text value stays text; elsewhere it is a number.
    store.WriteInteger("S", "Text15", 16);
    store.WriteInteger("S", "New", 17);
    ASSERT_TRUE(reg.OpenKeyReadOnly("Software\\Q\\S"));
    EXPECT_EQ(reg.GetDataType("Text15"), RegDataType::String);
    EXPECT_EQ(reg.ReadString("Text15"), "16");
    EXPECT_EQ(reg.GetDataType("New"), RegDataType::Integer);
}

TEST_F(RegistryIniFileTest, ARefusedHiveRaisesFailedToCreateKey) {
    std::string folder = FHome.Path("ro");
    std::filesystem::create_directories(folder);
    SetHiveFile(RootKey::CurrentUser, folder + "/HKEY_CURRENT_USER.reg");
    ::chmod(folder.c_str(), 0555);
    try {
        TRegistryIniFile store("Software\\Quorvane\\Norvanta");
        ADD_FAILURE() << "no exception";
    } catch (const ERegistryException& e) {
        EXPECT_EQ(e.Message(), "Failed to create key Software\\Quorvane\\Norvanta");
    }
    ::chmod(folder.c_str(), 0755);
    SetHiveFile(RootKey::CurrentUser, "");
}

} // namespace
