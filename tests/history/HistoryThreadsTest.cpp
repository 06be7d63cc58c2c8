// Ticks from the session thread, downloads and chart reads at once: run under ThreadSanitizer for
// races and lock order (securities database, HistoryCenter, series).
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include "HistoryFixture.h"

namespace fw::history {
namespace {

class HistoryThreadsTest : public HistoryTest {};

// A disk that hangs while a download is saved must not stop ticks or chart reads: the file is
// written after every lock of the store is released. The writer stands still until released.
TEST_F(HistoryThreadsTest, ASlowDiskHoldsUpNeitherTicksNorReaders) {
  ASSERT_TRUE(center_.OpenSeries("EURUSD", 60));
  center_.AddTick({kMonday, "EURUSD", 1.2000, 1.2004});  // a bar, so that the merge saves
  std::mutex mutex;
  std::condition_variable cv;
  bool writing = false, release = false;
  std::vector<int> sizes;
  center_.SetFileWriter([&](const std::filesystem::path&, std::span<const uint8_t> bytes) {
    std::unique_lock<std::mutex> hold(mutex);
    writing = true;
    cv.notify_all();
    cv.wait(hold, [&] { return release; });
    sizes.push_back(int(bytes.size()));
    return true;
  });
  std::thread download([&] {
    center_.WantHistoryAll(1);
    auto job = center_.NextDownload(kMonday + kHour);
    ASSERT_TRUE(job);
    auto bars = HourlyBars(kMonday - 30 * kHour, 10);
    center_.FinishDownload(job->series, bars.data(), int(bars.size()));
  });
  {
    std::unique_lock<std::mutex> hold(mutex);
    ASSERT_TRUE(cv.wait_for(hold, std::chrono::seconds(30), [&] { return writing; }));
  }
  // The writer holds the disk: the tick, the copy and the version must all come back.
  auto reads = std::async(std::launch::async, [&] {
    center_.AddTick({kMonday + kHour + 5, "EURUSD", 1.2100, 1.2104});
    return Bars("EURUSD", 60).size();
  });
  const bool answered = reads.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
  {
    std::lock_guard<std::mutex> hold(mutex);
    release = true;
  }
  cv.notify_all();
  download.join();
  ASSERT_TRUE(answered) << "a tick or a read waited for the disk";
  EXPECT_EQ(reads.get(), 12u);  // 10 downloaded, the bar of the first tick, the new hour
  center_.SetFileWriter(nullptr);
}

TEST_F(HistoryThreadsTest, TicksDownloadsAndCharts) {
  db_.ShowSymbol("EURUSD");
  ConnectTicks(db_, center_);
  ASSERT_TRUE(center_.OpenSeries("EURUSD", 1));

  std::thread session([&] {
    for (int i = 0; i < 300; ++i) {
      core::TickRecord t{1, kMonday + i * 20, 1.2f, 1.2003f};
      db_.ApplyTicks(&t, 1);
    }
  });
  std::thread download([&] {
    for (int i = 0; i < 20; ++i) {
      center_.WantHistoryAll(1);
      if (auto job = center_.NextDownload(kMonday)) {
        auto bars = HourlyBars(kMonday - 30 * kHour, 10);
        center_.FinishDownload(job->series, bars.data(), int(bars.size()));
      }
    }
  });
  std::thread chart([&] {
    for (int i = 0; i < 50; ++i) {
      SeriesSnapshot snap;
      center_.CopySeries("EURUSD", 1, snap);
      center_.SeriesVersion("EURUSD", 1);
      if (i == 10) center_.OpenSeries("EURUSD", 5);
      if (i == 20) center_.RefreshSeries("EURUSD", 5, 0);
    }
  });
  session.join();
  download.join();
  chart.join();
  auto bars = Bars("EURUSD", 1);
  ASSERT_FALSE(bars.empty());
  for (size_t i = 1; i < bars.size(); ++i) EXPECT_LT(bars[i - 1].time, bars[i].time);
}

}  // namespace
}  // namespace fw::history
