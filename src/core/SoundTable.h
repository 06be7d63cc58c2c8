// The sound events (connect, disconnect, mail, timeout, ok, news, alert) and their files.
// Built once at start-up, then only read: PlaySoundEvent is safe from any thread.
#pragma once

#include <array>
#include <memory>
#include <string>

namespace fw::core {

enum SoundEvent : int {
  SoundConnect = 0,
  SoundDisconnect = 1,
  SoundEmailNotify = 2,
  SoundTimeout = 3,
  SoundOk = 4,
  SoundNews = 5,
  SoundAlert = 6,
};

// Plays a file asynchronously, replacing any sound still playing; never blocks the caller.
class SoundPlayer {
 public:
  virtual ~SoundPlayer() = default;
  virtual void Play(const std::string& path) = 0;
};

struct SoundSlot {
  std::string name;  // at most 31 characters
  std::string path;  // at most 127 characters
  int32_t enabled = 0;
};

class SoundTable {
 public:
  // Fills the slots from the sounds folder of the install folder; a slot whose file cannot be
  // opened takes the built-in replacement name and file and keeps its enabled flag.
  void Build();
  const SoundSlot& Slot(int n) const { return slots_[size_t(n)]; }

  // 1 when a sound was started, else 0 (event outside 0..7, empty slot, disabled slot).
  int PlaySoundEvent(int event) const;

  // Plays a file that is no event's (an alert's sound); nothing without a player.
  void PlayFile(const std::string& path) const {
    if (player_) player_->Play(path);
  }

  // The application installs its player before threads start; without one nothing sounds.
  void SetPlayer(std::shared_ptr<SoundPlayer> player) { player_ = std::move(player); }

  static SoundTable& Instance();

 private:
  int32_t master_ = 1;
  std::array<SoundSlot, 16> slots_{};
  std::shared_ptr<SoundPlayer> player_;
};

inline int PlaySoundEvent(int event) { return SoundTable::Instance().PlaySoundEvent(event); }

}  // namespace fw::core
