// The page around the demo: it loads the WebAssembly module, draws the refreshes it is
// given on the next animation frame, passes keys and the tab's visibility in, wakes the
// demo's waits, and keeps the figures it reports. The module calls it as Module.page
// (src/platform/BrowserPlatform.cpp is the other half).
'use strict';

(() => {
  const WIDTH = 320;
  const HEIGHT = 200;
  const REFRESH_MS = 1000 / 70;

  // What the live region says as each scene begins.
  const SCENES = {
    announcement: 'The graphics mode announced in seven-segment digits',
    production: 'The production credit over settling digits',
    rotozoom: 'A rotating, zooming wave picture',
    curvetext: 'Text stretched between two wandering curves',
    ribbons: 'Three colour ribbons',
    spiral: 'A spinning spiral of points',
    sphere: 'A pulsing sphere of points and rings',
    tubes: 'Falling tubes through a worn picture',
    morph: 'A cloud of points morphing in front of the stars',
    credits: 'The credits',
  };

  const EVENT_KEY = 1;
  const EVENT_HIDDEN = 2;
  const EVENT_VISIBLE = 3;
  const EVENT_HOLD = 4;
  const EVENT_RELEASE = 5;

  // Keys whose browser action matters more than the demo's seeing them: reload, the
  // developer tools.
  const BROWSER_KEYS = new Set(['F5', 'F12']);

  const $ = (id) => document.getElementById(id);

  class Page {
    constructor() {
      this.canvas = $('screen');
      this.context = this.canvas.getContext('2d', { alpha: false });
      this.stage = $('stage');
      this.hook = window.frantTestHook || null;
      this.scaleLimit = 0;
      this.wasm = null;  // the compiled module, kept for playing again
      this.channel = new MessageChannel();
      this.channel.port1.onmessage = (e) => this.message(e.data);
      this.token = 0;
      this.paused = false;  // held by the Pause key (or a long press)
      this.lastPointer = 'mouse';
      // A touch screen's hint until it proves to be one; a phone's is from the start.
      this.touchScreen = false;
      const coarse = matchMedia('(pointer: coarse)');
      if (coarse.matches) this.useTouch();
      coarse.addEventListener('change', () => { if (coarse.matches) this.useTouch(); });
      this.listen();
      this.layout();
      new ResizeObserver(() => this.layout()).observe(this.stage);
      // Moved to a screen of another density, the stage may keep its size in CSS pixels.
      const watchRatio = () => matchMedia(`(resolution: ${window.devicePixelRatio}dppx)`)
        .addEventListener('change', () => { this.layout(); watchRatio(); }, { once: true });
      watchRatio();
    }

    // One play: a fresh instance of the module, so that the demo starts from zero.
    start() {
      this.events = [];
      this.pending = null;
      this.timer = null;
      this.posted = null;  // what the message in flight is for: 'resume' or 'sleep'
      this.nesting = 0;  // of the timer task running, as far as the page's own timers go
      this.due = 0;
      this.playing = true;
      this.picture = null;
      this.drawQueued = false;
      this.benchmark = null;
      this.stats = {
        shown: 0, dropped: 0, first: -1, last: -1, firstMs: 0, lastMs: 0,
        lateSum: 0, lateMax: 0, lateCount: 0, busyMs: 0, heldMs: 0, heldSince: 0, heldAtLast: 0,
        titleShownMs: null,
      };
      this.awakeSince = performance.now();
      // Opened in a tab behind the others: it waits there until it is looked at.
      if (document.hidden) this.events.push({ type: EVENT_HIDDEN });
      $('end').hidden = true;
      $('replay').hidden = true;
      $('problem').hidden = true;
      $('paused').hidden = true;
      $('live').textContent = 'The title screen: hit your keyboard to start.';
      this.context.fillStyle = '#000';
      this.context.fillRect(0, 0, WIDTH, HEIGHT);
      if (this.hook) {
        Object.assign(this.hook, { log: [], refresh: -1, held: false, ended: null,
          report: null, stats: this.stats, dropped: [] });
        this.hook.release = () => this.push({ type: EVENT_RELEASE });
        this.hook.snapshot = () => this.snapshot();
        this.hook.pending = () => this.drawQueued;
      }
      createFrant({
        page: this,
        instantiateWasm: (imports, done) => {
          this.instantiate(imports).then((instance) => done(instance),
            (error) => this.error(this.loadProblem(error)));
          return {};
        },
      }).catch((error) => this.error(this.loadProblem(error)));
    }

    async instantiate(imports) {
      if (!this.wasm) {
        const response = fetch('frant.wasm');
        this.wasm = WebAssembly.compileStreaming(response).catch(async () =>
          WebAssembly.compile(await (await fetch('frant.wasm')).arrayBuffer()));
        this.wasm.then(() => this.keepOffline(), () => {});
      }
      return WebAssembly.instantiate(await this.wasm, imports);
    }

    // Once the page has every file it needs, its service worker (sw.js) keeps them for
    // playing with no network; a worker of a newer build, waiting for the pages of the old
    // one, is told it may take over, as this page asks for nothing more. Browsers allow a
    // worker only in a secure context: https, or the loopback.
    keepOffline() {
      if (this.offline || !window.isSecureContext || !('serviceWorker' in navigator)) return;
      this.offline = navigator.serviceWorker.register('sw.js').then((registration) => {
        const takeOver = () => registration.waiting?.postMessage('take over');
        registration.addEventListener('updatefound', () => {
          const worker = registration.installing;
          worker?.addEventListener('statechange', () => {
            if (worker.state === 'installed') takeOver();
          });
        });
        takeOver();
      }, () => {});  // the page plays as well without it
    }

    loadProblem(error) {
      this.wasm = null;
      if (location.protocol === 'file:') {
        return 'The page must come from a web server: serve its folder, for example with ' +
          '"python3 -m http.server", and open it from there.';
      }
      return 'The demo could not start: ' + error;
    }

    listen() {
      window.addEventListener('keydown', (e) => this.key(e));
      document.addEventListener('visibilitychange', () =>
        this.push({ type: document.hidden ? EVENT_HIDDEN : EVENT_VISIBLE }));
      // A touch screen's keys: a tap anywhere on the stage is the demo's key (or goes on,
      // when paused), a swipe left or right seeks as PageDown and PageUp do, a long press is
      // Pause. The stage's own controls and panels keep their touches.
      frantGestures(this.stage, {
        ignore: (target) => target instanceof Element &&
          target.closest('button, a, summary, .panel') !== null,
        tap: () => {
          if (!this.paused) {
            this.touchKey(' ');
            return;
          }
          this.paused = false;  // a second tap, before the demo goes on, is a key
          this.touchKey('Pause');
        },
        swipe: (way) => this.touchKey(way === 'left' ? 'PageDown' : 'PageUp'),
        hold: () => this.touchKey('Pause'),
      });
      this.stage.addEventListener('pointerdown', (e) => {
        this.lastPointer = e.pointerType;
        if (e.pointerType !== 'mouse') this.useTouch();
      }, true);
      // A mouse's double-click; a double tap is two keys, full screen having its button.
      this.canvas.addEventListener('dblclick', () => {
        if (this.lastPointer === 'mouse') this.toggleFullscreen();
      });
      for (const button of [$('fullscreen'), $('corner-fullscreen')]) {
        button.addEventListener('click', (e) => {
          this.toggleFullscreen();
          // Clicked or tapped, the button gives the keys back to the demo; reached with the
          // keyboard, it keeps them for the next press.
          if (e.detail > 0) e.currentTarget.blur();
        });
      }
      $('options').addEventListener('click', (e) => {
        if (e.detail > 0 && e.target instanceof HTMLElement) e.target.closest('summary')?.blur();
      });
      $('again').addEventListener('click', () => this.start());
      $('copy').addEventListener('click', () => {
        navigator.clipboard?.writeText($('replay-command').textContent).catch(() => {});
      });
      document.addEventListener('fullscreenchange', () => {
        const label = document.fullscreenElement ? 'Leave full screen' : 'Full screen';
        $('fullscreen').textContent = label;
        $('corner-fullscreen').setAttribute('aria-label', label);
      });
    }

    touchKey(key) {
      this.push({ type: EVENT_KEY, key, info: 0 });
    }

    // The hints in a touch screen's words, and its own full screen button on the stage.
    useTouch() {
      if (this.touchScreen) return;
      this.touchScreen = true;
      document.body.classList.add('touch');
      $('keys').textContent = 'tap: next, swipe: seek, hold: pause';
      $('paused').textContent = 'Paused. Tap to go on.';
    }

    key(e) {
      // Tab and Shift+Tab move the focus among the page's controls, and only that.
      if (!this.playing || e.isComposing || e.key === 'Tab') return;
      // A focused control takes its own keys.
      const target = e.target;
      if (target instanceof HTMLElement && target.closest('button, a, summary, details') &&
          (e.key === ' ' || e.key === 'Enter')) return;
      const altGraph = e.getModifierState && e.getModifierState('AltGraph');
      const alt = e.altKey && !altGraph;
      const ctrl = e.ctrlKey && !altGraph;
      if (ctrl || e.metaKey) return;  // the browser's shortcuts
      // Full screen needs the key's own event: requested later, browsers may refuse it.
      // The demo never sees these keys (src/platform/PageKeys.cpp).
      if (!e.repeat && (e.key === 'F11' || (alt && e.key === 'Enter'))) {
        e.preventDefault();
        this.toggleFullscreen();
        return;
      }
      if (!BROWSER_KEYS.has(e.key) && (!alt || e.key === 'Enter')) e.preventDefault();
      this.push({ type: EVENT_KEY, key: e.key, info: (alt ? 1 : 0) | (e.repeat ? 256 : 0) });
    }

    push(event) {
      if (!this.playing) return;
      this.events.push(event);
      this.wake();
    }

    // The module's calls.

    nextEvent() {
      return this.events.shift() || null;
    }

    query() {
      return location.search;
    }

    wait(ms) {
      const now = performance.now();
      this.stats.busyMs += now - this.awakeSince;
      return new Promise((resolve) => {
        this.pending = resolve;
        if (ms <= 0 || this.events.length > 0) {
          this.wake();
        } else if (ms !== Infinity) {
          this.due = now + ms;
          this.sleep();
        }
      });
    }

    // The demo goes on from the timer itself: each task woken costs the page dearly on a
    // slow device, and the demo waits about once a refresh. The HTML standard lets a
    // browser hold timers set inside timers five deep to 4 ms, so a shorter wait that deep
    // sets its timer from a message task, which nests nothing.
    sleep() {
      const ms = Math.max(Math.ceil(this.due - performance.now()), 0);
      if (ms < 4 && this.nesting >= 4) {
        this.post('sleep');
        return;
      }
      const nesting = this.nesting + 1;
      this.timer = setTimeout(() => {
        this.timer = null;
        this.nesting = nesting;
        this.resume();
      }, ms);
    }

    // An event, or a wait of no time: the demo goes on from a message task, which timers
    // do not clamp.
    wake() {
      if (!this.pending || this.posted === 'resume') return;
      clearTimeout(this.timer);
      this.timer = null;
      this.post('resume');
    }

    post(what) {
      this.posted = what;
      this.token += 1;
      this.channel.port2.postMessage(this.token);
    }

    message(token) {
      if (token !== this.token) return;  // overtaken by a later one
      const what = this.posted;
      this.posted = null;
      this.nesting = 0;
      if (what === 'resume') {
        this.resume();
      } else if (what === 'sleep' && this.pending) {
        this.sleep();
      }
    }

    resume() {
      const resolve = this.pending;
      this.pending = null;
      this.awakeSince = performance.now();
      if (resolve) resolve();
    }

    frame(rgba, screen, dac, n) {
      this.picture = { rgba, screen, dac, n };
      if (!this.drawQueued) {
        this.drawQueued = true;
        requestAnimationFrame(() => this.draw());
      }
    }

    draw() {
      this.drawQueued = false;
      const picture = this.picture;
      if (!picture) return;
      const start = performance.now();
      const pixels = new Uint8ClampedArray(picture.rgba.buffer, picture.rgba.byteOffset,
        WIDTH * HEIGHT * 4);
      this.context.putImageData(new ImageData(pixels, WIDTH, HEIGHT), 0, 0);
      const now = performance.now();
      if (this.stats.titleShownMs === null) {
        this.stats.titleShownMs = now;
        $('loading').hidden = true;
      }
      if (!this.pending) this.stats.busyMs += now - start;  // else counted as the demo's
    }

    shown(n, lateMs) {
      const s = this.stats;
      const now = performance.now();
      if (s.first < 0) {
        s.first = n;
        s.firstMs = now;
      }
      s.last = n;
      s.lastMs = now;
      s.heldAtLast = s.heldMs;
      s.shown += 1;
      s.lateSum += lateMs;
      s.lateMax = Math.max(s.lateMax, lateMs);
      if (lateMs > REFRESH_MS) s.lateCount += 1;  // shown after the next one was due
      if (this.hook) {
        this.hook.refresh = n;
        const holdAt = this.hook.holdAt;
        if (holdAt && holdAt.length > 0 && n >= holdAt[0]) {
          holdAt.shift();
          this.events.push({ type: EVENT_HOLD });
        }
      }
    }

    // Only a refresh that the page fell too far behind to show; a seek's are not drawn.
    dropped(n) {
      this.stats.dropped += 1;
      if (this.hook) this.hook.dropped.push(n);
    }

    held(on, byPauseKey) {
      const now = performance.now();
      if (on) {
        this.stats.heldSince = now;
      } else {
        this.stats.heldMs += now - this.stats.heldSince;
      }
      this.paused = Boolean(on && byPauseKey);
      $('paused').hidden = !byPauseKey;
      if (this.hook) this.hook.held = Boolean(on);
      document.title = document.title.replace(/ \(paused\)$/, '') + (on ? ' (paused)' : '');
    }

    mode(graphics) {
      if (!graphics) {
        this.context.fillStyle = '#000';
        this.context.fillRect(0, 0, WIDTH, HEIGHT);
        this.picture = null;
      }
    }

    scene(name) {
      document.title = name ? 'frant \u2014 ' + name : 'frant';
      $('live').textContent = name ? (SCENES[name] || name) : '';
    }

    scale(n) {
      this.scaleLimit = n;
      this.layout();
    }

    toggleFullscreen() {
      if (document.fullscreenElement) {
        document.exitFullscreen().catch(() => {});
      } else if (this.stage.requestFullscreen) {
        this.stage.requestFullscreen().catch(() => {});
      }
    }

    ended(code, replay) {
      this.finish();
      $('end-text').textContent = 'The demo is over.';
      $('figures').textContent = this.benchmark ? this.fastFigures() : this.figures();
      this.offerReplay(replay);
      $('end').hidden = false;
      $('live').textContent = 'The demo is over.';
      $('again').focus();
      if (this.hook) this.hook.ended = code;
    }

    error(message) {
      this.finish();
      $('problem-text').textContent = message;
      $('problem').hidden = false;
      if (this.hook) this.hook.ended = 'error: ' + message;
    }

    // The fast mode's report, a row a scene: the figures that mean something when it plays
    // as fast as it computes. Its time includes the browser's turns, so a single refresh's
    // worst is the browser's as much as the demo's, and is left out.
    report(json) {
      const report = JSON.parse(json);
      this.benchmark = report;
      const table = $('report');
      table.replaceChildren();
      table.createCaption().textContent = 'As fast as it computes: each scene\'s time against ' +
        'its display time, and each refresh on average against the 1/70 s the display gives ' +
        `it; at most ${report.peak_rss_mb.toFixed(1)} MB of memory.`;
      const cell = (row, text, header) => {
        const c = document.createElement(header ? 'th' : 'td');
        if (header) c.scope = header;
        c.textContent = text;
        row.append(c);
      };
      const head = table.createTHead().insertRow();
      for (const title of ['scene', 'refreshes', 'display (s)', 'computed in (s)',
        'per refresh (%)', '\u00d7 real time']) {
        cell(head, title, 'col');
      }
      const body = table.createTBody();
      for (const scene of report.scenes) {
        const row = body.insertRow();
        if (scene.scene === 'total') row.className = 'total';
        cell(row, scene.scene, 'row');
        cell(row, String(scene.refreshes));
        cell(row, scene.display_s.toFixed(2));
        cell(row, scene.compute_s.toFixed(3));
        cell(row, (100 * scene.mean_frame).toFixed(1));
        cell(row, scene.x_realtime.toFixed(1));
      }
      table.hidden = false;
      if (this.hook) this.hook.report = report;
    }

    testHook() {
      return this.hook !== null;
    }

    logLine(line) {
      this.hook.log.push(line);
    }

    logHeader(line) {
      this.hook.log[0] = line;
    }

    // The page's own.

    finish() {
      this.playing = false;
      this.paused = false;
      $('loading').hidden = true;
      this.events = [];
      clearTimeout(this.timer);
      this.posted = null;  // nor a message in flight
      document.title = 'frant';
      $('paused').hidden = true;
      this.context.fillStyle = '#000';
      this.context.fillRect(0, 0, WIDTH, HEIGHT);
    }

    // The session's options, as an address that plays it again and as the native program's
    // command line (each value quoted for a POSIX shell where it needs it).
    offerReplay(replay) {
      const options = [['seed', replay.seed], ['keys', replay.keys], ['from', replay.from],
        ['to', replay.to]].filter(([, value]) => value);
      // Form encoding, ',' and ':' left readable: the address reads them as they are.
      const encode = (value) => encodeURIComponent(value).replace(/%2C/g, ',').replace(/%3A/g, ':');
      const query = options.map(([name, value]) => `${name}=${encode(value)}`)
        .concat(replay.loop ? ['loop=1'] : []).join('&');
      const quote = (value) => (/^[A-Za-z0-9_.,:+=\/-]+$/.test(value) ? value
        : `'${value.replace(/'/g, "'\\''")}'`);
      const command = ['frant'].concat(...options.map(([name, value]) => [`--${name}`, quote(value)]))
        .concat(replay.loop ? ['--loop'] : []).join(' ');
      $('replay-link').href = '?' + query;
      $('replay-command').textContent = command;
      $('replay').hidden = false;
      if (this.hook) this.hook.replay = { query, command };
    }

    // Refreshes shown against the wall clock, held time left out.
    figures() {
      const s = this.stats;
      if (s.shown < 2) return '';
      const wallS = (s.lastMs - s.firstMs - s.heldAtLast) / 1000;
      const displayS = (s.last - s.first) / 70;
      return `${s.shown} refreshes shown over ${wallS.toFixed(2)} s of wall clock for ` +
        `${displayS.toFixed(2)} s of display time; ${s.dropped} dropped; on average ` +
        `${(s.lateSum / s.shown).toFixed(2)} ms after their time, at most ${s.lateMax.toFixed(2)} ms.`;
    }

    // As fast as it computes, nothing is late or dropped: only the speed means something.
    fastFigures() {
      const total = this.benchmark.scenes.find((s) => s.scene === 'total');
      return `${total.refreshes} refreshes computed in ${total.compute_s.toFixed(2)} s for ` +
        `${total.display_s.toFixed(2)} s of display time: ${total.x_realtime.toFixed(1)} times ` +
        'as fast as real time.';
    }

    snapshot() {
      const p = this.picture;
      if (!p) return null;
      return { drawnAt: p.n, screen: Array.from(p.screen), dac: Array.from(p.dac) };
    }

    // The largest 4:3 box that fits the stage, on whole device pixels, so that the
    // nearest-neighbour scaling blends nothing at its edges. The browser keeps lengths in
    // 1/64ths of a CSS pixel: at a fractional ratio (1.5, 2.625) only some numbers of device
    // pixels are such a length exactly, so every size and offset is a multiple of the
    // smallest of them.
    layout() {
      const ratio = window.devicePixelRatio || 1;
      const step = exactStep(ratio);
      const box = this.stage.getBoundingClientRect();
      const room = { width: Math.floor(box.width * ratio), height: Math.floor(box.height * ratio) };
      let quarter = Math.min(Math.floor(room.width / 4), Math.floor(room.height / 3));
      if (this.scaleLimit > 0) quarter = Math.min(quarter, Math.round(WIDTH * this.scaleLimit * ratio) / 4);
      quarter = Math.max(Math.floor(quarter / step) * step, step);
      const [width, height] = [4 * quarter, 3 * quarter];
      const offset = (free) => Math.max(Math.floor(free / 2 / step) * step, 0) / ratio;
      Object.assign(this.canvas.style, {
        width: `${width / ratio}px`,
        height: `${height / ratio}px`,
        left: `${offset(room.width - width)}px`,
        top: `${offset(room.height - height)}px`,
      });
    }
  }

  // The fewest device pixels that are a whole number of 1/64ths of a CSS pixel; 1 where
  // none up to 64 is (a ratio such as a zoom's 1.1 is not exactly one in binary).
  function exactStep(ratio) {
    for (let step = 1; step <= 64; ++step) {
      const units = (step * 64) / ratio;
      if (Math.abs(units - Math.round(units)) < 1e-3) return step;
    }
    return 1;
  }

  const page = new Page();
  window.frantPage = page;
  page.start();
})();
