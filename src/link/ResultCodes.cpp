/*
 * Turns result codes into text by searching one static table. The stream operator puts the number
 * before that text, so codes without a row can still be told apart.
 */
#include "link/ResultCodes.h"

#include <ostream>

namespace fw::link {

// Returns a string literal, so the pointer is never null and stays valid.
const char* ResultText(Result r) {
  static const struct {
    Result code;
    const char* text;
  } kTexts[] = {
      {Result::Ok, "ok"},
      {Result::OkNothing, "ok"},
      {Result::Error, "error"},
      {Result::InvalidParameters, "invalid parameters"},
      {Result::ServerBusy, "server is busy"},
      {Result::AccountDisabled, "account disabled"},
      {Result::InvalidAccount, "invalid account"},
      {Result::Timeout, "timeout"},
      {Result::InvalidPrices, "invalid prices"},
      {Result::MarketClosed, "market is closed"},
      {Result::TradeDisabled, "trade disabled"},
      {Result::NotEnoughMoney, "not enough money"},
      {Result::PriceChanged, "price is changed"},
      {Result::OffQuotes, "off quotes"},
      {Result::DealerBusy, "dealer are busy"},
      {Result::OldVersion, "old version"},
      {Result::MultipleConnections, "multiple connections"},
      {Result::NoConnection, "no connection"},
      {Result::NotEnoughRights, "not enough rights"},
      {Result::InvalidStops, "invalid S/L or T/P"},
  };
  // A peer's byte may have been cast to Result unchecked, so any number can arrive; 22, 24 and 99
  // all pass through the loop to the fallback.
  for (const auto& entry : kTexts) {
    if (entry.code == r) return entry.text;
  }
  return "unknown error";
}

std::ostream& operator<<(std::ostream& os, Result r) { return os << Code(r) << " (" << ResultText(r) << ")"; }

}  // namespace fw::link
