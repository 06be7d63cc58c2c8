/*
 * Keeps mail and news as rows of the account database and shapes them for pushing to clients. Mail
 * rows are offered again by PendingMail until MailDelivered flags them, so a message that was
 * fetched but not confirmed is not lost. News has two independent routes: TakeNewNews flips a flag
 * in the table, while NewsAfter leaves the flag alone and relies on the caller to remember the
 * last id it saw.
 */
#include "MailAndNews.h"

#include <cstdio>
#include <ctime>

#include "Sql.h"
#include "link/MailBlock.h"

namespace fw::server {

Headline MarketHeadline(const Market& market, int64_t now, int everySeconds) {
  // The number of whole intervals since the epoch picks the symbol: at 60 seconds and 5 symbols,
  // now = 420 gives 7 % 5 = 2 until the next minute begins. Both everySeconds and the symbol count
  // are divisors, so neither may be zero.
  size_t i = size_t(now / everySeconds) % market.Count();
  const auto& q = market.Current(i);
  const auto& info = market.Info(i);
  char subject[128], body[256];
  std::snprintf(subject, sizeof subject, "%s trades at %.*f", info.name.c_str(), info.digits, q.bid);
  std::snprintf(body, sizeof body, "%s: bid %.*f, ask %.*f, day range %.*f - %.*f.", info.name.c_str(), info.digits,
                q.bid, info.digits, q.ask, info.digits, q.low, info.digits, q.high);
  return {subject, body};
}

bool MailAndNews::AddMail(AccountDb& db, int32_t account, const std::string& sender, const std::string& subject,
                          const std::string& body, int64_t now) {
  std::vector<uint8_t> bytes(body.begin(), body.end());
  // The delivered column is left to the table's default; PendingMail finds the row only while it
  // is 0.
  Statement s(db.db(), "INSERT INTO mail(account, time, sender, subject, body) VALUES(?,?,?,?,?)");
  s.Bind(1, int64_t(account));
  s.Bind(2, now);
  s.Bind(3, sender);
  s.Bind(4, subject);
  s.BindBlob(5, bytes);
  return s.Done();
}

std::vector<MailItem> MailAndNews::PendingMail(int32_t account) {
  Statement s(db_.db(),
              "SELECT id, time, sender, subject, body FROM mail WHERE account = ? AND delivered = 0 ORDER BY id");
  s.Bind(1, int64_t(account));
  std::vector<MailItem> out;
  while (s.Row()) {
    MailItem m;
    m.id = s.Int(0);
    auto body = s.Blob(4);
    // The block carries the id and time in 32 bits, while m.id keeps the full key for
    // MailDelivered.
    m.block = link::BuildMailBlock(int32_t(s.Int(1)), s.Text(2), int32_t(m.id), s.Text(3),
                                   std::string_view(reinterpret_cast<const char*>(body.data()), body.size()));
    out.push_back(std::move(m));
  }
  return out;
}

void MailAndNews::MailDelivered(int64_t id) {
  Statement s(db_.db(), "UPDATE mail SET delivered = 1 WHERE id = ?");
  s.Bind(1, id);
  s.Done();
}

bool MailAndNews::AddNews(AccountDb& db, const std::string& subject, const std::string& body, int64_t now) {
  Statement s(db.db(), "INSERT INTO news(time, subject, body) VALUES(?,?,?)");
  s.Bind(1, now);
  s.Bind(2, subject);
  s.Bind(3, body);
  return s.Done();
}

namespace {

// The news items a query over (id, time, subject) gives, as pushed.
std::vector<NewsItem> ReadNews(Statement& s) {
  std::vector<NewsItem> out;
  while (s.Row()) {
    NewsItem n;
    n.id = int32_t(s.Int(0));
    std::time_t t = std::time_t(s.Int(1));
    std::tm tm{};
    // Times are shown in UTC, whatever zone the server runs in.
    gmtime_r(&t, &tm);
    char text[64];
    std::snprintf(text, sizeof text, "%04d.%02d.%02d %02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min);
    n.timeText = text;
    n.subject = s.Text(2).substr(0, 255);
    if (n.subject.empty()) n.subject = "(no subject)";
    out.push_back(n);
  }
  return out;
}

}  // namespace

std::vector<NewsItem> MailAndNews::TakeNewNews() {
  std::vector<NewsItem> out;
  {
    // The inner scope ends the SELECT statement before the UPDATE runs on the same connection.
    Statement s(db_.db(), "SELECT id, time, subject FROM news WHERE pushed = 0 ORDER BY id");
    out = ReadNews(s);
  }
  if (out.empty()) return out;
  // Only what was read: an item an admin adds meanwhile goes out next time.
  Statement mark(db_.db(), "UPDATE news SET pushed = 1 WHERE pushed = 0 AND id <= ?");
  // ORDER BY id makes the last item the highest id read, which is what bounds the update.
  mark.Bind(1, int64_t(out.back().id));
  mark.Done();
  return out;
}

std::vector<NewsItem> MailAndNews::NewsAfter(int32_t id) {
  // A caller further behind than 100 items catches up by asking again with the last id it
  // received.
  Statement s(db_.db(), "SELECT id, time, subject FROM news WHERE id > ? ORDER BY id LIMIT 100");
  s.Bind(1, int64_t(id));
  return ReadNews(s);
}

int32_t MailAndNews::NewestNewsId() {
  // MAX over an empty table is NULL; COALESCE turns that into 0.
  Statement s(db_.db(), "SELECT COALESCE(MAX(id), 0) FROM news");
  return s.Row() ? int32_t(s.Int(0)) : 0;
}

std::optional<std::string> MailAndNews::NewsText(int32_t id) {
  Statement s(db_.db(), "SELECT body FROM news WHERE id = ?");
  s.Bind(1, int64_t(id));
  // A missing item gives nullopt, which keeps it apart from an item whose body is empty.
  if (!s.Row()) return std::nullopt;
  return s.Text(0).substr(0, 65535);
}

}  // namespace fw::server
