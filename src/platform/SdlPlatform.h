#pragma once
// The window backend: every refresh shown in a resizable, letterboxed SDL2 window when the
// real clock (SDL's performance counter) reaches it. It sleeps between refreshes and draws
// while the demo waits. How it draws is the presenter's business.
// Pause stops the demo and its clock until pressed again; F12 saves what the window shows.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/ClockedPlatform.h"
#include "platform/SdlPresenter.h"

union SDL_Event;
struct SDL_KeyboardEvent;

// Nanoseconds in `ticks` of a counter running at `frequency` per second, without overflow
// for counters up to 18 GHz.
std::int64_t TicksToNs(std::uint64_t ticks, std::uint64_t frequency);

// Whether SDL's video driver of that name puts the window where nobody sees it (SDL falls
// back to such a driver when no display answers). kmsdrm shows on the console, but with no
// readable input device it could never be left with a key.
bool DriverShowsNothing(std::string_view driver, bool inputDevicesReadable);

class SdlPlatform : public ClockedPlatform {
 public:
  // Null, with a one-line reason in `error`, when SDL cannot start or open a window.
  static std::unique_ptr<SdlPlatform> Create(const WindowOptions& options, std::string& error);
  ~SdlPlatform() override;
  SdlPlatform(const SdlPlatform&) = delete;
  SdlPlatform& operator=(const SdlPlatform&) = delete;

  void SetMode(DisplayMode mode) override;
  // The window's title names the scene.
  void SetScene(std::string_view name) override;

  // Takes the picture of a refresh; it reaches the window when the demo next waits, or at
  // Present. The refresh schedule calls it for each refresh.
  void Show(std::int64_t n, const Surface& screen, const Dac& dac) override;
  // Draws the window again if its picture or size changed since it was last drawn.
  void Present();
  void ToggleFullscreen() { presenter_->ToggleFullscreen(); }
  bool IsFullscreen() const { return presenter_->IsFullscreen(); }
  // True while Pause holds the demo; safe to ask from another thread.
  bool Paused() const { return paused_; }
  SDL_Window* Window() const { return presenter_->Window(); }
  std::uint64_t Draws() const { return presenter_->Draws(); }
  // False when the picture is drawn into the window surface instead.
  bool UsesRenderer() const { return presenter_->UsesRenderer(); }

 protected:
  bool Paced() const override { return true; }
  std::int64_t RealNs() override;
  void SleepUntil(std::int64_t t, bool wakeOnKey) override;
  void PumpEvents() override;

 private:
  SdlPlatform();
  std::string Open(const WindowOptions& options);
  void Handle(const SDL_Event& event);
  void HandleKey(const SDL_KeyboardEvent& key);
  void Pause();

  bool sdlStarted_ = false;
  std::unique_ptr<SdlPresenter> presenter_;
  std::string title_;

  std::uint64_t (*counter_)() = nullptr;
  std::uint64_t startTicks_ = 0;  // moves on by every paused stretch, so the clock skips it
  std::atomic<bool> paused_ = false;
  std::uint64_t frequency_ = 1;
};
