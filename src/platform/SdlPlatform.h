#pragma once
// The window backend: every refresh shown in a resizable, letterboxed SDL2 window, paced by
// its own 70 Hz clock. It sleeps between refreshes, draws while the demo waits, and drops the
// refreshes it has fallen behind on.
// Pause stops the demo and its clock until pressed again; F12 saves what the window shows.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ClockedPlatform.h"
#include "output/Scaler.h"
#include "output/WindowGeometry.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
union SDL_Event;
struct SDL_KeyboardEvent;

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
  // The clock's tick source at SDL's performance frequency; SDL's counter when null. Tests
  // give their own, so that time passes without waiting.
  std::uint64_t (*Counter)() = nullptr;
};

// Nanoseconds in `ticks` of a counter running at `frequency` per second, without overflow
// for counters up to 18 GHz.
std::int64_t TicksToNs(std::uint64_t ticks, std::uint64_t frequency);

// Whether an OpenGL renderer string names a software rasteriser rather than a GPU.
bool IsSoftwareGl(const char* glRenderer);

class SdlPlatform : public ClockedPlatform {
 public:
  // Null, with a one-line reason in `error`, when SDL cannot start or open a window.
  static std::unique_ptr<SdlPlatform> Create(const WindowOptions& options, std::string& error);
  ~SdlPlatform() override;
  SdlPlatform(const SdlPlatform&) = delete;
  SdlPlatform& operator=(const SdlPlatform&) = delete;

  void SetMode(DisplayMode mode) override;
  std::uint32_t TimeOfDaySeed() override;

  // Takes the picture of a refresh; it reaches the window when the demo next waits, or at
  // Present. The refresh schedule calls it for each refresh.
  void Show(std::int64_t n, const Surface& screen, const Dac& dac) override;
  // Draws the window again if its picture or size changed since it was last drawn.
  void Present();
  void ToggleFullscreen();
  bool IsFullscreen() const;
  // True while Pause holds the demo; safe to ask from another thread.
  bool Paused() const { return paused_; }
  SDL_Window* Window() const { return window_; }
  // False when the picture is drawn into the window surface instead.
  bool UsesRenderer() const { return renderer_ != nullptr; }

 protected:
  std::int64_t NowNs() override;
  void SleepUntil(std::int64_t t, bool wakeOnKey) override;
  void PumpEvents() override;
  bool ShowsEveryRefresh() const override { return false; }
  void StartClockAt(std::int64_t t) override;

 private:
  SdlPlatform() = default;
  std::string Open(const WindowOptions& options);
  std::string OpenWindow(const WindowOptions& options);
  std::string OpenRenderer(const WindowOptions& options);
  void Handle(const SDL_Event& event);
  void HandleKey(const SDL_KeyboardEvent& key);
  void Pause();
  void Screenshot();
  PixelSize OutputSize();
  PixelSize WindowPrescale(const PixelRect& dest);
  void Redraw();
  // An empty `dest` leaves the window black.
  void RedrawRenderer(const PixelRect& dest);
  void RedrawSurface(PixelSize size, const PixelRect& dest);
  void Upload();
  SDL_Texture* PrescaledTexture(const PixelRect& dest);
  void DropTextures();

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* screenTexture_ = nullptr;
  SDL_Texture* prescaled_ = nullptr;
  PixelSize prescale_;
  bool targetsWork_ = false;
  Scaler scaler_;                         // the surface's drawing
  std::vector<std::uint32_t> converted_;  // for a surface of an unusual pixel format
  bool sdlStarted_ = false;
  bool keepAspect_ = true;

  std::uint64_t (*counter_)() = nullptr;
  std::uint64_t startTicks_ = 0;  // moves on by every paused stretch, so the clock skips it
  std::atomic<bool> paused_ = false;
  std::uint64_t frequency_ = 1;

  // The last picture, kept so that an exposed or resized window can be drawn again.
  Surface picture_;
  Dac pictureDac_;
  bool hasPicture_ = false;
  bool needsRedraw_ = false;
};
