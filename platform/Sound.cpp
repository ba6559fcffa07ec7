#include "platform/Sound.h"

#include <filesystem>
#include <system_error>
#include <vector>

namespace norvanta {

namespace {

// Never destroyed: the contexts stay reachable to the very end of the process, so a leak check
// at exit sees them kept, not lost.
std::vector<void*>& RetiredContexts() {
    static auto* contexts = new std::vector<void*>;
    return *contexts;
}

// The suite's own aliases, played from the program's files when the theme lacks them.
bool IsPointerSound(const std::string& alias) {
    return alias == "QSMouseOver" || alias == "QSMouseClick";
}

} // namespace

std::string ProgramSoundsFolder(const std::string& executablePath) {
    std::error_code ec;
    const std::filesystem::path exe = executablePath.empty()
                                          ? std::filesystem::read_symlink("/proc/self/exe", ec)
                                          : std::filesystem::path(executablePath);
    if (ec)
        return {};
    const std::filesystem::path beside = exe.parent_path() / "sounds";
    if (std::filesystem::is_directory(beside, ec))
        return beside.string() + "/";
    return (exe.parent_path().parent_path() / "share" / "norvanta" / "sounds").string() + "/";
}

TCanberraSoundPlayer::TCanberraSoundPlayer(std::string ownSoundsFolder, std::string driver,
                                           const TDesktopCalls& calls)
    : FCalls(calls), FOwnSoundsFolder(std::move(ownSoundsFolder)), FDriver(std::move(driver)) {}

TCanberraSoundPlayer::~TCanberraSoundPlayer() {
    // The context is kept to the end of the process. libcanberra's ALSA backend lets a sound's
    // thread run its last instructions after destroying the context has unloaded the backend, so
    // closing the window just after a sound could crash the program on its way out.
    if (FContext)
        RetiredContexts().push_back(FContext);
}

bool TCanberraSoundPlayer::OpenContext() {
    if (FContext)
        return true;
    if (FContextFailed)
        return false;
    FContext = FCalls.SoundOpen("Norvanta", FDriver.c_str());
    FContextFailed = FContext == nullptr;
    return !FContextFailed;
}

int TCanberraSoundPlayer::PlayEvent(const std::string& id) {
    return FCalls.SoundPlayEvent(FContext, id.c_str());
}

int TCanberraSoundPlayer::PlayFile(const std::string& path) {
    return FCalls.SoundPlayFile(FContext, path.c_str());
}

void TCanberraSoundPlayer::PlayAlias(const std::string& alias) {
    Play(alias);
}

int TCanberraSoundPlayer::Play(const std::string& alias) {
    if (!OpenContext())
        return -1;
    // An empty event id is no sound of the theme, and libcanberra refuses it.
    int result = alias.empty() ? DesktopSoundNotFound : PlayEvent(alias);
    if (result != DesktopSoundNotFound)
        return result;
    if (IsPointerSound(alias))
        return FOwnSoundsFolder.empty() ? result : PlayFile(FOwnSoundsFolder + alias + ".wav");
    const std::string fallback = alias == "Program Error" ? "dialog-error" : "bell";
    return alias == fallback ? result : PlayEvent(fallback);
}

} // namespace norvanta
