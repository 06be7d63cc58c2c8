#include "session/HistoryDownloadThread.h"

#include <chrono>
#include <string>

#include "core/Journal.h"
#include "core/Notify.h"
#include "link/ConnectionChannel.h"
#include "link/Requests.h"
#include "link/ResultCodes.h"
#include "session/LinkJob.h"

namespace fw::session {
namespace {

using std::chrono::milliseconds;

constexpr milliseconds kStartPause{1000};
constexpr milliseconds kIdlePause{1000};
constexpr milliseconds kRetryPause{5000};
constexpr milliseconds kAfterDownload{100};

}  // namespace

HistoryDownloadThread::HistoryDownloadThread(history::HistoryCenter& history, market::SecuritiesDatabase& securities,
                                             core::SharedServerSettings& settings, const core::NotificationBox* notices,
                                             ThreadTimings timings)
    : history_(history),
      securities_(securities),
      settings_(settings),
      notices_(notices),
      timings_(std::move(timings)),
      pauser_(timings_.sleep) {}

HistoryDownloadThread::~HistoryDownloadThread() { Stop(); }

bool HistoryDownloadThread::Start() {
  return thread_.Start([this] { return Run(); });
}

void HistoryDownloadThread::ReconnectNow() {
  // Shutting the socket down leaves it open in the thread's eyes; the flag makes the thread close
  // it before its next download, so that the download does not go to a dead socket.
  reconnect_ = true;
  connection_.Abort();
}

void HistoryDownloadThread::Stop() {
  history_.SetStopFlag(true);
  pauser_.Wake();
  thread_.Stop();
}

int HistoryDownloadThread::Run() {
  pauser_.Pause(kStartPause);
  while (!Stopping()) {
    const core::ServerSettings settings = settings_.Get();
    if (settings.Account() <= 0 || settings.Password().empty()) {
      pauser_.Pause(kIdlePause);
      continue;
    }

    const auto job = history_.NextDownload(NowSeconds(timings_));
    if (Stopping() || !job) {
      connection_.Close();
      pauser_.Pause(kIdlePause);
      continue;
    }

    core::SymbolRecord symbol;
    if (!securities_.FindSymbol(job->symbol, symbol)) {
      history_.DropDownload(job->series);
      continue;
    }

    core::Log(core::Info, "ReadHistory: %s:%d from %d", job->symbol.c_str(), job->period, job->start);
    if (NowSeconds(timings_) - lastDownload_ > kReuseSeconds) connection_.Close();
    bool reused = false;
    if (!EnsureLoggedIn(settings, reused)) continue;

    auto bars = Request(*job);
    // A kept connection may have died with the server or the network since the last download (the
    // session's reconnect is what asked for this one); one failure there says nothing about the
    // server, so the request goes once more on a new connection before the wish is given up.
    if (!bars && reused && !Stopping()) {
      if (!EnsureLoggedIn(settings, reused)) continue;
      bars = Request(*job);
    }

    const core::Bar* data = bars ? bars->data() : nullptr;
    const int count = bars ? int(bars->size()) : 0;
    if (history_.FinishDownload(job->series, data, count) && !Stopping() && notices_) {
      notices_->Post(core::NotifyHistoryData);
    }
    lastDownload_ = NowSeconds(timings_);
    pauser_.Pause(kAfterDownload);
  }
  connection_.Close();
  return 0;
}

std::optional<std::vector<core::Bar>> HistoryDownloadThread::Request(const history::DownloadJob& job) {
  link::ConnectionChannel channel(connection_);
  auto bars = link::RequestHistory(channel, job.symbol, job.period, job.start,
                                   [this](const std::string& name) { return securities_.SymbolDigits(name); });
  if (!bars) connection_.Close();
  return bars;
}

bool HistoryDownloadThread::EnsureLoggedIn(const core::ServerSettings& settings, bool& reused) {
  if (reconnect_.exchange(false)) connection_.Close();
  reused = connection_.IsOpen();
  if (reused) return true;

  const link::Result login = OpenSession(connection_, settings);
  if (login == link::Result::Ok) return true;
  if (login == link::Result::InvalidAccount) {
    // A wrong password stops the downloads until the user enters a new one.
    settings_.ClearPasswordFirstChar();
    return false;
  }
  pauser_.Pause(kRetryPause);
  return false;
}

}  // namespace fw::session
