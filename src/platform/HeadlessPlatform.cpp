/*
 * Seeds from the system clock's microseconds, whose low 32 bits wrap about every 72 minutes.
 */
#include "platform/HeadlessPlatform.h"

#include <chrono>

std::uint32_t HeadlessPlatform::TimeOfDaySeed() {
  auto now = std::chrono::system_clock::now().time_since_epoch();
  return static_cast<std::uint32_t>(
      std::chrono::duration_cast<std::chrono::microseconds>(now).count());
}
