#include "platform/BrowserPlatform.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <limits>

#include "machine/ExitProgram.h"
#include "machine/Keys.h"
#include "output/FrameLog.h"
#include "platform/PageKeys.h"

// The page's half of the backend: Module.page, made by web/page.js. (JavaScript, which
// clang-format would take for C++.)
// clang-format off

// Resolves after ms or at the page's next event, from a task of its own, so that the timers
// set after it are not clamped as nested ones.
EM_ASYNC_JS(void, JsWait, (double ms), { await Module.page.wait(ms); });
// The next event: 0 none, 1 a key (its name into the buffer, modifiers and repeat into
// *info), 2 the tab hidden, 3 shown again, 4 held by the test hook, 5 let go.
EM_JS(int, JsNextEvent, (char* key, int size, int* info), {
  const event = Module.page.nextEvent();
  if (!event) return 0;
  if (event.key) stringToUTF8(event.key, key, size);
  HEAP32[info >> 2] = event.info || 0;
  return event.type;
});
// The picture of refresh n to draw at the next animation frame: 320 x 200 RGBA, and the
// colour indices and DAC it came from, for the test hook.
EM_JS(void, JsFrame, (const void* rgba, const void* screen, const void* dac, double n), {
  Module.page.frame(HEAPU8.subarray(rgba, rgba + 256000), HEAPU8.subarray(screen, screen + 64000),
                    HEAPU8.subarray(dac, dac + 768), n);
});
// Refresh n shown, lateMs after its time; for the page's figures and the test hook.
EM_JS(void, JsShown, (double n, double lateMs), { Module.page.shown(n, lateMs); });
// Refresh n not shown, the page having fallen too far behind its clock.
EM_JS(void, JsDropped, (double n), { Module.page.dropped(n); });
EM_JS(void, JsMode, (int graphics), { Module.page.mode(graphics); });
EM_JS(void, JsScene, (const char* name), { Module.page.scene(UTF8ToString(name)); });
// Held or let go; by the Pause key, which the page then names.
EM_JS(void, JsHeld, (int held, int byPauseKey), { Module.page.held(held, byPauseKey); });
// With the options that play the session again: keys, from and to empty when not given.
EM_JS(void, JsEnded, (int code, double seed, const char* keys, const char* from, const char* to,
                      int loop), {
  Module.page.ended(code, { seed: String(seed), keys: UTF8ToString(keys),
                            from: UTF8ToString(from), to: UTF8ToString(to), loop: loop !== 0 });
});
EM_JS(void, JsError, (const char* message), { Module.page.error(UTF8ToString(message)); });
EM_JS(void, JsReport, (const char* json), { Module.page.report(UTF8ToString(json)); });
EM_JS(void, JsScale, (int scale), { Module.page.scale(scale); });
EM_JS(double, JsMemoryBytes, (), { return HEAP8.length; });
EM_JS(int, JsTestHook, (), { return Module.page.testHook() ? 1 : 0; });
EM_JS(void, JsLogLine, (const char* line), { Module.page.logLine(UTF8ToString(line)); });
EM_JS(void, JsLogHeader, (const char* line), { Module.page.logHeader(UTF8ToString(line)); });
// The query string's length, or with a buffer, the string itself.
EM_JS(int, JsQuery, (char* buffer, int size), {
  const query = Module.page.query();
  if (size > 0) stringToUTF8(query, buffer, size);
  return lengthBytesUTF8(query);
});
// clang-format on

namespace {

enum PageEvent { kNoEvent, kKeyEvent, kHiddenEvent, kVisibleEvent, kHoldEvent, kReleaseEvent };

// The fast clock lets the browser draw and take events this often; the page's tasks stay
// short enough for a responsive tab.
constexpr double kYieldEveryMs = 25;
// The fast clock's picture of the moment, about once a display frame.
constexpr double kFastDrawEveryMs = 16;

}  // namespace

BrowserPlatform::BrowserPlatform(bool fast)
    : fast_(fast), startMs_(emscripten_get_now()), lastYieldMs_(startMs_) {}

void BrowserPlatform::SetMode(DisplayMode mode) {
  ClockedPlatform::SetMode(mode);
  JsMode(mode == DisplayMode::Graphics ? 1 : 0);
}

void BrowserPlatform::SetScene(std::string_view name) {
  JsScene(std::string(name).c_str());
}

double BrowserPlatform::PageMs() const {
  return emscripten_get_now() - startMs_;
}

std::int64_t BrowserPlatform::RealNs() {
  return static_cast<std::int64_t>(std::floor(PageMs() * 1e6));
}

void BrowserPlatform::Wait(double ms) {
  JsWait(ms);
  lastYieldMs_ = emscripten_get_now();
}

void BrowserPlatform::YieldNow() {
  if (emscripten_get_now() - lastYieldMs_ >= kYieldEveryMs) Wait(0);
}

void BrowserPlatform::SleepUntil(std::int64_t t, bool wakeOnKey) {
  for (;;) {
    const std::int64_t now = RealNs();
    if (now >= t) return;
    Wait(static_cast<double>(t - now) / 1e6);
    PumpEvents();
    if (Woken(wakeOnKey)) return;
  }
}

void BrowserPlatform::WhileUnpaced(bool unseen) {
  YieldNow();
  if (unseen) TakeEvents(false);
}

void BrowserPlatform::PumpEvents() {
  TakeEvents(true);
  if (Held()) Hold();
}

