#include "suite/ProgramKey.h"

#include "StartupTestSupport.h"
#include "TempHome.h"
#include "base/Errors.h"
#include "suite/StdFolders.h"

#include <gtest/gtest.h>

using namespace norvanta;

namespace {

const char* const Key = "Software\\Quorvane\\Norvanta";
const char* const FormKey = "Software\\Quorvane\\Norvanta\\SelectLocationForm";

struct FakeForm : IFormPlacement {
    int FLeft = 100, FTop = 80, FWidth = 400, FHeight = 300, FState = 0;
    bool FVisible = false;

    std::string Name() const override { return "SelectLocationForm"; }
    int Left() const override { return FLeft; }
    void SetLeft(int value) override { FLeft = value; }
    int Top() const override { return FTop; }
    void SetTop(int value) override { FTop = value; }
    int Width() const override { return FWidth; }
    void SetWidth(int value) override { FWidth = value; }
    int Height() const override { return FHeight; }
    void SetHeight(int value) override { FHeight = value; }
    bool Visible() const override { return FVisible; }
    void SetVisible(bool value) override { FVisible = value; }
    int WindowState() const override { return FState; }
    void SetWindowState(int value) override { FState = value; }
};

struct FakeScreen : IScreen {
    int Width() const override { return 1024; }
    int Height() const override { return 768; }
};

class ProgramKeyTest : public ::testing::Test {
protected:
    void Store(const char* name, int32_t value) {
        RegWriteInteger(RootKey::CurrentUser, FormKey, name, value);
    }
    void Restore(bool visible, bool size) {
        RestoreFormPlacement(FForm, visible, size, FScreen, Key);
    }

