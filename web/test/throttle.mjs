// The page on a slow device, as Chromium's own CPU throttle makes one (the DevTools
// protocol's Emulation.setCPUThrottlingRate: the page's thread runs a sixth or a quarter of
// the time): real-time runs from the rotozoom through the tubes six times slower and of
// the whole demo four times slower. Each must drop no refresh (a page more than 100 ms
// behind drops them), show most at most one refresh after their time (all but a quarter
// six times slower, all but a tenth four times slower), and keep the demo's own work, from
// its waking to its next wait, under half (under 30 %) of a refresh on average.
//
// Not every refresh on time: on this page's machine the browser's own work for each
// picture (a frame of the page, the canvas, the timer) takes about 0.9 ms of the 14.3 ms
// between refreshes, 5 to 6 ms six times slower, and the browser stops the page's thread to
// compile a scene's code the first time it runs and to collect garbage, 15 to 60 ms each
// six times slower; those refreshes come late whatever the demo does: six times slower,
// some 230 to 600 of the run's 2947 on a machine shared with others' work, as many again in
// one run as in the next, and four times slower some 360 of the whole demo's 10934. The
// demo's work is the steadier measure: 4.8 to 5.4 ms a refresh six times slower and about
// 2.6 ms four times slower; half a millisecond more a refresh (at full speed) takes them
// past 7.5 and 4.5 ms, where lateness alone does not yet show it.
//
// The verdict is the wall clock's, so it holds only on a machine as fast as the one these
// limits were set on, and only while the machine lends the page's thread a processor
// whenever it wants one. The device is that machine's speed over the rate, where the fast
// mode plays these scenes referenceSpeed times as fast as real time: a slower machine, or
// one slowed by others' work, is part of the way there already, so the throttle is eased
// by the machine's speed in the fast mode just before each run (the median of three), and
// a machine slower than the device itself skips the check. Each run also measures how long
// the page's thread waited for a processor (its run-queue delay, from /proc). A run that
// misses is played again, up to three runs in all (two of the whole demo), and one that
// keeps up passes. When none does, the check fails if the machine was quiet in one of them
// (the thread waited under 3 % of the time), and is skipped with the figures if every run
// was disturbed. Long runs (about 45 s and 160 s): the page tests' runner plays this file
// after the others, alone.

import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import { openBrowser } from './browser.mjs';

// Waiting for a processor longer than this share of the run, the thread was disturbed.
const disturbedShare = 0.03;
// The fast mode's speed from the rotozoom through the tubes, times real time, where the
// limits were set.
const referenceSpeed = 35;

let opened;

before(async () => {
  opened = await openBrowser();
});

after(async () => {
  await opened?.close();
});

// The processes under pid, pid among them.
function descendants(pid) {
  const children = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (!children.has(ppid)) children.set(ppid, []);
      children.get(ppid).push(Number(entry));
    } catch { /* gone */ }
  }
  const all = [pid];
  for (let i = 0; i < all.length; ++i) all.push(...(children.get(all[i]) || []));
  return all;
}

// The nanoseconds the renderers' main threads have waited for a processor, so far.
function rendererWaitNs() {
  let total = 0;
  for (const pid of descendants(opened.browser.process().pid)) {
    try {
      if (!readFileSync(`/proc/${pid}/cmdline`, 'utf8').includes('--type=renderer')) continue;
      total += Number(readFileSync(`/proc/${pid}/task/${pid}/schedstat`, 'utf8').split(' ')[1]);
    } catch { /* gone */ }
  }
  return total;
}

// The fast mode's speed over the scenes of query, times real time: the median of three.
async function machineSpeed(query) {
  const speeds = [];
  for (let i = 0; i < 3; ++i) {
    const page = await opened.browser.newPage();
    try {
      await page.goto(`${opened.origin}${query}&benchmark`);
      await page.waitForFunction(() => window.frantPage?.benchmark, { timeout: 600000, polling: 100 });
      speeds.push(await page.evaluate(() =>
        frantPage.benchmark.scenes.find((s) => s.scene === 'total').x_realtime));
    } finally {
      await page.close();
    }
  }
  return speeds.sort((a, b) => a - b)[1];
}

