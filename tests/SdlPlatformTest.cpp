// The window backend on SDL's dummy video driver: a real window and software renderer
// without a display.
#include <SDL.h>
#include <gtest/gtest.h>
#include <langinfo.h>
#include <png.h>

#include <atomic>
#include <clocale>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <regex>
#include <thread>
#include <vector>

#include "RunBinary.h"
#include "TempFiles.h"
#include "machine/ExitProgram.h"
#include "platform/HeadlessPlatform.h"
#include "platform/SdlPlatform.h"
#include "platform/Signals.h"

namespace {

// A clock that moves only when a test moves it, or by gStep at every look.
std::atomic<std::uint64_t> gTicks = 0;
std::atomic<std::uint64_t> gStep = 0;
std::uint64_t FakeCounter() {
  return gTicks.fetch_add(gStep);
}

// The current directory for one test: a fresh one, removed afterwards.
class WorkingDir {
 public:
  WorkingDir() {
    char name[] = "/tmp/frant-shots-XXXXXX";
    path_ = mkdtemp(name);
    back_ = std::filesystem::current_path();
    std::filesystem::current_path(path_);
  }
  ~WorkingDir() {
    std::filesystem::current_path(back_);
    std::filesystem::remove_all(path_);
  }
  const std::filesystem::path& Path() const { return path_; }
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  std::filesystem::path path_;
  std::filesystem::path back_;
};

struct Rgb {
  int R, G, B;
  bool operator==(const Rgb&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Rgb& c) {
  return os << "(" << c.R << "," << c.G << "," << c.B << ")";
}

class SdlPlatformTest : public ::testing::Test {
 protected:
  std::unique_ptr<SdlPlatform> Open(WindowOptions options = {}) {
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "dummy", SDL_HINT_OVERRIDE);
    std::string error;
    auto platform = SdlPlatform::Create(options, error);
    EXPECT_EQ(error, "");
    return platform;
  }

  // What the window shows, drawn by the renderer or into the window surface.
  static Rgb PixelAt(SdlPlatform& platform, int x, int y) {
    Uint32 argb = 0;
    if (platform.UsesRenderer()) {
      SDL_Rect at{x, y, 1, 1};
      SDL_RenderReadPixels(SDL_GetRenderer(platform.Window()), &at, SDL_PIXELFORMAT_ARGB8888, &argb,
                           4);
    } else {
      SDL_Surface* surface = SDL_GetWindowSurface(platform.Window());
      const auto* row = static_cast<const std::uint8_t*>(surface->pixels) + y * surface->pitch;
      SDL_ConvertPixels(1, 1, surface->format->format, row + x * surface->format->BytesPerPixel,
                        surface->pitch, SDL_PIXELFORMAT_ARGB8888, &argb, 4);
    }
    return {int(argb >> 16 & 255), int(argb >> 8 & 255), int(argb & 255)};
  }

  // The whole window, w x h, as ARGB.
  static std::vector<Uint32> WholeWindow(SdlPlatform& platform, int w, int h) {
    std::vector<Uint32> argb(static_cast<std::size_t>(w) * h);
    if (platform.UsesRenderer()) {
      SDL_Rect all{0, 0, w, h};
      SDL_RenderReadPixels(SDL_GetRenderer(platform.Window()), &all, SDL_PIXELFORMAT_ARGB8888,
                           argb.data(), w * 4);
    } else {
      SDL_Surface* surface = SDL_GetWindowSurface(platform.Window());
      SDL_ConvertPixels(w, h, surface->format->format, surface->pixels, surface->pitch,
                        SDL_PIXELFORMAT_ARGB8888, argb.data(), w * 4);
    }
    return argb;
  }

  static void PushKeyDown(SDL_Keycode key, Uint16 mod = KMOD_NONE) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.state = SDL_PRESSED;
    event.key.keysym.sym = key;
    event.key.keysym.mod = mod;
    SDL_PushEvent(&event);
  }

  static void Push(Uint32 type, Uint8 windowEvent = 0) {
    SDL_Event event{};
    event.type = type;
    event.window.event = windowEvent;
    SDL_PushEvent(&event);
  }

