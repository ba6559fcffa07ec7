// Event sounds by name: the stand-in for playing a system sound alias asynchronously.
#pragma once

#include "platform/DesktopCalls.h"

#include <string>
#include <vector>

namespace norvanta {

class ISoundPlayer {
public:
    virtual ~ISoundPlayer() = default;
    // Starts the sound registered under `alias` and returns at once. Never raises, never waits
    // for the sound.
    virtual void PlayAlias(const std::string& alias) = 0;
};

// The folder of the program's own sounds: "sounds/" beside the executable (build tree, portable
// folder) when that folder exists, else "../share/norvanta/sounds/" from the executable's folder
// (an installed program). `executablePath` empty: the running executable. Ends with "/"; a UTF-8
// path; empty when the running executable's path cannot be read.
std::string ProgramSoundsFolder(const std::string& executablePath = {});

// The desktop's event sounds through libcanberra, the alias as the event id of the user's sound
// theme. Where the theme has no sound of that name:
// - "QSMouseOver" and "QSMouseClick", the suite's pointer sounds, play the program's own quiet
//   files (`ownSoundsFolder` + alias + ".wav"), and nothing when those are missing: pointer
//   sounds never ring the bell;
// - "Program Error" plays the theme's error sound ("dialog-error");
// - any other alias plays the theme's default sound ("bell").
// The sound context is opened at the first call; when that fails, every later call is silent.
class TCanberraSoundPlayer : public ISoundPlayer {
public:
    // `driver` names a libcanberra backend ("alsa", "pulse"); empty lets libcanberra choose.
    // `calls` reach libcanberra (the window's come from its desktop module) and must outlive the
    // player.
    explicit TCanberraSoundPlayer(std::string ownSoundsFolder = ProgramSoundsFolder(),
                                  std::string driver = {},
                                  const TDesktopCalls& calls = *NorvantaDesktopCalls());
    ~TCanberraSoundPlayer() override;
    TCanberraSoundPlayer(const TCanberraSoundPlayer&) = delete;
    TCanberraSoundPlayer& operator=(const TCanberraSoundPlayer&) = delete;

    void PlayAlias(const std::string& alias) override;

    // PlayAlias with the outcome: libcanberra's code for the last sound tried (0 when one started,
    // DesktopSoundNotFound when none was found), or -1 without a sound context.
    int Play(const std::string& alias);

private:
    bool OpenContext();
    int PlayEvent(const std::string& id);
    int PlayFile(const std::string& path);

    const TDesktopCalls& FCalls;
    std::string FOwnSoundsFolder;
    std::string FDriver;
    void* FContext = nullptr;
    bool FContextFailed = false;
};

// Records the aliases instead of playing them, for tests.
class TRecordingSoundPlayer : public ISoundPlayer {
public:
    void PlayAlias(const std::string& alias) override { Played.push_back(alias); }
    std::vector<std::string> Played;
};

} // namespace norvanta
