#include "app/DesktopModule.h"

#include "base/Version.h"

namespace {

const TNorvantaDesktopModule Module{norvanta::ProgramVersion, NorvantaDesktopCalls()};

} // namespace

extern "C" __attribute__((visibility("default"))) const TNorvantaDesktopModule*
NorvantaDesktopModule() {
    return &Module;
}
