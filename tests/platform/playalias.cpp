// A program for the sound tests: plays one alias through TCanberraSoundPlayer on libcanberra's
// ALSA backend and exits with the negated libcanberra code (0 when a sound started, 9 when none
// was found), or 100 without a sound context. Each case runs in a process of its own, since
// libcanberra keeps what it looked up for the whole process and refuses to work after a fork.
//   playalias OWN_SOUNDS_FOLDER ALIAS
#include "platform/Sound.h"

#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 3)
        return 2;
    norvanta::TCanberraSoundPlayer player(argv[1], "alsa");
    const int result = player.Play(argv[2]);
    return result == -1 ? 100 : -result;
}
