#include "ui/widgets/FullScreenDialog.h"

#include <QDialogButtonBox>
#include <QPainter>
#include <QPushButton>

#include "ui/base/UiFonts.h"

namespace fw::ui {

void PaintOnDialogBackground(QWidget* field) {
  QPalette pal = field->palette();
  pal.setColor(QPalette::Base, Qt::transparent);
  field->setPalette(pal);
}

FullScreenDialog::FullScreenDialog(const QString& title, int flags, QWidget* parent) : QDialog(parent), flags_(flags) {
  setFont(Tahoma(8.5));
  auto* outer = new QVBoxLayout(this);
  if (!title.isEmpty()) {
    title_ = new QLabel(title, this);
    title_->setObjectName(QStringLiteral("title"));
    QFont bold = Tahoma(8.5, true);
    // 8/67 of the screen's logical inch, the handheld's 11 pixels at 96 dpi.
    bold.setPixelSize(std::max(1, logicalDpiY() * 8 / 67));
    title_->setFont(bold);
    QPalette pal = title_->palette();
    pal.setColor(QPalette::WindowText, pal.color(QPalette::Highlight));
    title_->setPalette(pal);
    outer->addWidget(title_);
    outer->addSpacing(12);
  }
  body_ = new QVBoxLayout;
  outer->addLayout(body_);
  if (flags_ & kDialogDone) {
    // The handheld's Done sat in the title bar; here it is the last row, below whatever the
    // derived dialog puts into the body.
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    QPushButton* done = buttons->button(QDialogButtonBox::Close);
    done->setText(QStringLiteral("Done"));
    done->setObjectName(QStringLiteral("done"));
    outer->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::accept);
  }
  setWindowTitle(title.isEmpty() ? QStringLiteral("Fernwright") : title);
}

FullScreenDialog::~FullScreenDialog() {
  // The controls outlive the derived dialog by a moment (the base deletes them): a signal they
  // send while they go, such as a field losing the focus, must not reach the dialog's slots.
  for (QObject* child : findChildren<QObject*>()) child->disconnect(this);
}

void FullScreenDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  raise();
  activateWindow();
}

void FullScreenDialog::paintEvent(QPaintEvent* event) {
  QDialog::paintEvent(event);
  QPainter g(this);
  if (title_) {
    // Measured once the layout has placed the title.
    ruleY_ = QFontMetrics(title_->font()).height() + 2 * title_->y();
    g.setPen(QPen(palette().color(QPalette::WindowText), 1));
    g.drawLine(0, ruleY_, width(), ruleY_);
  }
  OnPaint(g);
}

}  // namespace fw::ui