void BrowserPlatform::TakeEvents(bool seen) {
  char key[32];
  int info = 0;
  for (;;) {
    switch (JsNextEvent(key, sizeof key, &info)) {
      case kNoEvent:
        return;
      case kKeyEvent:
        HandleKey(key, static_cast<unsigned>(info) & 0xff, (info & 0x100) != 0, seen);
        break;
      case kHiddenEvent:
        hidden_ = true;
        break;
      case kVisibleEvent:
        hidden_ = false;
        break;
      case kHoldEvent:
        testHold_ = true;
        break;
      case kReleaseEvent:
        testHold_ = false;
        break;
      default:
        break;
    }
  }
}

void BrowserPlatform::HandleKey(std::string_view name, unsigned modifiers, bool repeat, bool seen) {
  const PageKey key = MapPageKey(name, modifiers, repeat);
  switch (key.Action) {
    case PageKeyAction::Char:
      // A held demo cannot read Escape, nor one that plays unseen: it leaves at once.
      if (key.Code == kEscapeKey && (Held() || !seen)) Leave();
      if (seen) Arrive(key.Code);
      break;
    case PageKeyAction::Extended:
      if (seen) Arrive(key.Code, true);
      break;
    case PageKeyAction::ToggleFullscreen:
      break;  // the page toggles it in the key's own event, where browsers allow it
    case PageKeyAction::Pause:
      pauseKey_ = !pauseKey_;
      break;
    case PageKeyAction::SeekForward:
    case PageKeyAction::SeekBack:
      // Pressed while the demo plays unseen (on its way to a scene), it seeks once that
      // scene is shown, as the window's does.
      Arrive(PcKeyNamed(key.Action == PageKeyAction::SeekForward ? "pagedown" : "pageup")->Code,
             true);
      break;
    case PageKeyAction::None:
      break;
  }
}

// Escape or a seek key leaves the hold as well as the scene.
void BrowserPlatform::Hold() {
  const double from = emscripten_get_now();
  JsHeld(1, pauseKey_ ? 1 : 0);
  auto letGo = [&] {
    startMs_ += emscripten_get_now() - from;
    lastYieldMs_ = emscripten_get_now();
    JsHeld(0, 0);
  };
  try {
    while (Held()) {
      Wait(std::numeric_limits<double>::infinity());
      TakeEvents(true);
    }
  } catch (...) {
    pauseKey_ = false;
    letGo();
    throw;
  }
  letGo();
}

void BrowserPlatform::Draw(std::int64_t n, const Surface& screen, const Dac& dac) {
  std::array<std::uint32_t, 256> colours;
  for (int i = 0; i < 256; ++i) {
    const std::uint8_t* c = &dac.Rgb[3 * i];
    // Little-endian memory: red, green, blue, opaque.
    colours[i] = ExpandDacComponent(c[0]) | ExpandDacComponent(c[1]) << 8 |
                 ExpandDacComponent(c[2]) << 16 | 0xff000000u;
  }
  for (int i = 0; i < kSurfaceBytes; ++i) rgba_[i] = colours[screen.Pixels[i]];
  drawnScreen_ = screen;
  drawnDac_ = dac;
  drawnOnce_ = true;
  JsFrame(rgba_.data(), drawnScreen_.Pixels.data(), drawnDac_.Rgb.data(), static_cast<double>(n));
}

void BrowserPlatform::Show(std::int64_t n, const Surface& screen, const Dac& dac) {
  if (fast_) {
    const double now = emscripten_get_now();
    if (now - lastDrawMs_ >= kFastDrawEveryMs) {
      Draw(n, screen, dac);
      lastDrawMs_ = now;
    }
    JsShown(static_cast<double>(n), 0);
    return;
  }
  // Most refreshes show the picture of the one before: the canvas keeps it.
  if (!drawnOnce_ || screen.Pixels != drawnScreen_.Pixels || dac.Rgb != drawnDac_.Rgb) {
    Draw(n, screen, dac);
  }
  JsShown(static_cast<double>(n), static_cast<double>(LateNs(n)) / 1e6);
}

void BrowserPlatform::Dropped(std::int64_t n) {
  JsDropped(static_cast<double>(n));
}

std::string PageQuery() {
  std::string query(static_cast<std::size_t>(JsQuery(nullptr, 0)) + 1, '\0');
  JsQuery(query.data(), static_cast<int>(query.size()));
  query.pop_back();
  return query;
}

void PageEnded(int code, const PageReplay& replay) {
  const auto text = [](const std::optional<std::string>& value) {
    return value ? value->c_str() : "";
  };
  JsEnded(code, static_cast<double>(replay.Seed), text(replay.Keys), text(replay.From),
          text(replay.To), replay.Loop ? 1 : 0);
}

void PageLogHeader(const std::string& header) {
  JsLogHeader(header.c_str());
}

void PageError(std::string_view message) {
  JsError(std::string(message).c_str());
}

void PageReport(std::string_view json) {
  JsReport(std::string(json).c_str());
}

void PageScale(int scale) {
  JsScale(scale);
}

long PageMemoryKb() {
  return static_cast<long>(JsMemoryBytes() / 1024);
}

bool PageTestHook() {
  return JsTestHook() != 0;
}

PageLogSink::PageLogSink(const std::string& header) {
  if (!header.empty()) JsLogLine(header.c_str());
}

void PageLogSink::Refresh(std::uint64_t index, std::int64_t timeNs, const Surface& screen,
                          const Dac& dac) {
  if (!haveLast_ || screen.Pixels != lastScreen_.Pixels) {
    lastScreen_ = screen;
    lastScreenHash_ = Fnv1a64(screen.Pixels.data(), screen.Pixels.size());
    haveLast_ = true;
  }
  const std::string line =
      FrameLogLine(index, timeNs, lastScreenHash_, Fnv1a64(dac.Rgb.data(), dac.Rgb.size()));
  JsLogLine(line.c_str());
}
