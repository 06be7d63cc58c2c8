// A one-line strip across a window: a message, an optional action button and an optional close
// button. Hidden until Show; the close button hides it again. UI thread only.
#pragma once

#include <QFrame>

class QLabel;
class QPushButton;
class QToolButton;

namespace fw::ui {

class MessageStrip : public QFrame {
  Q_OBJECT
 public:
  // `action` names the button (none when empty); `closable` adds the close button.
  MessageStrip(const QString& action, bool closable, QWidget* parent);

  // Shows `text` (the strip stays hidden for an empty text).
  void Show(const QString& text);
  void Clear();
  QString Text() const;

 signals:
  void actionClicked();
  void closed();

 private:
  QLabel* label_;
  QPushButton* action_ = nullptr;
  QToolButton* close_ = nullptr;
};

}  // namespace fw::ui
