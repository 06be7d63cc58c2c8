#include "session/NewsTextWorker.h"

#include "link/ConnectionChannel.h"
#include "link/Requests.h"

namespace fw::session {

std::string WithCrLf(const std::string& text) {
  std::string out;
  // Room for one line feed in 16 characters; with more of them the string just grows.
  out.reserve(text.size() + text.size() / 16);
  for (char c : text) {
    if (c == '\n') out.push_back('\r');
    out.push_back(c);
  }
  return out;
}

NewsTextWorker::NewsTextWorker(core::SharedServerSettings& settings, Report report)
    : settings_(settings), job_(std::move(report)) {}

NewsTextWorker::~NewsTextWorker() { job_.Stop(); }

bool NewsTextWorker::Begin(int32_t newsId) {
  return job_.Begin([this, newsId](link::ServerConnection& connection) -> NewsText {
    if (!connection.IsOpen() && OpenSession(connection, settings_.Get()) != link::Result::Ok) return {};
    link::ConnectionChannel channel(connection);
    auto body = link::RequestNewsBody(channel, newsId);
    connection.Close();
    if (!body || body->empty()) return {NewsText::NoData, "No data"};
    return {NewsText::Loaded, WithCrLf(*body)};
  });
}

}  // namespace fw::session
