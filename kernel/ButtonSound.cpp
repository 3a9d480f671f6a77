/*
 * Hands the control library the click sound's path, and a player that passes each path it is asked
 * to play on to the platform's asynchronous sound call.
 */
#include "kernel/ButtonSound.h"

#include "controls/Btn.h"
#include "platform/Sound.h"

namespace vl {

void ConnectButtonSound(const std::string& navigatingSound)
{
    orlunde::Btn::SetClickSound(QString::fromStdString(navigatingSound));
    orlunde::Btn::SetSoundPlayer([](const QString& path) { platform::PlaySoundAsync(path.toStdString()); });
}

} // namespace vl
