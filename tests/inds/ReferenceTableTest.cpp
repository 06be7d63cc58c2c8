// Every kind against the textbook loops of Reference.h over a random-walk fixture, across
// parameter sets that reach the edges: period 1, period = bar count − 1, = bar count, beyond it,
// shifts both ways and past the end, every method and applied price.
#include <functional>

#include "Fixture.h"
#include "Reference.h"

namespace fw::inds::test {
namespace {

using V = std::vector<ref::Series>;
using Expect = std::function<V(const Bars&)>;

// One row of the table: what to build, over how many bars, and a function that works out the
// expected arrays from those same bars. Both parameterized tests below run on it.
struct Case {
  std::string label;
  std::string kind;
  std::string keys;  // key lines as in a profile section
  int bars;
  Expect expect;  // the arrays in order; none when the indicator must have 0 valid values
};

// Google Test finds this by argument-dependent lookup and prints the label of a failing row
// instead of a dump of the struct's bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.label; }

// Joins the pairs in the order given, one line for each: period 5 and shift 2 become the lines
// period=5 and shift=2. Values arrive as text, so numbers go through std::to_string first.
std::string Keys(std::initializer_list<std::pair<const char*, std::string>> kv) {
  std::string s;
  for (auto& [k, v] : kv) s += std::string(k) + "=" + v + "\n";
  return s;
}

// Rows that leave keys out test the indicator's defaults as well, because the reference call
// beside them spells the values out. The position of a row becomes its test name, so a row put in
// the middle renames those after it.
std::vector<Case> Cases() {
  std::vector<Case> cases;
  auto add = [&](std::string label, std::string kind, std::string keys, int bars, Expect e) {
    cases.push_back({std::move(label), std::move(kind), std::move(keys), bars, std::move(e)});
  };
  // An empty list marks an indicator that must have no valid values; the tests then check the
  // valid count and skip the arrays.
  auto none = [](const Bars&) { return V{}; };

  // The periods 59, 60 and 61 below mean one bar less, exactly as many and one more, so they have
  // to move with this number.
  const int n = 60;
  struct PS {
    int p, shift;
  };
  for (int method = 0; method < 4; ++method) {
    // A period of 61 and shifts of 70 and -70 go beyond the 60 bars, yet the expectation stays one
    // array and not an empty list: the indicator must still provide it and agree with the
    // reference.
    for (PS ps : {PS{1, 0}, PS{3, 0}, PS{5, 2}, PS{5, -3}, PS{21, 0}, PS{59, 0}, PS{60, 0}, PS{61, 0}, PS{7, 70},
                  PS{7, -70}, PS{4, -2}}) {
      for (int price : {0, 5}) {
        std::string label = "MA m" + std::to_string(method) + " p" + std::to_string(ps.p) + " s" +
                            std::to_string(ps.shift) + " price" + std::to_string(price);
        // The lambda copies ps, method and price because it runs after these loops have ended;
        // captured by reference they would dangle.
        add(label, "Moving Average",
            Keys({{"period", std::to_string(ps.p)},
                  {"method", std::to_string(method)},
                  {"shift", std::to_string(ps.shift)},
                  {"price", std::to_string(price)}}),
            n, [=](const Bars& b) { return V{ref::MovingAverage(b, ps.p, method, ps.shift, price)}; });
      }
    }
  }
  // Just the method is given, so periods 13, 8 and 5 and price 4 check the defaults.
  for (int method = 0; method < 4; ++method) {
    add("Alligator m" + std::to_string(method), "Alligator", Keys({{"method", std::to_string(method)}}), n,
        [=](const Bars& b) {
          return V{ref::AlligatorLine(b, 13, method, 4), ref::AlligatorLine(b, 8, method, 4),
                   ref::AlligatorLine(b, 5, method, 4)};
        });
  }
  // There is no method key here: method 2 in the reference calls is the expected default.
  add("Alligator 1/2/3 close", "Alligator", Keys({{"period", "1"}, {"period2", "2"}, {"period3", "3"}, {"price", "0"}}),
      n, [](const Bars& b) {
        return V{ref::AlligatorLine(b, 1, 2, 0), ref::AlligatorLine(b, 2, 2, 0), ref::AlligatorLine(b, 3, 2, 0)};
      });
  // Only the first period is too long for 60 bars. The other two lines would fit, but the
  // indicator as a whole has to report no valid values.
  add("Alligator jaw longer than bars", "Alligator", Keys({{"period", "61"}}), n, none);

  add("SAR default", "Parabolic SAR", "", n, [](const Bars& b) { return V{ref::Sar(b, 0.02, 0.2)}; });
  add("SAR 0.05/0.3", "Parabolic SAR", Keys({{"step", "0.05"}, {"end", "0.3"}}), n,
      [](const Bars& b) { return V{ref::Sar(b, 0.05, 0.3)}; });
  add("Fractals", "Fractals", "", n, [](const Bars& b) {
    ref::Series h, l;
    for (auto& x : b) h.push_back(x.high), l.push_back(x.low);
    return V{ref::Fractals(h, 1), ref::Fractals(l, -1)};
  });
  // Five bars are enough for both arrays; the next row, with four, must give none.
  add("Fractals 5 bars", "Fractals", "", 5, [](const Bars& b) {
    ref::Series h, l;
    for (auto& x : b) h.push_back(x.high), l.push_back(x.low);
    return V{ref::Fractals(h, 1), ref::Fractals(l, -1)};
  });
  add("Fractals 4 bars", "Fractals", "", 4, none);

  // 33 is one bar short and expects nothing; 34 is the first count with an array.
  for (int bars : {33, 34, 60}) {
    add("AO " + std::to_string(bars), "AO", "", bars, [=](const Bars& b) { return bars < 34 ? V{} : V{ref::Ao(b)}; });
  }
  // Four bars more than AO needs: 37 expects nothing, 38 both arrays, with AC first and AO second.
  for (int bars : {37, 38, 60}) {
    add("AC " + std::to_string(bars), "AC", "", bars, [=](const Bars& b) {
      return bars < 38 ? V{} : V{ref::Ac(b), ref::Ao(b)};
    });
  }

  struct M3 {
    int f, s, g, price, bars;
  };
  // For 12,26,9 the bar counts 26, 9 and 8 walk down to the edge; the last row has a fast period
  // longer than the slow one.
  for (M3 m : {M3{12, 26, 9, 0, 60}, M3{3, 6, 4, 6, 60}, M3{12, 26, 9, 0, 26}, M3{12, 26, 9, 0, 9}, M3{12, 26, 9, 0, 8},
               M3{1, 1, 1, 0, 60}, M3{26, 12, 9, 1, 60}}) {
    add("MACD " + std::to_string(m.f) + "," + std::to_string(m.s) + "," + std::to_string(m.g) + " bars " +
            std::to_string(m.bars),
        "MACD",
        Keys({{"fastma", std::to_string(m.f)},
              {"slowma", std::to_string(m.s)},
              {"macdma", std::to_string(m.g)},
              {"price", std::to_string(m.price)}}),
        m.bars, [=](const Bars& b) {
          // The limit is g alone: 9 bars against g = 9 still expect two arrays although the slow
          // period is 26, while 8 bars expect none.
          if (m.bars < m.g) return V{};
          ref::Series macd, sig;
          ref::Macd(b, m.f, m.s, m.g, m.price, macd, sig);
          return V{macd, sig};
        });
  }

  // A period of 60 equals the bar count and still expects arrays. 61 expects none, except for
  // Williams, whose row has no such branch and compares with the reference all the same.
  for (int p : {1, 14, 59, 60, 61}) {
    for (int price : {0, 2}) {
      add("Momentum p" + std::to_string(p) + " price" + std::to_string(price), "Momentum",
          Keys({{"period", std::to_string(p)}, {"price", std::to_string(price)}}), n,
          [=](const Bars& b) { return p > n ? V{} : V{ref::Momentum(b, p, price)}; });
    }
    add("CCI p" + std::to_string(p), "CCI", Keys({{"period", std::to_string(p)}}), n,
        [=](const Bars& b) { return p > n ? V{} : V{ref::Cci(b, p, 5)}; });
    add("Williams p" + std::to_string(p), "Williams %R", Keys({{"period", std::to_string(p)}}), n,
        [=](const Bars& b) { return V{ref::Williams(b, p)}; });
    add("ATR p" + std::to_string(p), "ATR", Keys({{"period", std::to_string(p)}}), n, [=](const Bars& b) {
      if (p > n) return V{};
      ref::Series atr, tr;
      ref::Atr(b, p, atr, tr);
      return V{atr, tr};
    });
  }
  add("CCI close", "CCI", Keys({{"period", "10"}, {"price", "0"}}), n,
      [](const Bars& b) { return V{ref::Cci(b, 10, 0)}; });

  struct R2 {
    int p1, p2, price;
  };
  // A p2 of 0 switches the second line off, and 60 as either period reaches the bar count.
  for (R2 r : {R2{14, 0, 0}, R2{14, 5, 0}, R2{3, 59, 4}, R2{60, 0, 0}, R2{2, 60, 0}, R2{1, 1, 6}}) {
    add("RSI " + std::to_string(r.p1) + "," + std::to_string(r.p2), "RSI",
        Keys({{"period", std::to_string(r.p1)}, {"period2", std::to_string(r.p2)}, {"price", std::to_string(r.price)}}),
        n, [=](const Bars& b) {
          // A line that is off or too long is expected as a full array of zeros, not as a missing
          // one: for 60,0 both arrays are zeros, and the list still has the two entries the array
          // count is checked against.
          ref::Series zero(size_t(n), 0.0);
          ref::Series first = r.p1 < n ? ref::RsiLine(b, r.p1, r.price) : zero;
          ref::Series second = r.p2 > 0 && r.p2 < n ? ref::RsiLine(b, r.p2, r.price) : zero;
          return V{first, second};
        });
  }

  struct S3 {
    int k, d, s;
  };
  // 5,3,52 needs 5 + 52 - 1 = 56 bars for its first slowed value, close to the end of the 60;
  // 60,3,3 would need 62. Both still expect two arrays.
  for (S3 s : {S3{5, 3, 3}, S3{1, 1, 1}, S3{14, 3, 5}, S3{5, 3, 52}, S3{60, 3, 3}}) {
    for (int method = 0; method < 4; ++method) {
      for (int field = 0; field < 2; ++field) {
        add("Stochastic " + std::to_string(s.k) + "," + std::to_string(s.d) + "," + std::to_string(s.s) + " m" +
                std::to_string(method) + " f" + std::to_string(field),
            "Stochastic Oscillator",
            Keys({{"kperiod", std::to_string(s.k)},
                  {"dperiod", std::to_string(s.d)},
                  {"slowing", std::to_string(s.s)},
                  {"pricefield", std::to_string(field)},
                  {"method", std::to_string(method)}}),
            n, [=](const Bars& b) {
              ref::Series k, d;
              ref::Stochastic(b, s.k, s.d, s.s, field, method, k, d);
              return V{k, d};
            });
      }
    }
  }

  // Twice the period is 58, 60 and 62 for 29, 30 and 31, so these rows surround the point where
  // two smoothings in a row use up the 60 bars.
  for (int p : {1, 14, 29, 30, 31, 60}) {
    for (int price : {0, 5}) {
      add("ADX p" + std::to_string(p) + " price" + std::to_string(price), "ADX",
          Keys({{"period", std::to_string(p)}, {"price", std::to_string(price)}}), n, [=](const Bars& b) {
            ref::Series adx, plus, minus;
            ref::Adx(b, p, price, adx, plus, minus);
            return V{adx, plus, minus};
          });
    }
  }
  // Long series cross the block boundaries of the calculations.
  const int longN = 9001;  // odd: the last position of a block is left over from the pairs
  for (int method = 0; method < 4; ++method) {
    add("long MA m" + std::to_string(method), "Moving Average",
        Keys({{"period", "21"}, {"method", std::to_string(method)}, {"shift", "3"}}), longN,
        [=](const Bars& b) { return V{ref::MovingAverage(b, 21, method, 3, 0)}; });
    add("long Alligator m" + std::to_string(method), "Alligator", Keys({{"method", std::to_string(method)}}), longN,
        [=](const Bars& b) {
          return V{ref::AlligatorLine(b, 13, method, 4), ref::AlligatorLine(b, 8, method, 4),
                   ref::AlligatorLine(b, 5, method, 4)};
        });
    add("long Stochastic m" + std::to_string(method), "Stochastic Oscillator",
        Keys({{"method", std::to_string(method)}}), longN, [=](const Bars& b) {
          ref::Series k, d;
          ref::Stochastic(b, 5, 3, 3, 0, method, k, d);
          return V{k, d};
        });
  }
  add("long AO", "AO", "", longN, [](const Bars& b) { return V{ref::Ao(b)}; });
  add("long Fractals", "Fractals", "", longN, [](const Bars& b) {
    ref::Series h, l;
    for (auto& x : b) h.push_back(x.high), l.push_back(x.low);
    return V{ref::Fractals(h, 1), ref::Fractals(l, -1)};
  });
  add("long AC", "AC", "", longN, [](const Bars& b) { return V{ref::Ac(b), ref::Ao(b)}; });
  add("long ATR", "ATR", "", longN, [](const Bars& b) {
    ref::Series atr, tr;
    ref::Atr(b, 14, atr, tr);
    return V{atr, tr};
  });
  add("long CCI", "CCI", "", longN, [](const Bars& b) { return V{ref::Cci(b, 14, 5)}; });
  add("long MACD", "MACD", "", longN, [](const Bars& b) {
    ref::Series macd, sig;
    ref::Macd(b, 12, 26, 9, 0, macd, sig);
    return V{macd, sig};
  });
  add("long Williams", "Williams %R", "", longN, [](const Bars& b) { return V{ref::Williams(b, 14)}; });
  add("long ADX", "ADX", "", longN, [](const Bars& b) {
    ref::Series adx, plus, minus;
    ref::Adx(b, 14, 0, adx, plus, minus);
    return V{adx, plus, minus};
  });
  // The first period keeps its default of 14. Both are far below 9001, so the zero lines of the
  // short rows are not needed.
  add("long RSI", "RSI", Keys({{"period2", "9"}}), longN, [](const Bars& b) {
    return V{ref::RsiLine(b, 14, 0), ref::RsiLine(b, 9, 0)};
  });
  add("long SAR", "Parabolic SAR", "", longN, [](const Bars& b) { return V{ref::Sar(b, 0.02, 0.2)}; });
  add("long Momentum", "Momentum", "", longN, [](const Bars& b) { return V{ref::Momentum(b, 14, 0)}; });
  return cases;
}

class ReferenceTable : public ::testing::TestWithParam<Case> {};

TEST_P(ReferenceTable, MatchesTextbookLoops) {
  const Case& c = GetParam();
  Bars bars = Walk(c.bars);
  auto want = c.expect(bars);
  // The bars and the expectation are shared by the runners, but the indicator is built anew for
  // each, so no values carry over from one path to the next.
  for (const RunnerCase& runner : kRunners) {
    auto ind = Make(c.kind, c.keys);
    ASSERT_TRUE(ind);
    runner.run(*ind, bars);
    const std::string what = c.label + " over " + runner.name;
    // Goes on to the next runner rather than returning, so that each way of feeding the bars has
    // to come out empty.
    if (want.empty()) {
      EXPECT_EQ(ind->ValidCount(), 0) << what;
      continue;
    }
    // Stops the test on a wrong count, since the loop below would otherwise ask for arrays the
    // indicator does not have.
    ASSERT_EQ(ind->ArrayCount(), int(want.size())) << what;
    for (size_t a = 0; a < want.size(); ++a) ExpectSeries(*ind, int(a), want[a], what + " array " + std::to_string(a));
  }
}

// The same object again over fewer and then more bars: arrays are reused or grown, and no stale
// value of the longer run survives (here one over columns, so neither path leaves the other's).
TEST_P(ReferenceTable, RecalculationOverOtherBarCounts) {
  const Case& c = GetParam();
  auto ind = Make(c.kind, c.keys);
  ASSERT_TRUE(ind);
  // Thirty extra bars can turn an empty result into a filled one: a period of 61 has values over
  // 90 bars, and the run over 60 must then report none.
  Bars longer = Walk(c.bars + 30, 777);
  RunOverColumns(*ind, longer);
  Bars bars = Walk(c.bars);
  RunOver(*ind, bars);
  auto want = c.expect(bars);
  if (want.empty()) {
    EXPECT_EQ(ind->ValidCount(), 0);
    return;
  }
  for (size_t a = 0; a < want.size(); ++a) ExpectSeries(*ind, int(a), want[a], c.label + " array " + std::to_string(a));
}

// The labels hold spaces, slashes and commas, which test names may not, so tests are named c0, c1
// and so on; the label shows in the printed parameter.
INSTANTIATE_TEST_SUITE_P(AllKinds, ReferenceTable, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<Case>& param) { return "c" + std::to_string(param.index); });

}  // namespace
}  // namespace fw::inds::test
