// Momentum: the applied price as a percentage of the price p bars earlier.
#pragma once

#include "inds/Indicator.h"

namespace fw::inds {

class Momentum : public Indicator {
 public:
  Momentum();
  const char* ShortName() const override { return "Momentum"; }
  const char* DisplayName() const override { return "Momentum"; }
  PaneKind Kind() const override { return PaneKind::Separate; }
  bool SameAs(const Indicator& other) const override;
  void Calculate(const ChartRecord& record) override;
  void ComputeRange(const ChartRecord& record) override { SpreadRange(record, period_, 0.0, 1.0); }

  int32_t Price() const { return price_; }
  void SetPrice(int32_t p) { price_ = p; }

 protected:
  ProfileKeys Keys() override;
  void AfterLoad() override;

 private:
  int32_t price_ = 0;
};

}  // namespace fw::inds
