#include "platform/Sound.h"

#include <canberra.h>

namespace norvanta {

TCanberraSoundPlayer::~TCanberraSoundPlayer() {
    if (FContext)
        ca_context_destroy(FContext);
}

void TCanberraSoundPlayer::PlayAlias(const std::string& alias) {
    if (FContextFailed)
        return;
    if (!FContext) {
        if (ca_context_create(&FContext) != CA_SUCCESS) {
            FContext = nullptr;
            FContextFailed = true;
            return;
        }
        ca_context_change_props(FContext, CA_PROP_APPLICATION_NAME, "Norvanta", nullptr);
        if (ca_context_open(FContext) != CA_SUCCESS) {
            ca_context_destroy(FContext);
            FContext = nullptr;
            FContextFailed = true;
            return;
        }
    }
    // ca_context_play queues the sound and returns; only a missing sound is known at once.
    int result = ca_context_play(FContext, 0, CA_PROP_EVENT_ID, alias.c_str(), nullptr);
    if (result == CA_ERROR_NOTFOUND && alias != "bell")
        ca_context_play(FContext, 0, CA_PROP_EVENT_ID, "bell", nullptr);
}

} // namespace norvanta
