// Ticks from the session thread, downloads and chart reads at once: run under ThreadSanitizer for
// races and lock order (securities database, HistoryCenter, series).
#include <thread>

#include "HistoryFixture.h"

namespace fw::history {
namespace {

class HistoryThreadsTest : public HistoryTest {};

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
