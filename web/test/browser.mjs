// What the browser tests share: Debian's chromium, headless, driven by puppeteer-core, and
// a static server of the built page on the loopback.
//
// FRANT_PAGE_DIR: the built page (default build/wasm/web).

import { accessSync, constants, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { delimiter, dirname, extname, join, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';

export const repo = resolve(dirname(fileURLToPath(import.meta.url)), '..', '..');
export const pageDir = resolve(process.env.FRANT_PAGE_DIR || join(repo, 'build', 'wasm', 'web'));

// The browser Debian's chromium package puts on PATH.
function findChromium() {
  for (const dir of (process.env.PATH || '').split(delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      const path = join(dir, name);
      try {
        accessSync(path, constants.X_OK);
        return path;
      } catch { /* not here */ }
    }
  }
  throw new Error('no chromium on PATH (apt-get install chromium)');
}

// A static server of the page's folder, on the loopback only; holdWasm, when given, is
// awaited before the module is sent, and rewrite(name, body) gives the body sent for a file.
export function serve(root, { holdWasm, rewrite } = {}) {
  const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css',
    '.wasm': 'application/wasm', '.webmanifest': 'application/manifest+json', '.png': 'image/png' };
  const server = createServer(async (request, response) => {
    const path = resolve(root, '.' + decodeURIComponent(new URL(request.url, 'http://x').pathname));
    const file = path.endsWith(sep) || path === root ? join(path, 'index.html') : path;
    if (!file.startsWith(root + sep)) {
      response.writeHead(403).end();
      return;
    }
    if (holdWasm && file === join(root, 'frant.wasm')) await holdWasm();
    try {
      const body = rewrite ? rewrite(file.slice(root.length + 1), readFileSync(file)) : readFileSync(file);
      response.writeHead(200, { 'Content-Type': types[extname(file)] || 'application/octet-stream' });
      response.end(body);
    } catch {
      response.writeHead(404).end();
    }
  });
  return new Promise((done) => server.listen(0, '127.0.0.1', () => done(server)));
}

// The page served and a browser with a profile of its own; close() ends both.
export async function openBrowser() {
  const server = await serve(pageDir);
  const origin = `http://127.0.0.1:${server.address().port}/`;
  const profile = mkdtempSync(join(tmpdir(), 'frant-chromium-'));
  const args = ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`];
  if (process.getuid?.() === 0) args.push('--no-sandbox');  // root has no sandbox to drop into
  let browser;
  try {
    browser = await puppeteer.launch({ executablePath: findChromium(), headless: true, args,
      defaultViewport: { width: 1000, height: 800, deviceScaleFactor: 1 } });
  } catch (e) {
    server.close();
    rmSync(profile, { recursive: true, force: true });
    throw e;
  }
  return {
    browser, origin, profile,
    async close() {
      await browser.close();
      server.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}
