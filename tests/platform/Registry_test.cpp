// The registry stand-in through its hive files: types and their REGEDIT4 text, key creation,
// refused full access, corrupt hives kept aside, and several programs writing one hive.
#include "base/Errors.h"
#include "platform/Registry.h"
#include "platform/RegistryHive.h"
#include "platform/SaveFile.h"
#include "platform/StagedFile.h"

#include "BothProcesses.h"
#include "TempHome.h"

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace norvanta;

namespace {

class RegistryTest : public ::testing::Test {
protected:
    TempHome FHome;
    std::string UserHive() const {
        return FHome.Path(".config/Quorvane/registry/HKEY_CURRENT_USER.reg");
    }
    std::string MachineHive() const {
        return FHome.Path("etc-xdg/Quorvane/registry/HKEY_LOCAL_MACHINE.reg");
    }
};

TEST_F(RegistryTest, HivesLiveInTheXdgFolders) {
    EXPECT_EQ(HiveFile(RootKey::CurrentUser), UserHive());
    EXPECT_EQ(HiveFile(RootKey::LocalMachine), MachineHive());
    ::setenv("XDG_CONFIG_DIRS", (FHome.Path("first") + ":" + FHome.Path("second")).c_str(), 1);
    EXPECT_EQ(HiveFile(RootKey::LocalMachine),
              FHome.Path("first/Quorvane/registry/HKEY_LOCAL_MACHINE.reg"));
    ::unsetenv("XDG_CONFIG_DIRS");
    EXPECT_EQ(HiveFile(RootKey::LocalMachine), "/etc/xdg/Quorvane/registry/HKEY_LOCAL_MACHINE.reg");
    ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(HiveFile(RootKey::CurrentUser),
              FHome.Path(".config/Quorvane/registry/HKEY_CURRENT_USER.reg"));
    SetHiveFile(RootKey::CurrentUser, "/x/y.reg");
    EXPECT_EQ(HiveFile(RootKey::CurrentUser), "/x/y.reg");
    SetHiveFile(RootKey::CurrentUser, "");
}

TEST_F(RegistryTest, ValuesOfEveryKindSurviveTheFile) {
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey("\\Software\\Quorvane", true));
        reg.WriteString("company", "Quorvane \"Soft\" C:\\ \xB0");
        reg.WriteString("multi", "a\r\nb");
        reg.WriteInteger("count", 15);
        reg.WriteInteger("negative", -2);
        reg.WriteBinaryData("blob", {0x01, 0x02, 0xFF});
        reg.WriteExpandString("path", "%HOME%");
        reg.WriteString("", "default");
    }
    EXPECT_EQ(TempHome::Read(UserHive()), "REGEDIT4\r\n\r\n"
                                          "[HKEY_CURRENT_USER\\Software]\r\n\r\n"
                                          "[HKEY_CURRENT_USER\\Software\\Quorvane]\r\n"
                                          "\"company\"=\"Quorvane \\\"Soft\\\" C:\\\\ \xB0\"\r\n"
                                          "\"multi\"=hex(1):61,0d,0a,62,00\r\n"
                                          "\"count\"=dword:0000000f\r\n"
                                          "\"negative\"=dword:fffffffe\r\n"
                                          "\"blob\"=hex:01,02,ff\r\n"
                                          "\"path\"=hex(2):25,48,4f,4d,45,25,00\r\n"
                                          "@=\"default\"\r\n\r\n");
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly("software\\QUORVANE"));
    EXPECT_EQ(reg.ReadString("Company"), "Quorvane \"Soft\" C:\\ \xB0");
    EXPECT_EQ(reg.ReadString("multi"), "a\r\nb");
    EXPECT_EQ(reg.ReadInteger("count"), 15);
    EXPECT_EQ(reg.ReadInteger("negative"), -2);
    EXPECT_EQ(reg.ReadBinaryData("blob"), (std::vector<uint8_t>{1, 2, 255}));
    EXPECT_EQ(reg.GetDataType("path"), RegDataType::ExpandString);
    EXPECT_EQ(reg.ReadString("path"), "%HOME%");
    EXPECT_EQ(reg.ReadString(""), "default");
    EXPECT_EQ(reg.ReadString("missing"), "");
    EXPECT_EQ(reg.GetDataType("missing"), RegDataType::None);
    EXPECT_EQ(reg.GetValueNames(), (std::vector<std::string>{"company", "multi", "count",
                                                             "negative", "blob", "path", ""}));

    struct Raise {
        std::function<void()> Call;
        std::string Message;
    };
    const std::vector<Raise> raises = {
        {[&] { reg.ReadInteger("company"); }, "Invalid data type for 'company'"},
        {[&] { reg.ReadInteger("missing"); }, "Failed to get data for 'missing'"},
        {[&] { reg.ReadString("count"); }, "Invalid data type for 'count'"},
        {[&] { reg.ReadBinaryData("company"); }, "Invalid data type for 'company'"},
        {[&] { reg.WriteString("x", "y"); }, "Failed to set data for 'x'"}, // opened read-only
    };
    for (const auto& r : raises) {
        try {
            r.Call();
            ADD_FAILURE() << r.Message << ": no exception";
        } catch (const ERegistryException& e) {
            EXPECT_EQ(e.Message(), r.Message);
        }
    }
}

