// The offline copy: every file of the build is cached at install and then served from the
// cache first, so the game starts without a network. The build writes its file list and a
// version from their contents into this file (web/make-precache), so a new build is a new
// service worker, which makes a new cache and drops the old ones.
'use strict';
var PRECACHE = /* filled in by the build */ { version: 'unbuilt', files: [] };
var CACHE = 'fistline-' + PRECACHE.version;

self.addEventListener('install', function (event) {
  event.waitUntil(
    caches.open(CACHE)
      .then(function (cache) {
        return cache.addAll(PRECACHE.files.map(function (f) { return new Request(f, { cache: 'reload' }); }));
      })
      .then(function () { return self.skipWaiting(); }));
});

self.addEventListener('activate', function (event) {
  event.waitUntil(
    caches.keys()
      .then(function (keys) {
        return Promise.all(keys.filter(function (k) { return k.indexOf('fistline-') === 0 && k !== CACHE; })
          .map(function (k) { return caches.delete(k); }));
      })
      .then(function () { return self.clients.claim(); }));
});

self.addEventListener('fetch', function (event) {
  if (event.request.method !== 'GET') return;
  var url = new URL(event.request.url);
  if (url.origin !== self.location.origin) return;
  // The page, with any query string, is the one cached page.
  var page = url.pathname.endsWith('/') || url.pathname.endsWith('/index.html');
  var key = page ? new URL('index.html', self.registration.scope).href : event.request;
  event.respondWith(
    caches.open(CACHE)
      .then(function (cache) { return cache.match(key, { ignoreSearch: page }); })
      .then(function (hit) { return hit || fetch(event.request); }));
});
