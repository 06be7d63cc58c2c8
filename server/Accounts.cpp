#include "Accounts.h"

#include "MailAndNews.h"
#include "Sql.h"
#include "TradeEngine.h"

namespace fw::server {

int32_t OpenAccount(AccountDb& db, Account account, double deposit, int64_t now) {
  account.balance = 0;
  // The account, its deposit and its welcome mail exist together or not at all. Two servers
  // numbering at once collide, and the loser tries again with the next number.
  int32_t number = 0;
  auto outcome = RunTransaction(db.db(), [&] {
    number = account.number > 0 ? (db.Put(account) ? account.number : 0) : db.Create(account);
    return number > 0 &&
           (deposit == 0 ||
            TradeEngine::RecordBalanceOperation(db, number, core::TradeType::Balance, deposit, "Deposit", now)) &&
           MailAndNews::AddMail(db, number, "Fernwright Demo", "Welcome to your demo account",
                                "Your demo account is open. Prices, charts and orders work as on a real account, "
                                "with virtual money.\r\n\r\nGood trading!",
                                now);
  });
  return outcome == Outcome::Done ? number : 0;
}

}  // namespace fw::server
