#include "app/DesktopServices.h"

#include "app/DesktopModule.h"
#include "base/Version.h"
#include "mail/MailSender.h"
#include "platform/Sound.h"
#include "platform/SystemLauncher.h"
#include "suite/StdFolders.h"

#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <sys/stat.h>

namespace norvanta {

TPath DesktopModulePath(const TPath& executablePath) {
    const TPath exe = executablePath.empty() ? RunningExecutablePath() : executablePath;
    const TPath folder = exe.substr(0, exe.rfind('/') + 1);
    const TPath beside = folder + DesktopModuleFileName;
    struct stat st {};
    if (::stat(beside.c_str(), &st) == 0)
        return beside;
    const std::filesystem::path installed = folder + InstalledModuleFolder;
    return (installed.lexically_normal() / DesktopModuleFileName).string();
}

class TDesktopModule::TSoundPlayer : public ISoundPlayer {
public:
    explicit TSoundPlayer(TDesktopModule& module) : FModule(module) {}
    void PlayAlias(const std::string& alias) override {
        if (FModule.Load())
            FModule.FModuleSoundPlayer->PlayAlias(alias);
    }

private:
    TDesktopModule& FModule;
};

class TDesktopModule::TLauncher : public ILauncher {
public:
    explicit TLauncher(TDesktopModule& module) : FModule(module) {}
    TLaunchResult StartProgram(const std::string& path, const std::vector<std::string>& args,
                               const std::string& workingDir) override {
        return FModule.Load() ? FModule.FModuleLauncher->StartProgram(path, args, workingDir)
                              : Unavailable();
    }
    TLaunchResult OpenDocument(const std::string& pathOrUrl) override {
        return FModule.Load() ? FModule.FModuleLauncher->OpenDocument(pathOrUrl) : Unavailable();
    }
    TLaunchResult OpenInTextEditor(const std::string& path) override {
        return FModule.Load() ? FModule.FModuleLauncher->OpenInTextEditor(path) : Unavailable();
    }
    std::string TextEditorName() override {
        return FModule.Load() ? FModule.FModuleLauncher->TextEditorName() : std::string();
    }
    TLaunchResult StartInTerminal(const std::vector<std::string>& argv) override {
        return FModule.Load() ? FModule.FModuleLauncher->StartInTerminal(argv) : Unavailable();
    }

private:
    TLaunchResult Unavailable() const { return {ELIBACC, FModule.Error()}; }

    TDesktopModule& FModule;
};

class TDesktopModule::TMailSender : public IMapiSender {
public:
    explicit TMailSender(TDesktopModule& module) : FModule(module) {}
    int32_t SendMail(const MapiMessage& message, uint32_t flags) override {
        return FModule.Load() ? FModule.FModuleMailSender->SendMail(message, flags)
                              : MAPI_USER_ABORT;
    }
    std::string ErrorText() const override {
        return FModule.FModuleMailSender ? FModule.FModuleMailSender->ErrorText() : std::string();
    }

private:
    TDesktopModule& FModule;
};

TDesktopModule::TDesktopModule(TPath path)
    : FPath(std::move(path)), FSoundPlayer(std::make_unique<TSoundPlayer>(*this)),
      FLauncher(std::make_unique<TLauncher>(*this)),
      FMailSender(std::make_unique<TMailSender>(*this)) {}

TDesktopModule::~TDesktopModule() = default;

bool TDesktopModule::Load() {
    std::call_once(FLoaded, [this] {
        const std::string name = "\"" + PathDisplayText(FPath) + "\"";
        // Never closed: its table of calls and the sound contexts it opened serve to the end of
        // the process.
        void* handle = ::dlopen(FPath.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            // The loader's text names the file first, as bytes: it is named here as text.
            std::string reason = ::dlerror();
            if (reason.rfind(FPath + ": ", 0) == 0)
                reason.erase(0, FPath.size() + 2);
            FError = "Cannot load the desktop module " + name + ": " + PathDisplayText(reason);
            return;
        }
        using TEntry = const TNorvantaDesktopModule* (*)();
        auto entry = reinterpret_cast<TEntry>(::dlsym(handle, DesktopModuleEntry));
        const TNorvantaDesktopModule* module = entry ? entry() : nullptr;
        if (!module) {
            FError = name + " is not a Norvanta desktop module.";
            return;
        }
        if (std::strcmp(module->Version, ProgramVersion) != 0) {
            FError = "The desktop module " + name + " is of version " + module->Version +
                     ", the program of version " + ProgramVersion + ".";
            return;
        }
        const TDesktopCalls& calls = *module->Calls;
        FModuleSoundPlayer =
            std::make_unique<TCanberraSoundPlayer>(ProgramSoundsFolder(), std::string(), calls);
        FModuleLauncher = std::make_unique<TSystemLauncher>(calls);
        FModuleMailSender = std::make_unique<norvanta::TMailSender>(
            norvanta::TMailSender::DefaultSendmailPath, norvanta::TMailSender::DefaultXdgEmailPath,
            calls);
    });
    return FModuleMailSender != nullptr;
}

ISoundPlayer& TDesktopModule::SoundPlayer() {
    return *FSoundPlayer;
}

ILauncher& TDesktopModule::Launcher() {
    return *FLauncher;
}

IMapiSender& TDesktopModule::MailSender() {
    return *FMailSender;
}

TDesktopModule& DesktopModule() {
    static TDesktopModule module(DesktopModulePath());
    return module;
}

} // namespace norvanta
