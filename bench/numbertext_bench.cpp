// FloatText and ParseFloat against the C library's conversions of the same
// values: snprintf("%.17Le") (18 significant digits, as FloatText computes
// before its cut) and strtold, on values typical of form files.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "numbertext.h"

namespace {

const char* const kTexts[] = {"12.5", "-1.25", "0.333333333333333", "1E-5", "96", "1E300"};

void FloatTextOurs(benchmark::State& state, const char* text) {
  const formfile::Extended value = formfile::ParseFloat(text);
  for (auto _ : state) benchmark::DoNotOptimize(formfile::FloatText(value));
}

void FloatTextSnprintf(benchmark::State& state, const char* text) {
  // The C library's own nearest value to the text; equal to ours where long
  // double is the 80-bit format.
  const long double value = std::strtold(text, nullptr);
  char buffer[64];
  for (auto _ : state) {
    std::snprintf(buffer, sizeof buffer, "%.17Le", value);
    benchmark::DoNotOptimize(buffer);
  }
}

void ParseFloatOurs(benchmark::State& state, const char* text) {
  const std::string input = text;
  for (auto _ : state) benchmark::DoNotOptimize(formfile::ParseFloat(input));
}

void ParseFloatStrtold(benchmark::State& state, const char* text) {
  const std::string input = text;
  for (auto _ : state) benchmark::DoNotOptimize(std::strtold(input.c_str(), nullptr));
}

// Registered value by value, so that ours and the C library's sit side by side.
const bool kRegistered = [] {
  for (const char* text : kTexts) {
    benchmark::RegisterBenchmark((std::string("FloatText/") + text).c_str(), FloatTextOurs, text);
    benchmark::RegisterBenchmark((std::string("snprintf/") + text).c_str(), FloatTextSnprintf,
                                 text);
  }
  for (const char* text : kTexts) {
    benchmark::RegisterBenchmark((std::string("ParseFloat/") + text).c_str(), ParseFloatOurs, text);
    benchmark::RegisterBenchmark((std::string("strtold/") + text).c_str(), ParseFloatStrtold, text);
  }
  return true;
}();

}  // namespace
