/*
 * Loads and saves the notification choices as a 12-byte image, through the Le.h accessors and the
 * offsets in notify_layout. Loading checks size, then magic, then version, and takes the stored
 * bits only when all three pass. NoticeChoicesProblem runs the same load and keeps only the
 * reason, so the two cannot disagree.
 */
#include "core/NoticeChoices.h"

#include <array>
#include <cstring>

#include "core/Files.h"
#include "core/Le.h"

namespace fw::core {

NoticeChoices LoadNoticeChoices(const std::filesystem::path& file, std::string* problem) {
  using namespace notify_layout;
  // Starts with every kind on, which is what each early return below hands back.
  NoticeChoices choices;
  std::error_code ec;
  // With an error code, exists() does not throw; a failed lookup also counts as absent and reports
  // no problem.
  if (!std::filesystem::exists(file, ec)) return choices;
  auto report = [problem](std::string why) {
    if (problem) *problem = std::move(why);
  };
  // One byte more than the layout tells a longer file from a whole one.
  const std::optional<std::vector<uint8_t>> bytes = ReadFileBytes(file, kSize + 1);
  if (!bytes) {
    report("cannot be read");
    return choices;
  }
  if (bytes->size() != kSize) {
    report(bytes->size() < kSize ? "too short: " + std::to_string(bytes->size()) + " bytes"
                                 : "longer than " + std::to_string(kSize) + " bytes");
    return choices;
  }
  const uint8_t* p = bytes->data();
  // Compared by length because kMagicText has four characters and no closing NUL.
  if (std::memcmp(p + kMagic, kMagicText, sizeof kMagicText) != 0) {
    report("not a notifications file");
    return choices;
  }
  if (GetU32(p + kVersion) != kCurrentVersion) {
    report("unknown version " + std::to_string(GetU32(p + kVersion)));
    return choices;
  }
  choices.kinds = GetU32(p + kKinds);
  return choices;
}

// The loader writes to the string only on a problem, so it stays empty otherwise.
std::string NoticeChoicesProblem(const std::filesystem::path& file) {
  std::string problem;
  LoadNoticeChoices(file, &problem);
  return problem;
}

bool SaveNoticeChoices(const std::filesystem::path& file, const NoticeChoices& choices) {
  using namespace notify_layout;
  std::array<uint8_t, kSize> bytes{};
  std::memcpy(bytes.data() + kMagic, kMagicText, sizeof kMagicText);
  PutU32(bytes.data() + kVersion, kCurrentVersion);
  PutU32(bytes.data() + kKinds, choices.kinds);
  return WriteFileAtomically(file, bytes);
}

}  // namespace fw::core
