// A desktop module from another build: its entry gives another version and nothing else.
#include "app/DesktopModule.h"

namespace {
const TNorvantaDesktopModule Module{"0.9.0.0", nullptr};
}

extern "C" __attribute__((visibility("default"))) const TNorvantaDesktopModule*
NorvantaDesktopModule() {
    return &Module;
}
