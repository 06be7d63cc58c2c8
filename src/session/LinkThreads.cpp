/*
 * Passes a reconnect or the shutdown on to both link threads.
 */
#include "session/LinkThreads.h"

#include "core/Notify.h"

namespace fw::session {

void LinkThreads::ReconnectNow() {
  session_.ReconnectNow();
  history_.ReconnectNow();
}

void LinkThreads::Shutdown(const std::function<void()>& saveSettings) {
  core::SetStopFlag();
  history_.Stop();
  // Aborted before the save, so the session thread can wind down while saveSettings runs.
  session_.Abort();
  if (saveSettings) saveSettings();
  session_.Stop();
}

}  // namespace fw::session
