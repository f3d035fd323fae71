// Micro-benchmarks of the per-message work of the duplicate test: the
// CRC-32 of a text, the control-line stripping before it, and the sort of
// the ring with the look-ups of one import pass.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "fidomsg/control_lines.h"
#include "fidomsg/dupe_ring.h"

namespace {

// An echomail message as it comes in from the network: kludges at the top,
// a few paragraphs, tear and origin lines, SEEN-BY and PATH at the end.
std::string typicalMessage() {
  std::string text =
      "\x01INTL 2:345/6 2:345/7\r\x01MSGID: 2:345/7 5f3a9c21\r\x01REPLY: 2:345/6 1b2c3d4e\r"
      "\x01PID: BenchMail 1.0\r\x01TZUTC: 0100\r";
  for (int paragraph = 0; paragraph < 4; ++paragraph) {
    text += "This is a line of an ordinary echomail message, some sixty-odd characters.\r";
    text += "> Quoted text from the message it answers, with the writer's initials.\r";
    text += "And one more line to make the paragraph look like people write them.\r";
    text += "\r";
  }
  text += "--- BenchMail 1.0\r * Origin: The far system, somewhere on the net (2:345/7)\r";
  text += "SEEN-BY: 345/1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25\r";
  text += "SEEN-BY: 346/1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25\r";
  text += "\x01PATH: 345/7 345/1 346/1\r";
  return text;
}

void BM_crc32Text(benchmark::State& state) {
  std::string text = typicalMessage();
  for (auto _ : state) benchmark::DoNotOptimize(crc32Text(text.c_str()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_crc32Text);

void BM_stripControlLines(benchmark::State& state) {
  std::string original = typicalMessage();
  std::vector<char> text(original.size() + 1);
  for (auto _ : state) {
    std::memcpy(text.data(), original.c_str(), original.size() + 1);  // stripping works in place
    stripControlLines(text.data());
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(original.size()));
}
BENCHMARK(BM_stripControlLines);

// One conference's work on its ring: sort the full ring, then 5,000
// look-ups, half of them values that are there.
void BM_sortDupeRingAnd5000Lookups(benchmark::State& state) {
  DupeRing ring, sorted;
  DupeRingFile rings(ring, sorted);
  std::mt19937 random(12345);
  for (uint32_t& crc : ring.crcs) crc = static_cast<uint32_t>(random());
  std::vector<uint32_t> wanted(ringSlots);
  for (int i = 0; i < ringSlots; ++i)
    wanted[static_cast<size_t>(i)] = i % 2 ? ring.crcs[random() % ringSlots] : static_cast<uint32_t>(random());
  for (auto _ : state) {
    rings.sort();
    int found = 0;
    for (uint32_t crc : wanted) found += rings.findInSorted(crc) != -1;
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_sortDupeRingAnd5000Lookups)->Unit(benchmark::kMicrosecond);

void BM_findInSortedRing(benchmark::State& state) {
  DupeRing ring, sorted;
  DupeRingFile rings(ring, sorted);
  std::mt19937 random(54321);
  for (uint32_t& crc : ring.crcs) crc = static_cast<uint32_t>(random());
  rings.sort();
  size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(rings.findInSorted(ring.crcs[i++ % ringSlots]));
}
BENCHMARK(BM_findInSortedRing);

}  // namespace

BENCHMARK_MAIN();