// One real-time run of the page at the throttle's rate, to its end screen.
async function throttledRun(query, rate, displayS) {
  const page = await opened.browser.newPage();
  const problems = [];
  page.on('pageerror', (e) => problems.push(e.message));
  try {
    const cdp = await page.createCDPSession();
    await cdp.send('Emulation.setCPUThrottlingRate', { rate });
    const waitedFrom = rendererWaitNs();
    const from = Date.now();
    await page.goto(opened.origin + query);
    await page.waitForFunction(() => window.frantPage && !window.frantPage.playing,
      { timeout: (3 * displayS + 120) * 1000, polling: 250 });
    const wallMs = Date.now() - from;
    const waitedMs = (rendererWaitNs() - waitedFrom) / 1e6;
    const run = await page.evaluate(() => ({ stats: frantPage.stats,
      ended: !document.getElementById('end').hidden,
      problem: document.getElementById('problem').hidden ? null
        : document.getElementById('problem-text').textContent }));
    assert.equal(run.problem, null);
    assert.ok(run.ended, 'the end screen is shown');
    assert.deepEqual(problems, []);
    const s = run.stats;
    return { shown: s.shown, dropped: s.dropped, late: s.lateCount, lateMax: s.lateMax,
      lateMean: s.lateSum / s.shown, busy: s.busyMs / s.shown, waitedShare: waitedMs / wallMs };
  } finally {
    await page.close();
  }
}

const describeRun = (r) => `${r.shown} refreshes shown, ${r.dropped} dropped, ${r.late} more ` +
  `than one refresh late; ${r.lateMean.toFixed(2)} ms late on average, at most ` +
  `${r.lateMax.toFixed(2)} ms; the demo worked ${r.busy.toFixed(2)} ms a refresh; the page's ` +
  `thread waited for a processor ` +
  `${(100 * r.waitedShare).toFixed(1)} % of the time`;
const refreshMs = 1000 / 70;
// No refresh dropped, at most lateShare of them more than one refresh late, and the demo's
// own work (from its waking to its next wait) at most workShare of a refresh.
const keptUp = (r, limits) => r.dropped === 0 && r.late <= limits.lateShare * r.shown &&
  r.busy <= limits.workShare * refreshMs;

async function keepsUp(t, name, query, rate, displayS, attempts, limits) {
  const runs = [];
  for (let i = 0; i < attempts; ++i) {
    const speed = await machineSpeed('?seed=1&from=rotozoom&to=tubes');
    const eased = rate * Math.min(1, speed / referenceSpeed);
    if (eased < 1) {
      t.skip(`the machine alone is slower than the device: the fast mode ${speed.toFixed(1)} ` +
        `times real time, against ${referenceSpeed} where the limits were set`);
      return;
    }
    const r = await throttledRun(query, eased, displayS);
    runs.push(r);
    console.log(`${name}, ${rate} times slower (throttled ${eased.toFixed(2)} times, the fast mode ` +
      `${speed.toFixed(1)} times real time): ${describeRun(r)}`);
    if (keptUp(r, limits)) return;
  }
  const fair = runs.filter((r) => r.waitedShare <= disturbedShare);
  if (fair.length === 0) {
    t.skip(`the machine kept the page waiting in every run: ${runs.map(describeRun).join('; ')}`);
    return;
  }
  assert.ok(keptUp(fair[0], limits), `${name}: ${describeRun(fair[0])}`);
}

test('keeps 70 Hz from the rotozoom through the tubes six times slower', (t) =>
  keepsUp(t, 'rotozoom to tubes', '?seed=1&from=rotozoom&to=tubes', 6, 45, 3,
    { lateShare: 1 / 4, workShare: 0.5 }));

test('keeps 70 Hz through the whole demo four times slower', (t) =>
  keepsUp(t, 'the whole demo', '?seed=1&keys=2:space', 4, 160, 2,
    { lateShare: 1 / 10, workShare: 0.3 }));
