#include "platform/Sound.h"

#include <canberra.h>
#include <filesystem>
#include <system_error>
#include <vector>

namespace norvanta {

namespace {

// Never destroyed: the contexts stay reachable to the very end of the process, so a leak check
// at exit sees them kept, not lost.
std::vector<ca_context*>& RetiredContexts() {
    static auto* contexts = new std::vector<ca_context*>;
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

TCanberraSoundPlayer::TCanberraSoundPlayer(std::string ownSoundsFolder, std::string driver)
    : FOwnSoundsFolder(std::move(ownSoundsFolder)), FDriver(std::move(driver)) {}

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
    if (ca_context_create(&FContext) != CA_SUCCESS) {
        FContext = nullptr;
        FContextFailed = true;
        return false;
    }
    ca_context_change_props(FContext, CA_PROP_APPLICATION_NAME, "Norvanta", nullptr);
    if ((!FDriver.empty() && ca_context_set_driver(FContext, FDriver.c_str()) != CA_SUCCESS) ||
        ca_context_open(FContext) != CA_SUCCESS) {
        ca_context_destroy(FContext);
        FContext = nullptr;
        FContextFailed = true;
        return false;
    }
    return true;
}

// ca_context_play queues the sound and returns; only a sound that cannot be found (or a sound
// system that cannot play at all) is known at once.
int TCanberraSoundPlayer::PlayEvent(const std::string& id) {
    return ca_context_play(FContext, 0, CA_PROP_EVENT_ID, id.c_str(), nullptr);
}

// Without an event id, since libcanberra looks an event id up in the theme and would never
// reach the file.
int TCanberraSoundPlayer::PlayFile(const std::string& path) {
    return ca_context_play(FContext, 0, CA_PROP_MEDIA_FILENAME, path.c_str(), nullptr);
}

void TCanberraSoundPlayer::PlayAlias(const std::string& alias) {
    Play(alias);
}

int TCanberraSoundPlayer::Play(const std::string& alias) {
    if (!OpenContext())
        return -1;
    // An empty event id is no sound of the theme, and libcanberra refuses it.
    int result = alias.empty() ? CA_ERROR_NOTFOUND : PlayEvent(alias);
    if (result != CA_ERROR_NOTFOUND)
        return result;
    if (IsPointerSound(alias))
        return FOwnSoundsFolder.empty() ? result : PlayFile(FOwnSoundsFolder + alias + ".wav");
    const std::string fallback = alias == "Program Error" ? "dialog-error" : "bell";
    return alias == fallback ? result : PlayEvent(fallback);
}

} // namespace norvanta
