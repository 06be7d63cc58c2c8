// The sound player on Qt Multimedia. Play may be called from any thread (the session thread
// plays sounds too); every call is queued onto the UI thread, where one effect plays at a time.
// A missing file or audio device is silent.
#pragma once

#include <QObject>
#include <QSoundEffect>
#include <memory>

#include "core/SoundTable.h"

namespace fw::ui {

class QtSoundPlayer : public QObject, public core::SoundPlayer {
  Q_OBJECT
 public:
  QtSoundPlayer();
  void Play(const std::string& path) override;

 private:
  std::unique_ptr<QSoundEffect> effect_;  // UI thread only
};

}  // namespace fw::ui