  static void PushText(const char* text) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    std::strncpy(event.text.text, text, sizeof event.text.text - 1);
    SDL_PushEvent(&event);
  }

  struct PauseRun {
    bool Pressed = false;
    std::optional<int> ExitCode;
    std::string Title;  // while paused
  };

  // Presses Pause and, once the demo is held inside KeyPressed, acts as the user from another
  // thread.
  static PauseRun WhilePaused(SdlPlatform& platform, const std::function<void()>& user) {
    PushKeyDown(SDLK_PAUSE);
    PauseRun run;
    std::atomic<bool> returned = false;
    std::thread thread([&] {
      while (!platform.Paused()) {
        if (returned) return;
        std::this_thread::yield();
      }
      run.Title = SDL_GetWindowTitle(platform.Window());
      user();
    });
    try {
      run.Pressed = platform.KeyPressed();
    } catch (const ExitProgram& exit) {
      run.ExitCode = exit.Code;
    }
    returned = true;
    thread.join();
    return run;
  }

  void ShowPicture(SdlPlatform& platform) {
    platform.Attach(&screen, &dac);
    platform.SetMode(DisplayMode::Graphics);
    platform.Show(0, screen, dac);
    platform.Present();
  }

  // Left half colour 1, right half colour 2.
  Surface screen;
  Dac dac;
  void SetUp() override {
    for (int y = 0; y < kScreenHeight; ++y) {
      for (int x = 0; x < kScreenWidth; ++x) screen.Pixels[y * kScreenWidth + x] = x < 160 ? 1 : 2;
    }
    const std::uint8_t colours[] = {63, 0, 0, 1, 32, 62};
    std::memcpy(&dac.Rgb[3], colours, sizeof colours);
  }
};

TEST_F(SdlPlatformTest, CreateReportsFailureInsteadOfThrowing) {
  SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "no-such-driver", SDL_HINT_OVERRIDE);
  std::string error;
  EXPECT_EQ(SdlPlatform::Create({}, error), nullptr);
  EXPECT_NE(error, "");
  EXPECT_EQ(error.find('\n'), std::string::npos);

  error.clear();
  EXPECT_EQ(SdlPlatform::Create({.Scale = 0}, error), nullptr);
  EXPECT_NE(error, "");
}

