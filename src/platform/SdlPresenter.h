#pragma once
// How the window shows the picture: SDL's renderer on a real GPU (whole-pixel enlargement
// into a texture, then smoothed into the letterbox), or our own crisp scaling straight
// into the window surface. It keeps the last picture, so that an exposed or resized
// window can be drawn again, and saves it as a screenshot.

#include <cstdint>
#include <string>
#include <vector>

#include "machine/Surface.h"
#include "output/Scaler.h"
#include "output/WindowGeometry.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

// How the picture reaches the window. A GL renderer is only worth it on a real GPU: a
// software rasteriser (Mesa's llvmpipe under Xvfb or in a VM) costs more than a core.
enum class WindowDrawing {
  Auto,      // the renderer on a real GPU, else our own scaling into the window surface
  Renderer,  // SDL's renderer, whatever it runs on
  Surface,   // our own scaling into the window surface
};

struct WindowOptions {
  bool Fullscreen = false;
  int Scale = 3;  // the window is 320 x 240 (or 320 x 200 without KeepAspect) times this
  bool KeepAspect = true;
  WindowDrawing Drawing = WindowDrawing::Auto;
  // The window's icon, Icon.Size pixels square in RGBA; none when null.
  struct {
    int Size = 0;
    const std::uint8_t* Rgba = nullptr;
  } Icon;
  // The clock's tick source at SDL's performance frequency; SDL's counter when null. Tests
  // give their own, so that time passes without waiting.
  std::uint64_t (*Counter)() = nullptr;
};

// Whether an OpenGL renderer string names a software rasteriser rather than a GPU.
bool IsSoftwareGl(const char* glRenderer);

class SdlPresenter {
 public:
  SdlPresenter() = default;
  ~SdlPresenter();
  SdlPresenter(const SdlPresenter&) = delete;
  SdlPresenter& operator=(const SdlPresenter&) = delete;

  // Opens and shows the window, with SDL's video started; a one-line reason if it cannot.
  std::string Open(const WindowOptions& options, const char* title);
  // Takes the picture; it reaches the window at the next Present.
  void Take(const Surface& screen, const Dac& dac);
  // Forgets the picture and leaves the window black, as text mode does.
  void Clear();
  // Draws the window again if its picture or size changed since it was last drawn.
  void Present();
  // The window changed (exposed, resized, its textures lost): draw it again.
  void Invalidate() { needsRedraw_ = true; }
  void ToggleFullscreen();
  bool IsFullscreen() const;
  void SetTitle(const char* title);
  // Saves what the window shows and says so on stderr, or why not.
  void Screenshot();

  SDL_Window* Window() const { return window_; }
  // How often the window has been drawn: once for each new picture, size or exposure.
  std::uint64_t Draws() const { return draws_; }
  // False when the picture is drawn into the window surface instead.
  bool UsesRenderer() const { return renderer_ != nullptr; }

 private:
  std::string OpenWindow(const WindowOptions& options);
  std::string OpenRenderer(const WindowOptions& options);
  PixelSize OutputSize();
  PixelSize WindowPrescale(const PixelRect& dest);
  void Redraw();
  // An empty `dest` leaves the window black.
  void RedrawRenderer(const PixelRect& dest);
  void RedrawSurface(PixelSize size, const PixelRect& dest);
  void Upload();
  SDL_Texture* PrescaledTexture(const PixelRect& dest);
  void DropTextures();

  const char* title_ = "";
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* screenTexture_ = nullptr;
  SDL_Texture* prescaled_ = nullptr;
  PixelSize prescale_;
  bool targetsWork_ = false;
  Scaler scaler_;                         // the surface's drawing
  std::vector<std::uint32_t> converted_;  // for a surface of an unusual pixel format
  bool keepAspect_ = true;
  bool announcedFit_ = false;  // said once, though the window may be opened twice

  // The last picture, kept so that an exposed or resized window can be drawn again.
  Surface picture_;
  Dac pictureDac_;
  bool hasPicture_ = false;
  bool needsRedraw_ = false;
  std::uint64_t draws_ = 0;
};
