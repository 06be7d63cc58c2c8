#include "ui/base/UiText.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace fw::ui {

// Qt's converters may lack windows-1252 on a minimal system; Latin-1 then stands in.
QString FromAnsi(const std::string& bytes) {
  QStringDecoder decoder("windows-1252");
  if (decoder.isValid()) return decoder.decode(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
  return QString::fromLatin1(bytes.data(), qsizetype(bytes.size()));
}

std::string ToAnsi(const QString& text) {
  QStringEncoder encoder("windows-1252", QStringConverter::Flag::Default);
  QByteArray out = encoder.isValid() ? QByteArray(encoder.encode(text)) : text.toLatin1();
  return std::string(out.constData(), size_t(out.size()));
}

}  // namespace fw::ui
