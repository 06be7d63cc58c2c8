// The market's bar history in the database (the table bars: bars of an hour and of a minute per
// symbol), so that every session process answers a history request with the market's own bars.
// The market writes its history when it starts and each minute bar once it has closed; a session
// process reads the history when it starts and the minutes closed since as it hears the ticks of
// a new minute. Statements run on the caller's connection, on its thread.
#pragma once

#include <cstdint>
#include <vector>

#include "Market.h"
#include "Sql.h"

namespace fw::server {

// The oldest bar kept at minute `minute`: the hour `historyDays` before it.
int32_t HistoryCutoff(int32_t minute, int historyDays);

// Reads the stored history into `market` in place of its own, symbol by symbol, for the symbols
// the table holds (names it does not know are passed over); which ones it took, or nothing when
// the table could not be read. `newest` gets the time of the newest minute bar read.
std::vector<bool> LoadHistory(Db& db, Market& market, int32_t* newest);

// Reads the minute bars from `from` on into `market`, each in the place of its time, and moves
// `newest` on; false when the table could not be read.
bool LoadMinutes(Db& db, Market& market, int32_t from, int32_t* newest);

// Writes the whole history of the symbols marked in `which` in place of what the table holds for
// them, in one transaction. False when nothing was written.
bool StoreHistory(Db& db, const Market& market, const std::vector<bool>& which);

// Writes every symbol's minute bars of times in [from, before), the closed ones, and drops the
// rows older than `cutoff`, in one transaction.
bool StoreMinutes(Db& db, const Market& market, int32_t from, int32_t before, int32_t cutoff);

}  // namespace fw::server
