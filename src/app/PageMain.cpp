// The demo in a web page: its options from the address, the browser backend, and the end
// screen when it is over. The command line, recording and fonts stay with the native
// program.

#include <memory>
#include <string>

#include "app/Benchmark.h"
#include "app/PageOptions.h"
#include "output/FrameLog.h"
#include "platform/BrowserPlatform.h"
#include "platform/KeyScript.h"
#include "scenes/Demo.h"
#include "scenes/Title.h"

namespace {

// Plays the demo; what plays the session again goes into `replay`.
int Play(const PageOptions& o, PageReplay& replay) {
  BrowserPlatform platform(o.Benchmark);
  if (o.Keys) {
    platform.SetKeyScript(ParseKeyScript(*o.Keys).Keys);
  } else if (o.Benchmark && !o.From && !o.Loop) {
    // Played as the headless program plays it, so that the runs compare.
    platform.SetKeyScript(AutomaticTitleKey());
  }
  const std::uint32_t seed = o.Seed ? *o.Seed : platform.TimeOfDaySeed();
  replay = {seed, o.Keys, o.From, o.To, o.Loop};
  const bool logged = PageTestHook();
  if (logged) {
    platform.AddSink(std::make_unique<PageLogSink>(FrameLogHeader(PageReplayOptions(o, seed))));
  }
  std::unique_ptr<Benchmark> bench;
  if (o.Benchmark) {
    bench = std::make_unique<Benchmark>(platform, nullptr, !o.From);
    platform.AddSink(bench->MakeSink());
  }
  DemoConfig config{.Banner = kBannerFrant,
                    .Seed = seed,
                    .Watcher = bench.get(),
                    .From = o.From ? std::string_view(*o.From) : std::string_view(),
                    .To = o.To ? std::string_view(*o.To) : std::string_view(),
                    .Loop = o.Loop,
                    .FreshSeeds = !o.Seed};
  const int code = PlayDemo(platform, config);
  // Keys from the keyboard, or a way out of the page's own: the session is what replays.
  if (platform.SessionBeyondScript()) {
    replay.Keys = KeyScriptText(platform.Session());
    PageOptions session = o;
    session.Keys = replay.Keys;
    if (logged) PageLogHeader(FrameLogHeader(PageReplayOptions(session, seed)));
  }
  platform.CloseSinks();
  if (bench) {
    bench->Finish();
    const long memoryKb = PageMemoryKb();
    PageReport(BenchmarkJson(bench->Rows(), bench->Total(), memoryKb));
  }
  return code;
}

}  // namespace

int main() {
  const PageOptionsResult parsed = ParsePageQuery(PageQuery());
  if (!parsed.Ok) {
    PageError(parsed.Error);
    return 2;
  }
  PageScale(parsed.Opts.Scale);
  int code = 1;
  PageReplay replay;
  try {
    code = Play(parsed.Opts, replay);
  } catch (const std::exception& e) {
    PageError(e.what());
    return 1;
  }
  PageEnded(code, replay);
  return code;
}
