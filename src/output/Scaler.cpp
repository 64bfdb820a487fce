#include "output/Scaler.h"

#include <algorithm>
#include <cstring>

namespace {

// Linear filtering of the prescaled picture, sampled at output pixel centres with the edges
// clamped, as a renderer does. Prescaled pixel p shows picture pixel p / factor.
std::vector<ScaleTap> AxisTaps(int out, int source, int factor) {
  const std::int64_t prescaled = static_cast<std::int64_t>(source) * factor;
  std::vector<ScaleTap> taps(static_cast<std::size_t>(std::max(out, 0)));
  for (int x = 0; x < out; ++x) {
    std::int64_t u = (2 * x + 1) * prescaled * 128 / out - 128;  // in 256ths of a texel
    std::int64_t p = u >= 0 ? u / 256 : -1;
    int f = static_cast<int>(u - p * 256);
    int a = static_cast<int>(std::max<std::int64_t>(p, 0) / factor);
    int b = static_cast<int>(std::min(p + 1, prescaled - 1) / factor);
    taps[static_cast<std::size_t>(x)] = {a, b, a == b ? 0 : f};
  }
  return taps;
}

// Each byte of `a` and `b` mixed on its own, `f` 256ths of the way to `b`, so any order of
// the channels in the word blends alike.
std::uint32_t Blend(std::uint32_t a, std::uint32_t b, std::uint32_t f) {
  const std::uint32_t g = 256 - f;
  const std::uint32_t even =
      ((a & 0x00FF00FFu) * g + (b & 0x00FF00FFu) * f + 0x00800080u) >> 8 & 0x00FF00FFu;
  const std::uint32_t odd =
      ((a >> 8 & 0x00FF00FFu) * g + (b >> 8 & 0x00FF00FFu) * f + 0x00800080u) & 0xFF00FF00u;
  return even | odd;
}

// Byte by byte, so that it runs in vector registers; 16 bits hold every sum exactly.
void BlendRows(const std::uint32_t* top, const std::uint32_t* bottom, std::uint32_t f,
               std::size_t w, std::uint32_t* out) {
  const auto* a = reinterpret_cast<const std::uint8_t*>(top);
  const auto* b = reinterpret_cast<const std::uint8_t*>(bottom);
  auto* o = reinterpret_cast<std::uint8_t*>(out);
  const auto fb = static_cast<std::uint16_t>(f);
  const auto fa = static_cast<std::uint16_t>(256 - f);
  for (std::size_t i = 0; i < 4 * w; ++i) {
    o[i] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(a[i] * fa + b[i] * fb + 128) >> 8);
  }
}

void ScaleRow(const std::uint8_t* from, const PackedColours& colours, const Scaler& scaler,
              std::uint32_t* to) {
  if (const int k = scaler.WholeX; k > 0) {
    for (int x = 0; x < kScreenWidth; ++x, to += k) std::fill_n(to, k, colours[from[x]]);
    return;
  }
  std::array<std::uint32_t, kScreenWidth> packed;
  for (int x = 0; x < kScreenWidth; ++x) packed[x] = colours[from[x]];
  for (const ScaleTap& x : scaler.X) {
    if (x.F == 0) {
      *to++ = packed[x.A];
    } else {
      *to++ = Blend(packed[x.A], packed[x.B], static_cast<std::uint32_t>(x.F));
    }
  }
}

// Picture row r scaled across, kept in whichever of the two slots was used longer ago.
const std::uint32_t* ScaledRow(const Surface& screen, const PackedColours& colours, Scaler& scaler,
                               int r) {
  const std::size_t w = scaler.X.size();
  for (int slot = 0; slot < 2; ++slot) {
    if (scaler.RowOf[slot] == r) {
      scaler.LastUsed = slot;
      return &scaler.Rows[slot * w];
    }
  }
  const int slot = 1 - scaler.LastUsed;
  ScaleRow(&screen.Pixels[static_cast<std::size_t>(r) * kScreenWidth], colours, scaler,
           &scaler.Rows[slot * w]);
  scaler.RowOf[slot] = r;
  scaler.LastUsed = slot;
  return &scaler.Rows[slot * w];
}

}  // namespace

PackedColours PackColours(const Dac& dac, const PixelPacking& packing) {
  PackedColours packed{};
  for (std::size_t i = 0; i < packed.size(); ++i) {
    const std::uint32_t r = ExpandDacComponent(dac.Rgb[3 * i] & 63);
    const std::uint32_t g = ExpandDacComponent(dac.Rgb[3 * i + 1] & 63);
    const std::uint32_t b = ExpandDacComponent(dac.Rgb[3 * i + 2] & 63);
    packed[i] = packing.Opaque | r << packing.RShift | g << packing.GShift | b << packing.BShift;
  }
  return packed;
}

Scaler MakeScaler(PixelSize size, PixelSize prescale) {
  Scaler scaler;
  scaler.Size = size;
  scaler.Prescale = prescale;
  scaler.X = AxisTaps(size.W, kScreenWidth, prescale.W);
  scaler.Y = AxisTaps(size.H, kScreenHeight, prescale.H);
  // Then every output pixel across is a copy of one picture pixel.
  if (size.W == kScreenWidth * prescale.W) scaler.WholeX = prescale.W;
  scaler.Rows.resize(2 * scaler.X.size());
  return scaler;
}

void ScalePicture(const Surface& screen, const PackedColours& colours, Scaler& scaler,
                  std::uint32_t* out, std::ptrdiff_t pitch) {
  scaler.RowOf = {-1, -1};  // a new picture
  const std::size_t w = scaler.X.size();
  for (const ScaleTap& y : scaler.Y) {
    const std::uint32_t* top = ScaledRow(screen, colours, scaler, y.A);
    if (y.F == 0) {
      std::memcpy(out, top, w * sizeof *out);
    } else {
      const std::uint32_t* bottom = ScaledRow(screen, colours, scaler, y.B);
      BlendRows(top, bottom, static_cast<std::uint32_t>(y.F), w, out);
    }
    out += pitch;
  }
}

void DrawLetterboxed(const Surface& screen, const PackedColours& colours, Scaler& scaler,
                     const PixelRect& dest, std::uint32_t black, PixelSize window,
                     std::uint32_t* out, std::ptrdiff_t pitch) {
  for (int y = 0; y < window.H; ++y) {
    std::uint32_t* row = out + y * pitch;
    if (y < dest.Y || y >= dest.Y + dest.H) {
      std::fill(row, row + window.W, black);
    } else {
      std::fill(row, row + dest.X, black);
      std::fill(row + dest.X + dest.W, row + window.W, black);
    }
  }
  if (dest.W > 0 && dest.H > 0) {
    ScalePicture(screen, colours, scaler, out + dest.Y * pitch + dest.X, pitch);
  }
}
