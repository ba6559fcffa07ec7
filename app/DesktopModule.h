// The desktop module: a shared object of the program's own with the services that need the
// desktop's libraries (the system launcher on GIO, the event sounds on libcanberra, the mail
// hand-off on GMime). The window loads it once it is on the screen (DesktopServices.h), so that
// it starts without those libraries. Built with the program and never mixed with another build:
// the loader checks the version.
#pragma once

#include "mail/MapiSender.h"
#include "platform/Launcher.h"
#include "platform/Sound.h"

extern "C" {

// What the module offers. The objects made by the New functions belong to the caller; the mail
// sender is the module's own, for the whole run.
struct TNorvantaDesktopModule {
    const char* Version; // ProgramVersion of the build the module comes from
    norvanta::ISoundPlayer* (*NewSoundPlayer)();
    norvanta::ILauncher* (*NewLauncher)();
    norvanta::IMapiSender* (*MailSender)();
};

// The module's one entry.
const TNorvantaDesktopModule* NorvantaDesktopModule();
}

namespace norvanta {

inline constexpr const char* DesktopModuleFileName = "norvanta-desktop.so";
inline constexpr const char* DesktopModuleEntry = "NorvantaDesktopModule";

} // namespace norvanta
