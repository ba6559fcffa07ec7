#include "platform/Sound.h"

#include "TempHome.h"

#include <canberra.h>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

using namespace norvanta;

namespace {

const std::string ShippedSounds = NORVANTA_SOUNDS_DIR;

// The sounds must never hold up the window, whatever the sound system does: present, missing,
// or without a sound for the alias.
TEST(CanberraSoundPlayer, ReturnsAtOnceForAnyAlias) {
    TempHome home;
    TCanberraSoundPlayer player;
    auto start = std::chrono::steady_clock::now();
    for (const char* alias : {"QSMouseOver", "QSMouseClick", "Program Error", "", "bell"})
        player.PlayAlias(alias);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

// A sound theme of our own making (XDG_DATA_DIRS) and an ALSA whose default device is the null
// device, so that libcanberra really looks sounds up and decodes them, and a sound it finds
// plays (into nothing) with success, whether or not the machine has a sound card.
class CanberraSoundTheme : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string alsa = FHome.Write(
            "alsa.conf", "pcm.!default { type null }\nctl.!default { type hw card 0 }\n");
        ::setenv("ALSA_CONFIG_PATH", alsa.c_str(), 1);
        FHome.Write(
            "share/sounds/freedesktop/index.theme",
            "[Sound Theme]\nName=Test\nDirectories=stereo\n\n[stereo]\nOutputProfile=stereo\n");
        ::setenv("XDG_DATA_DIRS", FHome.Path("share").c_str(), 1);
    }

    // Puts one of the shipped sounds into the theme under `name`.
    void AddToTheme(const std::string& name) {
        std::filesystem::copy_file(ShippedSounds + "QSMouseClick.wav",
                                   FHome.Path("share/sounds/freedesktop/stereo/" + name + ".wav"),
                                   std::filesystem::copy_options::overwrite_existing);
    }

    TempHome FHome;
};

struct SoundCase {
    const char* Name;
    const char* Alias;
    bool OwnSounds;                 // the program's own sounds are installed
    std::vector<std::string> Theme; // the sounds the theme has
    int Expected;
};

