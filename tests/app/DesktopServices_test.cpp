#include "app/DesktopServices.h"

#include "TempHome.h"
#include "app/DesktopModule.h"
#include "base/Path.h"
#include "base/Version.h"
#include "mail/MailSender.h"
#include "suite/StdFolders.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sys/stat.h>

using namespace norvanta;
namespace fs = std::filesystem;

namespace {

// True when the process has mapped a library whose file name begins with `name`.
bool IsLoaded(const std::string& name) {
    std::ifstream maps("/proc/self/maps");
    const std::string text((std::istreambuf_iterator<char>(maps)),
                           std::istreambuf_iterator<char>());
    return text.find("/" + name) != std::string::npos;
}

MapiMessage MessageTo(const std::string& address) {
    MapiMessage message;
    message.lpszSubject = "Norvanta Database";
    message.lpRecips.push_back({MAPI_TO, "Maker", "SMTP:" + address});
    return message;
}

} // namespace

// The services come from the real module: the results are the ones only the real launcher and mail
// hand-off give.
TEST(DesktopModule, HandsEveryServiceToTheModule) {
    TempHome home;
    const char* libraries[] = {"libgio-2.0", "libcanberra", "libgmime-3.0"};
    for (const char* library : libraries)
        EXPECT_FALSE(IsLoaded(library)) << library;
    TDesktopModule module(DESKTOP_MODULE_PATH);
    ASSERT_TRUE(module.Load()) << module.Error();
    EXPECT_TRUE(module.Load()); // loaded once, kept
    for (const char* library : libraries)
        EXPECT_TRUE(IsLoaded(library)) << library;

    EXPECT_TRUE(module.Launcher().StartProgram(ARGDUMP_PATH, {}, {}).Ok());
    // A file with no "#!" and no ELF header is refused, not run through a shell.
    const std::string script = home.Write("bin/no-interpreter", "echo hello\n");
    ::chmod(script.c_str(), 0755);
    EXPECT_EQ(module.Launcher().StartProgram(script, {}, {}).Error, ENOEXEC);
    EXPECT_EQ(module.Launcher().OpenDocument(home.Path("no such file")).Error, ENOENT);

    // The system's mail hand-off: without sendmail there is no mail system, else an address that
    // sendmail would take for an option is refused before anything is run.
    EXPECT_EQ(module.MailSender().SendMail(MessageTo("-oQ/tmp/x@example.com"), 0),
              IsExecutableFile(TMailSender::DefaultSendmailPath) ? MAPI_E_UNKNOWN_RECIPIENT
                                                                 : MAPI_USER_ABORT);

    module.SoundPlayer().PlayAlias("Program Error"); // returns at once, whatever the sound system
}

// A module that cannot be used leaves the program running: silent, with launches that say why
// and posts that find no mail system.
TEST(DesktopModule, WithoutAUsableModuleEveryServiceFailsClearly) {
    TempHome home;
    const std::string notElf = home.Write("lib/norvanta-desktop.so", "not a shared object\n");
    const TPath unreadableName = home.Path("lib/\xff\xfe/norvanta-desktop.so");
    struct Case {
        const char* name;
        TPath path;
        std::string error; // what Error() begins with
    } cases[] = {
        {"missing", home.Path("lib/missing.so"),
         "Cannot load the desktop module \"" + home.Path("lib/missing.so") + "\": "},
        {"not a shared object", notElf, "Cannot load the desktop module \"" + notElf + "\": "},
        {"a folder name that is no UTF-8", unreadableName,
         "Cannot load the desktop module \"" + PathDisplayText(unreadableName) + "\": "},
        {"no entry", NO_ENTRY_MODULE_PATH,
         "\"" + std::string(NO_ENTRY_MODULE_PATH) + "\" is not a Norvanta desktop module."},
        {"another build", OTHER_VERSION_MODULE_PATH,
         "The desktop module \"" + std::string(OTHER_VERSION_MODULE_PATH) +
             "\" is of version 0.9.0.0, the program of version " + ProgramVersion + "."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TDesktopModule module(c.path);
        EXPECT_FALSE(module.Load());
        EXPECT_EQ(module.Error().rfind(c.error, 0), 0u) << module.Error();
        EXPECT_GT(module.Error().size(), c.error.size() - 1);
        EXPECT_TRUE(IsValidUtf8(module.Error()));

        const TLaunchResult launch = module.Launcher().StartProgram(ARGDUMP_PATH, {}, {});
        EXPECT_EQ(launch.Error, ELIBACC);
        EXPECT_EQ(launch.Message, module.Error());
        EXPECT_EQ(module.Launcher().OpenInTextEditor(notElf).Error, ELIBACC);
        EXPECT_EQ(module.MailSender().SendMail(MessageTo("maker@example.com"), 0), MAPI_USER_ABORT);
        module.SoundPlayer().PlayAlias("QSMouseOver");
    }
}

TEST(DesktopModule, IsFoundBesideTheProgramElseInTheInstalledFolder) {
    TempHome home;
    const std::string portable = home.Write("portable/norvanta-desktop.so", "");
    home.Write("usr/bin/norvanta-db", "");
    EXPECT_EQ(DesktopModulePath(home.Path("portable/Norvanta")), portable);
    const fs::path installed = fs::path(home.Path("usr/bin/") + InstalledModuleFolder);
    EXPECT_EQ(DesktopModulePath(home.Path("usr/bin/norvanta")),
              (installed.lexically_normal() / "norvanta-desktop.so").string());
    // The running test has no module beside it.
    const fs::path running = DesktopModulePath();
    EXPECT_EQ(running.filename(), "norvanta-desktop.so");
    EXPECT_NE(running.parent_path(), fs::path(RunningExecutablePath()).parent_path());
}
