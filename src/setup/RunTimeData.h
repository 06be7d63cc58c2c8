// The removal of the data the terminal creates at run time below its installation folder.
// Touches nothing but the entries listed in RemoveRunTimeData; never follows a symbolic link.
#pragma once

#include <string>

namespace fw::setup {

// The folder with exactly one trailing '/' added unless it already ends with one.
std::string WithSeparator(std::string folder);

// Deletes bases/*.hst, logs/*.log then the folder logs, every file in mailbox then the folder
// mailbox, and profiles/server.ini, accounts.ini and alerts.ini. A symbolic link in any of these
// places is removed as a link; a sub-folder named like a sub-folder above is never entered when
// it is a link; folders still holding anything stay. Failures are ignored.
void RemoveRunTimeData(const std::string& folder);

}  // namespace fw::setup
