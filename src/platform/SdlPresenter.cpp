/*
 * Shows a paletted picture in an SDL window by one of two routes: textures and a renderer, or
 * pixels written into the window surface. Open settles the route, and from then on a null
 * renderer_ marks the surface route. Take copies a picture and its palette and raises
 * needsRedraw_; Present then calls Redraw, which measures the output afresh, fits the letterbox
 * and hands it to the drawing function of the chosen route. Open must succeed before anything is
 * drawn, since the drawing code uses window_ without checking it.
 */
#include "platform/SdlPresenter.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "output/Screenshot.h"

namespace {

std::string SdlError(const char* what) {
  return std::string(what) + ": " + SDL_GetError();
}

// Tries the flag sets from most to least wanted. With acceleratedOnly the loop ends after the
// first, so a null sends Auto to the surface instead of to a software renderer.
SDL_Renderer* CreateRenderer(SDL_Window* window, bool acceleratedOnly) {
  // Vsync stays off: the demo keeps its own 70 Hz, whatever the monitor runs at.
  const Uint32 attempts[] = {SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE,
                             SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE, 0};
  for (Uint32 flags : attempts) {
    if (SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, flags)) return renderer;
    if (acceleratedOnly) break;
  }
  return nullptr;
}

// A GL renderer reports itself accelerated even on a software rasteriser; its GL_RENDERER
// string tells. It is asked while the renderer's context is current, right after creation.
bool DrawsOnGpu(SDL_Renderer* renderer) {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer, &info) != 0) return false;
  if ((info.flags & SDL_RENDERER_SOFTWARE) != 0) return false;
  // Six characters match both "opengl" and "opengles2". Another driver that got past the software
  // flag counts as a GPU.
  if (std::strncmp(info.name, "opengl", 6) != 0) return true;
  using GetString = const unsigned char* (*)(unsigned int);
  void* address = SDL_GL_GetProcAddress("glGetString");
  if (address == nullptr || SDL_GL_GetCurrentContext() == nullptr) return true;
  GetString getString = nullptr;
  // The bytes are copied because C++ does not guarantee a cast from an object pointer to a
  // function pointer.
  std::memcpy(&getString, &address, sizeof getString);
  constexpr unsigned int kGlRenderer = 0x1F01;
  const unsigned char* name = getString(kGlRenderer);
  return name == nullptr || !IsSoftwareGl(reinterpret_cast<const char*>(name));
}

// How the surface's pixels hold their channels, when they are 32 bits of whole bytes.
bool DirectPacking(const SDL_PixelFormat& format, PixelPacking& packing) {
  // A loss of 0 means the channel keeps all eight bits. A 16-bit 565 surface fails on its two
  // bytes per pixel, and packing is then left as the caller had it.
  if (format.BytesPerPixel != 4 || format.Rloss != 0 || format.Gloss != 0 || format.Bloss != 0) {
    return false;
  }
  packing = {format.Rshift, format.Gshift, format.Bshift, format.Amask};
  return true;
}

}  // namespace

// Matches anywhere in the name and in any case, so "LLVMpipe (256 bits)" is found by "llvmpipe".
bool IsSoftwareGl(const char* glRenderer) {
  std::string name(glRenderer);
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const char* software : {"llvmpipe", "softpipe", "software", "swiftshader", "basic render"}) {
    if (name.find(software) != std::string::npos) return true;
  }
  return false;
}

std::string SdlPresenter::Open(const WindowOptions& options, const char* title) {
  keepAspect_ = options.KeepAspect;
  // Only the pointer is kept, so the text must last until OpenWindow has run, a possible second
  // time included.
  title_ = title;
  std::string error = OpenWindow(options);
  if (error.empty()) error = OpenRenderer(options);
  if (!error.empty()) return error;
  SDL_ShowWindow(window_);
  SDL_ShowCursor(options.Fullscreen ? SDL_DISABLE : SDL_ENABLE);
  Redraw();
  return {};
}

