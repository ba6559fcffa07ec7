// The system's launcher on GLib and GIO, kept apart from the launcher interface so that only
// what really starts programs needs those libraries (through DesktopCalls.h).
#pragma once

#include "platform/DesktopCalls.h"
#include "platform/Launcher.h"

namespace norvanta {

// The launcher the program uses.
class TSystemLauncher : public ILauncher {
public:
    // `calls` reach GIO (the window's come from its desktop module) and must outlive the launcher.
    explicit TSystemLauncher(const TDesktopCalls& calls = *NorvantaDesktopCalls())
        : FCalls(calls) {}

    TLaunchResult StartProgram(const std::string& path, const std::vector<std::string>& args,
                               const std::string& workingDir) override;
    TLaunchResult OpenDocument(const std::string& pathOrUrl) override;
    TLaunchResult OpenInTextEditor(const std::string& path) override;
    std::string TextEditorName() override;
    TLaunchResult StartInTerminal(const std::vector<std::string>& argv) override;

private:
    const TDesktopCalls& FCalls;
};

} // namespace norvanta
