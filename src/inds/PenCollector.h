// The process-wide cache of the pens and fonts chart painting uses: a pen is asked for by style,
// width and colour, a font by size, face and scale unit, and the same request gets the same
// entry back. The tables are bounded; a full table or a request the device cannot make gives
// the default pen or font and a journal line, and painting goes on.
// User-interface thread only; no lock.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "inds/Canvas.h"

namespace fw::inds {

struct Pen {
  PenStyle style = PenStyle::Solid;
  int32_t width = 1;
  uint32_t colour = 0;
  bool operator==(const Pen&) const = default;
};

struct Font {
  std::string face = "Tahoma";
  int32_t size = 80;  // tenths of a point
  bool operator==(const Font&) const = default;
};

// The chart text: Tahoma, 7 points.
inline constexpr int32_t kChartFontSize = 70;
inline constexpr const char* kChartFontFace = "Tahoma";

class PenCollector {
 public:
  static constexpr int kMaxPens = 63;
  static constexpr int kMaxFonts = 15;
  static constexpr size_t kMaxFaceLength = 63;
  static constexpr int32_t kMaxPenWidth = 64;
  static constexpr int32_t kMaxFontSize = 10000;

  // The colour is used when mode is 1 (drawing on screen), black otherwise.
  Pen GetPen(PenStyle style, int32_t width, uint32_t colour, int32_t mode);
  Font GetFont(int32_t size, const std::string& face, int32_t mode, int32_t scaleUnit);

  int PensInUse() const;
  int FontsInUse() const;
  static Pen DefaultPen() { return Pen{}; }
  static Font DefaultFont() { return Font{}; }

  static PenCollector& Instance();

 private:
  struct PenEntry {
    Pen pen;
    int32_t mode = 0;  // 0 = free
    uint64_t lastUse = 0;
  };
  struct FontEntry {
    Font font;
    int32_t mode = 0;  // 0 = free
    int32_t scaleUnit = 0;
    uint64_t lastUse = 0;
  };

  std::array<PenEntry, kMaxPens> pens_{};
  std::array<FontEntry, kMaxFonts> fonts_{};
  uint64_t clock_ = 0;
};

// Selects a pen or font of the collector into a canvas.
inline void Use(Canvas& c, const Pen& p) { c.SelectPen(p.style, p.width, p.colour); }
inline void Use(Canvas& c, const Font& f) { c.SelectFont(f.face, f.size); }

}  // namespace fw::inds
