// The page's service worker: keeps one build of the page's files, so that the page starts and
// plays with no network. make_sw.js writes the build's name (a hash of all its files) and each
// file's SHA-256 into this file; a new build is thus a new worker, which the browser installs
// beside the old one.
//
// Installing fetches every file of the build, checks each against its hash and keeps them in a
// cache of the build's own; a file that does not match (a server halfway through an update, a
// proxy's stale copy) fails the install, which the browser tries again at a later visit. So a
// cache holds one build's files, all of them, or is not used. Once active, the worker answers
// the page's files from its cache alone, and removes the caches of the builds before it.
'use strict';

const BUILD = '@BUILD@';
const FILES = @FILES@;

// Caches are shared by every page of the origin: the name holds the scope, so that two copies
// of the page in different folders keep their own.
const PREFIX = 'tanvek ' + self.registration.scope + ' ';
const CACHE = PREFIX + BUILD;

function hex(buffer) {
  return Array.from(new Uint8Array(buffer), (b) => b.toString(16).padStart(2, '0')).join('');
}

async function fetchChecked(name) {
  // Past the browser's HTTP cache, which may hold a file of another build.
  const response = await fetch(new Request(name, {cache: 'no-cache'}));
  if (!response.ok) throw new Error(`${name}: HTTP ${response.status}`);
  const body = await response.arrayBuffer();
  const digest = hex(await crypto.subtle.digest('SHA-256', body));
  if (digest !== FILES[name]) throw new Error(`${name}: not the file of build ${BUILD}`);
  return new Response(body, {headers: response.headers});
}

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const names = Object.keys(FILES);
    const responses = await Promise.all(names.map(fetchChecked));
    const cache = await caches.open(CACHE);
    await Promise.all(names.map((name, i) => cache.put(name, responses[i])));
  })().catch(async (error) => {
    await caches.delete(CACHE);
    throw error;
  }));
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name.startsWith(PREFIX) && name !== CACHE) await caches.delete(name);
    }
    await self.clients.claim();
  })());
});

// A page that has all its files takes the waiting worker at once (page.js): its game runs from
// memory, and its next load is all of the new build.
self.addEventListener('message', (event) => {
  if (event.data === 'take over') self.skipWaiting();
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  const scope = new URL(self.registration.scope);
  if (url.origin !== scope.origin || !url.pathname.startsWith(scope.pathname)) return;
  let name = decodeURIComponent(url.pathname.slice(scope.pathname.length));
  if (name === '') name = 'index.html';
  if (!Object.prototype.hasOwnProperty.call(FILES, name)) return;
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    const kept = await cache.match(name);
    return kept || fetch(request);
  })());
});
