#pragma once
// The three off-screen pages: allocated once at start-up, released once at the end.

#include "scenes/DemoState.h"

class PageAllocator {
 public:
  virtual ~PageAllocator() = default;
  // nullptr when the memory cannot be had.
  virtual Surface* Allocate() = 0;
  virtual void Release(Surface* page) = 0;
};

PageAllocator& HeapPages();

// Page1, then Page2, then Page3, each cleared; false as soon as one cannot be had (the
// ones already allocated stay in the state, to be released as usual).
bool AllocatePages(DemoState& state, PageAllocator& allocator);
// In the order Page1, Page2, Page3.
void ReleasePages(DemoState& state, PageAllocator& allocator);
// Screen, Page1, Page2 and Page3 to colour 0, in that order, as most scenes begin.
void ClearScreenAndPages(DemoState& state);
