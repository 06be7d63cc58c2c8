// The profile sections: exact text of each kind's defaults, the round trip, and the key rules
// of the reader (absent values, substring search, one key per line, comments, cut lines).
#include "Fixture.h"
#include "inds/Adx.h"
#include "inds/Alligator.h"
#include "inds/Macd.h"
#include "inds/MovingAverage.h"
#include "inds/ParabolicSar.h"
#include "inds/Stochastic.h"

namespace fw::inds::test {
namespace {

std::string SaveOf(const Indicator& ind) {
  std::string out;
  ind.Save(out);
  return out;
}

// Colours as decimal COLORREF values (0x00BBGGRR).
TEST(ProfileSection, DefaultSectionsOfEveryKind) {
  struct Case {
    const char* kind;
    const char* text;
  };
  const Case cases[] = {
      {"IndMain", ">IndMain\nperiod=14\nperiod2=0\ncolor=16777215\ncolor2=0\n<IndMain\n"},
      {"AC", ">AC\ncolorup=32768\ncolordown=255\n<AC\n"},
      {"ADX", ">ADX\nperiod=14\ncolor=9342520\ncolor2=35723\ncolor3=6008319\nprice=0\n<ADX\n"},
      {"Alligator",
       ">Alligator\ncolor=16711680\nperiod=13\nshift=8\ncolor2=255\nperiod2=8\nshift2=5\ncolor3=42495\nperiod3=5\n"
       "shift3=3\nmethod=2\nprice=4\n<Alligator\n"},
      {"AO", ">AO\ncolorup=32768\ncolordown=255\n<AO\n"},
      {"ATR", ">ATR\nperiod=14\nperiod2=0\ncolor=3329330\ncolor2=0\n<ATR\n"},
      {"CCI", ">CCI\ncolor=11186720\nperiod=14\nprice=5\n<CCI\n"},
      {"Fractals", ">Fractals\ncolor=8421504\n<Fractals\n"},
      {"MACD", ">MACD\ncolor=12632256\nfastma=12\nslowma=26\nmacdma=9\nprice=0\n<MACD\n"},
      {"Momentum", ">Momentum\ncolor=16748574\nperiod=14\nprice=0\n<Momentum\n"},
      {"Moving Average", ">Moving Average\ncolor=255\nperiod=21\nmethod=0\nshift=0\nprice=0\n<Moving Average\n"},
      {"Parabolic SAR", ">Parabolic SAR\ncolor=65280\nstep=0.020000\nend=0.200000\n<Parabolic SAR\n"},
      {"RSI", ">RSI\nperiod=14\nperiod2=0\ncolor=7451452\ncolor2=16777215\nprice=0\n<RSI\n"},
      {"Stochastic Oscillator",
       ">Stochastic Oscillator\ncolor=9342520\nkperiod=5\ndperiod=3\nslowing=3\npricefield=0\nmethod=0\n"
       "<Stochastic Oscillator\n"},
      {"Williams %R", ">Williams %R\nperiod=14\nperiod2=0\ncolor=13688896\ncolor2=0\n<Williams %R\n"},
  };
  for (const auto& c : cases) {
    auto ind = MakeIndicatorKind(c.kind);
    ASSERT_TRUE(ind) << c.kind;
    EXPECT_EQ(SaveOf(*ind), c.text);
    EXPECT_STREQ(ind->ShortName(), c.kind);
  }
}

// Every kind with every key changed: saved, read back into a fresh object, saved again.
// A new Alligator's lips are orange (the candles are green); a profile saved with the green lips
// keeps them, and writes them back unchanged.
TEST(ProfileSection, SavedAlligatorColoursLoadAsSaved) {
  auto fresh = Make("Alligator");
  EXPECT_EQ(static_cast<const Alligator&>(*fresh).LineColour(Alligator::kLips), 0x00A5FFu);
  auto saved = Make("Alligator", "color3=65280\n");
  EXPECT_EQ(static_cast<const Alligator&>(*saved).LineColour(Alligator::kLips), 0x00FF00u);
  EXPECT_NE(SaveOf(*saved).find("color3=65280\n"), std::string::npos);
}

TEST(ProfileSection, RoundTripOfChangedParameters) {
  const std::pair<const char*, const char*> cases[] = {
      {"AC", "colorup=1\ncolordown=2\n"},
      {"ADX", "period=20\ncolor=3\ncolor2=4\ncolor3=5\nprice=6\n"},
      {"Alligator",
       "color=1\nperiod=21\nshift=-8\ncolor2=2\nperiod2=13\nshift2=0\ncolor3=3\nperiod3=8\nshift3=-2\nmethod=3\n"
       "price=0\n"},
      {"ATR", "period=7\nperiod2=3\ncolor=11\ncolor2=12\n"},
      {"CCI", "color=1\nperiod=30\nprice=2\n"},
      {"Fractals", "color=77\n"},
      {"MACD", "color=1\nfastma=5\nslowma=35\nmacdma=5\nprice=4\n"},
      {"Momentum", "color=1\nperiod=10\nprice=3\n"},
      {"Moving Average", "color=9\nperiod=50\nmethod=3\nshift=-5\nprice=6\n"},
      {"Parabolic SAR", "color=5\nstep=0.015000\nend=0.125000\n"},
      {"RSI", "period=9\nperiod2=25\ncolor=1\ncolor2=2\nprice=5\n"},
      {"Stochastic Oscillator", "color=1\nkperiod=14\ndperiod=5\nslowing=1\npricefield=1\nmethod=2\n"},
      {"Williams %R", "period=28\nperiod2=1\ncolor=2\ncolor2=3\n"},
  };
  for (const auto& [kind, keys] : cases) {
    auto a = Make(kind, keys);
    std::string text = SaveOf(*a);
    EXPECT_EQ(text, std::string(">") + kind + "\n" + keys + "<" + kind + "\n");
    ProfileReader in(text);
    std::string header;
    ASSERT_TRUE(in.ReadLine(200, header));
    auto b = MakeIndicatorKind(kind);
    b->Load(in);
    EXPECT_EQ(SaveOf(*b), text);
    EXPECT_TRUE(a->SameAs(*b)) << kind;
    EXPECT_EQ(in.Position(), text.size());
  }
}

TEST(ProfileSection, MinusOneMeansAbsent) {
  auto ma = Make("Moving Average", "shift=4\n");
  auto* m = static_cast<MovingAverage*>(ma.get());
  ProfileReader keep("shift=-1\n<Moving Average\n");
  ma->Load(keep);
  EXPECT_EQ(m->Shift(), 4);
  ProfileReader set("shift=-2\n<Moving Average\n");
  ma->Load(set);
  EXPECT_EQ(m->Shift(), -2);

  auto sar = Make("Parabolic SAR", "step=0.03\nend=0.3\n");
  auto* s = static_cast<ParabolicSar*>(sar.get());
  ProfileReader absent("step=-1000000000.0\nend=-1000000000\n<Parabolic SAR\n");
  sar->Load(absent);
  EXPECT_EQ(s->Step(), 0.03);
  EXPECT_EQ(s->Maximum(), 0.3);
  ProfileReader present("step=-1\nend=-999999999.5\n<Parabolic SAR\n");
  sar->Load(present);
  EXPECT_EQ(s->Step(), -1.0);
  EXPECT_EQ(s->Maximum(), -999999999.5);
}

// Keys are found anywhere in a line; each line sets at most one, the first of the kind's key
// order whose value counts; text after the number is ignored as atoi and atof do.
TEST(ProfileSection, KeyLineRules) {
  auto ma = Make("Moving Average",
                 "  xx period=30 junk\n"
                 "color=7 period=99\n"  // color comes first in the key order: period untouched
                 "method=-1 price=4\n"  // method absent, so the line's next key counts
                 "shift=12abc\n"
                 "nothing here\n");
  auto* m = static_cast<MovingAverage*>(ma.get());
  EXPECT_EQ(m->Period(), 30);
  EXPECT_EQ(m->Colour(), 7u);
  EXPECT_EQ(m->Method(), 0);
  EXPECT_EQ(m->Price(), 4);
  EXPECT_EQ(m->Shift(), 12);

  // "period2=" holds no "period=", and a kind only knows its own keys.
  auto atr = Make("ATR", "period2=5\nperiod=9\nprice=3\n");
  EXPECT_EQ(atr->Period(), 9);
  EXPECT_EQ(atr->Period2(), 5);
  auto st = Make("Stochastic Oscillator", "kperiod=8\ndperiod=4\n");
  auto* s = static_cast<Stochastic*>(st.get());
  EXPECT_EQ(s->KPeriod(), 8);
  EXPECT_EQ(s->DPeriod(), 4);
}

TEST(ProfileSection, PeriodOutOfRangeBecomesFourteenForFourKinds) {
  struct Case {
    const char* kind;
    const char* keys;
    int32_t want;
  };
  const Case cases[] = {
      {"ADX", "period=0\n", 14},
      {"ADX", "period=1001\n", 14},
      {"ADX", "period=1000\n", 1000},
      {"CCI", "period=-5\n", 14},
      {"Momentum", "period=0\n", 14},
      {"Moving Average", "period=2000\n", 14},
      {"Moving Average", "period=1\n", 1},
      {"ATR", "period=0\n", 0},
      {"Williams %R", "period=5000\n", 5000},
      {"RSI", "period=0\n", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(Make(c.kind, c.keys)->Period(), c.want) << c.kind << " " << c.keys;
  // A period left at 0 by the profile never reaches a calculation.
  auto atr = Make("ATR", "period=0\n");
  RunOver(*atr, Walk(20));
  EXPECT_EQ(atr->ValidCount(), 0);
}

// The reader stops right after its own end line, skips comments, ignores other sections' lines
// only by their keys, and cuts lines at control characters.
TEST(ProfileSection, ReaderStopsAtItsEndLine) {
  std::string text =
      ";period=50\n"
      "period=\t40\r\n"
      "<ATR \n"                 // not the end line: a trailing blank
      "color2=5\x01period=7\n"  // cut at the control character: only color2 remains
      "<ATR\n"
      ">RSI\nperiod=3\n<RSI\n";
  ProfileReader in(text);
  auto atr = MakeIndicatorKind("ATR");
  atr->Load(in);
  EXPECT_EQ(atr->Period(), 40);
  EXPECT_EQ(atr->Colour2(), 5u);
  std::string next;
  ASSERT_TRUE(in.ReadLine(200, next));
  EXPECT_EQ(next, ">RSI");
}

TEST(ProfileSection, LongLinesGoOnAsTheNextLine) {
  std::string filler(195, 'x');
  std::string text = filler + "period=77\n<ATR\n";  // the key starts at column 195 of a 200-character read
  auto atr = MakeIndicatorKind("ATR");
  ProfileReader in(text);
  atr->Load(in);
  EXPECT_EQ(atr->Period(), 14);  // "perio" | "d=77": neither part holds the key
  std::string text2 = filler + "\nperiod=77\n<ATR\n";
  ProfileReader in2(text2);
  atr->Load(in2);
  EXPECT_EQ(atr->Period(), 77);

  std::string long450 = std::string(450, 'a') + "\nb";
  ProfileReader r(long450);
  std::string line;
  std::vector<size_t> lengths;
  while (r.ReadLine(200, line)) lengths.push_back(line.size());
  EXPECT_EQ(lengths, (std::vector<size_t>{200, 200, 50, 1}));
}

TEST(ProfileSection, ReaderAtTheEndOfTheText) {
  auto ma = MakeIndicatorKind("Moving Average");
  ProfileReader in("period=30");  // no end line, no final line feed
  ma->Load(in);
  EXPECT_EQ(ma->Period(), 30);
  std::string line;
  EXPECT_FALSE(in.ReadLine(200, line));
}

TEST(ProfileSection, LoadingAlligatorParametersForgetsItsCache) {
  Bars bars = Walk(40);
  Alligator a;
  a.Calculate(RecordOf(bars));
  a.Calculate(RecordOf(bars));
  EXPECT_EQ(a.LastRecomputedFrom(0), 39);
  ProfileReader in("period=10\n<Alligator\n");
  a.Load(in);
  a.Calculate(RecordOf(bars));
  EXPECT_EQ(a.LastRecomputedFrom(0), 0);
  Alligator fresh;
  fresh.SetLine(Alligator::kJaw, 10, 8, 0xFF0000);
  fresh.Calculate(RecordOf(bars));
  EXPECT_EQ(std::vector<double>(a.Values(0), a.Values(0) + 40),
            std::vector<double>(fresh.Values(0), fresh.Values(0) + 40));
}

}  // namespace
}  // namespace fw::inds::test
