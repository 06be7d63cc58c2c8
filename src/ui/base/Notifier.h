// The program's desktop notifications: fired alerts, a refused login, a long disconnection, new
// mail. Each goes to a sink (the freedesktop notification service on the session bus); when no
// service takes it, to a fallback in the main window. Several events of one kind close together
// are folded into one notification, and each kind can be switched off (notifications.dat).
// UI thread only.
#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QElapsedTimer>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>

#include "core/NoticeChoices.h"

namespace fw::ui {

class NotificationSink {
 public:
  virtual ~NotificationSink() = default;
  // Shows one notification. `done` gets whether a service took it; it runs on the UI thread,
  // at once or later.
  virtual void Send(const QString& summary, const QString& body, std::function<void(bool shown)> done) = 0;
};

// org.freedesktop.Notifications.Notify on the session bus, called without waiting for the answer.
class DBusNotificationSink : public QObject, public NotificationSink {
  Q_OBJECT
 public:
  using QObject::QObject;
  void Send(const QString& summary, const QString& body, std::function<void(bool shown)> done) override;
};

class Notifier : public QObject {
  Q_OBJECT
 public:
  // The window's own place for a notification no service took.
  using Fallback = std::function<void(core::NoticeKind kind, const QString& text)>;
  static constexpr int kDefaultFoldMs = 5000;
  static constexpr int kDefaultGatherMs = 1000;

  // `choices` is the file of the kinds switched on (read here, written by SetChoices). `gatherMs`
  // is how long the first event of a gathered kind waits for its companions (see Gathered).
  Notifier(std::unique_ptr<NotificationSink> sink, std::filesystem::path choices, int foldMs = kDefaultFoldMs,
           int gatherMs = kDefaultGatherMs, QObject* parent = nullptr);

  void SetFallback(Fallback fallback) { fallback_ = std::move(fallback); }
  core::NoticeChoices Choices() const { return choices_; }
  // Keeps the choices and writes them; false when the file could not be written.
  bool SetChoices(const core::NoticeChoices& choices);

  // One event. The first of its kind goes out at once (a gathered kind's after the gather time,
  // with those that came meanwhile); those that follow within the fold time of the last
  // notification of that kind go out together as one when that time is over.
  void Notify(core::NoticeKind kind, const QString& text);

  // Kinds whose events come in groups a moment apart: the mail a login brings arrives as one
  // push per message, and the orders one price move executes as one account push after another.
  static bool Gathered(core::NoticeKind kind);

  // The title of a kind's notifications ("Alert", "New mail", ...).
  static QString KindTitle(core::NoticeKind kind);

 private:
  struct Held {
    QStringList texts;
    qint64 lastSentMs = -1;  // -1: none sent yet
    QTimer* timer = nullptr;
  };
  void Flush(core::NoticeKind kind);
  void FlushAfter(core::NoticeKind kind, Held& held, qint64 ms);
  void Send(core::NoticeKind kind, const QString& summary, const QString& body);
  qint64 NowMs() const;

  std::unique_ptr<NotificationSink> sink_;
  const std::filesystem::path choicesFile_;
  const int foldMs_;
  const int gatherMs_;
  core::NoticeChoices choices_;
  Fallback fallback_;
  std::map<uint32_t, Held> held_;  // by kind
  QElapsedTimer clock_;
};

}  // namespace fw::ui
