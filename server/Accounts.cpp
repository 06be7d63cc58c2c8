#include "Accounts.h"

#include "MailAndNews.h"
#include "Sql.h"
#include "TradeEngine.h"

namespace fw::server {

int32_t OpenAccount(AccountDb& db, Account account, double deposit, int64_t now) {
  account.balance = 0;
  // The account, its deposit and its welcome mail exist together or not at all.
  Transaction tx(db.handle());
  if (!tx.ok()) return 0;
  int32_t number = account.number > 0 ? (db.Put(account) ? account.number : 0) : db.Create(account);
  if (number <= 0) return 0;
  if (deposit != 0 &&
      !TradeEngine::RecordBalanceOperation(db, number, core::TradeType::Balance, deposit, "Deposit", now))
    return 0;
  if (!MailAndNews::AddMail(db, number, "Fernwright Demo", "Welcome to your demo account",
                            "Your demo account is open. Prices, charts and orders work as on a real account, "
                            "with virtual money.\r\n\r\nGood trading!",
                            now))
    return 0;
  return tx.Commit() ? number : 0;
}

}  // namespace fw::server
