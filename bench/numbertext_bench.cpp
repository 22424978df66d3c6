// FloatText and ParseFloat against the C library's conversions of the same
// values: snprintf("%.17Le") (18 significant digits, as FloatText computes
// before its cut) and strtold, on values typical of form files. Beside them
// the exact conversions: FloatTextExact and ParseFloatExact on the same
// values and on values that need more than 15 digits, and the texts of
// doubles.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "exactnumber.h"
#include "numbertext.h"

namespace {

const char* const kTexts[] = {"12.5", "-1.25", "0.333333333333333", "1E-5", "96", "1E300"};

// The shortest texts of values that need 16 to 21 digits: doubles held as
// extended values (a date, 0.1, 1/3), a long fraction, and the ends of the
// range, the smallest denormal and the largest finite value.
const char* const kLongTexts[] = {"1846.7916666666667425",      "0.10000000000000000555",
                                  "0.33333333333333331483",     "-2.7182818284590452354",
                                  "1.2345678901234567891E-300", "4E-4951",
                                  "1.189731495357231765E4932"};

// Doubles as their shortest texts.
const char* const kDoubleTexts[] = {"12.5", "0.1", "1846.7916666666667", "1.2345678901234567E-300"};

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

void FloatTextExactOurs(benchmark::State& state, const char* text) {
  const formfile::Extended value = formfile::ParseFloatExact(text);
  for (auto _ : state) benchmark::DoNotOptimize(formfile::FloatTextExact(value));
}

void ParseFloatExactOurs(benchmark::State& state, const char* text) {
  const std::string input = text;
  for (auto _ : state) benchmark::DoNotOptimize(formfile::ParseFloatExact(input));
}

void DoubleTextOurs(benchmark::State& state, const char* text) {
  const double value = formfile::ParseDouble(text);
  for (auto _ : state) benchmark::DoNotOptimize(formfile::DoubleText(value));
}

void ParseDoubleOurs(benchmark::State& state, const char* text) {
  const std::string input = text;
  for (auto _ : state) benchmark::DoNotOptimize(formfile::ParseDouble(input));
}

// Registered value by value, so that ours and the C library's sit side by side.
const bool kRegistered = [] {
  auto add = [](const char* name, const char* text, auto function) {
    benchmark::RegisterBenchmark((std::string(name) + "/" + text).c_str(), function, text);
  };
  for (const char* text : kTexts) {
    add("FloatText", text, FloatTextOurs);
    add("FloatTextExact", text, FloatTextExactOurs);
    add("snprintf", text, FloatTextSnprintf);
  }
  for (const char* text : kLongTexts) {
    add("FloatTextExact", text, FloatTextExactOurs);
    add("snprintf", text, FloatTextSnprintf);
  }
  for (const char* text : kTexts) {
    add("ParseFloat", text, ParseFloatOurs);
    add("ParseFloatExact", text, ParseFloatExactOurs);
    add("strtold", text, ParseFloatStrtold);
  }
  for (const char* text : kLongTexts) {
    add("ParseFloatExact", text, ParseFloatExactOurs);
    add("strtold", text, ParseFloatStrtold);
  }
  for (const char* text : kDoubleTexts) add("DoubleText", text, DoubleTextOurs);
  for (const char* text : kDoubleTexts) add("ParseDouble", text, ParseDoubleOurs);
  return true;
}();

}  // namespace
