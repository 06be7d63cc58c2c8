/*
 * Turns a session status into display text: empty while connected, otherwise the disconnect
 * reason, followed by the local time of `since` when that is above zero.
 */
#include "ui/base/FeedLine.h"

#include <QDateTime>

namespace fw::ui {

QString FeedLineText(const session::SessionStatus& status) {
  if (status.state == session::ConnectionState::Connected) return {};
  QString text =
      QStringLiteral("Disconnected \u2014 %1").arg(QString::fromStdString(session::DisconnectReason(status)));
  if (status.since > 0)
    text += QStringLiteral(", since %1")
                .arg(QDateTime::fromSecsSinceEpoch(status.since).toString(QStringLiteral("HH:mm:ss")));
  return text;
}

}  // namespace fw::ui
