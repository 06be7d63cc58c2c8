#include "session/NewsTextWorker.h"

#include "link/ConnectionChannel.h"
#include "link/Requests.h"

namespace fw::session {

std::string WithCrLf(const std::string& text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (char c : text) {
    if (c == '\n') out.push_back('\r');
    out.push_back(c);
  }
  return out;
}

NewsTextWorker::NewsTextWorker(core::SharedServerSettings& settings, Report report)
    : settings_(settings), report_(std::move(report)) {}

NewsTextWorker::~NewsTextWorker() { thread_.Stop(); }

bool NewsTextWorker::Begin(int32_t newsId) {
  if (thread_.Running()) return false;
  thread_.Join();
  return thread_.Start([this, newsId] { return Run(newsId); },
                       [this](int) {
                         if (report_) report_(text_);
                       });
}

int NewsTextWorker::Run(int32_t newsId) {
  text_ = {};
  if (!connection_.IsOpen()) {
    const core::ServerSettings settings = settings_.Get();
    connection_.SetProxy(settings.Proxy());
    if (!connection_.Connect(settings.Host().c_str(), settings.Port())) return 0;
    if (connection_.Login(settings.Account(), settings.Password().c_str()) != 0) {
      connection_.Close();
      return 0;
    }
  }
  link::ConnectionChannel channel(connection_);
  auto body = link::RequestNewsBody(channel, newsId);
  connection_.Close();
  if (!body || body->empty()) {
    text_ = {NewsText::NoData, "No data"};
  } else {
    text_ = {NewsText::Loaded, WithCrLf(*body)};
  }
  return 0;
}

}  // namespace fw::session
