// The process-wide settings under threads: field-level changes that never undo each other, and
// saves that write the file after letting go of the lock every thread reads under.
#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "core/Files.h"
#include "core/InstallFolder.h"
#include "core/Le.h"
#include "core/Scramble.h"
#include "core/ServerSettings.h"
#include "support/TempDir.h"

namespace fw::core {
namespace {
using namespace settings_layout;

// The session thread forgets a refused password while a window keeps writing a list's flags.
// Copying the record, changing the flags and writing the copy back would bring the password
// back whenever the clear lands between the copy and the write-back.
TEST(SharedServerSettingsTest, FlagWritesRacingAPasswordClearNeverBringThePasswordBack) {
  constexpr int kRounds = 10000;
  SharedServerSettings shared;
  std::barrier<> step(3);
  std::atomic<bool> cleared{false};
  std::atomic<int32_t> lastFlags{0};

  std::thread flags([&] {
    for (int round = 0; round < kRounds; ++round) {
      step.arrive_and_wait();
      int32_t value = round * 8;
      do {
        shared.SetWord(kFlagsTrade, ++value);
      } while (!cleared.load());
      lastFlags = value;
      step.arrive_and_wait();
    }
  });
  std::thread session([&] {
    for (int round = 0; round < kRounds; ++round) {
      step.arrive_and_wait();
      shared.ClearPasswordFirstChar();
      cleared = true;
      step.arrive_and_wait();
    }
  });

  int comebacks = 0;
  int lostFlags = 0;
  for (int round = 0; round < kRounds; ++round) {
    shared.Update([](ServerSettings& s) { s.SetPassword("secret"); });
    cleared = false;
    step.arrive_and_wait();
    step.arrive_and_wait();
    const ServerSettings now = shared.Get();
    if (now.Password() != "") ++comebacks;
    if (now.Word(kFlagsTrade) != lastFlags.load()) ++lostFlags;
  }
  flags.join();
  session.join();
  EXPECT_EQ(comebacks, 0) << "rounds in which the cleared password came back, of " << kRounds;
  EXPECT_EQ(lostFlags, 0) << "rounds that lost the last flag write, of " << kRounds;
}

// While Save writes server.ini another thread changes a field at once, not after the disk; the
// file holds the record as it was copied, the live record has both the stamp and the change.
TEST(SharedServerSettingsTest, SaveWritesTheFileAfterReleasingTheLock) {
  test::TempInstall install;
  SharedServerSettings shared;
  shared.Update([](ServerSettings& s) { s.SetWord(kFlagsNews, 5); });

  std::mutex mutex;
  std::condition_variable changed;
  bool done = false;  // guarded by mutex
  bool changedDuringWrite = false;
  std::thread changer;
  SetWriteHookForTests([&](const std::filesystem::path&) {
    changer = std::thread([&] {
      shared.SetWord(kFlagsNews, 99);
      {
        std::lock_guard<std::mutex> hold(mutex);
        done = true;
      }
      changed.notify_all();
    });
    std::unique_lock<std::mutex> hold(mutex);
    // Generous: only a change blocked until the write ends waits this long.
    changedDuringWrite = changed.wait_for(hold, std::chrono::seconds(30), [&] { return done; });
  });
  const bool saved = shared.Save(0x1234);
  SetWriteHookForTests(nullptr);
  if (changer.joinable()) changer.join();

  ASSERT_TRUE(saved);
  EXPECT_TRUE(changedDuringWrite) << "a field change waited for the disk write";
  auto bytes = ReadFileBytes(ProfilesFolder() / "server.ini", kSize + 1).value();
  ASSERT_EQ(bytes.size(), kSize);
  UnscrambleBlock(bytes.data(), long(bytes.size()));
  EXPECT_EQ(GetI32(&bytes[kFlagsNews]), 5);
  EXPECT_EQ(GetU16(&bytes[kStamp]), 0x234);
  const ServerSettings live = shared.Get();
  EXPECT_EQ(live.Word(kFlagsNews), 99);
  EXPECT_EQ(GetU16(&live.image()[kStamp]), 0x234);
  EXPECT_EQ(live.Build(), kClientBuild);
}

}  // namespace
}  // namespace fw::core