    TempHome FHome;
    FakeForm FForm;
    FakeScreen FScreen;
};

TEST(GetProgramKey, NamedAfterTheExecutable) {
    EXPECT_EQ(GetProgramKey("/opt/Quorvane/Norvanta/Norvanta.exe"), "Software\\Quorvane\\Norvanta");
    EXPECT_EQ(GetProgramKey("/opt/Quorvane/Norvanta/Norvanta"), "Software\\Quorvane\\Norvanta");
}

TEST(GetProgramKey, EmptyMeansTheRunningProgram) {
    // Before the start-up has named the program, the running executable is asked.
    if (StdFolders().ExecutablePath.empty()) {
        EXPECT_EQ(GetProgramKey(""), "Software\\Quorvane\\ProgramKey_test");
    }
    TempHome home;
    InitStdFolders("/opt/Quorvane/Norvanta/Norvanta");
    EXPECT_EQ(GetProgramKey(""), "Software\\Quorvane\\Norvanta");
}

TEST_F(ProgramKeyTest, PositionIsKeptOnThePrimaryScreen) {
    struct Case {
        int stored;
        int left; // on a screen 1024 wide
        int top;  // on a screen 768 high
    };
    for (const Case& c : std::initializer_list<Case>{
             {5000, 824, 568},
             {924, 924, 568},
             {925, 824, 568},
             {668, 668, 668},
             {669, 669, 568},
             {0, 0, 0},
             {-20, 0, 0},
             {-5000, 0, 0},
         }) {
        Store("Left", c.stored);
        Store("Top", c.stored);
        Restore(false, false);
        EXPECT_EQ(FForm.FLeft, c.left) << c.stored;
        EXPECT_EQ(FForm.FTop, c.top) << c.stored;
    }
}

TEST_F(ProgramKeyTest, NoStoredValuesKeepTheWindowButStillClamp) {
    FForm.FLeft = -50;
    FForm.FTop = 900;
    FForm.FState = 2;
    FForm.FVisible = true;
    Restore(false, true);
    EXPECT_EQ(FForm.FLeft, 0);
    EXPECT_EQ(FForm.FTop, 568);
    EXPECT_EQ(FForm.FWidth, 400);
    EXPECT_EQ(FForm.FHeight, 300);
    EXPECT_EQ(FForm.FState, 2);
    EXPECT_TRUE(FForm.FVisible);
    // The store creates the program key when it opens it.
    TRegistry reg(RootKey::CurrentUser);
    EXPECT_TRUE(reg.KeyExists(Key));
}

TEST_F(ProgramKeyTest, SizeOnlyWithItsFlagAndNeverClamped) {
    Store("Width", 3000);
    Store("Height", 2000);
    Restore(false, false);
    EXPECT_EQ(FForm.FWidth, 400);
    EXPECT_EQ(FForm.FHeight, 300);
    Restore(false, true);
    EXPECT_EQ(FForm.FWidth, 3000);
    EXPECT_EQ(FForm.FHeight, 2000);
}

TEST_F(ProgramKeyTest, VisibilityOnlyWithItsFlagAndHiddenByDefault) {
    FForm.FVisible = true;
    Restore(true, false);
    EXPECT_FALSE(FForm.FVisible);

    RegWriteString(RootKey::CurrentUser, FormKey, "Visible", "1");
    Restore(true, false);
    EXPECT_TRUE(FForm.FVisible);

    RegWriteString(RootKey::CurrentUser, FormKey, "Visible", "0");
    Restore(false, false);
    EXPECT_TRUE(FForm.FVisible);
    Restore(true, false);
    EXPECT_FALSE(FForm.FVisible);
}

TEST_F(ProgramKeyTest, WindowStateOutOfRangeRestoresNormal) {
    struct Case {
        int stored;
        int state;
    };
    for (const Case& c :
         std::initializer_list<Case>{{0, 0}, {1, 1}, {2, 2}, {3, 0}, {-1, 0}, {1000, 0}}) {
        FForm.FState = 1;
        Store("WinState", c.stored);
        Restore(false, false);
        EXPECT_EQ(FForm.FState, c.state) << c.stored;
    }
}

TEST_F(ProgramKeyTest, SaveWritesAllSixValues) {
    FForm.FLeft = 12;
    FForm.FTop = -3;
    FForm.FWidth = 640;
    FForm.FHeight = 480;
    FForm.FVisible = true;
    FForm.FState = 2;
    SaveFormPlacement(FForm, Key);

    TRegistry reg(RootKey::CurrentUser);
    ASSERT_TRUE(reg.OpenKey(FormKey, false));
    EXPECT_EQ(reg.GetValueNames(),
              (std::vector<std::string>{"Left", "Top", "Width", "Height", "Visible", "WinState"}));
    EXPECT_EQ(reg.ReadInteger("Left"), 12);
    EXPECT_EQ(reg.ReadInteger("Top"), -3);
    EXPECT_EQ(reg.ReadInteger("Width"), 640);
    EXPECT_EQ(reg.ReadInteger("Height"), 480);
    EXPECT_EQ(reg.GetDataType("Visible"), RegDataType::String);
    EXPECT_EQ(reg.ReadString("Visible"), "1");
    EXPECT_EQ(reg.ReadInteger("WinState"), 2);

    FForm.FVisible = false;
    SaveFormPlacement(FForm, Key);
    ASSERT_TRUE(reg.OpenKey(FormKey, false));
    EXPECT_EQ(reg.ReadString("Visible"), "0");
}

TEST_F(ProgramKeyTest, SaveAfterRestoreWithFlagsOffRoundTrips) {
    FForm.FLeft = 300;
    FForm.FTop = 200;
    FForm.FWidth = 500;
    FForm.FHeight = 350;
    FForm.FVisible = true;
    FForm.FState = 1;
    SaveFormPlacement(FForm, Key);

    FakeForm other;
    RestoreFormPlacement(other, true, true, FScreen, Key);
    EXPECT_EQ(other.FLeft, 300);
    EXPECT_EQ(other.FTop, 200);
    EXPECT_EQ(other.FWidth, 500);
    EXPECT_EQ(other.FHeight, 350);
    EXPECT_TRUE(other.FVisible);
    EXPECT_EQ(other.FState, 1);
}

} // namespace

namespace {

// Values edited by hand into the registry file: the wrong kind, or a text that is no number. The
// window keeps its own placement for them and opens.
TEST_F(ProgramKeyTest, ValuesOfAnotherKindKeepTheWindowsOwnPlacement) {
    FHome.Write(".config/Quorvane/registry/HKEY_CURRENT_USER.reg",
                "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Quorvane\\Norvanta\\"
                "SelectLocationForm]\r\n\"Left\"=hex:01,02,03\r\n\"Top\"=\"far\"\r\n"
                "\"Width\"=hex(7):41,00,00,00\r\n\"Height\"=dword:00000123\r\n"
                "\"Visible\"=hex:01\r\n\"WinState\"=hex:02\r\n");
    FForm.FVisible = true;
    Restore(true, true);
    EXPECT_EQ(FForm.FLeft, 100);
    EXPECT_EQ(FForm.FTop, 80);
    EXPECT_EQ(FForm.FWidth, 400);
    EXPECT_EQ(FForm.FHeight, 0x123);
    EXPECT_FALSE(FForm.FVisible);
    EXPECT_EQ(FForm.FState, 0);
    // Saving puts values of the right kind back.
    SaveFormPlacement(FForm, Key);
    Restore(false, false);
    EXPECT_EQ(FForm.FLeft, 100);
}

} // namespace
