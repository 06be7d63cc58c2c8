// The Commodity Channel Index: distance of the price from its simple average in units of the
// mean deviation. Its range is set by the calculation from all bars.
#pragma once

#include "inds/Indicator.h"

namespace fw::inds {

class Cci : public Indicator {
 public:
  Cci();
  const char* ShortName() const override { return "CCI"; }
  const char* DisplayName() const override { return "Commodity Channel Index"; }
  PaneKind Kind() const override { return PaneKind::Separate; }
  bool SameAs(const Indicator& other) const override;
  void Calculate(const ChartRecord& record) override;

  int32_t Price() const { return price_; }
  void SetPrice(int32_t p) { price_ = p; }

 protected:
  ProfileKeys Keys() override;
  void AfterLoad() override;

 private:
  int32_t price_ = kTypicalPrice;
  static constexpr int32_t kTypicalPrice = 5;
};

}  // namespace fw::inds