TEST_F(RegistryTest, HandWrittenHivesAreRead) {
    TempHome::Read(UserHive());
    FHome.Write(".config/Quorvane/registry/HKEY_CURRENT_USER.reg",
                "REGEDIT4\n\n; a comment\n[HKEY_CURRENT_USER\\Software\\Quorvane]\n"
                "\"web\"=\"www.example.com\"\n"
                "\"logo\"=hex(2):2f,61,\\\n  62,00\n"
                "@=dword:1\n"
                "\"odd\"=hex(7):61,00,00\n"
                "[hkey_current_user\\software\\quorvane\\Sub]\n");
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("Software\\Quorvane", false));
    EXPECT_EQ(reg.ReadString("WEB"), "www.example.com");
    EXPECT_EQ(reg.ReadString("logo"), "/ab");
    EXPECT_EQ(reg.ReadInteger(""), 1);
    EXPECT_EQ(reg.GetDataType("odd"), RegDataType::Unknown);
    EXPECT_EQ(reg.GetKeyNames(), (std::vector<std::string>{"Sub"}));
    // A change keeps the values of kinds we do not use as they were.
    reg.WriteString("web", "x");
    EXPECT_NE(TempHome::Read(UserHive()).find("\"odd\"=hex(7):61,00,00\r\n"), std::string::npos);
}

TEST_F(RegistryTest, KeysAreCreatedOnlyWhenAsked) {
    TRegistry reg;
    EXPECT_FALSE(reg.OpenKey("Software\\New\\Deep", false));
    EXPECT_FALSE(std::filesystem::exists(UserHive()));
    EXPECT_TRUE(reg.OpenKey("Software\\New\\Deep", true));
    EXPECT_EQ(reg.CurrentPath(), "Software\\New\\Deep");
    EXPECT_TRUE(reg.KeyExists("Software\\New"));
    EXPECT_TRUE(reg.KeyExists("SOFTWARE\\new\\DEEP"));
    TRegistry reader(RootKey::CurrentUser, false);
    EXPECT_FALSE(reader.OpenKey("Software\\Other", true)); // read access creates nothing
    EXPECT_FALSE(reg.OpenKey("Software\\\\Empty", true));
    EXPECT_FALSE(reg.OpenKey("Software\\Bad\nName", true));
    EXPECT_FALSE(reg.KeyExists("Software\\Other"));
}

TEST_F(RegistryTest, DeleteValue) {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("Software\\K", true));
    reg.WriteInteger("a", 1);
    reg.WriteInteger("b", 2);
    EXPECT_TRUE(reg.DeleteValue("A"));
    EXPECT_FALSE(reg.DeleteValue("A"));
    TRegistry again;
    ASSERT_TRUE(again.OpenKey("Software\\K", false));
    EXPECT_EQ(again.GetValueNames(), (std::vector<std::string>{"b"}));
    EXPECT_EQ(again.ReadInteger("b"), 2);
}

TEST_F(RegistryTest, FullAccessIsRefusedOnAHiveThatMayNotBeWritten) {
    // Decided by the permission bits, so the refusal holds for root as well.
    struct Case {
        const char* Name;
        mode_t FolderMode, FileMode;
    };
    for (const Case& c :
         {Case{"read-only folder", 0555, 0644}, Case{"read-only file", 0755, 0444}}) {
        std::string folder = FHome.Path(std::string("hives-") + std::to_string(c.FolderMode));
        std::filesystem::create_directories(folder);
        std::string hive = folder + "/HKEY_LOCAL_MACHINE.reg";
        FHome.Write(hive.substr(FHome.Root().string().size() + 1),
                    "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Microsoft]\r\n"
                    "\"ProgramFilesDir\"=\"/srv/programs\"\r\n\r\n");
        ::chmod(hive.c_str(), c.FileMode);
        ::chmod(folder.c_str(), c.FolderMode);
        SetHiveFile(RootKey::LocalMachine, hive);
        TRegistry full(RootKey::LocalMachine);
        EXPECT_FALSE(full.OpenKey("Software\\Microsoft", false)) << c.Name;
        EXPECT_FALSE(full.OpenKey("Software\\Microsoft", true)) << c.Name;
        TRegistry read(RootKey::LocalMachine, false);
        ASSERT_TRUE(read.OpenKey("Software\\Microsoft", false)) << c.Name;
        EXPECT_EQ(read.ReadString("ProgramFilesDir"), "/srv/programs") << c.Name;
        ::chmod(folder.c_str(), 0755);
    }
    SetHiveFile(RootKey::LocalMachine, "");
}

