/*
 * Pins down the arithmetic that sizes a window, fits it to the desktop, places the picture inside
 * it and picks a prescale factor. The expected numbers come from a 320 x 200 picture, shown 320 x
 * 240 per scale step when the aspect is kept. Each test stands alone and feeds plain numbers to
 * functions, so no window is opened.
 */
#include <gtest/gtest.h>

#include "output/WindowGeometry.h"

namespace {

TEST(WindowGeometry, WindowSizeShowsTheScreenAtFourToThreeOrWithSquarePixels) {
  EXPECT_EQ(WindowSizeFor(3, true), (PixelSize{960, 720}));
  EXPECT_EQ(WindowSizeFor(1, true), (PixelSize{320, 240}));
  EXPECT_EQ(WindowSizeFor(4, true), (PixelSize{1280, 960}));
  EXPECT_EQ(WindowSizeFor(3, false), (PixelSize{960, 600}));
  EXPECT_EQ(WindowSizeFor(2, false), (PixelSize{640, 400}));
}

TEST(WindowGeometry, TheWindowTakesTheLargestScaleThatFitsTheDesktop) {
  struct Case {
    int Scale;
    bool KeepAspect;
    PixelSize Usable;
    int Want;
  };
  // Scale 3 at 4:3 needs 960 x 720, too big for 800 x 600, so 2 (640 x 480) is wanted. A desktop
  // of 0 x 0 leaves the requested scale untouched.
  const Case cases[] = {
      {16, true, {1280, 1024}, 4},                               // 1280 x 960
      {16, false, {1280, 1024}, 4},                              // 1280 x 800
      {16, true, {1280, 960}, 4},                                // exactly
      {16, true, {1279, 960}, 3},                                // one pixel short in width
      {16, true, {1280, 959}, 3},                                // and in height
      {3, true, {1920, 1040}, 3},                                // fits: as asked
      {3, true, {800, 600}, 2},     {3, false, {1000, 600}, 3},  // 960 x 600
      {3, true, {300, 200}, 1},                                  // never below 1
      {16, true, {0, 0}, 16},                                    // the desktop's size not known
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FittingScale(c.Scale, c.KeepAspect, c.Usable), c.Want)
        << c.Scale << " " << c.Usable.W << "x" << c.Usable.H;
  }
}

TEST(WindowGeometry, LetterboxIsTheLargestCentredRectangleOfThePicturesShape) {
  struct Case {
    int W, H;
    bool KeepAspect;
    PixelRect Want;
  };
  // At 1920 x 1080 the height limits: 1080 * 4 / 3 = 1440 wide, leaving 480, so X is 240. With
  // square pixels the width is 1080 * 320 / 200 = 1728. An odd remainder puts the smaller half
  // first: 100 - 67 = 33 gives X = 16.
  const Case cases[] = {
      {960, 720, true, {0, 0, 960, 720}},
      {1920, 1080, true, {240, 0, 1440, 1080}},  // bars left and right
      {800, 800, true, {0, 100, 800, 600}},      // bars above and below
      {100, 50, true, {16, 0, 67, 50}},          // 66.7 rounds to 67
      {1280, 1024, true, {0, 32, 1280, 960}},
      {961, 720, true, {0, 0, 960, 720}},  // an odd pixel left over stays black
      {1, 1, true, {0, 0, 1, 1}},
      {960, 600, false, {0, 0, 960, 600}},
      {1920, 1080, false, {96, 0, 1728, 1080}},
      {800, 800, false, {0, 150, 800, 500}},
      {0, 720, true, {0, 0, 0, 0}},  // a minimised window
      {960, 0, false, {0, 0, 0, 0}},
      {-5, 10, true, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    PixelRect r = LetterboxRect(c.W, c.H, c.KeepAspect);
    EXPECT_EQ(r, c.Want) << c.W << "x" << c.H << (c.KeepAspect ? " 4:3" : " square") << " got "
                         << r.X << "," << r.Y << " " << r.W << "x" << r.H;
  }
}

TEST(WindowGeometry, LetterboxNeverLeavesTheWindow) {
  // Steps of 7 and 5 mix many remainders, where rounding up could push an edge one pixel outside.
  for (int w = 1; w <= 400; w += 7) {
    for (int h = 1; h <= 400; h += 5) {
      for (bool keep : {true, false}) {
        PixelRect r = LetterboxRect(w, h, keep);
        ASSERT_TRUE(r.X >= 0 && r.Y >= 0 && r.X + r.W <= w && r.Y + r.H <= h) << w << "x" << h;
        // One side must fill the window, or the rectangle would not be the largest.
        ASSERT_TRUE(r.W == w || r.H == h) << w << "x" << h;
      }
    }
  }
}

TEST(WindowGeometry, PrescaleIsTheWholeMultipleAtOrAboveTheDestination) {
  struct Case {
    int W, H, MaxW, MaxH;
    PixelSize Want;
  };
  // Each axis is rounded up by itself: 1440 / 320 = 4.5 gives 5 and 1080 / 200 = 5.4 gives 6. A
  // limit of 0 means none. A limit of 2048 allows 2048 / 320 = 6 across and 2048 / 200 = 10 down,
  // rounded down so the texture still fits.
  const Case cases[] = {
      {960, 720, 0, 0, {3, 4}},  // 3 across exactly, 3.6 down rounds up
      {320, 200, 0, 0, {1, 1}},
      {321, 201, 0, 0, {2, 2}},
      {1440, 1080, 0, 0, {5, 6}},
      {67, 50, 0, 0, {1, 1}},  // a tiny window still gets the picture
      {0, 0, 0, 0, {1, 1}},
      {7680, 4320, 0, 0, {kMaxPrescale, kMaxPrescale}},
      {2880, 2160, 2048, 2048, {6, 10}},  // the renderer's texture limit caps it
      {960, 720, 100, 100, {1, 1}},       // even a limit below one picture
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Prescale(c.W, c.H, c.MaxW, c.MaxH), c.Want) << c.W << "x" << c.H;
  }
}

}  // namespace