// Hidden until the way of drawing is settled, which may take a fresh window. Never larger
// than the desktop: a window off the screen cannot be moved back or resized.
std::string SdlPresenter::OpenWindow(const WindowOptions& options) {
  SDL_Rect usable{};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = {};
  const int scale = FittingScale(options.Scale, options.KeepAspect, {usable.w, usable.h});
  const PixelSize size = WindowSizeFor(scale, options.KeepAspect);
  if (scale != options.Scale && !announcedFit_) {
    const PixelSize asked = WindowSizeFor(options.Scale, options.KeepAspect);
    std::fprintf(stderr,
                 "frant: a window of %dx%d (--scale %d) would not fit the desktop's %dx%d; "
                 "opening it at %dx%d (--scale %d)\n",
                 asked.W, asked.H, options.Scale, usable.w, usable.h, size.W, size.H, scale);
    announcedFit_ = true;
  }
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
  if (options.Fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  int x = SDL_WINDOWPOS_CENTERED;
  int y = SDL_WINDOWPOS_CENTERED;
  // With the bounds known, the window is centred inside the usable area: 960 x 720 in 1920 x 1040
  // at 0,0 goes to 480,160. Without them SDL does the centring.
  if (usable.w > 0 && usable.h > 0) {
    x = usable.x + std::max(0, (usable.w - size.W) / 2);
    y = usable.y + std::max(0, (usable.h - size.H) / 2);
  }
  window_ = SDL_CreateWindow(title_, x, y, size.W, size.H, flags);
  if (window_ == nullptr) return SdlError("cannot open a window");
  if (options.Icon.Rgba != nullptr) {
    // RGBA bytes in memory order, whatever the machine's byte order.
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<std::uint8_t*>(options.Icon.Rgba), options.Icon.Size, options.Icon.Size, 32,
        options.Icon.Size * 4, SDL_PIXELFORMAT_RGBA32);
    if (icon != nullptr) {
      // SDL converts the icon into a copy of its own, so the surface can be freed straight away.
      SDL_SetWindowIcon(window_, icon);
      SDL_FreeSurface(icon);
    }
  }
  return {};
}

// Surface skips the renderer, Auto keeps one only on a GPU, and Renderer takes what it gets but
// does not fall back to the surface. After success, renderer_ is null exactly when the surface is
// used.
std::string SdlPresenter::OpenRenderer(const WindowOptions& options) {
  const WindowDrawing drawing = options.Drawing;
  if (drawing != WindowDrawing::Surface) {
    renderer_ = CreateRenderer(window_, drawing == WindowDrawing::Auto);
    if (renderer_ != nullptr && drawing == WindowDrawing::Auto && !DrawsOnGpu(renderer_)) {
      // The renderer made the window a GL one; the surface wants a plain window.
      SDL_DestroyRenderer(renderer_);
      // Both pointers are cleared so that the destructor frees nothing twice if the second
      // OpenWindow fails.
      renderer_ = nullptr;
      SDL_DestroyWindow(window_);
      window_ = nullptr;
      if (std::string error = OpenWindow(options); !error.empty()) return error;
    }
  }
  if (renderer_ == nullptr) {
    if (drawing == WindowDrawing::Renderer) return SdlError("cannot draw in the window");
    if (SDL_GetWindowSurface(window_) == nullptr) return SdlError("cannot draw in the window");
    return {};
  }
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(renderer_, &info);
  targetsWork_ = (info.flags & SDL_RENDERER_TARGETTEXTURE) != 0;
  screenTexture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                     SDL_TEXTUREACCESS_STREAMING, kScreenWidth, kScreenHeight);
  if (screenTexture_ == nullptr) return SdlError("cannot create the screen texture");
  // Nearest keeps the whole-pixel enlargement crisp; the smoothing belongs to the prescaled
  // texture alone.
  SDL_SetTextureScaleMode(screenTexture_, SDL_ScaleModeNearest);
  return {};
}

