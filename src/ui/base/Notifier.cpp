/*
 * Turns program events into desktop notifications over the session bus, limiting how often each
 * kind appears. An event passes the user's choices, then either goes out at once or waits with
 * others of its kind until a single-shot timer flushes them as one. Per-kind state, the held texts
 * and the time of the last send, decides which. The sink reports back whether the notification was
 * shown, and a failure sends the same text to the fallback.
 */
#include "ui/base/Notifier.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QVariantMap>
#include <algorithm>

namespace fw::ui {

namespace {
// A service that has not replied within this time counts as a failure, so the fallback gets the
// text.
constexpr int kBusTimeoutMs = 5000;
// A folded notification lists this many events, then how many more.
constexpr int kListed = 5;
}  // namespace

void DBusNotificationSink::Send(const QString& summary, const QString& body, std::function<void(bool shown)> done) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) {
    // Answers before Send returns, so callers must have their own state settled before calling.
    done(false);
    return;
  }
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
      QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
  // app name, replaces id, icon, summary, body, actions, hints, expiry (-1: the server's default)
  call << QStringLiteral("Fernwright") << uint(0) << QString() << summary << body << QStringList() << QVariantMap()
       << int(-1);
  // The watcher belongs to the sink: if the sink is destroyed first, `done` is never called.
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kBusTimeoutMs), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [done = std::move(done)](QDBusPendingCallWatcher* w) {
    done(!w->isError());
    w->deleteLater();
  });
}

Notifier::Notifier(std::unique_ptr<NotificationSink> sink, std::filesystem::path choices, int foldMs, int gatherMs,
                   QObject* parent)
    : QObject(parent),
      sink_(std::move(sink)),
      choicesFile_(std::move(choices)),
      foldMs_(foldMs),
      gatherMs_(gatherMs),
      choices_(core::LoadNoticeChoices(choicesFile_)) {
  clock_.start();
}

bool Notifier::SetChoices(const core::NoticeChoices& choices) {
  // The new choices apply for this run even when writing the file fails.
  choices_ = choices;
  return core::SaveNoticeChoices(choicesFile_, choices_);
}

QString Notifier::KindTitle(core::NoticeKind kind) {
  switch (kind) {
    case core::NoticeAlert: return QStringLiteral("Alert");
    case core::NoticeTradeEvent: return QStringLiteral("Order executed");
    case core::NoticeNewMail: return QStringLiteral("New mail");
    case core::NoticeDisconnect: return QStringLiteral("Disconnected");
    case core::NoticeLoginRefused: return QStringLiteral("Login failed");
  }
  return QStringLiteral("Fernwright");
}

qint64 Notifier::NowMs() const { return clock_.elapsed(); }

bool Notifier::Gathered(core::NoticeKind kind) { return kind == core::NoticeNewMail || kind == core::NoticeTradeEvent; }

void Notifier::Notify(core::NoticeKind kind, const QString& text) {
  if (!choices_.On(kind)) return;
  Held& held = held_[kind];
  const qint64 now = NowMs();
  // Held texts mean a flush is already due, so a new event joins them even if the window has just
  // ended.
  if (held.texts.isEmpty() && (held.lastSentMs < 0 || now - held.lastSentMs >= foldMs_)) {
    if (!Gathered(kind)) {
      // Set before sending, because a sink may fail at once and run the fallback inside this call.
      held.lastSentMs = now;
      Send(kind, KindTitle(kind), text);
      return;
    }
    held.texts << text;
    FlushAfter(kind, held, gatherMs_);
    return;
  }
  held.texts << text;
  // With a 5000 ms fold, a notification sent at 10000 and an event at 12000, the wait is 3000 ms.
  FlushAfter(kind, held, held.lastSentMs + foldMs_ - now);
}

void Notifier::FlushAfter(core::NoticeKind kind, Held& held, qint64 ms) {
  if (!held.timer) {
    held.timer = new QTimer(this);
    held.timer->setSingleShot(true);
    connect(held.timer, &QTimer::timeout, this, [this, kind] { Flush(kind); });
  }
  // A timer already running is the earlier of the two: the gather's, or the fold window's end.
  if (!held.timer->isActive()) held.timer->start(int(std::max<qint64>(0, ms)));
}

void Notifier::Flush(core::NoticeKind kind) {
  Held& held = held_[kind];
  if (held.texts.isEmpty()) return;
  const int count = int(held.texts.size());
  // Events that say the same thing ("A message arrived...") are said once; the title counts them.
  if (held.texts.count(held.texts.front()) == count) held.texts.erase(held.texts.begin() + 1, held.texts.end());
  // Seven different mails give five lines, "and 2 more" and the title "New mail (7)"; three
  // identical ones give one line and "New mail (3)".
  QString body = QStringList(held.texts.mid(0, kListed)).join(QLatin1Char('\n'));
  if (held.texts.size() > kListed) body += QStringLiteral("\nand %1 more").arg(held.texts.size() - kListed);
  held.texts.clear();
  // A flush opens a new fold window, so a steady stream yields about one notification per window.
  held.lastSentMs = NowMs();
  Send(kind, count > 1 ? QStringLiteral("%1 (%2)").arg(KindTitle(kind)).arg(count) : KindTitle(kind), body);
}

void Notifier::Send(core::NoticeKind kind, const QString& summary, const QString& body) {
  // The answer may come after the notifier is gone; the guarded pointer is then null.
  QPointer<Notifier> self(this);
  sink_->Send(summary, body, [self, kind, summary, body](bool shown) {
    if (shown || !self || !self->fallback_) return;
    // One line; the summary only when the body does not already start with it.
    const QString line = QString(body).replace(QLatin1Char('\n'), QStringLiteral("; "));
    self->fallback_(kind, line.startsWith(summary) ? line : QStringLiteral("%1: %2").arg(summary, line));
  });
}

}  // namespace fw::ui
