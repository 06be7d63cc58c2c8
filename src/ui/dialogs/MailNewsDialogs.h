// The mail dialog (one stored mail, marked read on opening) and the news dialog (one headline,
// its text fetched by a worker over a connection of its own while the window stays live).
// UI thread only.
#pragma once

#include <QLineEdit>
#include <QPlainTextEdit>

#include "alerts/MailStore.h"
#include "core/Records.h"
#include "session/NewsTextWorker.h"
#include "ui/widgets/FullScreenDialog.h"

namespace fw::ui {

// Text for a multi-line field: stops at the first NUL, any line end shown as a line break.
QString BodyText(const std::string& bytes);

class MailDialog : public FullScreenDialog {
  Q_OBJECT
 public:
  MailDialog(alerts::MailStore& store, int32_t time, int32_t mailId, QWidget* parent);
};

class NewsDialog : public FullScreenDialog {
  Q_OBJECT
 public:
  // The body is asked of the server named in `settings`.
  NewsDialog(const core::NewsRecord& record, core::SharedServerSettings& settings, QWidget* parent);
  ~NewsDialog() override;

  bool Fetching() const { return worker_.Running(); }

 private:
  void OnText(const session::NewsText& text);

  QPlainTextEdit* body_;
  session::NewsTextWorker worker_;  // last member: stopped and joined first
};

}  // namespace fw::ui
