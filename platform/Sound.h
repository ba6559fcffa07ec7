// Event sounds by name: the stand-in for playing a system sound alias asynchronously.
#pragma once

#include <string>
#include <vector>

struct ca_context;

namespace norvanta {

class ISoundPlayer {
public:
    virtual ~ISoundPlayer() = default;
    // Starts the sound registered under `alias` and returns at once; when there is no such sound
    // the default sound plays. Never raises, never waits for the sound.
    virtual void PlayAlias(const std::string& alias) = 0;
};

// The desktop's event sounds (libcanberra, the alias as the event id, "bell" as the default).
// The sound context is opened at the first call; when that fails, every later call is silent.
class TCanberraSoundPlayer : public ISoundPlayer {
public:
    TCanberraSoundPlayer() = default;
    ~TCanberraSoundPlayer() override;
    TCanberraSoundPlayer(const TCanberraSoundPlayer&) = delete;
    TCanberraSoundPlayer& operator=(const TCanberraSoundPlayer&) = delete;

    void PlayAlias(const std::string& alias) override;

private:
    ca_context* FContext = nullptr;
    bool FContextFailed = false;
};

// Records the aliases instead of playing them, for tests.
class TRecordingSoundPlayer : public ISoundPlayer {
public:
    void PlayAlias(const std::string& alias) override { Played.push_back(alias); }
    std::vector<std::string> Played;
};

} // namespace norvanta
