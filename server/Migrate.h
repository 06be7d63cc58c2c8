// Copying a server's database to another place (an SQLite folder into PostgreSQL): every table,
// every row, with its ticket and ids, in one transaction of the target.
#pragma once

#include <string>

#include "AccountDb.h"

namespace fw::server {

enum class CopyResult { Copied, AlreadyThere, TargetNotEmpty, Failed };

// A target that already holds exactly the source's rows is left as it is (AlreadyThere); one that
// holds anything else is refused (TargetNotEmpty) unless `replace`, when its rows go first. The
// numbering of trades, mail and news continues after the copied keys. `error` says why on failure.
CopyResult CopyDatabase(AccountDb& from, AccountDb& to, bool replace, std::string* error);

}  // namespace fw::server
