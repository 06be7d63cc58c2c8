// Golden images of charts, committed under tests/ui/golden: a pixel matches when no channel
// differs by more than 24; an image matches when at most 0.2 % of its pixels do not (glyph edges
// under another FreeType). With FW_UPDATE_GOLDENS set the image is rewritten instead
// (scripts/update-goldens), so a deliberate change of the rendering is one command.
#pragma once

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QString>
#include <cstdlib>

namespace fw::test {

inline constexpr int kGoldenChannelTolerance = 24;
inline constexpr double kGoldenMismatchShare = 0.002;

// Device pixels that differ beyond the tolerance.
inline int GoldenMismatches(const QImage& a, const QImage& b) {
  int count = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QColor p = a.pixelColor(x, y);
      const QColor q = b.pixelColor(x, y);
      if (std::abs(p.red() - q.red()) > kGoldenChannelTolerance ||
          std::abs(p.green() - q.green()) > kGoldenChannelTolerance ||
          std::abs(p.blue() - q.blue()) > kGoldenChannelTolerance)
        ++count;
    }
  return count;
}

// Empty when `image` matches tests/ui/golden/`file` (or was rewritten); otherwise what is wrong,
// with the actual image left in the temporary folder.
inline QString CheckGolden(const QImage& image, const QString& file) {
  const QString path = QStringLiteral(FW_GOLDEN_DIR) + QLatin1Char('/') + file;
  if (qEnvironmentVariableIsSet("FW_UPDATE_GOLDENS")) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!image.save(path)) return path + QStringLiteral(" cannot be written");
    qInfo("rewrote %s", qPrintable(path));
    return {};
  }
  QImage golden(path);
  if (golden.isNull()) return path + QStringLiteral(" is missing: run scripts/update-goldens");
  golden = golden.convertToFormat(QImage::Format_RGB32);
  if (golden.size() != image.size())
    return QStringLiteral("size %1x%2, golden %3x%4")
        .arg(image.width())
        .arg(image.height())
        .arg(golden.width())
        .arg(golden.height());
  const int bad = GoldenMismatches(image, golden);
  const int allowed = int(image.width() * image.height() * kGoldenMismatchShare);
  if (bad <= allowed) return {};
  const QString actual = QDir::temp().filePath(QStringLiteral("actual-") + file);
  image.save(actual);
  return QStringLiteral("%1 pixels differ (%2 allowed); the actual image is in %3").arg(bad).arg(allowed).arg(actual);
}

}  // namespace fw::test