TEST_F(CanberraSoundTheme, WhatEachAliasFallsBackTo) {
    const SoundCase cases[] = {
        {"own mouse-over sound", "QSMouseOver", true, {"bell"}, CA_SUCCESS},
        {"own click sound", "QSMouseClick", true, {"bell"}, CA_SUCCESS},
        {"pointer sounds never ring the bell", "QSMouseOver", false, {"bell"}, CA_ERROR_NOTFOUND},
        {"nor does the click", "QSMouseClick", false, {"bell", "dialog-error"}, CA_ERROR_NOTFOUND},
        {"the theme's own pointer sound wins", "QSMouseOver", false, {"QSMouseOver"}, CA_SUCCESS},
        {"program error: the theme's error sound",
         "Program Error",
         false,
         {"dialog-error"},
         CA_SUCCESS},
        {"program error never rings the bell", "Program Error", true, {"bell"}, CA_ERROR_NOTFOUND},
        {"the theme's own program error sound",
         "Program Error",
         false,
         {"Program Error"},
         CA_SUCCESS},
        {"any other alias: the default sound", "SystemAsterisk", false, {"bell"}, CA_SUCCESS},
        {"an empty alias: the default sound", "", false, {"bell"}, CA_SUCCESS},
    };
    int caseNumber = 0;
    for (const SoundCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::filesystem::remove_all(FHome.Path("share/sounds/freedesktop/stereo"));
        std::filesystem::create_directories(FHome.Path("share/sounds/freedesktop/stereo"));
        for (const std::string& name : c.Theme)
            AddToTheme(name);
        // Each case in a process of its own, with a cache folder of its own: libcanberra keeps
        // what it looked up, found or not, for the whole process and in a cache file.
        const std::string cache = FHome.Path("cache" + std::to_string(++caseNumber));
        ::setenv("XDG_CACHE_HOME", cache.c_str(), 1);
        const std::string own = c.OwnSounds ? ShippedSounds : FHome.Path("none/");
        const char* argv[] = {PLAYALIAS_PATH, own.c_str(), c.Alias, nullptr};
        pid_t child = 0;
        ASSERT_EQ(::posix_spawn(&child, PLAYALIAS_PATH, nullptr, nullptr,
                                const_cast<char* const*>(argv), environ),
                  0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << "the sound crashed the program";
        if (WEXITSTATUS(status) == 100)
            GTEST_SKIP() << "libcanberra has no ALSA backend here";
        const int result = -WEXITSTATUS(status);
        EXPECT_EQ(result, c.Expected) << ca_strerror(result);
    }
}

// The program's sounds as found beside the executable or in an installed prefix.
TEST(ProgramSoundsFolder, BesideTheExecutableOrInTheInstalledShareFolder) {
    TempHome home;
    home.Write("Quorvane/Norvanta/Norvanta", "");
    home.Write("Quorvane/Norvanta/sounds/QSMouseOver.wav", "");
    home.Write("usr/bin/Norvanta", "");
    EXPECT_EQ(ProgramSoundsFolder(home.Path("Quorvane/Norvanta/Norvanta")),
              home.Path("Quorvane/Norvanta/sounds/"));
    EXPECT_EQ(ProgramSoundsFolder(home.Path("usr/bin/Norvanta")),
              home.Path("usr/share/norvanta/sounds/"));
    // The running program's own folder, whichever layout it has.
    const std::string running = ProgramSoundsFolder();
    ASSERT_FALSE(running.empty());
    EXPECT_EQ(running.back(), '/');
}

// The little of a WAV file that tells how long and how loud it is: 16-bit PCM samples.
struct WavFacts {
    int Channels = 0;
    int Rate = 0;
    int Bits = 0;
    double Seconds = 0;
    double Peak = 0; // of full scale
};

WavFacts ReadWav(const std::string& path) {
    const std::string bytes = TempHome::Read(path);
    auto u32 = [&](size_t at) {
        uint32_t v = 0;
        std::memcpy(&v, bytes.data() + at, 4);
        return v;
    };
    auto u16 = [&](size_t at) {
        uint16_t v = 0;
        std::memcpy(&v, bytes.data() + at, 2);
        return v;
    };
    WavFacts facts;
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0)
        return facts;
    for (size_t at = 12; at + 8 <= bytes.size();) {
        const std::string id = bytes.substr(at, 4);
        const uint32_t size = u32(at + 4);
        const size_t body = at + 8;
        if (body + size > bytes.size())
            break;
        if (id == "fmt " && size >= 16 && u16(body) == 1) {
            facts.Channels = u16(body + 2);
            facts.Rate = static_cast<int>(u32(body + 4));
            facts.Bits = u16(body + 14);
        } else if (id == "data" && facts.Bits == 16 && facts.Rate > 0) {
            const size_t samples = size / 2;
            facts.Seconds = double(samples) / facts.Channels / facts.Rate;
            for (size_t i = 0; i < samples; ++i) {
                const auto sample = static_cast<int16_t>(u16(body + 2 * i));
                facts.Peak = std::max(facts.Peak, std::abs(double(sample)) / 32768.0);
            }
        }
        at = body + size + (size & 1);
    }
    return facts;
}

// Pointer sounds come with every move across the buttons: they must be short and quiet.
TEST(ShippedSounds, ShortQuietPlainWavFiles) {
    for (const char* name : {"QSMouseOver.wav", "QSMouseClick.wav"}) {
        SCOPED_TRACE(name);
        const WavFacts facts = ReadWav(ShippedSounds + name);
        EXPECT_EQ(facts.Channels, 1);
        EXPECT_EQ(facts.Bits, 16);
        EXPECT_GT(facts.Seconds, 0.01);
        EXPECT_LT(facts.Seconds, 0.1);
        EXPECT_GT(facts.Peak, 0.01);
        EXPECT_LT(facts.Peak, 0.2);
    }
}

} // namespace
