// A single-line field with a minimum length and a check; while its text fails, the field shows
// "min N chars" or "invalid" inside itself. UI thread only.
#pragma once

#include <QLineEdit>
#include <string>

namespace fw::ui {

class HintEdit : public QLineEdit {
  Q_OBJECT
 public:
  enum Mode { LengthOnly, Email, NoTriples };

  HintEdit(int limit, int minimum, Mode mode, QWidget* parent);

  bool Invalid() const { return invalid_; }
  QString Hint() const { return invalid_ ? hint_ : QString(); }
  // The length alone (full = false, while typing) or the length and then the mode's check.
  void Evaluate(bool full);

  static bool EmailForm(const std::string& text);
  static bool NoThreeInARow(const std::string& text);

 signals:
  void validityChanged();

 protected:
  void focusOutEvent(QFocusEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  int minimum_;
  Mode mode_;
  bool invalid_ = false;
  QString hint_;
};

}  // namespace fw::ui
