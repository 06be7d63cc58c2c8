/*
 * Wires the stores together for the link threads and takes it all down in a fixed order: the links
 * end first, then the history store is stopped, and the files are written last.
 */
#include "session/TerminalCore.h"

#include <ctime>

#include "core/InstallFolder.h"
#include "core/Notify.h"

namespace fw::session {

TerminalCore::TerminalCore(SessionStores stores, Options options)
    : stores_(stores),
      historyThread_(stores.history, stores.securities, stores.settings, &stores.notices),
      session_(stores, std::move(options.timings), std::move(options.sound), std::move(options.tradeEvents)),
      links_(historyThread_, session_) {
  history::ConnectTicks(stores_.securities, stores_.history);
  trading::ConnectTradeSymbols(stores_.securities, stores_.trades);
  // A store shut down before (a test's earlier terminal) takes bars again.
  stores_.history.SetStopFlag(false);
}

TerminalCore::~TerminalCore() {
  if (!shutDown_) Shutdown({}, false);
  // Shutdown leaves the price sink in place, so it is cleared here on both paths.
  stores_.securities.SetPriceSink({});
}

void TerminalCore::Shutdown(const std::function<void()>& saveSettings, bool saveFiles) {
  if (shutDown_) return;
  // Set before the work, so a later call returns at once, even one that asks for the saves an
  // earlier call left out.
  shutDown_ = true;
  links_.Shutdown(saveSettings);
  stores_.history.SetStopFlag(true);
  if (!saveFiles) return;
  stores_.securities.SaveMarketWatch();
  stores_.history.SaveAll();
  stores_.accounts.Save(core::ProfilesFolder() / "accounts.ini", stores_.settings.Get().KeepPersonalData() != 0,
                        std::time(nullptr));
}

}  // namespace fw::session
