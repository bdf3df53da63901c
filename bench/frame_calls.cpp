// Entry-frame benchmark: 10 million calls each of trivial getters through
// their generated exports (the whole frame: context push and pop, guard,
// object checks with the in-use walk and the reference bracket in checked
// mode), in checked and unchecked mode, against a direct call of the same
// implementation. Prints the cost per call in nanoseconds and the heap
// allocations made during the timed calls (the frame makes none).
// Build: cmake --build build --target bench_frame_calls
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "qlvo_functions.h"

int zq_api_getintcontrol(QLVOprob prob, int id, int *v);

namespace {
constexpr long kCalls = 10000000;   // calls per measurement
constexpr int kControlId = 8007;    // LPITERLIMIT, an int control
std::atomic<long> g_allocations{0};
}  // namespace

void *operator new(std::size_t n) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void *p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void *operator new(std::size_t n, const std::nothrow_t &) noexcept {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(n ? n : 1);
}
void *operator new[](std::size_t n) { return operator new(n); }
void *operator new[](std::size_t n, const std::nothrow_t &t) noexcept { return operator new(n, t); }
void operator delete(void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }
void operator delete[](void *p) noexcept { std::free(p); }
void operator delete[](void *p, std::size_t) noexcept { std::free(p); }

namespace {
template <class F>
void measure(const char *what, F f) {
  const long allocs = g_allocations.load();
  const auto t0 = std::chrono::steady_clock::now();
  long sum = 0;
  for (long i = 0; i < kCalls; ++i) sum += f();
  const auto t1 = std::chrono::steady_clock::now();
  const double ns = std::chrono::duration<double, std::nano>(t1 - t0).count() / kCalls;
  std::printf("%-44s %7.2f ns/call  allocations %ld  (checksum %ld)\n", what, ns, g_allocations.load() - allocs,
              sum);
}
}  // namespace

int main() {
  if (QLVOinit(nullptr) != 0) return 1;
  QLVOprob prob = nullptr;
  if (QLVOcreateprob(&prob) != 0) return 1;
  int v = 0, mode = 0;
  const char *name = nullptr;
  std::printf("calls per line %ld\n", kCalls);
  measure("direct implementation (no frame)", [&] { return zq_api_getintcontrol(prob, kControlId, &v) + v; });
  measure("QLVOgetintcontrol, checked mode", [&] { return QLVOgetintcontrol(prob, kControlId, &v) + v; });
  measure("QLVOgetcheckedmode (global)", [&] { return QLVOgetcheckedmode(&mode) + mode; });
  measure("QLVOcf_getfunctionname (unguarded)", [&] { return QLVOcf_getfunctionname(24, &name) + (name ? 1 : 0); });
  QLVOsetcheckedmode(0);
  measure("QLVOgetintcontrol, unchecked mode", [&] { return QLVOgetintcontrol(prob, kControlId, &v) + v; });
  QLVOsetcheckedmode(1);
  QLVOdestroyprob(prob);
  QLVOfree();
  return 0;
}
