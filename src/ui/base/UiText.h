// Byte texts of the stores and the wire (Windows-1252) to and from the texts the widgets show.
#pragma once

#include <QString>
#include <string>

namespace fw::ui {

QString FromAnsi(const std::string& bytes);
// Characters outside Windows-1252 become '?'.
std::string ToAnsi(const QString& text);

}  // namespace fw::ui
