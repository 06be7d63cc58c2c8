/*
 * Builds a hidden coloured frame whose label holds the message and whose visibility follows it:
 * Show with text reveals it, while Clear or an empty text hides it. The optional buttons exist
 * only if asked for, and their clicks leave as actionClicked and closed.
 */
#include "ui/widgets/MessageStrip.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

namespace fw::ui {

MessageStrip::MessageStrip(const QString& action, bool closable, QWidget* parent)
    : QFrame(parent), label_(new QLabel(this)) {
  setFrameShape(QFrame::StyledPanel);
  setAutoFillBackground(true);
  // A light yellow that stands apart from both lists and the command bar.
  QPalette p = palette();
  p.setColor(QPalette::Window, QColor(255, 246, 200));
  p.setColor(QPalette::WindowText, Qt::black);
  setPalette(p);

  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(4, 2, 2, 2);
  label_->setObjectName(QStringLiteral("text"));
  // Markup in a message is shown literally instead of being rendered.
  label_->setTextFormat(Qt::PlainText);
  label_->setWordWrap(true);
  label_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  row->addWidget(label_, 1);
  if (!action.isEmpty()) {
    action_ = new QPushButton(action, this);
    action_->setObjectName(QStringLiteral("action"));
    // Inside a dialog, Enter must not press this button by default.
    action_->setAutoDefault(false);
    connect(action_, &QPushButton::clicked, this, &MessageStrip::actionClicked);
    row->addWidget(action_);
  }
  if (closable) {
    close_ = new QToolButton(this);
    close_->setObjectName(QStringLiteral("close"));
    close_->setText(QStringLiteral("\u00D7"));
    close_->setToolTip(QStringLiteral("Close"));
    close_->setAutoRaise(true);
    connect(close_, &QToolButton::clicked, this, [this] {
      // Cleared before the signal, so a slot on closed() already finds Text() empty. Calling
      // Clear() from code does not emit closed().
      Clear();
      emit closed();
    });
    row->addWidget(close_);
  }
  hide();
}

void MessageStrip::Show(const QString& text) {
  if (text.isEmpty()) {
    Clear();
    return;
  }
  label_->setText(text);
  show();
}

void MessageStrip::Clear() {
  label_->clear();
  hide();
}

QString MessageStrip::Text() const { return label_->text(); }

}  // namespace fw::ui
