// LZSS decoding speed in bytes of output per second, beside memcpy of the same size, on
// deterministic generated inputs: 40-byte price bars and text.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/Bar.h"
#include "link/Lzss.h"
#include "support/RandomWalk.h"

namespace {

constexpr size_t kTarget = 4 << 20;  // about 4 MB of decoded data per input

// The count rounds down to whole bars: 4194304 / 40 gives 104857 bars, or 4194280 bytes, 24 short
// of kTarget. Callers therefore size their buffers from the vector, not from kTarget.
std::vector<uint8_t> MakeBars() {
  std::vector<uint8_t> out;
  const int count = int(kTarget / fw::core::bar_layout::kSize);
  for (const fw::core::Bar& b :
       fw::test::RandomWalk(count, {.start = 1.1, .firstTime = 1600000000, .volumeSpan = 200})) {
    uint8_t bytes[fw::core::bar_layout::kSize];
    fw::core::WriteBar(bytes, b);
    out.insert(out.end(), bytes, bytes + sizeof bytes);
  }
  return out;
}

std::vector<uint8_t> MakeText() {
  static const char* const kWords[] = {"the",    "market",  "opened",  "higher", "as",      "traders", "weighed",
                                       "rates",  "and",     "the",     "dollar", "slipped", "against", "euro",
                                       "while",  "bonds",   "rallied", "on",     "news",    "of",      "a",
                                       "slower", "economy", "in",      "Europe"};
  std::string text;
  uint32_t seed = 777;
  while (text.size() < kTarget) {
    // The fixed seed and the wrap of unsigned arithmetic at 32 bits give the same text on every
    // run. The picks below use shifted bits because the lowest bits of such a generator repeat
    // quickly.
    seed = seed * 1103515245u + 12345u;
    text += kWords[(seed >> 16) % (sizeof kWords / sizeof kWords[0])];
    text += (seed >> 8) % 13 == 0 ? ".\n" : " ";
  }
  // The last word can overshoot the target, so the copy cuts the text to exactly kTarget bytes.
  return std::vector<uint8_t>(text.begin(), text.begin() + kTarget);
}

// The first call builds both inputs, whichever one is asked for; the benchmarks call it ahead of
// their timed loops, so generation is not measured.
const std::vector<uint8_t>& Input(int which) {
  static const std::vector<uint8_t> bars = MakeBars();
  static const std::vector<uint8_t> text = MakeText();
  return which == 0 ? bars : text;
}

void BM_LzssDecode(benchmark::State& state) {
  const auto& input = Input(int(state.range(0)));
  std::vector<uint8_t> packed = fw::link::LzssEncode(input.data(), input.size());
  std::vector<uint8_t> out(input.size());
  for (auto _ : state) {
    long n = fw::link::LzssDecode(packed.data(), packed.size(), out.data(), out.size());
    benchmark::DoNotOptimize(n);
    benchmark::ClobberMemory();
  }
  // Checked once after timing, so it covers the last pass without adding to the measured time.
  if (out != input) state.SkipWithError("decoded bytes differ from the input");
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(input.size()));
  state.counters["ratio"] = double(packed.size()) / double(input.size());
  state.SetLabel(state.range(0) == 0 ? "bars" : "text");
}

// The decoder in its textbook form, a 4096-byte ring and one byte at a time, for comparison.
long RingDecode(const uint8_t* in, size_t size, uint8_t* out, size_t capacity) {
  uint8_t ring[4096];
  // A match may point at ring positions not yet written, so this initial fill is part of the
  // format and must agree with the encoder. Writing starts at 4078, which is 4096 less the longest
  // match of 18.
  std::memset(ring, ' ', 4078);
  std::memset(ring + 4078, 0, 18);
  size_t r = 4078, i = 0, n = 0;
  unsigned flags = 0;
  for (;;) {
    // The ones set above the flag byte count its items: bit 8 stays set for seven shifts and is
    // clear after the eighth, which loads the next flag byte.
    if (((flags >>= 1) & 0x100) == 0) {
      if (i >= size) break;
      flags = in[i++] | 0xFF00u;
    }
    if (flags & 1) {
      if (i >= size || n >= capacity) break;
      out[n++] = ring[r] = in[i++];
      r = (r + 1) & 4095;
    } else {
      if (i + 1 >= size) break;
      // The position is an absolute ring index of 12 bits, not a distance back. Bytes 0x34 0x12
      // give p = 0x134 and length 2 + 3 = 5.
      size_t p = in[i] | ((in[i + 1] & 0xF0u) << 4), length = (in[i + 1] & 0x0Fu) + 3;
      i += 2;
      for (size_t k = 0; k < length && n < capacity; ++k) {
        // Copying one byte at a time lets a match read bytes it has just written: with p one
        // behind r, the last byte is repeated.
        out[n++] = ring[r] = ring[(p + k) & 4095];
        r = (r + 1) & 4095;
      }
    }
  }
  return long(n);
}

void BM_RingDecode(benchmark::State& state) {
  const auto& input = Input(int(state.range(0)));
  std::vector<uint8_t> packed = fw::link::LzssEncode(input.data(), input.size());
  std::vector<uint8_t> out(input.size());
  for (auto _ : state) {
    long n = RingDecode(packed.data(), packed.size(), out.data(), out.size());
    benchmark::DoNotOptimize(n);
    benchmark::ClobberMemory();
  }
  if (out != input) state.SkipWithError("decoded bytes differ from the input");
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(input.size()));
  state.SetLabel(state.range(0) == 0 ? "bars" : "text");
}

void BM_Memcpy(benchmark::State& state) {
  const auto& input = Input(int(state.range(0)));
  std::vector<uint8_t> out(input.size());
  for (auto _ : state) {
    std::memcpy(out.data(), input.data(), input.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(input.size()));
  state.SetLabel(state.range(0) == 0 ? "bars" : "text");
}

void BM_LzssEncode(benchmark::State& state) {
  const auto& input = Input(int(state.range(0)));
  // The time includes building the returned result, whereas the decoders write into a buffer
  // allocated before their loops.
  for (auto _ : state) benchmark::DoNotOptimize(fw::link::LzssEncode(input.data(), input.size()));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(input.size()));
  state.SetLabel(state.range(0) == 0 ? "bars" : "text");
}

}  // namespace

BENCHMARK(BM_LzssDecode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RingDecode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Memcpy)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LzssEncode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