// Children go before their owners: SDL_DestroyRenderer also frees the renderer's textures, so
// destroying one afterwards would use a dead handle.
SdlPresenter::~SdlPresenter() {
  DropTextures();
  if (screenTexture_ != nullptr) SDL_DestroyTexture(screenTexture_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
}

void SdlPresenter::DropTextures() {
  if (prescaled_ != nullptr) SDL_DestroyTexture(prescaled_);
  prescaled_ = nullptr;
  prescale_ = {};
}

// A palette change alone counts as a new picture, so a fade is drawn. hasPicture_ is tested first
// because Clear leaves the old pixels in place, and the same picture must show again after it.
void SdlPresenter::Take(const Surface& screen, const Dac& dac) {
  // Most refreshes of a waiting demo repeat the last one; presenting them again is waste.
  if (hasPicture_ && screen.Pixels == picture_.Pixels && dac.Rgb == pictureDac_.Rgb) return;
  picture_ = screen;
  pictureDac_ = dac;
  hasPicture_ = true;
  needsRedraw_ = true;
}

void SdlPresenter::Clear() {
  hasPicture_ = false;
  Redraw();
}

void SdlPresenter::Present() {
  if (needsRedraw_) Redraw();
}

bool SdlPresenter::IsFullscreen() const {
  // The desktop fullscreen flag contains this bit, so both kinds of fullscreen are recognised.
  return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
}

void SdlPresenter::ToggleFullscreen() {
  bool full = !IsFullscreen();
  SDL_SetWindowFullscreen(window_, full ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  SDL_ShowCursor(full ? SDL_DISABLE : SDL_ENABLE);
  needsRedraw_ = true;
}

void SdlPresenter::SetTitle(const char* title) {
  SDL_SetWindowTitle(window_, title);
}

void SdlPresenter::Upload() {
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(screenTexture_, nullptr, &pixels, &pitch) != 0) return;
  // The default PixelPacking has to match ARGB8888, the texture's format; RedrawSurface leans on
  // the same default before SDL_ConvertPixels.
  const PackedColours argb = PackColours(pictureDac_, PixelPacking{});
  for (int y = 0; y < kScreenHeight; ++y) {
    // pitch counts bytes and may exceed the width times four, so each row is found from it before
    // the cast to 32-bit pixels.
    auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(pixels) + y * pitch);
    const std::uint8_t* from = &picture_.Pixels[static_cast<std::size_t>(y) * kScreenWidth];
    for (int x = 0; x < kScreenWidth; ++x) row[x] = argb[from[x]];
  }
  SDL_UnlockTexture(screenTexture_);
}

// Real pixels, not window units: on a high-DPI display a 960 x 720 window may have 1920 x 1440 of
// them. The size stays 0 x 0 when no surface can be had, and then nothing is drawn.
PixelSize SdlPresenter::OutputSize() {
  int w = 0;
  int h = 0;
  if (renderer_ != nullptr) {
    SDL_GetRendererOutputSize(renderer_, &w, &h);
  } else if (SDL_Surface* surface = SDL_GetWindowSurface(window_)) {
    w = surface->w;
    h = surface->h;
  }
  return {w, h};
}

PixelSize SdlPresenter::WindowPrescale(const PixelRect& dest) {
  if (renderer_ == nullptr) return Prescale(dest.W, dest.H, 0, 0);
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(renderer_, &info);
  return Prescale(dest.W, dest.H, info.max_texture_width, info.max_texture_height);
}

// The picture enlarged by whole pixels, ready to be smoothed into the letterbox; null when
// the renderer cannot draw into textures.
SDL_Texture* SdlPresenter::PrescaledTexture(const PixelRect& dest) {
  if (!targetsWork_) return nullptr;
  PixelSize scale = WindowPrescale(dest);
  if (prescaled_ != nullptr && scale == prescale_) return prescaled_;
  DropTextures();
  prescaled_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                 kScreenWidth * scale.W, kScreenHeight * scale.H);
  if (prescaled_ == nullptr) {
    // One failure turns the enlargement off for good, and from then on the screen texture is
    // stretched directly.
    targetsWork_ = false;
    return nullptr;
  }
  SDL_SetTextureScaleMode(prescaled_, SDL_ScaleModeLinear);
  prescale_ = scale;
  return prescaled_;
}

