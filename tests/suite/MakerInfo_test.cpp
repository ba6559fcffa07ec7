#include "suite/MakerInfo.h"

#include "StartupTestSupport.h"
#include "TempHome.h"
#include "base/Errors.h"
#include "suite/StdFolders.h"

#include <clocale>
#include <filesystem>
#include <gtest/gtest.h>

using namespace norvanta;

namespace {

const char* const MakerKey = "Software\\Quorvane";

class MakerInfoTest : public ::testing::Test {
protected:
    TempHome FHome;
};

TEST_F(MakerInfoTest, DefaultsWithoutTheMakerKey) {
    TMakerInfo m = ReadMakerInfo();
    EXPECT_EQ(m.company, "Quorvane Software");
    EXPECT_EQ(m.logo, "/opt/Common Files/Quorvane/ReportLogo.gif");
    EXPECT_EQ(m.email, "norvanta@quorvane.example");
    EXPECT_EQ(m.web, "www.quorvane.example");
    EXPECT_EQ(m.fax, m.tel);
    EXPECT_FALSE(m.tel.empty());
    EXPECT_EQ(m.user, "");
    for (const std::string* text : {&m.description, &m.addr1, &m.addr2, &m.code, &m.country})
        EXPECT_FALSE(text->empty());
}

TEST_F(MakerInfoTest, LogoDefaultFollowsTheCommonFilesFolder) {
    RegWriteString(RootKey::LocalMachine, "Software\\Microsoft\\Windows\\CurrentVersion",
                   "CommonFilesDir", "/srv/common");
    EXPECT_EQ(ReadMakerInfo().logo, "/srv/common/Quorvane/ReportLogo.gif");
}

TEST_F(MakerInfoTest, StoredValuesReplaceTheirDefaultsOnly) {
    RegWriteString(RootKey::CurrentUser, MakerKey, "web", "www.maker.example");
    RegWriteString(RootKey::CurrentUser, MakerKey, "email", "posting@maker.example");
    RegWriteString(RootKey::CurrentUser, MakerKey, "tel", "+1 555 0199");
    RegWriteString(RootKey::CurrentUser, MakerKey, "user", "site licence 7");
    TMakerInfo m = ReadMakerInfo();
    EXPECT_EQ(m.web, "www.maker.example");
    EXPECT_EQ(m.email, "posting@maker.example");
    EXPECT_EQ(m.tel, "+1 555 0199");
    EXPECT_EQ(m.user, "site licence 7");
    // The fax default is the built-in telephone number, not the stored one.
    EXPECT_EQ(m.fax, DefaultMakerInfo("").tel);
    EXPECT_EQ(m.company, "Quorvane Software");
}

TEST_F(MakerInfoTest, ValueOfAnotherTypeStopsTheStartUp) {
    RegWriteInteger(RootKey::CurrentUser, MakerKey, "web", 80);
    EXPECT_THROW(ReadMakerInfo(), ERegistryException);
    EXPECT_THROW(SuiteStartup(FHome.Path("Quorvane/Norvanta/Norvanta")), ERegistryException);
}

TEST_F(MakerInfoTest, StartUpSetsEverythingInOrder) {
    RegWriteString(RootKey::CurrentUser, MakerKey, "web", "www.maker.example");
    const std::string exe = FHome.Path("Apps/Quorvane/Norvanta/Norvanta");
    bool registered = false;
    SuiteStartup(exe, [&](const std::string& name) {
        EXPECT_EQ(name, "QV_MESSAGE_POOL");
        // After the maker information, before the standard folders.
        EXPECT_EQ(MakerInfo().web, "www.maker.example");
        EXPECT_NE(StdFolders().ExecutablePath, exe);
        registered = true;
        return 1042;
    });
    EXPECT_TRUE(registered);
    EXPECT_EQ(SuiteMessage(), 1042);
    EXPECT_EQ(MakerInfo().company, "Quorvane Software");
    EXPECT_EQ(StdFolders().SharedDataFolder, FHome.Path("Apps/Quorvane/Common Files/"));
    EXPECT_TRUE(std::filesystem::is_directory(FHome.Path("Documents/Quorvane/Norvanta")));

    SuiteStartup(exe);
    EXPECT_EQ(SuiteMessage(), 0);
}

TEST_F(MakerInfoTest, StartUpFixesTheNumberFormat) {
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    SuiteStartup(FHome.Path("Quorvane/Norvanta/Norvanta"));
    EXPECT_STREQ(std::localeconv()->decimal_point, ".");
    std::setlocale(LC_ALL, "");
}

TEST_F(MakerInfoTest, StartUpFailsWithoutDocumentsFolder) {
    ScopedEnv docs("XDG_DOCUMENTS_DIR", std::nullopt);
    ScopedEnv home("HOME", std::nullopt);
    try {
        SuiteStartup("/x/Quorvane/Norvanta/Norvanta");
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Could not find My Documents folder location.");
    }
}

} // namespace
