#pragma once
// The program from argv to exit code, shared by both builds.

#include <string_view>

class PageAllocator;

struct BuildVariant {
  std::string_view Name;
  std::string_view Banner;
  bool RequiresCoprocessor = false;
};

struct RunHooks {
  bool (*HasCoprocessor)() = nullptr;  // the CPU's answer when null
  PageAllocator* Pages = nullptr;      // the heap when null
};

bool CpuHasCoprocessor();

int RunProgram(int argc, const char* const* argv, const BuildVariant& variant,
               const RunHooks& hooks = {});
