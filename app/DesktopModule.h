// The desktop module: a shared object of the program's own that the window loads once it is on
// the screen (DesktopServices.h), so that it starts without the desktop's libraries (GIO,
// libcanberra, GMime).
//
// The rule: the module holds only the calls into those libraries (platform/DesktopCalls.h) and
// nothing of ours. It links no library of ours, so no global of ours (a cache, an override, a
// once-flag) exists twice in the process, and only plain C types cross its boundary: no class,
// no standard-library object, no exception. What to play, start or send is decided on the
// program's side (TCanberraSoundPlayer, TSystemLauncher, TMailSender), which makes the calls
// through the module's table. A check of the module's symbols in the tests enforces the rule.
// Built with the program and never mixed with another build: the loader checks the version
// before it touches the table.
#pragma once

#include "platform/DesktopCalls.h"

extern "C" {

// What the module offers; the module's, for the whole run.
struct TNorvantaDesktopModule {
    const char* Version; // ProgramVersion of the build the module comes from
    const TDesktopCalls* Calls;
};

// The module's one entry.
const TNorvantaDesktopModule* NorvantaDesktopModule();
}

namespace norvanta {

inline constexpr const char* DesktopModuleFileName = "norvanta-desktop.so";
inline constexpr const char* DesktopModuleEntry = "NorvantaDesktopModule";

} // namespace norvanta
