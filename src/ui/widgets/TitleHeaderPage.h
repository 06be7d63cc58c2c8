// A page of a property sheet with a bold header and a rule across the page just below it.
// UI thread only.
#pragma once

#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

namespace fw::ui {

class TitleHeaderPage : public QWidget {
  Q_OBJECT
 public:
  TitleHeaderPage(const QString& header, QWidget* parent = nullptr);

  QLabel* Header() const { return header_; }
  QVBoxLayout* Body() const { return body_; }
  // Where the rule runs, in page coordinates.
  int RuleY() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QLabel* header_;
  QVBoxLayout* body_;
};

}  // namespace fw::ui
