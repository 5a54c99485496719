// The browser test of the web build (make web-test): serves build-web/ on 127.0.0.1, plays the
// seeded autoplay in headless chromium through the DevTools protocol, and checks the status
// line, that the save survives a restart of the browser on the same profile, touch input,
// visibility as focus, and that the game starts offline from the service worker's copy.
//   node web/web-test.mjs BUILD_DIR [--seconds N] [--screenshot FILE]
import { createRequire } from 'node:module';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';

const args = process.argv.slice(2);
const buildDir = path.resolve(args[0] || 'build-web');
const option = (name, fallback) => {
  const i = args.indexOf(name);
  return i >= 0 && i + 1 < args.length ? args[i + 1] : fallback;
};
const seconds = Number(option('--seconds', '120'));
const screenshot = option('--screenshot', path.join(buildDir, 'web-test.png'));
const cache = process.env.FL_WEB_CACHE ||
  path.join(process.env.XDG_CACHE_HOME || path.join(os.homedir(), '.cache'), 'fistline-web');
const require = createRequire(path.join(cache, 'node', 'package.json'));
const puppeteer = require('puppeteer-core');

function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
    const found = spawnSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).stdout.trim();
    if (found) return found;
  }
  throw new Error('no chromium on PATH (set CHROMIUM)');
}

const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.json': 'application/json',
  '.webmanifest': 'application/manifest+json', '.png': 'image/png', '.data': 'application/octet-stream' };

// A static server of the build folder; nothing outside it is served.
function serve(port) {
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://127.0.0.1');
    const rel = path.normalize(decodeURIComponent(url.pathname)).replace(/^([/\\])+/, '') || 'index.html';
    const file = path.join(buildDir, rel);
    if (!file.startsWith(buildDir + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404);
      res.end();
      return;
    }
    res.writeHead(200, { 'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream', 'Cache-Control': 'no-cache' });
    fs.createReadStream(file).pipe(res);
  });
  return new Promise((resolve) => server.listen(port, '127.0.0.1', () => resolve(server)));
}

const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'fistline-web-test-'));
const flags = ['--headless=new', '--disable-gpu', '--enable-unsafe-swiftshader', '--use-angle=swiftshader',
  '--disable-quic', '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync',
  '--autoplay-policy=no-user-gesture-required'];
// Chromium refuses to start as root with its sandbox on; other users keep it.
if (process.getuid?.() === 0) flags.push('--no-sandbox');

async function launch() {
  return puppeteer.launch({ executablePath: findChromium(), userDataDir: profile, args: flags, headless: 'new',
    defaultViewport: { width: 360, height: 640, deviceScaleFactor: 1, isMobile: true, hasTouch: true } });
}

async function status(page) {
  return page.evaluate(() => {
    try { return JSON.parse(document.getElementById('status').textContent); } catch (e) { return {}; }
  });
}

async function waitFor(page, what, test, timeoutSeconds) {
  const end = Date.now() + timeoutSeconds * 1000;
  let last = {};
  while (Date.now() < end) {
    last = await status(page);
    if (test(last)) return last;
    await new Promise((r) => setTimeout(r, 500));
  }
  throw new Error(`timed out waiting for ${what}; last status ${JSON.stringify(last)}`);
}

let passed = 0, failed = 0;
function check(name, ok, detail) {
  console.log(`${ok ? 'PASS' : 'FAIL'} ${name}${detail ? ': ' + detail : ''}`);
  if (ok) ++passed; else ++failed;
}

