// Which power kernel the build uses, decided on the first build of the process.
#include "metaball/core/metaball_power_kernel.h"

#include <cstdlib>

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <cpuid.h>
#endif

namespace metaball_detail {

namespace {

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
// Whether the operating system saves the vector state the sixteen-wide code uses on a switch of
// tasks: the AVX-512 mask registers, the upper halves of zmm0-15 and zmm16-31, besides the SSE and
// AVX state (XCR0 bits 1, 2, 5, 6 and 7). A processor may report AVX-512 to a system that does not.
bool SystemSavesZmmState() {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx) || !(ecx & bit_OSXSAVE)) return false;
  unsigned lo = 0, hi = 0;
  __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
  return (lo & 0xe6u) == 0xe6u;
}
#endif

bool ProcessorRunsEightWide() {
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

bool ProcessorRunsSixteenWide() {
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512f") && SystemSavesZmmState();
#else
  return false;
#endif
}

const PowerKernel& ChooseKernel() {
  const bool eightWide = kEightWidePowerKernel && ProcessorRunsEightWide() && !std::getenv("JELLYRUN_NO_AVX2");
  if (eightWide && kSixteenWidePowerKernel && ProcessorRunsSixteenWide() && !std::getenv("JELLYRUN_NO_AVX512")) {
    return *kSixteenWidePowerKernel;
  }
  if (eightWide) return *kEightWidePowerKernel;
  if (kFourWidePowerKernel) return *kFourWidePowerKernel;
  return kScalarPowerKernel;
}

}  // namespace

const PowerKernel& ActivePowerKernel() {
  static const PowerKernel& kernel = ChooseKernel();
  return kernel;
}

bool EightWidePassesActive() { return ActivePowerKernel().width >= 8; }

}  // namespace metaball_detail