TEST_F(RegistryTest, AMissingMachineHiveReadsEmpty) {
    TRegistry read(RootKey::LocalMachine, false);
    EXPECT_FALSE(read.OpenKeyReadOnly("Software"));
    EXPECT_FALSE(read.KeyExists("Software"));
    EXPECT_FALSE(std::filesystem::exists(MachineHive()));
}

TEST_F(RegistryTest, ACorruptHiveIsKeptAsideAndTheHiveStartsEmpty) {
    const std::string garbage = "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software]\r\nnot a value\r\n";
    FHome.Write(".config/Quorvane/registry/HKEY_CURRENT_USER.reg", garbage);
    TRegistry reg;
    EXPECT_FALSE(reg.KeyExists("Software"));
    EXPECT_EQ(TempHome::Read(UserHive() + ".corrupt-1"), garbage);
    ASSERT_TRUE(reg.OpenKey("Software\\Quorvane", true));
    reg.WriteString("web", "x");
    EXPECT_EQ(TempHome::Read(UserHive() + ".corrupt-1"), garbage);
    // A second corrupt file goes beside the first, never over it.
    FHome.Write(".config/Quorvane/registry/HKEY_CURRENT_USER.reg", "junk");
    EXPECT_FALSE(reg.OpenKey("Software\\Quorvane", false));
    EXPECT_EQ(TempHome::Read(UserHive() + ".corrupt-2"), "junk");
}

TEST_F(RegistryTest, MalformedHiveLinesAreRefusedNotFollowed) {
    const std::vector<std::string> bad = {
        "junk",
        "REGEDIT4\r\n\"a\"=\"b\"\r\n",                         // value before any key
        "REGEDIT4\r\n[HKEY_LOCAL_MACHINE\\X]\r\n",             // another root
        "REGEDIT4\r\n[HKEY_CURRENT_USER\\X\r\n",               // no ]
        "REGEDIT4\r\n[HKEY_CURRENT_USER\\\\X]\r\n",            // empty key name
        "REGEDIT4\r\n[HKEY_CURRENT_USER\\X]\r\n\"a\"=\"b\r\n", // open quote
        "REGEDIT4\r\n[HKEY_CURRENT_USER\\X]\r\n\"a\"=dword:123456789\r\n",
        "REGEDIT4\r\n[HKEY_CURRENT_USER\\X]\r\n\"a\"=hex:1,2,zz\r\n",
        "REGEDIT4\r\n[HKEY_CURRENT_USER\\X]\r\n\"a\"=hex:01,\\\r\n", // continuation at the end
        "REGEDIT4\r\n[HKEY_CURRENT_USER\\X]\r\n\"a\"=hex(:01\r\n",
        "REGEDIT4\r\n[HKEY_CURRENT_USER\\X]\r\n\"a\"\"b\"\r\n",
        "REGEDIT4\r\n[HKEY_CURRENT_USER\\X]\r\n\"a\"=-\r\n",
        "REGEDIT4\r\n[-HKEY_CURRENT_USER\\X]\r\n",
    };
    for (const auto& bytes : bad) {
        TRegKey root;
        std::string error;
        EXPECT_FALSE(ParseHive(bytes, "HKEY_CURRENT_USER", root, &error)) << bytes;
        EXPECT_FALSE(error.empty());
        EXPECT_TRUE(root.Children().empty());
    }
    TRegKey root;
    EXPECT_TRUE(ParseHive("", "HKEY_CURRENT_USER", root));
    EXPECT_TRUE(ParseHive(" \r\n\r\n", "HKEY_CURRENT_USER", root));
}

