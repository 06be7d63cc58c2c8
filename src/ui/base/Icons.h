// The 16-pixel icon strips, drawn in code: the command bar's (order, chart, five green dots,
// red dot) and the lists' (arrows, dot, envelopes, documents, bells). UI thread only.
#pragma once

#include <QIcon>
#include <QPixmap>

namespace fw::ui {

inline constexpr int kIconSize = 16;

// Bar strip: 0 order form with pen, 1 chart, 2-6 green dots largest to smallest, 7 red dot.
QPixmap BarImage(int index);
// Chart command bar strip: 0 zoom in, 1 zoom out, 4 bars, 5 candlesticks, 6 line, 7-14 the
// periods M1, M5, M15, M30, H1, H4, D1, W1; others blank.
QPixmap ChartBarImage(int index);
// List strip: 0 blue up arrow, 1 red down arrow, 2 small green dot, 3-14 as the lists use them.
QPixmap ListImage(int index);

}  // namespace fw::ui
