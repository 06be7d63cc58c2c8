// The demo server's mail and news: stored in the account database, pushed to live sessions, and
// the market headline the server writes as news now and then.
// Not thread-safe: the event loop is its one user (the static adders serve the admin commands).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "AccountDb.h"
#include "Market.h"

namespace fw::server {

struct MailItem {
  int64_t id = 0;
  std::vector<uint8_t> block;  // 204-byte header and body, as pushed
};

struct NewsItem {
  int32_t id = 0;
  std::string timeText;
  std::string subject;
};

struct Headline {
  std::string subject;
  std::string body;
};

// The market headline due at `now` when one comes every `everySeconds`: one symbol in turn, its
// prices and day range.
Headline MarketHeadline(const Market& market, int64_t now, int everySeconds);

class MailAndNews {
 public:
  explicit MailAndNews(AccountDb& db) : db_(db) {}

  // Mail waiting for an account's live session; MailDelivered marks one as pushed.
  std::vector<MailItem> PendingMail(int32_t account);
  void MailDelivered(int64_t id);
  static bool AddMail(AccountDb& db, int32_t account, const std::string& sender, const std::string& subject,
                      const std::string& body, int64_t now);

  // News not yet pushed (marked pushed as they are returned) and the text of one item.
  std::vector<NewsItem> TakeNewNews();
  // News after `id`, oldest first, at most 100 and none marked: for processes that each push
  // every item. NewestNewsId is where such a process starts.
  std::vector<NewsItem> NewsAfter(int32_t id);
  int32_t NewestNewsId();
  std::optional<std::string> NewsText(int32_t id);
  static bool AddNews(AccountDb& db, const std::string& subject, const std::string& body, int64_t now);

 private:
  AccountDb& db_;
};

}  // namespace fw::server
