// The system's launcher on GLib and GIO, kept apart from the launcher interface so that only
// what really starts programs needs those libraries.
#pragma once

#include "platform/Launcher.h"

namespace norvanta {

// The launcher the program uses.
class TSystemLauncher : public ILauncher {
public:
    TLaunchResult StartProgram(const std::string& path, const std::vector<std::string>& args,
                               const std::string& workingDir) override;
    TLaunchResult OpenDocument(const std::string& pathOrUrl) override;
    TLaunchResult OpenInTextEditor(const std::string& path) override;
};

} // namespace norvanta
