/*
 * Judges its own text and paints a grey hint at the right edge while it fails. A text change runs
 * Evaluate(false), which checks length alone; losing focus runs Evaluate(true), which adds the
 * mode's check, so a format complaint waits until the user leaves the field and the next
 * long-enough edit clears it. Evaluate stores invalid_ and hint_ for paintEvent.
 */
#include "ui/widgets/HintEdit.h"

#include <QPainter>

#include "ui/base/UiText.h"

namespace fw::ui {

HintEdit::HintEdit(int limit, int minimum, Mode mode, QWidget* parent)
    : QLineEdit(parent), minimum_(minimum), mode_(mode) {
  setMaxLength(limit);
  connect(this, &QLineEdit::textChanged, this, [this] { Evaluate(false); });
}

bool HintEdit::EmailForm(const std::string& text) {
  const size_t at = text.find('@');
  if (at == std::string::npos || at == 0) return false;
  const size_t dot = text.find('.', at);
  if (dot == std::string::npos || dot == at + 1) return false;
  return text.size() - dot - 1 >= 2;
}

bool HintEdit::NoThreeInARow(const std::string& text) {
  for (size_t i = 2; i < text.size(); ++i)
    if (text[i] == text[i - 1] && text[i] == text[i - 2]) return false;
  return true;
}

void HintEdit::Evaluate(bool full) {
  const std::string bytes = ToAnsi(text()).substr(0, 250);
  bool invalid = false;
  if (int(bytes.size()) < minimum_) {
    invalid = true;
    hint_ = QStringLiteral("min %1 chars").arg(minimum_);
  } else if (full && ((mode_ == Email && !EmailForm(bytes)) || (mode_ == NoTriples && !NoThreeInARow(bytes)))) {
    invalid = true;
    hint_ = QStringLiteral("invalid");
  }
  invalid_ = invalid;
  update();
  // Sent after each evaluation, changed or not, so listeners read Invalid() for the state.
  emit validityChanged();
}

void HintEdit::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  Evaluate(true);
}

void HintEdit::paintEvent(QPaintEvent* event) {
  QLineEdit::paintEvent(event);
  if (!invalid_) return;
  QPainter g(this);
  g.setPen(QColor(160, 160, 160));
  g.drawText(rect().adjusted(0, 0, -6, 0), Qt::AlignRight | Qt::AlignVCenter, hint_);
}

}  // namespace fw::ui
