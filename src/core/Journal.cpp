#include "core/Journal.h"

#include <cstdarg>

#include "core/InstallFolder.h"

namespace fw::core {

// openedAt_ is set in the body because clock_ is declared after it and does not exist yet while
// openedAt_ is being initialised.
Journal::Journal() : clock_([] { return std::time(nullptr); }) { openedAt_ = clock_(); }

Journal::~Journal() {
  if (file_) std::fclose(file_);
}

Journal& Journal::Instance() {
  static Journal journal;
  return journal;
}

void Journal::SetClock(Clock clock) { clock_ = std::move(clock); }
void Journal::SetTap(Tap tap) { tap_ = std::move(tap); }

void Journal::Log(int level, const char* format, ...) {
  va_list args;
  va_start(args, format);
  VLog(level, format, args);
  va_end(args);
}

void Journal::VLog(int level, const char* format, va_list args) {
  if (!format) return;
  char text[4096];
  std::vsnprintf(text, sizeof text, format, args);
  // One call, one line: a server's text with a line end in it must not forge lines of its own.
  for (char* c = text; *c; ++c) {
    if (static_cast<unsigned char>(*c) < 0x20 || *c == 0x7F) *c = '?';
  }
  std::time_t now = clock_();
  std::tm local{};
  localtime_r(&now, &local);

  LockHolder hold(lock_, 0);
  if (file_ && now - openedAt_ >= 121) {
    std::fclose(file_);
    file_ = nullptr;
  }
  if (!file_ || local.tm_mday != day_) {
    if (file_) std::fclose(file_);
    char name[32];
    std::snprintf(name, sizeof name, "%04d%02d%02d.log", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    file_ = std::fopen((LogsFolder() / name).c_str(), "a");
    day_ = local.tm_mday;
    openedAt_ = now;
  }
  if (file_) std::fprintf(file_, "%02d:%02d:%02d %s\n", local.tm_hour, local.tm_min, local.tm_sec, text);
  // Room for any int the fields could hold, so the format cannot be cut (GCC checks it in Release).
  char stamp[80];
  std::snprintf(stamp, sizeof stamp, "%04d.%02d.%02d %02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  // Also for a line the file lost: the window shows what happened, not what reached the disk.
  feed_.Add(level, stamp, text);
  if (tap_) tap_(level, text);
}

void Journal::CloseJournalFile() {
  LockHolder hold(lock_, 0);
  if (file_) std::fclose(file_);
  file_ = nullptr;
}

void Log(int level, const char* format, ...) {
  va_list args;
  va_start(args, format);
  Journal::Instance().VLog(level, format, args);
  va_end(args);
}

void CloseJournalFile() { Journal::Instance().CloseJournalFile(); }

}  // namespace fw::core
