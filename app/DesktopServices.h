// The window's sounds, launches and mail, from the desktop module (DesktopModule.h): the module,
// and the libraries behind it, are loaded at the first use of a service or when the program asks,
// once its window is on the screen.
#pragma once

#include "base/Path.h"
#include "mail/MapiSender.h"
#include "platform/Launcher.h"
#include "platform/Sound.h"

#include <memory>
#include <mutex>
#include <string>

struct TNorvantaDesktopModule;

namespace norvanta {

// Where the module of the executable `executablePath` (empty: the running one) is:
// "norvanta-desktop.so" beside it (build tree, portable folder) when there is one there, else the
// installed library folder for the program's "bin/" folder.
TPath DesktopModulePath(const TPath& executablePath = {});

class TDesktopModule {
public:
    explicit TDesktopModule(TPath path);
    ~TDesktopModule();
    TDesktopModule(const TDesktopModule&) = delete;
    TDesktopModule& operator=(const TDesktopModule&) = delete;

    // Loads the module, unless that was done or tried before; false when it cannot be loaded,
    // and Error() says why. The module stays loaded for the rest of the process.
    bool Load();
    const std::string& Error() const { return FError; }

    // Stand-ins that load the module at their first use and hand every call on. Without the
    // module the sound player is silent, a launch fails with ELIBACC and Error() as its message,
    // and a send gives MAPI_USER_ABORT, no mail system.
    ISoundPlayer& SoundPlayer();
    ILauncher& Launcher();
    IMapiSender& MailSender();

private:
    class TSoundPlayer;
    class TLauncher;
    class TMailSender;

    TPath FPath;
    std::once_flag FLoaded;
    std::string FError;
    std::unique_ptr<ISoundPlayer> FModuleSoundPlayer;
    std::unique_ptr<ILauncher> FModuleLauncher;
    std::unique_ptr<IMapiSender> FModuleMailSender;
    std::unique_ptr<TSoundPlayer> FSoundPlayer;
    std::unique_ptr<TLauncher> FLauncher;
    std::unique_ptr<TMailSender> FMailSender;
};

// The program's module, at DesktopModulePath(), for the whole run.
TDesktopModule& DesktopModule();

} // namespace norvanta
