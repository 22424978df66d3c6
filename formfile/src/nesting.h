// The bound on nesting: objects, lists, collections and collection items in
// the conversions, values while a reader skips them.
#pragma once

namespace formfile {

// Levels may nest this deep, in binary and in text; one level more fails with
// "Nesting too deep". Real forms stay far below it (ten levels is a lot), and
// it keeps the recursion of the readers and writers well inside any thread's
// stack.
inline constexpr int kMaxNestingDepth = 1000;

// Counts one level in `depth` for as long as it lives. When `depth` already
// holds kMaxNestingDepth levels, the constructor calls `too_deep`, which must
// throw the caller's own failure, and nothing is counted.
//   const NestingGuard level(depth_, [] { throw EReadError("Nesting too deep"); });
class NestingGuard {
 public:
  template <typename TooDeep>
  NestingGuard(int& depth, TooDeep&& too_deep) : depth_(depth) {
    if (depth_ >= kMaxNestingDepth) too_deep();
    ++depth_;
  }
  ~NestingGuard() { --depth_; }
  NestingGuard(const NestingGuard&) = delete;
  NestingGuard& operator=(const NestingGuard&) = delete;

 private:
  int& depth_;
};

}  // namespace formfile
