// The hot kits one at a time, each fast path beside the plain rule it stands for.

#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "core/Real.h"
#include "geometry/Trig.h"
#include "raster/Line.h"
#include "raster/PlainRules.h"
#include "raster/RomText.h"
#include "raster/RotoZoom.h"
#include "raster/Shade.h"
#include "raster/Stretch.h"
#include "scenes/PlainRules.h"
#include "scenes/RotoZoomScene.h"
#include "video/Fades.h"
#include "video/PlainRules.h"
#include "video/Video.h"

namespace {

// One iteration runs every combination of three arguments from 0 to 63, 64 * 64 * 64 = 262144
// calls, and the item count turns the time into calls per second.
void BM_ShadeColor(benchmark::State& state) {
  for (auto _ : state) {
    unsigned sum = 0;
    for (int c = 0; c < 64; ++c) {
      for (int t = 0; t < 64; ++t) {
        for (int l = 0; l < 64; ++l) sum += ShadeColor(c, t, l);
      }
    }
    // The sum is here only to be used: with no reader the optimizer could drop the calls and time
    // an empty loop.
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * 64 * 64 * 64);
}
BENCHMARK(BM_ShadeColor);

// The loops, their order and the summing match BM_ShadeColor, so the two figures differ by the
// rule alone. Change both together.
void BM_ShadeColorPlain(benchmark::State& state) {
  for (auto _ : state) {
    unsigned sum = 0;
    for (int c = 0; c < 64; ++c) {
      for (int t = 0; t < 64; ++t) {
        for (int l = 0; l < 64; ++l) sum += ShadeColorPlain(c, t, l);
      }
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * 64 * 64 * 64);
}
BENCHMARK(BM_ShadeColorPlain);

// A whole page shaded toward white, as the glows do.
void BM_PutShaded(benchmark::State& state) {
  // Filled once, outside the timing, with values 0..63. Each pass then starts from the page the
  // pass before it left.
  Surface page = NoisePage(64);
  for (auto _ : state) {
    for (std::int16_t y = 0; y <= 199; ++y) {
      // The masked x runs through 0..63 five times in a row of 320 pixels, so each of the 64
      // values comes equally often.
      for (std::int16_t x = 0; x <= 319; ++x)
        PutShaded(x, y, 63, static_cast<std::uint8_t>(x & 63), page);
    }
    benchmark::DoNotOptimize(page.Pixels.data());
  }
  state.SetItemsProcessed(state.iterations() * kSurfaceBytes);
}
BENCHMARK(BM_PutShaded);

// A fan of 64 lines from the centre to the edges, shallow and steep.
template <void (*Draw)(std::int16_t, std::int16_t, std::int16_t, std::int16_t, std::uint8_t,
                       Surface&)>
void LineFan(benchmark::State& state) {
  // Draw is a template argument, not a run-time pointer, so the compiler sees the call's target
  // and may inline it for both line routines alike.
  Surface page;
  for (auto _ : state) {
    for (int k = 0; k < 32; ++k) {
      // The first line ends on the top edge at x = 0, 10, ... 310, the second on the right edge at
      // y = 0, 6, ... 186. With k = 16 the first goes straight up; with k = 0 it goes 160 across
      // and 100 up. Two lines for each of 32 steps make the 64 items.
      Draw(160, 100, static_cast<std::int16_t>(10 * k), 0, 63, page);
      Draw(160, 100, 319, static_cast<std::int16_t>(6 * k), 63, page);
    }
    benchmark::DoNotOptimize(page.Pixels.data());
  }
  state.SetItemsProcessed(state.iterations() * 64);
}
BENCHMARK(LineFan<DrawLine>)->Name("DrawLine");
BENCHMARK(LineFan<DrawLinePlain>)->Name("DrawLinePlain");

// The credits' glow: a line of text stretched 40 pixels wider, row by row, then 20 rows
// taller, column by column.
class CreditsGlow : public benchmark::Fixture {
 public:
  // The rows are stretched with the plain rule, so the column benchmarks get an input that does
  // not depend on the fast StretchRow.
  void SetUp(const benchmark::State&) override {
    text = Surface{};
    DrawRomTextCentred("all coders in the universe", 0, 0, 319, 199, 63, 63, text);
    rows = Surface{};
    // Columns 52..268 go to 12..308, 40 further out on each side, for the 21 rows 90..110.
    for (std::int16_t y = 90; y <= 110; ++y) StretchRowPlain(52, 268, y, 12, 308, y, text, rows);
  }
  // Bound when the fixture is constructed, which comes before SetUp, so the text drawn there finds
  // a platform.
  BenchDisplay display;
  Surface text, rows;
};

BENCHMARK_F(CreditsGlow, StretchRow)(benchmark::State& state) {
  for (auto _ : state) {
    // A new page for each pass; its construction is part of the time here and in the other stretch
    // benchmarks of this fixture.
    Surface out;
    for (std::int16_t y = 90; y <= 110; ++y) StretchRow(52, 268, y, 12, 308, y, text, out);
    benchmark::DoNotOptimize(out.Pixels.data());
  }
}

BENCHMARK_F(CreditsGlow, StretchRowPlain)(benchmark::State& state) {
  for (auto _ : state) {
    Surface out;
    for (std::int16_t y = 90; y <= 110; ++y) StretchRowPlain(52, 268, y, 12, 308, y, text, out);
    benchmark::DoNotOptimize(out.Pixels.data());
  }
}

BENCHMARK_F(CreditsGlow, StretchColumn)(benchmark::State& state) {
  for (auto _ : state) {
    Surface out;
    // Rows 90..110 go to 70..130, so 21 rows become 61 in each of the 320 columns.
    for (std::int16_t x = 0; x <= 319; ++x) StretchColumn(x, 90, 110, x, 70, 130, rows, out);
    benchmark::DoNotOptimize(out.Pixels.data());
  }
}

BENCHMARK_F(CreditsGlow, StretchColumns)(benchmark::State& state) {
  // The same stretch as the loop of 320 StretchColumn calls, done in one call for the whole page.
  for (auto _ : state) {
    Surface out;
    StretchColumns(90, 110, 70, 130, rows, out);
    benchmark::DoNotOptimize(out.Pixels.data());
  }
}

BENCHMARK_F(CreditsGlow, StretchColumnPlain)(benchmark::State& state) {
  for (auto _ : state) {
    Surface out;
    for (std::int16_t x = 0; x <= 319; ++x) StretchColumnPlain(x, 90, 110, x, 70, 130, rows, out);
    benchmark::DoNotOptimize(out.Pixels.data());
  }
}

// One frame of the rotozoom scene: its window, half-way through a turn.
void BM_RotoZoom(benchmark::State& state) {
  // The trig tables and the picture are made before the loop, so only the drawing is timed.
  BuildTrigTables();
  Surface picture, out;
  DrawWavePicture(picture);
  for (auto _ : state) {
    RotoZoom(110, 50, 210, 150, 180, picture, out);
    benchmark::DoNotOptimize(out.Pixels.data());
  }
}
BENCHMARK(BM_RotoZoom);

void BM_RotoZoomPlain(benchmark::State& state) {
  BuildTrigTables();
  Surface picture, out;
  DrawWavePicture(picture);
  for (auto _ : state) {
    // Keep these arguments equal to those in BM_RotoZoom, or the two no longer draw the same
    // frame.
    RotoZoomPlain(110, 50, 210, 150, 180, picture, out);
    benchmark::DoNotOptimize(out.Pixels.data());
  }
}
BENCHMARK(BM_RotoZoomPlain);

void BM_WavePicture(benchmark::State& state) {
  Surface picture;
  for (auto _ : state) {
    DrawWavePicture(picture);
    benchmark::DoNotOptimize(picture.Pixels.data());
  }
}
BENCHMARK(BM_WavePicture);

void BM_WavePicturePlain(benchmark::State& state) {
  Surface picture;
  for (auto _ : state) {
    DrawWavePicturePlain(picture);
    benchmark::DoNotOptimize(picture.Pixels.data());
  }
}
BENCHMARK(BM_WavePicturePlain);

void BM_DarkenPage(benchmark::State& state) {
  // The noise is made once, so each pass darkens what the last one left; the plain version does
  // the same, which keeps the pair comparable.
  Surface page = NoisePage(256);
  for (auto _ : state) {
    DarkenPage(1, page);
    benchmark::DoNotOptimize(page.Pixels.data());
  }
  state.SetItemsProcessed(state.iterations() * kSurfaceBytes);
}
BENCHMARK(BM_DarkenPage);

void BM_DarkenPagePlain(benchmark::State& state) {
  Surface page = NoisePage(256);
  for (auto _ : state) {
    DarkenPagePlain(1, page);
    benchmark::DoNotOptimize(page.Pixels.data());
  }
  state.SetItemsProcessed(state.iterations() * kSurfaceBytes);
}
BENCHMARK(BM_DarkenPagePlain);

// Stores of the values a stretch makes: a start plus a multiple of a quotient.
template <double (*Store)(Ext)>
void RealStores(benchmark::State& state) {
  // 21/83 has no finite binary form, so the sums fill the significand and give the store something
  // to round. They start at 90, come to about 111 at k = 83 and end near 342.8.
  const Ext step = Ext(21) / 83;
  for (auto _ : state) {
    double sum = 0;
    for (int k = 0; k < 1000; ++k) sum += Store(90 + step * k);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(RealStores<RoundToReal>)->Name("RealStore");
BENCHMARK(RealStores<RoundToRealFull>)->Name("RealStoreFull");

}  // namespace

// Benchmarks register themselves during static initialisation, so this main also runs those of
// other sources linked into the program, which may hold only one such main.
BENCHMARK_MAIN();
