// The maker information (twelve texts read from HKEY_CURRENT_USER\Software\Quorvane with built-in
// defaults), the suite message, and the start-up of the suite library that sets them, the number
// format and the standard folders, once, before the program's first window.
#pragma once

#include "base/Path.h"

#include <functional>
#include <string>

namespace norvanta {

// One text per registry value of the same name.
struct TMakerInfo {
    std::string company;
    std::string description;
    TPath logo; // a path, stored as its bytes
    std::string addr1;
    std::string addr2;
    std::string code;
    std::string country;
    std::string email;
    std::string web;
    std::string tel;
    std::string fax;
    std::string user;
};

// The name under which every program of the suite registers the suite message.
inline constexpr const char* SuiteMessageName = "QV_MESSAGE_POOL";

// Registers a message name with the window system and gives its identifier (0 on failure). The
// Qt program passes one that returns QEvent::registerEventType(); the core has no window system.
using RegisterMessageFunc = std::function<int(const std::string& name)>;

// The built-in defaults, the logo's built on `commonFilesFolder`.
TMakerInfo DefaultMakerInfo(const TPath& commonFilesFolder);

// Reads the twelve values as text from the section "Quorvane" of the registry store on
// "Software" (HKEY_CURRENT_USER\Software\Quorvane), in the order of the struct, each with its
// default (GetCommonFilesFolder is asked for the logo's). Raises the store's ERegistryException for
// a value of another type than text, or when the key cannot be opened for writing.
TMakerInfo ReadMakerInfo();

// The suite library's start-up, in this order: the number format (LC_NUMERIC becomes "C"; the
// program's number code never follows the locale anyway), the maker information, the suite message
// (through `registerMessage`; 0 when none is given or it fails), then the standard folders for
// `exePath` (empty: the running executable), which creates the per-user data folder. Raises what
// ReadMakerInfo and InitStdFolders raise; the program must not start then. Qt's application object
// sets the locale from the environment when it is constructed, so call this after it.
void SuiteStartup(const std::string& exePath = {}, const RegisterMessageFunc& registerMessage = {});

// The global values SuiteStartup set; empty texts and 0 before it has run.
const TMakerInfo& MakerInfo();
int SuiteMessage();

} // namespace norvanta
