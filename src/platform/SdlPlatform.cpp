#include "platform/SdlPlatform.h"

#include <SDL.h>
#include <fcntl.h>
#include <glob.h>
#include <langinfo.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>

#include "core/OneLine.h"
#include "machine/ExitProgram.h"
#include "machine/Keys.h"
#include "platform/KeyMapping.h"
#include "platform/Signals.h"

namespace {

constexpr const char* kTitle = "frant";
constexpr const char* kPausedTitle = "frant (paused)";
// How often a paused window looks for SIGINT or SIGTERM, which do not end its event wait.
constexpr int kPausedSignalCheckMs = 250;

// Whether any input device can be read, as SDL's console input needs.
bool InputDevicesReadable() {
  glob_t found{};
  bool readable = false;
  if (glob("/dev/input/event*", 0, nullptr, &found) == 0) {
    for (std::size_t i = 0; i < found.gl_pathc && !readable; ++i) {
      const int fd = open(found.gl_pathv[i], O_RDONLY | O_NONBLOCK | O_CLOEXEC);
      readable = fd >= 0;
      if (fd >= 0) close(fd);
    }
  }
  globfree(&found);
  return readable;
}

// Why SDL found nothing better than a driver that shows nothing, for the user to act on.
std::string NoDisplayReason(std::string_view driver) {
  if (driver == "kmsdrm") return "the console has no readable keyboard (/dev/input/event*)";
  std::string set;
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') continue;
    set += (set.empty() ? "" : ", ") + std::string(name) + " \"" + OneLine(value) + "\"";
  }
  if (set.empty()) return "no display: neither DISPLAY nor WAYLAND_DISPLAY is set";
  return "no display answers at " + set;
}

// SDL tries Wayland even where it cannot be reached, and without XDG_RUNTIME_DIR (a shell
// over ssh, cron, a container) libwayland says so on stderr, a line that explains nothing
// here: it is kept off the terminal while SDL starts. Our own line says what is missing.
// Xlib converts a window title through the locale's character type, and the C locale,
// which a program has until it sets one, cannot take "—": the title a desktop shows
// (_NET_WM_NAME) would keep its first text. The user's own, else C.UTF-8; only the
// character type, which the rest of the program does not use beyond ASCII.
void TakeUtf8CharacterType() {
  std::setlocale(LC_CTYPE, "");
  if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
}

bool StartSdlVideo() {
  TakeUtf8CharacterType();
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const bool unreachable =
      (runtime == nullptr || *runtime == '\0') && (wayland == nullptr || *wayland != '/');
  int saved = -1;
  if (unreachable) {
    std::fflush(stderr);
    saved = dup(STDERR_FILENO);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved >= 0 && null >= 0) dup2(null, STDERR_FILENO);
    if (null >= 0) close(null);
  }
  const bool started = SDL_Init(SDL_INIT_VIDEO) == 0;
  if (saved >= 0) {
    dup2(saved, STDERR_FILENO);
    close(saved);
  }
  return started;
}

}  // namespace

bool DriverShowsNothing(std::string_view driver, bool inputDevicesReadable) {
  if (driver == "kmsdrm") return !inputDevicesReadable;
  return driver == "offscreen" || driver == "dummy" || driver == "evdev";
}

std::int64_t TicksToNs(std::uint64_t ticks, std::uint64_t frequency) {
  constexpr std::uint64_t kNsPerSecond = 1'000'000'000;
  return static_cast<std::int64_t>(ticks / frequency * kNsPerSecond +
                                   ticks % frequency * kNsPerSecond / frequency);
}

std::unique_ptr<SdlPlatform> SdlPlatform::Create(const WindowOptions& options, std::string& error) {
  std::unique_ptr<SdlPlatform> platform(new SdlPlatform());
  error = platform->Open(options);
  if (!error.empty()) return nullptr;
  return platform;
}

std::string SdlPlatform::Open(const WindowOptions& options) {
  if (options.Scale < 1) return "the window scale must be at least 1";
  counter_ = options.Counter != nullptr ? options.Counter : SDL_GetPerformanceCounter;
  // Wake-ups within a microsecond instead of the default 50: some of the demo's loops leave
  // little more than a millisecond between the end of a delay and the next refresh.
  prctl(PR_SET_TIMERSLACK, 1000UL);
  // SIGINT and SIGTERM stay with our own handlers, which give the signal's exit code.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // Our window surface goes straight to the display, not through a GL texture of SDL's.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (!StartSdlVideo()) return std::string("cannot start SDL video: ") + SDL_GetError();
  sdlStarted_ = true;
  // Without a display SDL quietly takes a driver that draws into memory: the demo would
  // play unseen until killed. A driver named in SDL_VIDEODRIVER is the only one SDL tries,
  // so it is the user's choice, whatever it shows.
  const std::string_view driver = SDL_GetCurrentVideoDriver();
  const char* wanted = SDL_GetHint(SDL_HINT_VIDEODRIVER);
  if ((wanted == nullptr || *wanted == '\0') &&
      DriverShowsNothing(driver, driver == "kmsdrm" && InputDevicesReadable())) {
    return NoDisplayReason(driver);
  }
  presenter_ = std::make_unique<SdlPresenter>();
  if (std::string error = presenter_->Open(options, title_.c_str()); !error.empty()) return error;
  SDL_StartTextInput();
  frequency_ = SDL_GetPerformanceFrequency();
  startTicks_ = counter_();
  return {};
}