let server = await serve(0);
const port = server.address().port;
const base = `http://127.0.0.1:${port}/`;
let browser;
try {
  // 1. The seeded autoplay, in full.
  browser = await launch();
  let page = await browser.newPage();
  page.on('console', (m) => { if (m.type() === 'error') console.log('page: ' + m.text()); });
  const start = Date.now();
  await page.goto(`${base}index.html?autoplay&seed=1&seconds=${seconds}&fixed-step`);
  const first = await waitFor(page, 'the first frame', (s) => s.frames > 0, 60);
  check('status line is one JSON object with the five fields',
    ['frames', 'levelsEnded', 'levelsWon', 'savedLevel', 'money'].every((k) => typeof first[k] === 'number'),
    JSON.stringify(first));
  const done = await waitFor(page, 'the end of the autoplay', (s) => s.done, seconds * 20 + 120);
  const wall = (Date.now() - start) / 1000;
  await page.waitForFunction(() => navigator.serviceWorker && navigator.serviceWorker.controller !== null ||
    navigator.serviceWorker.ready, { timeout: 30000 });
  // The last save's copy into the database lands within a status update or two.
  const kept = await waitFor(page, 'the last save kept', (s) => s.savedLevel === s.levelsWon, 10).catch(() => done);
  check(`autoplay ran ${seconds} s of game`, done.frames >= seconds * 60, `${done.frames} frames in ${wall.toFixed(1)} s`);
  check('levels ended and were won', done.levelsEnded >= 1 && done.levelsWon >= 1, JSON.stringify(done));
  check('the saved level is the levels won', kept.savedLevel === kept.levelsWon && kept.savedLevel > 0, JSON.stringify(kept));
  check('money was earned', kept.money > 0, String(kept.money));
  const shot = await page.screenshot({ type: 'png' });
  fs.writeFileSync(screenshot, shot);
  console.log(`screenshot: ${screenshot}`);

  // Visibility as focus: the page hidden makes the game unfocused, shown again focused.
  await page.evaluate(() => {
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => true });
    Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => 'hidden' });
    document.dispatchEvent(new Event('visibilitychange'));
  });
  const hidden = await waitFor(page, 'the hidden page unfocused', (s) => s.focused === false, 10).catch(() => ({}));
  check('a hidden page is not focused', hidden.focused === false, JSON.stringify(hidden));
  await page.evaluate(() => {
    delete document.hidden;
    delete document.visibilityState;
    document.dispatchEvent(new Event('visibilitychange'));
  });
  const shown = await waitFor(page, 'the shown page focused', (s) => s.focused === true, 10).catch(() => ({}));
  check('a shown page is focused again', shown.focused === true, JSON.stringify(shown));
  await browser.close();
  browser = null;

  // 2. The same profile again: the save is kept, and a touch starts a level.
  browser = await launch();
  page = await browser.newPage();
  await page.goto(`${base}index.html?seed=2`);
  const again = await waitFor(page, 'the game on the same profile', (s) => s.frames > 30, 60);
  check('the saved level survived the restart', again.savedLevel === kept.savedLevel,
    `before ${kept.savedLevel}, after ${again.savedLevel}`);
  check('the menu shows, no level runs', again.playing === false, JSON.stringify(again));
  // The start button sits at the middle of the lower screen; a few taps up the screen find it.
  let playing = false;
  for (const y of [0.78, 0.74, 0.82, 0.70, 0.86, 0.66]) {
    await page.touchscreen.tap(180, Math.round(640 * y));
    await new Promise((r) => setTimeout(r, 600));
    if ((await status(page)).playing) { playing = true; break; }
  }
  check('a touch on the start button starts a level', playing);
  await browser.close();
  browser = null;

  // 3. Offline: the server is gone, the service worker's copy starts the game.
  await new Promise((r) => server.close(r));
  server = null;
  browser = await launch();
  page = await browser.newPage();
  await page.goto(`${base}index.html?seed=3`).catch((e) => console.log('offline navigation: ' + e.message));
  const offline = await waitFor(page, 'the game offline', (s) => s.frames > 30, 60).catch((e) => ({ error: e.message }));
  check('the game starts offline', offline.frames > 30, JSON.stringify(offline));
  check('offline, the save is still there', offline.savedLevel === kept.savedLevel, JSON.stringify(offline));
} catch (e) {
  check('the browser test ran', false, e.stack || String(e));
} finally {
  if (browser) await browser.close().catch(() => {});
  if (server) server.close();
  fs.rmSync(profile, { recursive: true, force: true });
}
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
