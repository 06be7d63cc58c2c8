// The Fractals overlay: marks a high above its neighbours and a low below them.
#pragma once

#include <string>

#include "inds/Indicator.h"

namespace fw::inds {

class Fractals : public Indicator {
 public:
  Fractals();
  std::string DataName() const override { return "Fractals"; }
  const char* ShortName() const override { return "Fractals"; }
  const char* DisplayName() const override { return "Fractals"; }
  PaneKind Kind() const override { return PaneKind::Overlay; }
  bool SameAs(const Indicator& other) const override;
  void Calculate(const ChartRecord& record) override;

 protected:
  void DrawPane(Canvas& canvas, const ChartColors& colours, ChartRecord& record) override;
  ProfileKeys Keys() override;
};

}  // namespace fw::inds