SdlPlatform::SdlPlatform() : title_(kTitle) {}

SdlPlatform::~SdlPlatform() {
  presenter_.reset();
  if (sdlStarted_) SDL_Quit();
}

std::int64_t SdlPlatform::RealNs() {
  return TicksToNs(counter_() - startTicks_, frequency_);
}

void SdlPlatform::SetMode(DisplayMode mode) {
  ClockedPlatform::SetMode(mode);
  if (mode == DisplayMode::Text) presenter_->Clear();
}

void SdlPlatform::SetScene(std::string_view name) {
  title_ =
      name.empty() ? std::string(kTitle) : std::string(kTitle) + " \u2014 " + std::string(name);
  if (!paused_) presenter_->SetTitle(title_.c_str());
}

void SdlPlatform::Show(std::int64_t, const Surface& screen, const Dac& dac) {
  presenter_->Take(screen, dac);
}

void SdlPlatform::Present() {
  presenter_->Present();
}

void SdlPlatform::Handle(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      Leave();
    case SDL_KEYDOWN:
      HandleKey(event.key);
      break;
    case SDL_TEXTINPUT:
      for (const char c : TextInputKeys(event.text.text)) Arrive(static_cast<std::uint8_t>(c));
      break;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) Leave();
      if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
          event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        presenter_->Invalidate();
      }
      break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
      // Texture contents are gone; the kept picture fills them again.
      presenter_->Invalidate();
      break;
    default:
      break;
  }
}

void SdlPlatform::HandleKey(const SDL_KeyboardEvent& key) {
  MappedKey mapped = MapKeyDown(key.keysym.sym, key.keysym.mod, key.repeat != 0);
  switch (mapped.Action) {
    case KeyAction::Char:
      // A paused demo cannot read Escape, so it leaves at once.
      if (paused_ && mapped.Code == kEscapeKey) Leave();
      Arrive(mapped.Code);
      break;
    case KeyAction::Extended:
      Arrive(mapped.Code, true);
      break;
    case KeyAction::ToggleFullscreen:
      presenter_->ToggleFullscreen();
      break;
    case KeyAction::Pause:
      if (paused_) {
        paused_ = false;
      } else {
        Pause();
      }
      break;
    case KeyAction::Screenshot:
      presenter_->Screenshot();
      break;
    case KeyAction::SeekForward:
      Arrive(PcKeyNamed("pagedown")->Code, true);
      break;
    case KeyAction::SeekBack:
      Arrive(PcKeyNamed("pageup")->Code, true);
      break;
    case KeyAction::None:
      break;
  }
}

// Keeps the demo inside this call until Pause comes again; the display clock skips the wait.
// The window still redraws, toggles, saves pictures and queues keys.
void SdlPlatform::Pause() {
  const std::uint64_t from = counter_();
  presenter_->SetTitle(kPausedTitle);
  paused_ = true;
  try {
    while (paused_) {
      ExitIfSignalled();
      Present();
      SDL_Event event;
      if (SDL_WaitEventTimeout(&event, kPausedSignalCheckMs) != 0) Handle(event);
    }
  } catch (...) {
    paused_ = false;
    throw;
  }
  startTicks_ += counter_() - from;
  presenter_->SetTitle(title_.c_str());
}

void SdlPlatform::PumpEvents() {
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) Handle(event);
}

void SdlPlatform::SleepUntil(std::int64_t t, bool wakeOnKey) {
  for (;;) {
    ExitIfSignalled();
    if (Woken(wakeOnKey)) return;
    // Drawing while the demo waits keeps its cost out of the demo's own timing.
    Present();
    std::int64_t left = t - RealNs();
    if (left <= 0) return;
    // Events wake the whole milliseconds; the last fraction is a plain sleep, since the event
    // wait only counts whole milliseconds.
    int ms = static_cast<int>(std::min<std::int64_t>(left / 1'000'000, 1000));
    SDL_Event event;
    if (ms == 0) {
      std::this_thread::sleep_for(std::chrono::nanoseconds(left));
    } else if (SDL_WaitEventTimeout(&event, ms) != 0) {
      Handle(event);
    }
    PumpEvents();
  }
}
