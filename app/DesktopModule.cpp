#include "app/DesktopModule.h"

#include "app/Version.h"
#include "mail/MailSender.h"
#include "platform/SystemLauncher.h"

namespace {

norvanta::ISoundPlayer* NewSoundPlayer() {
    return new norvanta::TCanberraSoundPlayer();
}

norvanta::ILauncher* NewLauncher() {
    return new norvanta::TSystemLauncher();
}

norvanta::IMapiSender* MailSender() {
    return &norvanta::DefaultMailSender();
}

const TNorvantaDesktopModule Module{norvanta::ProgramVersion, NewSoundPlayer, NewLauncher,
                                    MailSender};

} // namespace

extern "C" __attribute__((visibility("default"))) const TNorvantaDesktopModule*
NorvantaDesktopModule() {
    return &Module;
}
