// History records for the statement tests, filled field by field at the record's offsets.
#pragma once

#include <string>

#include "core/Records.h"
#include "support/SymbolFixtures.h"

namespace fw::report::test {

// A closed trade (a buy unless `type` says otherwise) of `volume` hundredths of a lot.
inline core::TradeRecord Trade(int32_t ticket, int64_t closeTime, double profit, double commission = 0, double swap = 0,
                               const std::string& symbol = "EURUSD", int32_t volume = 10, int16_t type = 0) {
  using R = core::TradeRecord;
  R r = fw::test::MakeTrade(ticket, symbol, type, volume, 1.1);
  r.SetI16(R::kDigits, 5);
  r.SetI32(R::kOpenTime, int32_t(closeTime - 3600));
  r.SetI32(R::kCloseTime, int32_t(closeTime));
  r.SetF64(R::kClosePrice, 1.2);
  r.SetF64(R::kCommission, commission);
  r.SetF64(R::kSwap, swap);
  r.SetF64(R::kProfit, profit);
  return r;
}

// A balance (6) or credit (7) operation of `amount` at `time`.
inline core::TradeRecord Op(int32_t ticket, int64_t time, int16_t type, double amount,
                            const std::string& comment = "Deposit") {
  using R = core::TradeRecord;
  R r;
  r.SetI32(R::kTicket, ticket);
  r.SetI16(R::kType, type);
  r.SetI32(R::kOpenTime, int32_t(time));
  r.SetF64(R::kProfit, amount);
  r.SetText(R::kComment, 32, comment);
  return r;
}

}  // namespace fw::report::test
