// Opening a demo account: the account, its first deposit and its welcome mail, together or not at
// all. For the event loop (registrations) and the admin command; one database connection each.
#pragma once

#include <cstdint>

#include "AccountDb.h"

namespace fw::server {

// Stores `account` (its number when positive, else the next free one) with a zero balance, then
// the deposit as a balance operation and the welcome mail; the account's number, or 0 on failure.
int32_t OpenAccount(AccountDb& db, Account account, double deposit, int64_t now);

}  // namespace fw::server