TEST_F(SdlPlatformTest, OpensAResizableWindowSizedByScaleAndAspect) {
  struct Case {
    WindowOptions Options;
    int W, H;
  };
  const Case cases[] = {{{}, 960, 720}, {{.Scale = 2, .KeepAspect = false}, 640, 400}};
  for (const Case& c : cases) {
    auto platform = Open(c.Options);
    ASSERT_NE(platform, nullptr);
    int w = 0;
    int h = 0;
    SDL_GetWindowSize(platform->Window(), &w, &h);
    EXPECT_EQ(w, c.W);
    EXPECT_EQ(h, c.H);
    EXPECT_STREQ(SDL_GetWindowTitle(platform->Window()), "frant");
    EXPECT_NE(SDL_GetWindowFlags(platform->Window()) & SDL_WINDOW_RESIZABLE, 0u);
    EXPECT_FALSE(platform->IsFullscreen());
    EXPECT_GE(platform->DisplayTimeNs(), 0);
    EXPECT_LT(platform->DisplayTimeNs(), 1'000'000'000);  // the clock starts with the window
  }
}

TEST_F(SdlPlatformTest, TheTitleNamesTheSceneInUtf8ThatXlibCanPassOn) {
  // Xlib converts titles through the character type of the locale; in the C locale the
  // em dash is lost and desktops keep showing the first title.
  std::setlocale(LC_CTYPE, "C");
  auto platform = Open();
  ASSERT_NE(platform, nullptr);
  EXPECT_STREQ(nl_langinfo(CODESET), "UTF-8");
  platform->SetScene("rotozoom");
  EXPECT_STREQ(SDL_GetWindowTitle(platform->Window()), "frant \u2014 rotozoom");
  std::setlocale(LC_CTYPE, "C");
}

TEST_F(SdlPlatformTest, WithoutAGpuThePictureIsDrawnIntoTheWindowSurface) {
  // The dummy driver has only SDL's software renderer.
  struct Case {
    WindowDrawing Drawing;
    bool UsesRenderer;
  };
  const Case cases[] = {{WindowDrawing::Auto, false},
                        {WindowDrawing::Surface, false},
                        {WindowDrawing::Renderer, true}};
  for (const Case& c : cases) {
    auto platform = Open({.Drawing = c.Drawing});
    ASSERT_NE(platform, nullptr);
    EXPECT_EQ(platform->UsesRenderer(), c.UsesRenderer);
    EXPECT_NE(SDL_GetWindowFlags(platform->Window()) & SDL_WINDOW_SHOWN, 0u);
  }
}

TEST_F(SdlPlatformTest, ShowsThePictureThroughTheDacAndRedrawsItLetterboxedOnResize) {
  for (WindowDrawing drawing : {WindowDrawing::Surface, WindowDrawing::Renderer}) {
    SCOPED_TRACE(drawing == WindowDrawing::Surface ? "surface" : "renderer");
    auto platform = Open({.Drawing = drawing});
    ASSERT_NE(platform, nullptr);
    ShowPicture(*platform);
    const Rgb red{255, 0, 0};
    const Rgb blue{4, 130, 251};  // 6-bit components widened as (v << 2) | (v >> 4)
    EXPECT_EQ(PixelAt(*platform, 0, 0), red);
    EXPECT_EQ(PixelAt(*platform, 479, 719), red);
    EXPECT_EQ(PixelAt(*platform, 480, 0), blue);  // whole pixels: the edge stays sharp
    EXPECT_EQ(PixelAt(*platform, 959, 719), blue);

    SDL_SetWindowSize(platform->Window(), 1920, 1080);
    EXPECT_FALSE(platform->KeyPressed());  // takes the resize
    platform->Present();
    const Rgb black{0, 0, 0};
    EXPECT_EQ(PixelAt(*platform, 239, 540), black);
    EXPECT_EQ(PixelAt(*platform, 240, 540), red);
    EXPECT_EQ(PixelAt(*platform, 1679, 540), blue);
    EXPECT_EQ(PixelAt(*platform, 1680, 540), black);

    platform->SetMode(DisplayMode::Text);
    EXPECT_EQ(PixelAt(*platform, 960, 540), black);
  }
}

TEST_F(SdlPlatformTest, APaletteChangeAloneRedrawsTheWindow) {
  // Every fade of the demo changes the palette and not a pixel.
  for (WindowDrawing drawing : {WindowDrawing::Surface, WindowDrawing::Renderer}) {
    SCOPED_TRACE(drawing == WindowDrawing::Surface ? "surface" : "renderer");
    auto platform = Open({.Drawing = drawing});
    ASSERT_NE(platform, nullptr);
    ShowPicture(*platform);
    ASSERT_EQ(PixelAt(*platform, 0, 0), (Rgb{255, 0, 0}));
    Dac green = dac;
    green.Rgb[3] = 0;
    green.Rgb[4] = 63;
    platform->Show(1, screen, green);
    platform->Present();
    EXPECT_EQ(PixelAt(*platform, 0, 0), (Rgb{0, 255, 0}));
    EXPECT_EQ(PixelAt(*platform, 959, 0), (Rgb{4, 130, 251}));
  }
}

TEST_F(SdlPlatformTest, FullscreenAppliesWhenTheWindowOpens) {
  auto platform = Open({.Fullscreen = true});
  ASSERT_NE(platform, nullptr);
  EXPECT_TRUE(platform->IsFullscreen());
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
  ShowPicture(*platform);
  // The dummy driver's desktop is 1024 x 768: the picture fills it, 4:3.
  int w = 0;
  int h = 0;
  SDL_GetWindowSize(platform->Window(), &w, &h);
  EXPECT_EQ(w, 1024);
  EXPECT_EQ(h, 768);
  EXPECT_EQ(PixelAt(*platform, 0, 0), (Rgb{255, 0, 0}));
  EXPECT_EQ(PixelAt(*platform, 1023, 767), (Rgb{4, 130, 251}));

  platform->ToggleFullscreen();
  EXPECT_FALSE(platform->IsFullscreen());
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
}

TEST_F(SdlPlatformTest, AResizedWindowIsDrawnAsAWindowOpenedAtThatSize) {
  // Single-pixel detail, so that a scaler or texture left from the other size shows.
  for (std::size_t i = 0; i < screen.Pixels.size(); ++i) {
    screen.Pixels[i] = static_cast<std::uint8_t>((i * 2654435761u >> 13) % 3);
  }
  auto resize = [](SdlPlatform& platform, int w, int h) {
    SDL_SetWindowSize(platform.Window(), w, h);
    EXPECT_FALSE(platform.KeyPressed());  // takes the resize
    platform.Present();
  };
  for (WindowDrawing drawing : {WindowDrawing::Surface, WindowDrawing::Renderer}) {
    SCOPED_TRACE(drawing == WindowDrawing::Surface ? "surface" : "renderer");
    std::vector<Uint32> large;  // drawn first at 1920 x 1080
    {
      auto platform = Open({.Drawing = drawing});
      ASSERT_NE(platform, nullptr);
      resize(*platform, 1920, 1080);
      ShowPicture(*platform);
      large = WholeWindow(*platform, 1920, 1080);
    }
    auto platform = Open({.Drawing = drawing});
    ASSERT_NE(platform, nullptr);
    ShowPicture(*platform);
    const std::vector<Uint32> first = WholeWindow(*platform, 960, 720);
    resize(*platform, 1920, 1080);
    EXPECT_TRUE(WholeWindow(*platform, 1920, 1080) == large);
    EXPECT_EQ(PixelAt(*platform, 239, 540), (Rgb{0, 0, 0}));  // letterboxed: 1440 wide
    EXPECT_EQ(PixelAt(*platform, 1680, 540), (Rgb{0, 0, 0}));
    resize(*platform, 700, 500);
    EXPECT_EQ(PixelAt(*platform, 15, 250), (Rgb{0, 0, 0}));  // 667 wide
    EXPECT_EQ(PixelAt(*platform, 683, 250), (Rgb{0, 0, 0}));
    resize(*platform, 960, 720);
    EXPECT_TRUE(WholeWindow(*platform, 960, 720) == first);
  }
}

// Each refresh's index as the sinks got it.
class IndexSink : public FrameSink {
 public:
  explicit IndexSink(std::vector<std::uint64_t>* out) : out_(out) {}
  void Refresh(std::uint64_t index, std::int64_t, const Surface&, const Dac&) override {
    out_->push_back(index);
  }

 private:
  std::vector<std::uint64_t>* out_;
};

TEST_F(SdlPlatformTest, EachRefreshIsShownAndReachesTheSinksOnce) {
  gTicks = 0;
  auto platform = Open({.Counter = FakeCounter});
  ASSERT_NE(platform, nullptr);
  std::vector<std::uint64_t> logged;
  platform->AddSink(std::make_unique<IndexSink>(&logged));
  platform->Attach(&screen, &dac);
  platform->SetMode(DisplayMode::Graphics);
  // Each look at the clock 0.6 refreshes on: no wait ever sleeps, and the display falls
  // further behind the real clock at every refresh, as on a machine too slow for the demo.
  // Its clock still moves through every refresh, each shown a period or more apart.
  gStep = SDL_GetPerformanceFrequency() * 6 / 700;
  const std::uint64_t drawn = platform->Draws();
  for (int frame = 0; frame < 40; ++frame) {
    screen.Pixels.fill(static_cast<std::uint8_t>(1 + frame));  // a new picture each time
    platform->WaitRetrace();
  }
  platform->Present();
  gStep = 0;
  ASSERT_EQ(logged.size(), 41u);  // 0 and 1 with the first picture
  for (std::size_t i = 0; i < logged.size(); ++i) ASSERT_EQ(logged[i], i);
  EXPECT_GT(platform->BehindNs(), 100'000'000);
  EXPECT_EQ(platform->Draws() - drawn, 40u);
  // The same picture again reaches the sinks, and is not drawn again.
  gStep = SDL_GetPerformanceFrequency() * 6 / 700;
  std::size_t shown = logged.size();
  while (logged.size() == shown) platform->WaitRetrace();
  platform->Present();
  const std::uint64_t draws = platform->Draws();
  shown = logged.size();
  while (logged.size() < shown + 3) platform->WaitRetrace();
  gStep = 0;
  platform->Present();
  EXPECT_EQ(platform->Draws(), draws);
}

// What a sink was given at a refresh: its index, its time and the picture's frame number.
struct Given {
  std::uint64_t Index;
  std::int64_t TimeNs;
  int Frame;
  bool operator==(const Given&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Given& g) {
  return os << "refresh " << g.Index << " at " << g.TimeNs << " ns, frame " << g.Frame;
}

class GivenSink : public FrameSink {
 public:
  explicit GivenSink(std::vector<Given>* out) : out_(out) {}
  void Refresh(std::uint64_t index, std::int64_t timeNs, const Surface& screen,
               const Dac&) override {
    out_->push_back({index, timeNs, screen.Pixels[0]});
  }

 private:
  std::vector<Given>* out_;
};

// Frames drawn between waits of every kind the demo has: retraces, delays that end between
// refreshes, and a tight key poll that idles to the next refresh.
void PlayFrames(ClockedPlatform& platform, Surface& screen, const Dac& dac, int frames,
                const std::function<void(int)>& beforeFrame) {
  platform.Attach(&screen, &dac);
  platform.SetMode(DisplayMode::Graphics);
  for (int frame = 0; frame < frames; ++frame) {
    beforeFrame(frame);
    screen.Pixels[0] = static_cast<std::uint8_t>(frame);
    switch (frame % 3) {
      case 0:
        platform.WaitRetrace();
        break;
      case 1:
        platform.Delay(static_cast<std::uint32_t>(5 + frame % 17));
        break;
      default:
        for (int poll = 0; poll < 3; ++poll) ASSERT_FALSE(platform.KeyPressed());
        break;
    }
  }
}

TEST_F(SdlPlatformTest, TheWindowShowsWhatTheHeadlessClockShowsWhateverTheRealClockDoes) {
  constexpr int kFrames = 500;
  std::vector<Given> headless;
  {
    HeadlessPlatform platform({{3'600'000'000'000, false, 'k'}});  // a key to idle for
    platform.AddSink(std::make_unique<GivenSink>(&headless));
    PlayFrames(platform, screen, dac, kFrames, [](int) {});
  }
  const std::uint64_t period = SDL_GetPerformanceFrequency() / 70;
  struct Case {
    const char* Name;
    std::uint64_t (*Counter)();
    std::function<void(int)> BeforeFrame;
  };
  const Case cases[] = {
      // The real clock, the first fifty frames: on a busy machine the display may fall
      // behind and drop some, never show another refresh than the headless one.
      {"real", nullptr, [](int) {}},
      // Each look at the clock 0.6 of a refresh on, a period or more between refreshes: every
      // refresh is shown, until the machine stalls for a second. Then, a quarter of a refresh
      // a look, the display catches up, showing a refresh once a period of the real clock and
      // dropping the others, until it waits again.
      {"a stall", FakeCounter,
       [&](int frame) {
         gStep = frame < 30 ? period * 6 / 10 : period / 4;
         if (frame == 30) gTicks += SDL_GetPerformanceFrequency();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    gTicks = 0;
    gStep = 0;
    auto platform = Open({.Counter = c.Counter});
    ASSERT_NE(platform, nullptr);
    std::vector<Given> window;
    platform->AddSink(std::make_unique<GivenSink>(&window));
    const int frames = c.Counter == nullptr ? 50 : kFrames;
    PlayFrames(*platform, screen, dac, frames, c.BeforeFrame);
    gStep = 0;
    // Every refresh given is the headless one of that index, at its time, with its picture.
    std::size_t at = 0;
    for (const Given& g : window) {
      while (at < headless.size() && headless[at].Index < g.Index) ++at;
      ASSERT_LT(at, headless.size()) << "refresh " << g.Index << " is not the headless run's";
      ASSERT_EQ(g, headless[at]) << "refresh " << g.Index;
    }
    if (c.Counter == nullptr) continue;
    // Every refresh up to the stall, then some dropped, then every one once caught up.
    const auto stall = std::find_if(headless.begin(), headless.end(),
                                    [](const Given& g) { return g.Frame == 30; });
    const auto shown = static_cast<std::size_t>(stall - headless.begin());
    EXPECT_TRUE(std::equal(headless.begin(), stall, window.begin()));
    EXPECT_LT(window.size(), headless.size() - 50);
    EXPECT_LE(platform->BehindNs(), 100'000'000);
    EXPECT_TRUE(std::equal(headless.end() - 50, headless.end(), window.end() - 50));
    EXPECT_GT(window.size(), shown + 50);
  }
}

TEST_F(SdlPlatformTest, AWindowTooLargeForTheDesktopTakesTheLargestScaleThatFitsCentred) {
  struct Case {
    WindowOptions Options;
    int W, H;
    const char* Says;
  };
  // The dummy driver's desktop is 1024 x 768.
  const Case cases[] = {
      {{.Scale = 16},
       960,
       720,
       "frant: a window of 5120x3840 (--scale 16) would not fit the desktop's 1024x768; "
       "opening it at 960x720 (--scale 3)\n"},
      {{.Scale = 4, .KeepAspect = false},
       960,
       600,
       "frant: a window of 1280x800 (--scale 4) would not fit the desktop's 1024x768; "
       "opening it at 960x600 (--scale 3)\n"},
      {{.Scale = 3}, 960, 720, ""},
  };
  for (const Case& c : cases) {
    testing::internal::CaptureStderr();
    auto platform = Open(c.Options);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.Says);
    ASSERT_NE(platform, nullptr);
    int w = 0, h = 0, x = 0, y = 0;
    SDL_GetWindowSize(platform->Window(), &w, &h);
    SDL_GetWindowPosition(platform->Window(), &x, &y);
    EXPECT_EQ(w, c.W);
    EXPECT_EQ(h, c.H);
    EXPECT_EQ(x, (1024 - c.W) / 2);
    EXPECT_EQ(y, (768 - c.H) / 2);
  }
}

TEST_F(SdlPlatformTest, AShownPictureWaitsForTheDemosNextWait) {
  gTicks = 0;
  auto platform = Open({.Counter = FakeCounter});
  ASSERT_NE(platform, nullptr);
  platform->Attach(&screen, &dac);
  platform->SetMode(DisplayMode::Graphics);
  platform->Show(0, screen, dac);
  EXPECT_FALSE(platform->KeyPressed());  // a poll that does not wait draws nothing
  EXPECT_EQ(PixelAt(*platform, 0, 0), (Rgb{0, 0, 0}));
  // From a refresh at 1 s, each look at the clock 10 ms on: the wait for the next refresh
  // draws, then finds its time come without sleeping.
  const std::uint64_t second = SDL_GetPerformanceFrequency();
  gTicks = second;
  gStep = second / 100;
  platform->WaitRetrace();
  gStep = 0;
  EXPECT_EQ(PixelAt(*platform, 0, 0), (Rgb{255, 0, 0}));
}

TEST_F(SdlPlatformTest, EachKeyIsQueuedOnceAndTheToggleIsKeptFromTheDemo) {
  auto platform = Open();
  ASSERT_NE(platform, nullptr);
  PushKeyDown(SDLK_a);  // its character comes from the text input that follows
  PushText("a");
  PushKeyDown(SDLK_LSHIFT, KMOD_LSHIFT);
  PushKeyDown(SDLK_RETURN, KMOD_LALT);
  PushKeyDown(SDLK_F1);
  PushKeyDown(SDLK_ESCAPE);
  ASSERT_TRUE(platform->KeyPressed());
  EXPECT_TRUE(platform->IsFullscreen());
  const std::uint8_t want[] = {'a', 0, 59, 27};
  for (std::uint8_t c : want) EXPECT_EQ(platform->ReadKey(), c);
  EXPECT_FALSE(platform->KeyPressed());

  PushKeyDown(SDLK_F11);
  PushKeyDown(SDLK_DOWN);
  ASSERT_TRUE(platform->KeyPressed());
  EXPECT_FALSE(platform->IsFullscreen());
  EXPECT_EQ(platform->ReadKey(), 0);
  EXPECT_EQ(platform->ReadKey(), 80);
}

TEST_F(SdlPlatformTest, ClosingTheWindowLeavesLikeEscape) {
  auto platform = Open();
  ASSERT_NE(platform, nullptr);
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  try {
    platform->KeyPressed();
    FAIL() << "no exit";
  } catch (const ExitProgram& exit) {
    EXPECT_EQ(exit.Code, 0);
  }
}

TEST_F(SdlPlatformTest, PauseHoldsTheDemoWithItsClockStoppedAndQueuesOtherKeys) {
  gTicks = 0;
  auto platform = Open({.Counter = FakeCounter});
  ASSERT_NE(platform, nullptr);
  const std::uint64_t second = SDL_GetPerformanceFrequency();
  gTicks += second;
  // The display clock waits for the demo; the real one runs on.
  ASSERT_EQ(platform->DisplayTimeNs(), 0);
  ASSERT_EQ(platform->BehindNs(), 1'000'000'000);

  PauseRun run = WhilePaused(*platform, [&] {
    gTicks += 3600 * second;
    PushText("x");
    PushKeyDown(SDLK_F1);
    PushKeyDown(SDLK_PAUSE);
  });
  EXPECT_TRUE(run.Pressed);
  EXPECT_EQ(run.Title, "frant (paused)");
  EXPECT_STREQ(SDL_GetWindowTitle(platform->Window()), "frant");
  EXPECT_EQ(platform->BehindNs(), 1'000'000'000);  // the paused hour is skipped
  gTicks += second;
  EXPECT_EQ(platform->BehindNs(), 2'000'000'000);
  const std::uint8_t want[] = {'x', 0, 59};  // and no trace of Pause
  for (std::uint8_t c : want) EXPECT_EQ(platform->ReadKey(), c);
  EXPECT_FALSE(platform->KeyPressed());
}

TEST_F(SdlPlatformTest, EscapeClosingOrASignalLeaveEvenWhilePaused) {
  struct Case {
    const char* Name;
    std::function<void()> User;
    int Code;
  };
  const Case cases[] = {
      {"escape", [] { PushKeyDown(SDLK_ESCAPE); }, 0},
      {"quit", [] { Push(SDL_QUIT); }, 0},
      {"close", [] { Push(SDL_WINDOWEVENT, SDL_WINDOWEVENT_CLOSE); }, 0},
      // Any event wakes the wait at once; the signal is seen there.
      {"signal",
       [] {
         RaiseExitSignalForTest(SIGTERM);
         Push(SDL_USEREVENT);
       },
       128 + SIGTERM},
  };
  for (const Case& c : cases) {
    auto platform = Open();
    ASSERT_NE(platform, nullptr);
    PauseRun run = WhilePaused(*platform, c.User);
    RaiseExitSignalForTest(0);
    EXPECT_EQ(run.Title, "frant (paused)") << c.Name;
    EXPECT_EQ(run.ExitCode, c.Code) << c.Name;
    EXPECT_FALSE(platform->Paused()) << c.Name;
  }
}

TEST_F(SdlPlatformTest, F12SavesTheLetterboxedPictureAsAnRgbPngUnderAFreshName) {
  auto platform = Open();
  ASSERT_NE(platform, nullptr);
  // Single-pixel detail, so that any difference in the scaling shows.
  for (std::size_t i = 0; i < screen.Pixels.size(); ++i) {
    screen.Pixels[i] = static_cast<std::uint8_t>((i * 2654435761u >> 13) % 3);
  }
  ShowPicture(*platform);
  WorkingDir dir;
  PushKeyDown(SDLK_F12);
  PushKeyDown(SDLK_F12);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(platform->KeyPressed());
  std::string said = testing::internal::GetCapturedStderr();

  std::vector<std::string> files = dir.Files();
  ASSERT_EQ(files.size(), 2u);  // the second, in the same second, takes a -1 name
  const std::regex name(R"(frant-\d{8}-\d{6}(-1)?\.png)");
  for (const std::string& file : files) {
    EXPECT_TRUE(std::regex_match(file, name)) << file;
    EXPECT_NE(said.find("frant: saved screenshot " + file + "\n"), std::string::npos) << said;
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_NE(png_image_begin_read_from_file(&image, files[0].c_str()), 0) << image.message;
  EXPECT_EQ(image.width, 960u);
  EXPECT_EQ(image.height, 720u);
  image.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
  ASSERT_NE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr), 0) << image.message;
  auto at = [&](int x, int y) {
    const std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * 960 + x) * 3];
    return Rgb{p[0], p[1], p[2]};
  };
  for (int y = 0; y < 720; ++y) {
    for (int x = 0; x < 960; ++x) ASSERT_EQ(at(x, y), PixelAt(*platform, x, y)) << x << "," << y;
  }
}

TEST_F(SdlPlatformTest, AScreenshotThatCannotBeSavedIsOneLineAndTheDemoGoesOn) {
  auto platform = Open();
  ASSERT_NE(platform, nullptr);
  WorkingDir dir;
  for (bool shown : {false, true}) {
    if (shown) {
      ShowPicture(*platform);
      std::filesystem::remove(dir.Path());  // nowhere to write
    }
    PushKeyDown(SDLK_F12);
    PushText("k");
    testing::internal::CaptureStderr();
    EXPECT_TRUE(platform->KeyPressed());
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(platform->ReadKey(), 'k');
    EXPECT_EQ(said.rfind("frant: no screenshot: ", 0), 0u) << said;
    EXPECT_EQ(said.find('\n'), said.size() - 1) << said;
  }
}

// The program as started where no display answers: SDL would fall back to a driver that
// draws into memory, and the demo would play unseen until killed.
TEST(SdlNoDisplay, WithoutADisplayItSaysSoInOneLineUnlessTheUserNamedTheDriver) {
  TempDir runtime("sdl_no_display");  // no Wayland socket in it
  int free = 90;
  while (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(free))) ++free;
  const std::string noServer = "DISPLAY=:" + std::to_string(free);
  struct Case {
    const char* Name;
    std::vector<std::string> Env;
    int Code;
    std::string Says;
  };
  const Case cases[] = {
      {"unset", {"DISPLAY", "WAYLAND_DISPLAY"}, 2, "neither DISPLAY nor WAYLAND_DISPLAY is set"},
      // Without XDG_RUNTIME_DIR, libwayland's own complaint stays off the terminal.
      {"unset, no runtime dir",
       {"DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR"},
       2,
       "neither DISPLAY nor WAYLAND_DISPLAY is set"},
      {"no server",
       {noServer, "WAYLAND_DISPLAY"},
       2,
       "at DISPLAY \":" + std::to_string(free) + "\""},
      // Named, the drivers that show nothing are the user's choice.
      {"offscreen named", {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER=offscreen"}, 0, ""},
      {"dummy named", {noServer, "SDL_VIDEODRIVER=dummy"}, 0, ""},
  };
  for (const Case& c : cases) {
    // The video drivers SDL tries (D-Bus, EGL) keep memory for the life of the process; a
    // sanitizer build's leak report would be a second line. Leaks are the in-process tests'.
    std::vector<std::string> env = {"XDG_RUNTIME_DIR=" + runtime.Path().string(),
                                    "ASAN_OPTIONS=detect_leaks=0"};
    env.insert(env.end(), c.Env.begin(), c.Env.end());
    if (std::string_view(c.Name).find("named") == std::string_view::npos) {
      env.push_back("SDL_VIDEODRIVER");
    }
    // Escape at once, so that a window that does open ends the run.
    const RunResult run = RunBinary(FRANT_BINARY, {"--keys", "0:esc"}, env);
    EXPECT_EQ(run.Code, c.Code) << c.Name << ": " << run.Err;
    if (c.Code == 0) {
      EXPECT_EQ(run.Err, "") << c.Name;
      continue;
    }
    EXPECT_EQ(run.Err.rfind("frant: cannot open a window (", 0), 0u) << c.Name << ": " << run.Err;
    EXPECT_NE(run.Err.find(c.Says), std::string::npos) << c.Name << ": " << run.Err;
    EXPECT_NE(run.Err.find("use --headless"), std::string::npos) << run.Err;
    EXPECT_EQ(run.Err.find('\n'), run.Err.size() - 1) << c.Name << ": " << run.Err;
  }
}

TEST(SdlNoDisplay, TheDriversThatShowNothingAreKnown) {
  EXPECT_TRUE(DriverShowsNothing("offscreen", true));
  EXPECT_TRUE(DriverShowsNothing("dummy", true));
  EXPECT_TRUE(DriverShowsNothing("evdev", true));
  EXPECT_TRUE(DriverShowsNothing("kmsdrm", false));
  EXPECT_FALSE(DriverShowsNothing("kmsdrm", true));
  EXPECT_FALSE(DriverShowsNothing("x11", false));
  EXPECT_FALSE(DriverShowsNothing("wayland", false));
}

TEST(SdlDrawing, SoftwareRasterisersAreToldFromGpusByTheirGlRendererName) {
  struct Case {
    const char* Name;
    bool Software;
  };
  const Case cases[] = {
      {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
      {"softpipe", true},
      {"Software Rasterizer", true},
      {"Google SwiftShader", true},
      {"D3D12 (Microsoft Basic Render Driver)", true},
      {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
      {"AMD Radeon RX 6800 (navi21, LLVM 15.0.6, DRM 3.49, 6.1.0-9-amd64)", false},
      {"NVIDIA GeForce RTX 3080/PCIe/SSE2", false},
      {"virgl (Mesa Intel(R) Xe Graphics)", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsSoftwareGl(c.Name), c.Software) << c.Name;
}

TEST(SdlClock, TicksBecomeNanosecondsWithoutOverflow) {
  EXPECT_EQ(TicksToNs(0, 1'000'000'000), 0);
  EXPECT_EQ(TicksToNs(1'000'000'005, 1'000'000'000), 1'000'000'005);
  EXPECT_EQ(TicksToNs(1, 3), 333'333'333);
  EXPECT_EQ(TicksToNs(24'000'012, 24'000'000), 1'000'000'500);
  // A century of a 24 MHz counter, far past where ticks * 10^9 would overflow.
  const std::uint64_t century = 100ull * 365 * 86400;
  EXPECT_EQ(TicksToNs(century * 24'000'000 + 12'000'000, 24'000'000),
            static_cast<std::int64_t>(century * 1'000'000'000 + 500'000'000));
}

}  // namespace
