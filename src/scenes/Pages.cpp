/*
 * Gets the three off-screen pages from an allocator, by default the heap, and gives them back; the
 * state's pointers hold them in between.
 */
#include "scenes/Pages.h"

#include <new>

#include "video/Video.h"

namespace {
class HeapPageAllocator : public PageAllocator {
 public:
  // Yields null on failure instead of throwing, which AllocatePages tests for.
  Surface* Allocate() override { return new (std::nothrow) Surface; }
  void Release(Surface* page) override { delete page; }
};
}  // namespace

PageAllocator& HeapPages() {
  static HeapPageAllocator allocator;
  return allocator;
}

bool AllocatePages(DemoState& state, PageAllocator& allocator) {
  for (Surface** page : {&state.Page1, &state.Page2, &state.Page3}) {
    *page = allocator.Allocate();
    if (*page == nullptr) return false;
    FillPage(0, **page);
  }
  return true;
}

void ReleasePages(DemoState& state, PageAllocator& allocator) {
  for (Surface** page : {&state.Page1, &state.Page2, &state.Page3}) {
    // Passes over pages never obtained; nulling each pointer afterwards keeps a second call from
    // releasing it twice.
    if (*page != nullptr) allocator.Release(*page);
    *page = nullptr;
  }
}

void ClearScreenAndPages(DemoState& state) {
  FillPage(0, Screen);
  FillPage(0, *state.Page1);
  FillPage(0, *state.Page2);
  FillPage(0, *state.Page3);
}
