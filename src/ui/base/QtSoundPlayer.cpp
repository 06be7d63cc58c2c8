/*
 * Turns the byte path into display text on the caller's thread; the file check and the playing
 * wait until the queued call runs on this object's own thread.
 */
#include "ui/base/QtSoundPlayer.h"

#include <QFileInfo>
#include <QUrl>

#include "ui/base/UiText.h"

namespace fw::ui {

QtSoundPlayer::QtSoundPlayer() = default;

void QtSoundPlayer::Play(const std::string& path) {
  const QString file = FromAnsi(path);
  QMetaObject::invokeMethod(
      this,
      [this, file] {
        if (!QFileInfo::exists(file)) return;
        // A new sound replaces the one still playing.
        effect_ = std::make_unique<QSoundEffect>();
        effect_->setSource(QUrl::fromLocalFile(file));
        effect_->play();
      },
      Qt::QueuedConnection);
}

}  // namespace fw::ui
