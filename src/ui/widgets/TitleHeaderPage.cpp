/*
 * Stacks a bold header, a gap and an empty body layout for the page's owner to fill, and paints a
 * rule whose height follows the header's position and font.
 */
#include "ui/widgets/TitleHeaderPage.h"

#include <QPainter>

#include "ui/base/UiFonts.h"

namespace fw::ui {

TitleHeaderPage::TitleHeaderPage(const QString& header, QWidget* parent) : QWidget(parent) {
  auto* outer = new QVBoxLayout(this);
  header_ = new QLabel(header, this);
  header_->setObjectName(QStringLiteral("header"));
  QFont bold = Tahoma(8, true);
  // 8/67 of the screen's logical inch: 11 pixels at 96 dpi.
  bold.setPixelSize(std::max(1, logicalDpiY() * 8 / 67));
  header_->setFont(bold);
  outer->addWidget(header_);
  outer->addSpacing(8);
  body_ = new QVBoxLayout;
  outer->addLayout(body_);
  // Takes the spare height, keeping the body at the top.
  outer->addStretch();
}

int TitleHeaderPage::RuleY() const {
  // Measures a fixed sample, so the rule's place depends on the font and not on the header's
  // wording.
  return header_->y() + QFontMetrics(header_->font()).boundingRect(QStringLiteral("Text Header")).height() + 2;
}

void TitleHeaderPage::paintEvent(QPaintEvent* event) {
  QWidget::paintEvent(event);
  QPainter p(this);
  p.setPen(QPen(palette().color(QPalette::WindowText), 1));
  p.drawLine(0, RuleY(), width(), RuleY());
}

}  // namespace fw::ui
