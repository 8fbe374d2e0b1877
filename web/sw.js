// The offline cache of the web build. Each build has its own cache, named after a hash of its files,
// filled whole at install. A new build waits until no page of the old one is open (no skipWaiting), so
// the two never run side by side on the same saves, and only then drops the old cache: a save made by
// the new build is never read by the old one.
const BUILD = '@ZODIRID_BUILD_ID@';
const CACHE = 'zodirid-' + BUILD;
const FILES = [@ZODIRID_FILES@];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES.map((f) => new Request(f, { cache: 'reload' })))));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys().then((names) => Promise.all(
    names.filter((n) => n.startsWith('zodirid-') && n !== CACHE).map((n) => caches.delete(n)))));
});

self.addEventListener('fetch', (event) => {
  const url = new URL(event.request.url);
  // Only this build's own files; the time check and anything of another origin go to the network.
  if (event.request.method !== 'GET' || url.origin !== self.location.origin || url.pathname.endsWith('/online.txt')) return;
  event.respondWith(caches.open(CACHE).then((cache) =>
    cache.match(event.request, { ignoreSearch: true }).then((hit) => hit || fetch(event.request))));
});
