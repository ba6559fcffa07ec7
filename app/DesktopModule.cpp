#include "app/DesktopModule.h"

#include "app/Version.h"

namespace {

const TNorvantaDesktopModule Module{norvanta::ProgramVersion, NorvantaDesktopCalls()};

} // namespace

extern "C" __attribute__((visibility("default"))) const TNorvantaDesktopModule*
NorvantaDesktopModule() {
    return &Module;
}
