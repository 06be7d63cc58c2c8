// The Relative Strength Index, with an optional second line of another period.
#pragma once

#include "inds/Indicator.h"

namespace fw::inds {

class Rsi : public Indicator {
 public:
  Rsi();
  const char* ShortName() const override { return "RSI"; }
  const char* DisplayName() const override { return "Relative Strength Index"; }
  PaneKind Kind() const override { return PaneKind::Separate; }
  bool SameAs(const Indicator& other) const override;
  void Calculate(const ChartRecord& record) override;

  int32_t Price() const { return price_; }
  void SetPrice(int32_t p) { price_ = p; }

 protected:
  ProfileKeys Keys() override;

 private:
  int32_t price_ = 0;
};

}  // namespace fw::inds
