// Driving the Indicators dialog and the parameter dialogs by clicks and keys, as a user does.
#pragma once

#include <QLineEdit>
#include <QListWidget>
#include <QToolButton>
#include <QtTest>

#include "UiTestSupport.h"
#include "inds/ChartModel.h"

namespace fw::test {

// Opens the "Chart" menu of the chart window `window` and clicks its item `text`.
inline bool ChooseChartMenuItem(QWidget* window, const QString& text) {
  auto* button = window->findChild<QToolButton*>(QStringLiteral("chartMenuButton"));
  return button && ChooseFromPopup(button, text);
}

inline QStringList Items(const QListWidget* list) {
  QStringList out;
  for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
  return out;
}

inline QStringList Panes(inds::ChartModel& model) {
  QStringList out;
  for (int i = 0; i < model.PaneCount(); ++i) out << QString::fromLatin1(model.PaneAt(i)->ShortName());
  return out;
}

inline void ClickItem(QListWidget* list, const QString& text) {
  const auto found = list->findItems(text, Qt::MatchExactly);
  QVERIFY2(!found.isEmpty(), qPrintable(text));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(found.first()).center());
}

// Answers the next parameter dialog: `period` typed into "period" (if not empty), then Enter or
// Escape.
inline std::shared_ptr<bool> AnswerDialog(const QString& period, bool confirm) {
  return WhenModal([period, confirm](QWidget* d) {
    if (!period.isEmpty()) {
      auto* e = d->findChild<QLineEdit*>(QStringLiteral("period"));
      e->setFocus();
      e->selectAll();
      QTest::keyClicks(e, period);
    }
    QWidget* target = d->focusWidget() ? d->focusWidget() : d;
    QTest::keyClick(target, confirm ? Qt::Key_Return : Qt::Key_Escape);
  });
}

}  // namespace fw::test
