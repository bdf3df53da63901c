// Entry-frame micro-benchmark: 10 million calls of a trivial getter through
// the generated frame (context push and pop, cheap checks, no recording),
// and of the exported QLVOcf_getfunctionname, each against a direct call of
// the same trivial body. Prints the cost per call in nanoseconds.
#include <chrono>
#include <cstdio>

#include "cf_generated.h"
#include "qlvo_functions.h"

namespace {
constexpr long kCalls = 10000000;  // calls per measurement

int trivial_getter(Cf_Args_QLVOgetintcontrol &a) {
  *a._ivalue = a._index;
  return 0;
}

__attribute__((noinline)) int framed_getter(QLVOprob prob, int index, int *out) {
  Cf_Args_QLVOgetintcontrol a{24, sizeof(Cf_Args_QLVOgetintcontrol), prob, index, out};
  return cf_frame_run<Cf_Fn_QLVOgetintcontrol, &trivial_getter>(a, nullptr);
}

__attribute__((noinline)) int direct_getter(QLVOprob, int index, int *out) {
  *out = index;
  return 0;
}

template <class F>
double ns_per_call(F f) {
  const auto t0 = std::chrono::steady_clock::now();
  long sum = 0;
  for (long i = 0; i < kCalls; ++i) sum += f(static_cast<int>(i & 1023));
  const auto t1 = std::chrono::steady_clock::now();
  if (sum == -1) std::puts("");
  return std::chrono::duration<double, std::nano>(t1 - t0).count() / kCalls;
}
}  // namespace

int main() {
  QLVOprob prob = reinterpret_cast<QLVOprob>(static_cast<uintptr_t>(0x1000));
  int v = 0;
  const char *name = nullptr;
  const double direct = ns_per_call([&](int i) { return direct_getter(prob, i, &v) + v; });
  const double framed = ns_per_call([&](int i) { return framed_getter(prob, i, &v) + v; });
  const double exported = ns_per_call([&](int i) { return QLVOcf_getfunctionname(i, &name) + (name ? 1 : 0); });
  std::printf("calls %ld\n", kCalls);
  std::printf("direct getter          %6.2f ns/call\n", direct);
  std::printf("framed getter          %6.2f ns/call (frame adds %.2f ns)\n", framed, framed - direct);
  std::printf("QLVOcf_getfunctionname %6.2f ns/call\n", exported);
  return 0;
}
