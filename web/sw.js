// The offline copy: every file of the build is cached at install, and then served from the
// cache first, so the game starts without a network. A new build (a new precache.json) makes
// a new cache and drops the old ones.
'use strict';
var PREFIX = 'fistline-';

self.addEventListener('install', function (event) {
  event.waitUntil(
    fetch('precache.json', { cache: 'no-store' })
      .then(function (response) { return response.json(); })
      .then(function (list) {
        return caches.open(PREFIX + list.version).then(function (cache) {
          return cache.addAll(list.files.map(function (f) { return new Request(f, { cache: 'reload' }); }));
        });
      })
      .then(function () { return self.skipWaiting(); }));
});

self.addEventListener('activate', function (event) {
  event.waitUntil(
    fetch('precache.json', { cache: 'no-store' })
      .then(function (response) { return response.json(); })
      .then(function (list) {
        return caches.keys().then(function (keys) {
          return Promise.all(keys.filter(function (k) { return k.indexOf(PREFIX) === 0 && k !== PREFIX + list.version; })
            .map(function (k) { return caches.delete(k); }));
        });
      }, function () { /* offline: keep what there is */ })
      .then(function () { return self.clients.claim(); }));
});

self.addEventListener('fetch', function (event) {
  if (event.request.method !== 'GET') return;
  var url = new URL(event.request.url);
  if (url.origin !== self.location.origin) return;
  // The page with any query string is the one cached page.
  var key = url.pathname.endsWith('/') || url.pathname.endsWith('/index.html') ? new URL('index.html', self.registration.scope).href : event.request;
  event.respondWith(
    caches.match(key, { ignoreSearch: true }).then(function (hit) {
      return hit || fetch(event.request);
    }));
});
