// Which power kernel the build uses, decided on the first build of the process.
#include "metaball/core/metaball_power_kernel.h"

#include <cstdlib>

namespace metaball_detail {

namespace {

bool ProcessorRunsEightWide() {
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

const PowerKernel& ChooseKernel() {
  if (kEightWidePowerKernel && ProcessorRunsEightWide() && !std::getenv("JELLYRUN_NO_AVX2")) {
    return *kEightWidePowerKernel;
  }
  if (kFourWidePowerKernel) return *kFourWidePowerKernel;
  return kScalarPowerKernel;
}

}  // namespace

const PowerKernel& ActivePowerKernel() {
  static const PowerKernel& kernel = ChooseKernel();
  return kernel;
}

}  // namespace metaball_detail