TEST_F(RegistryTest, AnOpenSeesWhatAnotherProgramWroteBefore) {
    TRegistry mine;
    ASSERT_TRUE(mine.OpenKey("Software\\Quorvane", true));
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        TRegistry other;
        bool ok = other.OpenKey("Software\\Quorvane", true);
        if (ok)
            other.WriteString("web", "from the other program");
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_FALSE(mine.ValueExists("web")); // what an open saw stays until the next open
    ASSERT_TRUE(mine.OpenKey("Software\\Quorvane", false));
    EXPECT_EQ(mine.ReadString("web"), "from the other program");
    // A write of ours keeps the other program's value.
    mine.WriteString("email", "x@example.com");
    TRegistry check;
    ASSERT_TRUE(check.OpenKeyReadOnly("Software\\Quorvane"));
    EXPECT_EQ(check.ReadString("web"), "from the other program");
    EXPECT_EQ(check.ReadString("email"), "x@example.com");
}

TEST_F(RegistryTest, TwoProcessesWritingAtOnceLoseNothing) {
    const int perProcess = 60;
    ASSERT_TRUE(RunInBothProcesses([&](bool child) {
        const std::string key = child ? "Software\\Child" : "Software\\Parent";
        for (int i = 0; i < perProcess; ++i) {
            TRegistry reg;
            if (!reg.OpenKey(key, true))
                return false;
            reg.WriteInteger("V" + std::to_string(i), i);
        }
        return true;
    }));
    for (const char* k : {"Software\\Child", "Software\\Parent"}) {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKeyReadOnly(k));
        ASSERT_EQ(reg.GetValueNames().size(), static_cast<size_t>(perProcess)) << k;
        for (int i = 0; i < perProcess; ++i)
            EXPECT_EQ(reg.ReadInteger("V" + std::to_string(i)), i);
    }
}

} // namespace

namespace {

// Another program that keeps the hive's lock: a write gives up after the time limit and names the
// lock file, instead of hanging; once the lock is free, writing works again.
TEST_F(RegistryTest, ALockHeldTooLongIsReportedNotWaitedForForever) {
    const int saved = norvanta::FileLockTimeout();
    norvanta::SetFileLockTimeout(200);
    {
        TRegistry reg(RootKey::CurrentUser);
        ASSERT_TRUE(reg.OpenKey("Software\\Quorvane", true));
        const std::string lockFile = UserHive() + ".lock";
        const int held = ::open(lockFile.c_str(), O_RDONLY | O_CREAT, 0644);
        ASSERT_EQ(::flock(held, LOCK_EX), 0);
        const auto start = std::chrono::steady_clock::now();
        try {
            reg.WriteString("email", "a@b.example");
            ADD_FAILURE() << "the write waited for the lock and went on";
        } catch (const ERegistryException& e) {
            EXPECT_EQ(ErrorReportText(e), "Failed to set data for 'email'\n" + lockFile +
                                              " is locked by another program");
        }
        const double waited =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_GE(waited, 0.19);
        EXPECT_LT(waited, 2.0);
        ::close(held);
        reg.WriteString("email", "a@b.example");
        EXPECT_EQ(reg.ReadString("email"), "a@b.example");
    }
    norvanta::SetFileLockTimeout(saved);
}

} // namespace

namespace {

// A hive write killed half-way leaves its temporary file; the next write removes it, but never
// the temporary file of a writer that still runs.
TEST_F(RegistryTest, AKilledWritersTemporaryFileGoesAtTheNextWrite) {
    const pid_t gone = ::fork();
    if (gone == 0)
        ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    const std::string folder = FHome.Path(".config/Quorvane/registry/");
    const std::string left = folder + ".HKEY_CURRENT_USER.reg.tmp-" + std::to_string(gone) + "-0";
    // A process number in use again does not keep a file that nobody writes any more; a file
    // that is still being written (and so locked) stays.
    const std::string reused =
        folder + ".HKEY_CURRENT_USER.reg.tmp-" + std::to_string(::getpid()) + "-7";
    FHome.Write(".config/Quorvane/registry/" + left.substr(folder.size()), "REGEDIT4\r\n[HKEY");
    FHome.Write(".config/Quorvane/registry/" + reused.substr(folder.size()), "REGEDIT4");
    const norvanta::TStagedFile running(folder + "HKEY_CURRENT_USER.reg");
    ASSERT_EQ(running.Error(), 0);
    TRegistry reg(RootKey::CurrentUser);
    ASSERT_TRUE(reg.OpenKey("Software\\Quorvane", true));
    reg.WriteString("web", "www.example");
    EXPECT_FALSE(std::filesystem::exists(left));
    EXPECT_FALSE(std::filesystem::exists(reused));
    EXPECT_TRUE(std::filesystem::exists(running.Path()));
}

} // namespace
