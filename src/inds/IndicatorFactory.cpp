// Indicator factory.
#include "inds/IndicatorFactory.h"

#include <algorithm>

#include "inds/AcceleratorOscillator.h"
#include "inds/Adx.h"
#include "inds/Alligator.h"
#include "inds/Atr.h"
#include "inds/AwesomeOscillator.h"
#include "inds/Cci.h"
#include "inds/Fractals.h"
#include "inds/IndMain.h"
#include "inds/Macd.h"
#include "inds/Momentum.h"
#include "inds/MovingAverage.h"
#include "inds/ParabolicSar.h"
#include "inds/Rsi.h"
#include "inds/Stochastic.h"
#include "inds/WilliamsR.h"

namespace fw::inds {

namespace {
// Keeps a locked list of indicator names and turns a name into a new pane object. Fill copies the
// names below into the list; callers walk it by index and hand a chosen name to CreateIndicator,
// which looks it up and leaves construction to MakeIndicatorKind. A kind therefore needs the same
// case-sensitive spelling here and there. "IndMain" is not listed, yet it can be created.
constexpr const char* kKinds[] = {"AC",
                                  "ADX",
                                  "Alligator",
                                  "AO",
                                  "ATR",
                                  "CCI",
                                  "Fractals",
                                  "MACD",
                                  "Momentum",
                                  "Moving Average",
                                  "Parabolic SAR",
                                  "RSI",
                                  "Stochastic Oscillator",
                                  "Williams %R"};
// The codes 6200 to 6203 go to the lock, a different one from each method that takes it.
constexpr int kLockCode = 6200;
}  // namespace

IndicatorFactory& IndicatorFactory::Instance() {
  static IndicatorFactory factory;
  return factory;
}

// Takes the lock once per name. AddName accepts duplicates, so a second call would list the kinds
// twice, 28 entries.
void IndicatorFactory::Fill() {
  for (const char* name : kKinds) AddName(name);
}

bool IndicatorFactory::AddName(const std::string& name) {
  core::LockHolder hold(lock_, kLockCode);
  if (int(names_.size()) >= kMaxNames || name.size() > kMaxNameLength) return false;
  names_.push_back(name);
  return true;
}

// out is written only on success, and as a copy made under the lock, so it does not depend on
// later changes to the list.
bool IndicatorFactory::AvailableIndicator(int i, std::string& out) {
  core::LockHolder hold(lock_, kLockCode + 1);
  if (i < 0 || i >= int(names_.size())) return false;
  out = names_[size_t(i)];
  return true;
}

int IndicatorFactory::Count() {
  core::LockHolder hold(lock_, kLockCode + 2);
  return int(names_.size());
}

std::unique_ptr<Indicator> IndicatorFactory::CreateIndicator(const std::string& name) {
  if (name != "IndMain") {
    // The lock covers just the lookup and is released before the object is built.
    core::LockHolder hold(lock_, kLockCode + 3);
    if (std::find(names_.begin(), names_.end(), name) == names_.end()) return nullptr;
  }
  // Still null for a listed name that matches no kind, since AddName does not compare names with
  // the known kinds.
  return MakeIndicatorKind(name);
}

std::unique_ptr<Indicator> MakeIndicatorKind(const std::string& name) {
  if (name == "IndMain") return std::make_unique<IndMain>();
  if (name == "AC") return std::make_unique<AcceleratorOscillator>();
  if (name == "ADX") return std::make_unique<Adx>();
  if (name == "Alligator") return std::make_unique<Alligator>();
  if (name == "AO") return std::make_unique<AwesomeOscillator>();
  if (name == "ATR") return std::make_unique<Atr>();
  if (name == "CCI") return std::make_unique<Cci>();
  if (name == "Fractals") return std::make_unique<Fractals>();
  if (name == "MACD") return std::make_unique<Macd>();
  if (name == "Momentum") return std::make_unique<Momentum>();
  if (name == "Moving Average") return std::make_unique<MovingAverage>();
  if (name == "Parabolic SAR") return std::make_unique<ParabolicSar>();
  if (name == "RSI") return std::make_unique<Rsi>();
  if (name == "Stochastic Oscillator") return std::make_unique<Stochastic>();
  if (name == "Williams %R") return std::make_unique<WilliamsR>();
  return nullptr;
}

}  // namespace fw::inds