void SdlPresenter::Redraw() {
  needsRedraw_ = false;
  ++draws_;
  const PixelSize size = OutputSize();
  const PixelRect dest = LetterboxRect(size.W, size.H, keepAspect_);
  const bool drawn = hasPicture_ && dest.W > 0 && dest.H > 0;
  if (renderer_ != nullptr) {
    RedrawRenderer(drawn ? dest : PixelRect{});
  } else {
    RedrawSurface(size, drawn ? dest : PixelRect{});
  }
}

void SdlPresenter::RedrawRenderer(const PixelRect& dest) {
  SDL_Texture* source = screenTexture_;
  const bool drawn = dest.W > 0;
  if (drawn) {
    Upload();
    if (SDL_Texture* prescaled = PrescaledTexture(dest)) {
      SDL_SetRenderTarget(renderer_, prescaled);
      SDL_RenderCopy(renderer_, screenTexture_, nullptr, nullptr);
      // Back to the window, or the clear and the last copy would go into the texture.
      SDL_SetRenderTarget(renderer_, nullptr);
      source = prescaled;
    }
  }
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  // Cleared each time because the back buffer's contents are undefined after a present; this also
  // paints the bars around the picture.
  SDL_RenderClear(renderer_);
  if (drawn) {
    SDL_Rect to{dest.X, dest.Y, dest.W, dest.H};
    SDL_RenderCopy(renderer_, source, nullptr, &to);
  }
  SDL_RenderPresent(renderer_);
}

// The whole window drawn by us, straight into its pixels when their format allows.
void SdlPresenter::RedrawSurface(PixelSize size, const PixelRect& dest) {
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr || size.W <= 0 || size.H <= 0) return;
  PixelPacking packing;
  const bool direct = DirectPacking(*surface->format, packing);
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
  std::uint32_t* out = static_cast<std::uint32_t*>(surface->pixels);
  std::ptrdiff_t pitch = surface->pitch / 4;
  if (!direct) {
    converted_.resize(static_cast<std::size_t>(size.W) * size.H);
    out = converted_.data();
    pitch = size.W;
  }
  const PixelSize prescale = Prescale(dest.W, dest.H, 0, 0);
  // The scaler is rebuilt only when the size or the enlargement changes, not for each picture.
  if (scaler_.Size != PixelSize{dest.W, dest.H} || scaler_.Prescale != prescale) {
    scaler_ = MakeScaler({dest.W, dest.H}, prescale);
  }
  DrawLetterboxed(picture_, PackColours(pictureDac_, packing), scaler_, dest, packing.Opaque, size,
                  out, pitch);
  if (!direct) {
    SDL_ConvertPixels(size.W, size.H, SDL_PIXELFORMAT_ARGB8888, out, size.W * 4,
                      surface->format->format, surface->pixels, surface->pitch);
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  SDL_UpdateWindowSurface(window_);
}

void SdlPresenter::Screenshot() {
  if (!hasPicture_) {
    std::fprintf(stderr, "frant: no screenshot: the window shows no picture yet\n");
    return;
  }
  // The picture is scaled again from the kept copy, not read back from the window, so the bars are
  // left out.
  const PixelSize size = OutputSize();
  const PixelRect dest = LetterboxRect(size.W, size.H, keepAspect_);
  try {
    std::string name =
        SaveScreenshot(picture_, pictureDac_, {dest.W, dest.H}, WindowPrescale(dest));
    std::fprintf(stderr, "frant: saved screenshot %s\n", name.c_str());
  } catch (const std::runtime_error& e) {
    std::fprintf(stderr, "frant: no screenshot: %s\n", e.what());
  }
}
