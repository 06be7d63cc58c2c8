/*
 * Builds a table of sound files and plays them by event number. Build fills the slots from the
 * sounds folder, then swaps in a shipped file wherever the first cannot be opened. PlaySoundEvent
 * reads the result without a lock, so Build must be finished before other threads use the table.
 */
#include "core/SoundTable.h"

#include <cstdio>

#include "core/InstallFolder.h"

namespace fw::core {
namespace {

struct Builtin {
  const char* name;
  const char* file;
  int32_t enabled;
};

constexpr Builtin kSlots[7] = {{"Connect", "connect.wav", 1},
                               {"Disconnect", "disconnect.wav", 1},
                               {"Email Notify", "email.wav", 1},
                               {"Timeout", "timeout.wav", 1},
                               {"Ok", "Ok.wav", 1},
                               {"News", "news.wav", 0},
                               {"Alert", "alert.wav", 1}};

constexpr Builtin kReplacements[8] = {{"Connect", "sounds/connect.wav", 0},
                                      {"Disconnect", "sounds/disconnect.wav", 0},
                                      {"Email Notify", "sounds/email.wav", 0},
                                      {"Timeout", "sounds/timeout.wav", 0},
                                      {"Ok", "sounds/Ok.wav", 0},
                                      {"News", "sounds/news.wav", 0},
                                      {"Advisor", "sounds/expert.wav", 0},
                                      {"Alert", "sounds/alert.wav", 0}};

// Really opens the file, so one that exists but may not be read also counts as missing.
bool CanOpen(const std::string& path) {
  if (path.empty()) return false;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  std::fclose(f);
  return true;
}

std::string Cut(std::string s, size_t max) {
  if (s.size() > max) s.resize(max);
  return s;
}

}  // namespace

SoundTable& SoundTable::Instance() {
  static SoundTable table;
  return table;
}

void SoundTable::Build() {
  slots_ = {};
  master_ = 1;
  for (int i = 0; i < 7; ++i) {
    // The path is cut before it is tested, so the string that CanOpen tries is the one that will
    // be played.
    slots_[size_t(i)] = {kSlots[i].name, Cut((SoundsFolder() / kSlots[i].file).string(), 127), kSlots[i].enabled};
  }
  for (int i = 0; i < 8; ++i) {
    auto& slot = slots_[size_t(i)];
    // Slot 7 has no entry in kSlots, so its empty path fails here. It takes a replacement, but its
    // enabled flag stays 0 and it remains silent.
    if (CanOpen(slot.path)) continue;
    slot.name = kReplacements[i].name;
    slot.path = Cut((ShippedFolder() / kReplacements[i].file).string(), 127);
  }
}

int SoundTable::PlaySoundEvent(int event) const {
  if (event < 0 || event > 7 || master_ == 0) return 0;
  const auto& slot = slots_[size_t(event)];
  if (slot.name.empty() || slot.path.empty() || slot.enabled != 1) return 0;
  if (player_) player_->Play(slot.path);
  // 1 means the slot passed the checks, even when no player is set.
  return 1;
}

}  // namespace fw::core
