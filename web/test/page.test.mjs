// The page in a real browser: Debian's chromium, headless, driven by puppeteer-core over a
// static server on the loopback. What it shows is compared with the native program's
// frame logs (tests/logs/), refresh by refresh and pixel by pixel.
//
// FRANT_PAGE_DIR: the built page (default build/wasm/web); FRANT_SCREENSHOTS: where the
// screenshots go (default a fresh temporary folder).

import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { inflateSync } from 'node:zlib';
import { join } from 'node:path';
import { openBrowser, pageDir, repo, serve } from './browser.mjs';

const shots = process.env.FRANT_SCREENSHOTS || mkdtempSync(join(tmpdir(), 'frant-shots-'));
mkdirSync(shots, { recursive: true });

const nativeLog = (name) => readFileSync(join(repo, 'tests', 'logs', name), 'utf8');
// Refresh index to "screen-hash dac-hash", from a frame log's text.
const lines = (text) => new Map(text.split('\n').filter((l) => l && !l.startsWith('#'))
  .map((l) => { const [i, , s, d] = l.split(' '); return [Number(i), `${s} ${d}`]; }));

function fnv1a64(bytes) {
  let hash = 0xcbf29ce484222325n;
  for (const b of bytes) hash = BigInt.asUintN(64, (hash ^ BigInt(b)) * 0x100000001b3n);
  return hash.toString(16).padStart(16, '0');
}

const expand = (v) => (v << 2) | (v >> 4);

let browser;
let origin;
let opened;

before(async () => {
  opened = await openBrowser();
  ({ browser, origin } = opened);
});

after(async () => {
  await opened?.close();
});

// A fresh tab on the page, with the test hook in place before the page's script runs; the
// page must report no script errors. prepare(page) comes before the page is opened; at is
// the server's address.
async function withPage(query, hook, play, { prepare = null, at = origin } = {}) {
  const page = await browser.newPage();
  const problems = [];
  page.on('pageerror', (e) => problems.push(e.message));
  page.on('console', (m) => { if (m.type() === 'error') problems.push(m.text()); });
  try {
    if (prepare) await prepare(page);
    await page.evaluateOnNewDocument((h) => { window.frantTestHook = h; }, hook);
    await page.goto(at + query);
    await play(page);
    assert.deepEqual(problems, []);
  } finally {
    await page.close();
  }
}

const until = (page, fn, arg, timeout = 30000) =>
  page.waitForFunction(fn, { timeout, polling: 20 }, arg);

// Waits until the test hook holds the demo and the canvas has drawn what it holds.
async function held(page) {
  await until(page, () => frantTestHook.held && !frantTestHook.pending());
  return page.evaluate(() => {
    const pixels = document.getElementById('screen').getContext('2d').getImageData(0, 0, 320, 200);
    return { refresh: frantTestHook.refresh, canvas: Array.from(pixels.data),
      ...frantTestHook.snapshot() };
  });
}

// The canvas shows the refresh exactly as the native run had it: the same indices and DAC,
// by the log's hashes, and each pixel their expansion to 8 bits.
function assertShowsNative(shot, native) {
  assert.equal(`${fnv1a64(shot.screen)} ${fnv1a64(shot.dac)}`, native.get(shot.refresh),
    `refresh ${shot.refresh}: hashes differ from the native log`);
  for (let i = 0; i < 320 * 200; ++i) {
    const c = shot.screen[i];
    const want = [expand(shot.dac[3 * c]), expand(shot.dac[3 * c + 1]), expand(shot.dac[3 * c + 2]), 255];
    const got = shot.canvas.slice(4 * i, 4 * i + 4);
    if (got.some((v, k) => v !== want[k])) {
      assert.fail(`refresh ${shot.refresh}, pixel ${i % 320},${Math.floor(i / 320)}: ${got} for ${want}`);
    }
  }
}

