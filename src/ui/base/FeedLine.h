// The line every window shows while the session is not connected: why, and since when. One text
// for Market Watch, the charts and whatever else shows the feed's health. UI thread.
#pragma once

#include <QString>

#include "session/ConnectionState.h"

namespace fw::ui {

// "Disconnected — <reason>, since hh:mm:ss" (without the time when the session never changed
// state); empty while connected.
QString FeedLineText(const session::SessionStatus& status);

}  // namespace fw::ui
