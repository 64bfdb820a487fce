// The page's service worker: it keeps the page's files, so that the page plays with no
// network after its first visit, and can be added to a home screen. The build fills in the
// files below, each with its SHA-256 (cmake/PageWorker.mjs), and names the cache after them
// all and this text: a new build is a new worker, which fetches the new files into a cache
// of its own and takes over once the pages it would serve have all they need; then the old
// cache goes. A file that is not the one the build made (a server half-way through an
// update) fails its integrity check, and the old worker and its cache stay as they were.
'use strict';

const FILES = [];  // the build's: { url, integrity }
const VERSION = 'unbuilt';
const CACHE = `frant-${VERSION}`;
const PAGE = new URL('./', self.registration.scope);

self.addEventListener('install', (event) => {
  // Past the browser's HTTP cache, which may still hold the files of the build before. All
  // of them or none: a cache that failed is not left behind.
  event.waitUntil(caches.open(CACHE)
    .then((cache) => cache.addAll(FILES.map(({ url, integrity }) =>
      new Request(url, { cache: 'no-cache', integrity }))))
    .catch(async (error) => {
      await caches.delete(CACHE);
      throw error;
    }));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys().then((names) => Promise.all(names
    .filter((name) => name.startsWith('frant-') && name !== CACHE)
    .map((name) => caches.delete(name)))));
});

// A page that has all of its files asks a waiting worker to take over (web/page.js).
self.addEventListener('message', (event) => {
  if (event.data === 'take over') self.skipWaiting();
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  // The page, whatever its options: the address's query is for page.js to read.
  const page = request.mode === 'navigate' && url.origin === PAGE.origin &&
    (url.pathname === PAGE.pathname || url.pathname === `${PAGE.pathname}index.html`);
  event.respondWith(caches.open(CACHE)
    .then((cache) => cache.match(page ? PAGE.href : request))
    .then((kept) => kept || fetch(request)));
});
