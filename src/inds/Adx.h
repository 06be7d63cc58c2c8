// The Average Directional Movement Index with its +DI and −DI lines.
#pragma once

#include "inds/SeparatePane.h"

namespace fw::inds {

// Adds a third colour and a price setting to what SeparatePane holds, and supplies the
// calculation, range, cursor rows and drawing steps as overrides.
class Adx : public SeparatePane {
 public:
  Adx();
  const char* ShortName() const override { return "ADX"; }
  const char* DisplayName() const override { return "Average Directional Movement Index"; }
  bool SameAs(const Indicator& other) const override;
  void Calculate(const ChartRecord& record) override;
  std::string Title() const override;
  int AxisDecimals() const override { return 2; }
  void CursorRows(int32_t b, std::vector<CursorRow>& rows) const override;
  void ComputeRange(const ChartRecord& record) override;

  int32_t Price() const { return price_; }
  uint32_t Colour3() const { return static_cast<uint32_t>(color3_); }
  // Both setters only store the value. Neither starts a calculation nor clears any results, so
  // that is left to the caller.
  void SetPrice(int32_t p) { price_ = p; }
  void SetColour3(uint32_t c) { color3_ = static_cast<int32_t>(c); }

 protected:
  void DrawLevels(PaneDrawer& d, const PaneScale& scale) override;
  void DrawSeries(PaneDrawer& d, const PaneScale& scale) override;
  void AxisLabels(const PaneScale& scale, std::vector<AxisLabel>& labels) const override;
  const char* CursorColumn() const override { return " +DI: "; }
  bool RightAlignedLabels() const override { return true; }

  ProfileKeys Keys() override;
  void AfterLoad() override;

 private:
  // Held signed, while Colour3 and SetColour3 use uint32_t; the casts there keep the bit pattern,
  // so a colour comes back as it was set.
  int32_t color3_ = 0x5BADFF;
  int32_t price_ = 0;
};

}  // namespace fw::inds