// The pixels of a PNG screenshot (8-bit RGB or RGBA, not interlaced), as rows of bytes.
function readPng(png) {
  let at = 8;
  let width = 0;
  let height = 0;
  let channels = 0;
  const data = [];
  while (at < png.length) {
    const length = png.readUInt32BE(at);
    const type = png.toString('latin1', at + 4, at + 8);
    const body = png.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      assert.equal(body[8], 8, 'an 8-bit PNG');
      channels = { 2: 3, 6: 4 }[body[9]];
    } else if (type === 'IDAT') {
      data.push(body);
    }
    at += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const rows = [];
  let previous = new Uint8Array(stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const row = Uint8Array.from(raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
    for (let x = 0; x < stride; ++x) {
      const a = x >= channels ? row[x - channels] : 0;
      const b = previous[x];
      const c = x >= channels ? previous[x - channels] : 0;
      const p = a + b - c;
      const paeth = Math.abs(p - a) <= Math.abs(p - b) && Math.abs(p - a) <= Math.abs(p - c) ? a
        : Math.abs(p - b) <= Math.abs(p - c) ? b : c;
      row[x] = (row[x] + [0, a, b, (a + b) >> 1, paeth][filter]) & 255;
    }
    rows.push(row);
    previous = row;
  }
  return { width, height, channels, rows };
}

// A screenshot of the page, where every pixel of the canvas is one of the colours of the
// refresh shown: nothing blended, however far the picture is scaled.
// At a fractional device pixel ratio, on whole device pixels all the same.
async function assertCrisp(page, shot, file) {
  const box = await page.$eval('#screen', (c) => {
    const r = c.getBoundingClientRect();
    const ratio = window.devicePixelRatio;
    return { x: r.x * ratio, y: r.y * ratio, width: r.width * ratio, height: r.height * ratio,
      rendering: getComputedStyle(c).imageRendering };
  });
  assert.equal(box.rendering, 'pixelated');
  assert.ok(Math.abs(box.width * 3 - box.height * 4) <= 4, `not 4:3: ${box.width} x ${box.height}`);
  assert.ok([box.x, box.y, box.width, box.height].every(Number.isInteger),
    `on whole device pixels: ${JSON.stringify(box)}`);
  const png = await page.screenshot();
  writeFileSync(file, png);
  const image = readPng(png);
  const shown = new Set();
  for (const c of shot.screen) {
    shown.add((expand(shot.dac[3 * c]) << 16) | (expand(shot.dac[3 * c + 1]) << 8) | expand(shot.dac[3 * c + 2]));
  }
  const foreign = new Set();
  for (let y = box.y; y < box.y + box.height; ++y) {
    const row = image.rows[y];
    for (let x = box.x; x < box.x + box.width; ++x) {
      const i = x * image.channels;
      const colour = (row[i] << 16) | (row[i + 1] << 8) | row[i + 2];
      if (!shown.has(colour)) foreign.add(colour.toString(16));
    }
  }
  assert.deepEqual([...foreign].slice(0, 8), [], `colours the refresh does not have, in ${file}`);
}

describe('the page', () => {
  test('shows the title within a second, crisp and 4:3, and waits on a tenth of a core', () =>
    withPage('?seed=1', { holdAt: [70] }, async (page) => {
      const shot = await held(page);
      const shownMs = await page.evaluate(() => frantTestHook.stats.titleShownMs);
      assert.ok(shownMs < 1000, `title shown ${shownMs} ms after loading`);
      assertShowsNative(shot, lines(nativeLog('seed1.log')));
      await assertCrisp(page, shot, join(shots, 'title.png'));
      // The title's wait for a key, on the page's own count and on the browser's.
      const cdp = await page.createCDPSession();
      await cdp.send('Performance.enable');
      const tasks = async () => (await cdp.send('Performance.getMetrics')).metrics
        .find((m) => m.name === 'TaskDuration').value;
      await page.evaluate(() => frantTestHook.release());
      const start = await page.evaluate(() => [performance.now(), frantTestHook.stats.busyMs]);
      const tasksStart = await tasks();
      await new Promise((done) => setTimeout(done, 3000));
      const tasksEnd = await tasks();
      const end = await page.evaluate(() => [performance.now(), frantTestHook.stats.busyMs,
        frantTestHook.refresh]);
      const wallMs = end[0] - start[0];
      const demo = (end[1] - start[1]) / wallMs;
      const browserTasks = ((tasksEnd - tasksStart) * 1000) / wallMs;
      console.log(`title wait: the demo busy ${(100 * demo).toFixed(2)} % of the time, the ` +
        `browser's tasks ${(100 * browserTasks).toFixed(2)} % of a core; title shown ` +
        `${shownMs.toFixed(0)} ms after loading`);
      assert.ok(demo < 0.1, `${demo}`);
      assert.ok(browserTasks < 0.1, `${browserTasks}`);
      assert.ok(end[2] < 140 + 70 * 4, 'not at the title any more');  // no automatic key
    }));

  test('plays, from a key at the title, the refreshes of the native run', () =>
    // Held at refresh 140, where the headless run's automatic key falls (2 s).
    withPage('?seed=1', { holdAt: [140] }, async (page) => {
      const native = lines(nativeLog('seed1.log'));
      assert.equal((await held(page)).refresh, 140);
      await page.keyboard.press('Space');
      await page.evaluate(() => {
        frantTestHook.holdAt = [400, 700, 1000];
        frantTestHook.release();
      });
      for (let k = 0; k < 3; ++k) {
        assertShowsNative(await held(page), native);
        await page.evaluate(() => frantTestHook.release());
      }
      const run = await page.evaluate(() => ({ log: frantTestHook.log, stats: frantTestHook.stats }));
      assert.equal(run.log[0], '# frant frame log: --seed 1\n');
      const shown = lines(run.log.join(''));
      for (const [n, hashes] of shown) assert.equal(hashes, native.get(n), `refresh ${n}`);
      const s = run.stats;
      const wallS = (s.lastMs - s.firstMs - s.heldAtLast) / 1000;
      const displayS = (s.last - s.first) / 70;
      console.log(`played ${shown.size} refreshes, each as in the native log; ${s.dropped} ` +
        `dropped; ${displayS.toFixed(2)} s of display in ${wallS.toFixed(2)} s of wall clock; ` +
        `${(s.lateSum / s.shown).toFixed(2)} ms late on average, at most ${s.lateMax.toFixed(2)} ms`);
      assert.ok(s.dropped <= s.shown / 1000, `${s.dropped} dropped`);
      assert.ok(Math.abs(wallS / displayS - 1) < 0.01, `${displayS} s of display in ${wallS} s`);
    }));

  // Its screenshot is the README's picture of the page.
  test('shows a later scene with the whole run\'s refreshes, crisp at any size', () =>
    withPage('?seed=1&from=spiral', { holdAt: [5000] }, async (page) => {
      const shot = await held(page);
      assert.equal(await page.title(), 'frant \u2014 spiral (paused)');
      assert.equal(await page.$eval('#live', (e) => e.textContent), 'A spinning spiral of points');
      assertShowsNative(shot, lines(nativeLog('seed1.log')));
      await assertCrisp(page, shot, join(shots, 'spiral-1000x800.png'));
      await page.setViewport({ width: 800, height: 660 });
      await until(page, () => document.getElementById('screen').getBoundingClientRect().width < 900);
      await assertCrisp(page, shot, join(shots, 'page.png'));
    }));

  test('places the picture on whole device pixels at fractional ratios', async () => {
    for (const [width, height, deviceScaleFactor] of [[1366, 768, 1.5], [1366, 768, 1.25],
      [1280, 800, 1.75], [412, 915, 2.625]]) {
      await withPage('?seed=1&from=spiral', { holdAt: [5000] }, async (page) =>
        assertCrisp(page, await held(page), join(shots, `spiral-${width}x${height}@${deviceScaleFactor}.png`)),
      { prepare: (page) => page.setViewport({ width, height, deviceScaleFactor }) });
    }
  });

  const runs = [['seed1.log', '?seed=1'], ['seed7.log', '?seed=7'],
    ['keyed.log', '?seed=3&keys=2:space,20:a,40:b,60:c,90:d,120:e']];
  for (const [log, query] of runs) {
    test(`plays ${log} whole in the fast mode, byte for byte, 20 times faster than real time`, () =>
      withPage(`${query}&benchmark`, {}, async (page) => {
        await until(page, () => frantTestHook.ended !== null, null, 120000);
        const run = await page.evaluate(() => ({ log: frantTestHook.log.join(''),
          ended: frantTestHook.ended, report: frantTestHook.report }));
        assert.equal(run.ended, 0);
        assert.ok(run.log === nativeLog(log), `${log}: the page's frame log differs`);
        const total = run.report.scenes.find((s) => s.scene === 'total');
        console.log(`${log}: ${total.refreshes} refreshes at ${total.x_realtime.toFixed(1)} x ` +
          `real time, the worst frame ${(100 * total.worst_frame).toFixed(1)} % of a refresh`);
        assert.ok(total.x_realtime >= 20, `${total.x_realtime} x real time`);
        assert.ok(await page.$eval('#report', (e) => !e.hidden && e.textContent.includes('total')));
        // Nothing is late or dropped as fast as it computes: only the speed is told.
        assert.match(await page.$eval('#figures', (e) => e.textContent),
          /^\d+ refreshes computed in [\d.]+ s for [\d.]+ s of display time: [\d.]+ times as fast as real time\.$/);
        // The whole table in sight, on a laptop and on a phone.
        for (const [width, height] of [[1280, 800], [390, 844]]) {
          await page.setViewport({ width, height });
          const fits = await page.$eval('#report', (table) => {
            const right = Math.max(...[...table.querySelectorAll('th, td')]
              .map((c) => c.getBoundingClientRect().right));
            return { right, width: document.documentElement.clientWidth,
              scrolls: table.parentElement.scrollWidth > table.parentElement.clientWidth };
          });
          assert.ok(fits.right <= fits.width && !fits.scrolls, `${width} x ${height}: ${JSON.stringify(fits)}`);
        }
      }));
  }

  test('wakes the demo from its own timers, one task a wait', () =>
    withPage('?seed=1&from=rotozoom&to=rotozoom', {}, async (page) => {
      await until(page, () => frantTestHook.ended !== null, null, 60000);
      const { timers, messages, shown } = await page.evaluate(() => ({
        timers: pageTimers.fired(), messages: pageTimers.messages(), shown: frantTestHook.stats.shown }));
      console.log(`${timers} timers and ${messages} messages for ${shown} refreshes`);
      assert.ok(timers >= shown, `${timers} timers for ${shown} refreshes`);
      assert.ok(messages <= timers / 4, `${messages} messages for ${timers} timers`);
    }, { prepare: (page) => page.evaluateOnNewDocument(() => {
      let fired = 0;
      let messages = 0;
      window.pageTimers = { fired: () => fired, messages: () => messages };
      const setTimer = window.setTimeout;
      window.setTimeout = (fn, ms, ...args) => setTimer(() => {
        fired += 1;
        fn(...args);
      }, ms);
      const post = MessagePort.prototype.postMessage;
      MessagePort.prototype.postMessage = function (...args) {
        messages += 1;
        return post.apply(this, args);
      };
    }) }));

  test('Pause and a hidden tab hold the clock; Escape leaves to the end screen; it plays again', () =>
    withPage('?seed=1', {}, async (page) => {
      await until(page, () => frantTestHook.refresh >= 10);
      await page.keyboard.press('Pause');
      await until(page, () => frantTestHook.held);
      assert.equal(await page.title(), 'frant (paused)');
      assert.ok(await page.$eval('#paused', (e) => !e.hidden));
      const at = await page.evaluate(() => frantTestHook.refresh);
      await new Promise((done) => setTimeout(done, 300));
      assert.equal(await page.evaluate(() => frantTestHook.refresh), at);
      await page.keyboard.press('Pause');
      await until(page, (n) => !frantTestHook.held && frantTestHook.refresh > n, at);
      // The tab hidden and shown again, as the browser tells the page.
      const visibility = (hidden) => page.evaluate((h) => {
        Object.defineProperty(document, 'hidden', { configurable: true, get: () => h });
        document.dispatchEvent(new Event('visibilitychange'));
      }, hidden);
      await visibility(true);
      await until(page, () => frantTestHook.held);
      assert.ok(await page.$eval('#paused', (e) => e.hidden), 'nobody to tell in a hidden tab');
      await visibility(false);
      await until(page, () => !frantTestHook.held);
      await page.keyboard.press('Escape');
      await until(page, () => frantTestHook.ended === 0);
      assert.ok(await page.$eval('#end', (e) => !e.hidden));
      assert.equal(await page.evaluate(() => document.activeElement.id), 'again');
      await page.keyboard.press('Enter');  // the focused button: a fresh module plays
      await until(page, () => frantTestHook.ended === null && frantTestHook.refresh >= 5);
      assert.ok(await page.$eval('#end', (e) => e.hidden));
      assert.equal((await page.evaluate(() => frantTestHook.log))[0], '# frant frame log: --seed 1\n');
    }));

  test('Tab and Shift+Tab move the focus and are no key of the demo', () =>
    withPage('?seed=1', {}, async (page) => {
      await until(page, () => frantTestHook.refresh >= 10);
      await page.keyboard.press('Tab');
      assert.equal(await page.evaluate(() => document.activeElement.id), 'fullscreen');
      await page.keyboard.down('Shift');
      await page.keyboard.press('Tab');
      await page.keyboard.up('Shift');
      assert.notEqual(await page.evaluate(() => document.activeElement.id), 'fullscreen');
      await page.keyboard.press('Escape');
      await until(page, () => frantTestHook.ended === 0);
      // The session the demo was given: Escape alone, at the title.
      assert.match(await page.evaluate(() => frantTestHook.replay.query), /^seed=1&keys=[0-9.+]+:esc$/);
    }));

  // A phone's portrait screen, its touches as the DevTools protocol makes them.
  test('plays on a touch screen: a tap anywhere is the key, a swipe seeks, a long press pauses', () =>
    withPage('?seed=1', {}, async (page) => {
      const cdp = await page.createCDPSession();
      const touch = (type, x, y) =>
        cdp.send('Input.dispatchTouchEvent', { type, touchPoints: type === 'touchEnd' ? [] : [{ x, y }] });
      const tap = async ([x, y]) => {
        await touch('touchStart', x, y);
        await touch('touchEnd');
      };
      const swipe = async (from, to) => {
        await touch('touchStart', from, 600);
        for (let k = 1; k <= 4; ++k) await touch('touchMove', from + ((to - from) * k) / 4, 600 + k);
        await touch('touchEnd');
      };
      const scene = (name) => until(page, (n) => document.title === `frant \u2014 ${n}`, name, 15000);
      const centre = (id) => page.$eval(id, (e) => {
        const r = e.getBoundingClientRect();
        return [r.x + r.width / 2, r.y + r.height / 2];
      });
      await until(page, () => frantTestHook.refresh >= 10);
      assert.equal(await page.$eval('#keys', (e) => e.textContent), 'tap: next, swipe: seek, hold: pause');
      const picture = await page.$eval('#screen', (e) => e.getBoundingClientRect().toJSON());
      assert.ok(picture.top > 100, 'black above the picture, to tap on');
      await tap([20, picture.top / 2]);  // the title's key
      await scene('announcement');
      await swipe(300, 60);  // to the left: the next scene
      await scene('production');
      await swipe(300, 60);
      await scene('rotozoom');
      await swipe(60, 300);  // to the right, twice: the scene before
      await swipe(60, 300);
      await scene('production');
      // The morph ends at a key, and plays 48 s by itself. Held until a tap goes on; neither
      // is a key of the scene.
      await page.goto(origin + '?seed=1&from=morph');
      await scene('morph');
      await touch('touchStart', 200, 100);
      await until(page, () => frantTestHook.held);
      await touch('touchEnd');
      assert.equal(await page.$eval('#paused', (e) => !e.hidden && e.textContent), 'Paused. Tap to go on.');
      assert.ok(await page.evaluate(() => frantTestHook.held), 'held after the finger is lifted');
      await tap([200, 100]);
      await until(page, () => !frantTestHook.held);
      // Full screen has its own button, which is no key either.
      const fullscreen = () => page.evaluate(() => document.fullscreenElement !== null);
      await tap(await centre('#corner-fullscreen'));
      await until(page, () => document.fullscreenElement !== null);
      await tap(await centre('#corner-fullscreen'));
      await until(page, () => document.fullscreenElement === null);
      const at = await page.evaluate(() => frantTestHook.refresh);
      await until(page, (n) => frantTestHook.refresh >= n + 70, at);
      assert.equal(await page.title(), 'frant \u2014 morph', 'a key reached the scene');
      // A double tap on the picture is two taps: the scene ends, and the screen stays as it was.
      await tap(await centre('#screen'));
      await tap(await centre('#screen'));
      await scene('credits');
      assert.equal(await fullscreen(), false);
      console.log('touch, 390 x 844: a tap beside the picture left the title; swipes went on ' +
        'twice and back once; a long press held the demo and a tap went on; the full screen ' +
        'button toggled it twice, and no key reached the morph in 70 refreshes after; a double ' +
        'tap on the picture ended the morph, full screen untouched');
    }, { prepare: async (page) => {
      await page.setViewport({ width: 390, height: 844, isMobile: true });
      const cdp = await page.createCDPSession();
      await cdp.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });
    } }));

  test('shows a sign while the module loads, and the title once it is there', async () => {
    let arrived;
    let release;
    const requested = new Promise((done) => { arrived = done; });
    const released = new Promise((done) => { release = done; });
    const slow = await serve(pageDir, { holdWasm: () => { arrived(); return released; } });
    try {
      await withPage('?seed=1', {}, async (page) => {
        await requested;
        assert.equal(await page.$eval('#loading', (e) => !e.hidden && e.textContent), 'Loading the demo…');
        release();
        await until(page, () => frantTestHook.stats.titleShownMs !== null);
        assert.ok(await page.$eval('#loading', (e) => e.hidden));
      }, { at: `http://127.0.0.1:${slow.address().port}/` });
    } finally {
      release();
      slow.close();
    }
  });

  // On a server of its own, whose service worker and caches are its own; "a new build" is the
  // same files under a worker of another version.
  test('can be installed, plays with no network after its first visit, and a new build replaces the old cache', async () => {
    const version = readFileSync(join(pageDir, 'sw.js'), 'utf8').match(/const VERSION = '([0-9a-f]+)';/)[1];
    const files = JSON.parse(readFileSync(join(pageDir, 'sw.js'), 'utf8').match(/const FILES = (\[[^]*?\]);/)[1]);
    let rewrite = (name, body) => body;
    const own = await serve(pageDir, { rewrite: (name, body) => rewrite(name, body) });
    const at = `http://127.0.0.1:${own.address().port}/`;
    const newBuild = (next, also = {}) => {
      rewrite = (name, body) => (name === 'sw.js' ? Buffer.from(String(body).replace(version, next))
        : also[name] ? Buffer.concat([body, Buffer.from(also[name])]) : body);
    };
    // The caches the page's origin has, each with the number of files in it.
    const kept = (page) => page.evaluate(async () => Promise.all((await caches.keys()).map(async (name) =>
      `${name}: ${(await (await caches.open(name)).keys()).length}`)));
    // Has the browser look for a newer worker: what became of it.
    const update = (page) => page.evaluate(async () => {
      const registration = await navigator.serviceWorker.getRegistration();
      await registration.update();
      const worker = registration.installing || registration.waiting;
      if (!worker) return 'no new worker';
      return new Promise((done) => {
        const settled = () => ['redundant', 'activated'].includes(worker.state) && done(worker.state);
        worker.addEventListener('statechange', settled);
        settled();
      });
    });
    try {
      await withPage('?seed=1', {}, async (page) => {
        assert.equal(await page.evaluate(() => navigator.serviceWorker.ready.then(() => 'ready')), 'ready');
        await until(page, async (name) => (await caches.keys()).includes(name), `frant-${version}`);
        assert.deepEqual(await kept(page), [`frant-${version}: ${files.length}`]);
        // What a browser asks of a page that it offers to install, by its own account.
        const cdp = await page.createCDPSession();
        assert.deepEqual((await cdp.send('Page.getInstallabilityErrors')).installabilityErrors, []);
        const manifest = await cdp.send('Page.getAppManifest');
        assert.deepEqual(manifest.errors, []);
        const app = JSON.parse(manifest.data);
        assert.equal(app.display, 'fullscreen');
        assert.equal(app.orientation, 'landscape');
        for (const icon of app.icons) {
          const image = readPng(readFileSync(join(pageDir, icon.src)));
          assert.equal(`${image.width}x${image.height}`, icon.sizes, icon.src);
        }
        // A server half-way through an update: the new worker's files fail their check, and
        // the old worker and its cache stay.
        newBuild('1'.repeat(16), { 'frant.js': '\n// the next build' });
        assert.equal(await update(page), 'redundant');
        assert.deepEqual(await kept(page), [`frant-${version}: ${files.length}`]);
        // The whole new build: its worker takes over from this page, which has all it needs,
        // and the old cache goes.
        newBuild('2'.repeat(16));
        assert.equal(await update(page), 'activated');
        await until(page, async (old) => !(await caches.keys()).includes(old), `frant-${version}`);
        assert.deepEqual(await kept(page), [`frant-${'2'.repeat(16)}: ${files.length}`]);
        // No network at all: the server gone, and the browser offline.
        own.closeAllConnections();
        await new Promise((done) => own.close(done));
        await cdp.send('Network.enable');
        await cdp.send('Network.emulateNetworkConditions', { offline: true, latency: 0,
          downloadThroughput: -1, uploadThroughput: -1 });
        const served = [];
        page.on('response', (r) => served.push(`${new URL(r.url()).pathname} ${r.fromServiceWorker()}`));
        await page.reload();
        await until(page, () => frantTestHook.refresh >= 70);
        const native = lines(nativeLog('seed1.log'));
        for (const [n, hashes] of lines((await page.evaluate(() => frantTestHook.log)).join(''))) {
          assert.equal(hashes, native.get(n), `refresh ${n}`);
        }
        assert.deepEqual(served.filter((line) => !line.endsWith(' true')), [], 'fetched from the network');
        assert.ok(served.includes('/frant.wasm true'), served.join(', '));
        console.log(`offline: ${served.length} files from the service worker's cache, the title ` +
          `playing (refresh ${await page.evaluate(() => frantTestHook.refresh)}); caches ` +
          `${(await kept(page)).join(', ')}`);
      }, { at });
    } finally {
      own.closeAllConnections();
      own.close();
    }
  });

  test('seeks with PageDown and PageUp, as the window does', () =>
    withPage('?seed=1&from=production', {}, async (page) => {
      // The production credit plays 32 s by itself; a seek takes far less.
      const scene = (name) => until(page, (n) => document.title === `frant \u2014 ${n}`, name, 15000);
      await scene('production');
      await page.keyboard.press('PageDown');
      await scene('rotozoom');
      // The scene from its start, as the native run has it.
      const starts = new Map(readFileSync(join(repo, 'tests', 'logs', 'seed1.scenes'), 'utf8')
        .split('\n').filter((l) => l && !l.startsWith('#')).map((l) => l.split(' '))
        .map(([name, , , first]) => [name, first]));
      await until(page, (hash) => frantTestHook.log.some((l) => l.split(' ')[2] === hash),
        starts.get('rotozoom'));
      await page.keyboard.press('PageUp');
      await page.keyboard.press('PageUp');  // twice quickly: the scene before
      await scene('production');
      assert.equal(await page.$eval('#live', (e) => e.textContent),
        'The production credit over settling digits');
    }));

  test('offers a watched session again at its end, and its address replays it exactly', () =>
    withPage('?seed=2&from=spiral&to=spiral', {}, async (page) => {
      const scene = (name) => until(page, (n) => document.title === `frant \u2014 ${n}`, name, 15000);
      await scene('spiral');
      // Keys at moments the page's clock gives, between refreshes as they come.
      await until(page, () => frantTestHook.refresh >= 4866);
      await page.keyboard.press('PageUp');  // the spiral from its start
      await until(page, () => frantTestHook.refresh >= 4966);
      await page.keyboard.press('KeyK');  // ends it
      await until(page, () => frantTestHook.ended !== null, null, 60000);
      const watched = await page.evaluate(() => ({ log: frantTestHook.log, replay: frantTestHook.replay,
        dropped: frantTestHook.dropped,
        link: document.getElementById('replay-link').getAttribute('href'),
        command: document.getElementById('replay-command').textContent,
        shown: !document.getElementById('replay').hidden }));
      assert.equal(watched.link, '?' + watched.replay.query);
      assert.ok(watched.shown);
      const header = watched.log[0].trim();
      assert.match(header, /^# frant frame log: --seed 2 --keys [0-9.+:a-z,]*pageup[0-9.+:a-z,]*:k --from spiral --to spiral$/);
      assert.equal(watched.command, header.replace('# frant frame log:', 'frant'));
      // Played again as fast as it computes, every refresh as it was watched; a refresh the
      // page dropped (a busy moment) as the picture before it.
      await page.goto(origin + watched.link + '&benchmark');
      await until(page, () => frantTestHook.ended !== null, null, 60000);
      const replayed = await page.evaluate(() => frantTestHook.log);
      assert.equal(replayed[0], watched.log[0]);
      const byIndex = (log) => new Map(log.slice(1).map((l) => [Number(l.split(' ')[0]), l]));
      const [w, r] = [byIndex(watched.log), byIndex(replayed)];
      for (const [n, line] of w) assert.equal(r.get(n), line, `refresh ${n}`);
      // The replay shows besides only what the watched page dropped, not what a seek skipped.
      const more = [...r.keys()].filter((n) => !w.has(n));
      assert.deepEqual(more, watched.dropped);
      console.log(`a watched session of ${w.size} refreshes played again, each the same; ` +
        `${more.length} that the page dropped shown in the replay`);
      assert.ok(more.length <= w.size / 100, `${more.length} dropped`);
    }));

  test('keeps to ?scale=N, letterboxed in the middle', () =>
    withPage('?seed=1&scale=2', { holdAt: [20] }, async (page) => {
      const shot = await held(page);
      const box = await page.$eval('#screen', (c) => c.getBoundingClientRect().toJSON());
      const stage = await page.$eval('#stage', (e) => e.getBoundingClientRect().toJSON());
      assert.deepEqual([box.width, box.height], [640, 480]);
      assert.ok(Math.abs(box.x - (stage.width - box.width) / 2) <= 1);
      assert.ok(Math.abs(box.y - (stage.height - box.height) / 2) <= 1);
      await assertCrisp(page, shot, join(shots, 'scale2.png'));
    }));

  // What the command line refuses, by the same checks compiled into the page.
  test('refuses a bad address with the command line\'s line, naming the option as the address does', () =>
    withPage('', {}, async (page) => {
      const scenes = 'announcement, production, rotozoom, curvetext, ribbons, spiral, sphere, tubes, ' +
        'morph, credits';
      const unknown = ': no such option; the page\'s are seed, from (or scene), to, keys, scale, loop ' +
        'and benchmark';
      const cases = [
        ['?seed=12x&from=rotozoom', 'seed: "12x" is not a number; give a whole number from 0 to 4294967295'],
        ['?from=credits&to=announcement',
          `from=credits comes after to=announcement; the scenes play in the order ${scenes}`],
        ['?scene=spiral&from=morph', 'scene=spiral and from=morph: scene is the other name of from; give one'],
        ['?seed=1&seed=2', 'seed: given 2 times; give it once'],
        ['?foo=bar', 'foo' + unknown],
        ['?sede=1', 'sede' + unknown],
      ];
      for (const [query, says] of cases) {
        await page.goto(origin + query);
        await until(page, () => typeof frantTestHook.ended === 'string');
        assert.equal(await page.$eval('#problem-text', (e) => e.textContent), says, query);
        assert.ok(await page.$eval('#problem', (e) => !e.hidden));
        assert.equal(await page.evaluate(() => frantTestHook.refresh), -1, `${query}: something played`);
      }
    }));
});
