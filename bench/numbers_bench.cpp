// Number formatting and parsing, beside the plain standard-library calls they are built on.
#include <benchmark/benchmark.h>

#include <charconv>
#include <random>
#include <string>
#include <vector>

#include "core/text/numbers.h"

namespace {

// The fixed seed gives each benchmark the same inputs within a build, so their times can be
// compared. The 65536 values match the 0xFFFF mask used by the loops; a shorter list would be read
// past its end.
std::vector<float> Coordinates() {
    std::mt19937 random(1);
    std::uniform_real_distribution<float> spread(-1.5f, 1.5f);
    std::vector<float> values(1 << 16);
    for (float& value : values) value = spread(random);
    return values;
}

void BM_FormatNumberSixDecimals(benchmark::State& state) {
    const std::vector<float> values = Coordinates();
    char buffer[kestrin::kMaxNumberText];
    std::size_t i = 0;
    for (auto _ : state) {
        // The mask wraps the index without a division: after 65535 comes 0 again.
        benchmark::DoNotOptimize(kestrin::FormatNumber(values[i++ & 0xFFFF], 6, buffer));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FormatNumberSixDecimals);

// Same values and digit count as the benchmark above, so the two times differ only by the
// formatting function.
void BM_FormatNumberExactSixDecimals(benchmark::State& state) {
    const std::vector<float> values = Coordinates();
    char buffer[kestrin::kMaxNumberText];
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(kestrin::FormatNumberExact(values[i++ & 0xFFFF], 6, buffer));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FormatNumberExactSixDecimals);

// The standard-library baseline for both formatters, in fixed notation with six decimals.
void BM_ToCharsFixedSixDecimals(benchmark::State& state) {
    const std::vector<float> values = Coordinates();
    char buffer[64];
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            std::to_chars(buffer, buffer + sizeof buffer, values[i++ & 0xFFFF], std::chars_format::fixed, 6));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ToCharsFixedSixDecimals);

// Formats the shared coordinates into the text that both parsing benchmarks read, so neither times
// the formatting.
std::vector<std::string> Texts() {
    std::vector<std::string> texts;
    for (const float value : Coordinates())
        texts.push_back(kestrin::FormatNumber(value, kestrin::NumberPattern::kSixDecimals));
    return texts;
}

void BM_ParseNumber(benchmark::State& state) {
    const std::vector<std::string> texts = Texts();
    std::size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(kestrin::ParseNumber(texts[i++ & 0xFFFF]));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ParseNumber);

// The baseline for ParseNumber, parsing the same strings into a double.
void BM_FromChars(benchmark::State& state) {
    const std::vector<std::string> texts = Texts();
    std::size_t i = 0;
    for (auto _ : state) {
        const std::string& text = texts[i++ & 0xFFFF];
        double value = 0;
        benchmark::DoNotOptimize(std::from_chars(text.data(), text.data() + text.size(), value));
        // The call above returns only the end pointer and error code, so the parsed value needs
        // its own guard to keep the compiler from dropping it.
        benchmark::DoNotOptimize(value);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FromChars);

}  // namespace
