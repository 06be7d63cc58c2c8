// The news dialog's worker: fetches one news text over a connection of its own.
// Begin, Join, Stop and Text are for the dialog's (UI) thread; Abort for any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/ServerSettings.h"
#include "session/LinkJob.h"

namespace fw::session {

struct NewsText {
  enum Status {
    NotLoaded,  // no connection or login: the field keeps "Loading..."
    NoData,     // the server had no text: the field shows "No data"
    Loaded,     // the text, with CR LF line ends
  };
  Status status = NotLoaded;
  std::string text;  // what the text field shows (bytes as received, before code-page conversion)
  bool operator==(const NewsText&) const = default;
};

// Every line feed becomes carriage return plus line feed.
std::string WithCrLf(const std::string& text);

class NewsTextWorker {
 public:
  using Report = std::function<void(const NewsText&)>;  // on the worker thread

  NewsTextWorker(core::SharedServerSettings& settings, Report report);
  ~NewsTextWorker();
  NewsTextWorker(const NewsTextWorker&) = delete;
  NewsTextWorker& operator=(const NewsTextWorker&) = delete;

  bool Begin(int32_t newsId);
  bool Running() const { return job_.Running(); }
  void Join() { job_.Join(); }
  // Dialog end: the worker must not outlive the dialog, so it is woken and awaited.
  void Stop() { job_.Stop(); }
  // Read once the worker has ended.
  const NewsText& Text() const { return job_.Result(); }

 private:
  core::SharedServerSettings& settings_;
  LinkJob<NewsText> job_;
};

}  // namespace fw::session
