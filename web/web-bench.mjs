// The browser build's speed and size, as rows with targets (make web-bench): the download
// compressed, the first interactive frame after navigation (first visit and from the offline
// copy), and the steady fight frame at 720x1280 on chromium's software WebGL.
//   node web/web-bench.mjs BUILD_DIR [--screenshot FILE]   (FILE: a phone-sized picture of a fight)
import { createRequire } from 'node:module';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';

const buildDir = path.resolve(process.argv[2] || 'build-web');
const cache = process.env.FL_WEB_CACHE ||
  path.join(process.env.XDG_CACHE_HOME || path.join(os.homedir(), '.cache'), 'fistline-web');
const require = createRequire(path.join(cache, 'node', 'package.json'));
const puppeteer = require('puppeteer-core');
const chromium = process.env.CHROMIUM || spawnSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).stdout.trim();

const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.json': 'application/json',
  '.webmanifest': 'application/manifest+json', '.png': 'image/png' };
const server = http.createServer((req, res) => {
  const rel = path.normalize(decodeURIComponent(new URL(req.url, 'http://x').pathname)).replace(/^([/\\])+/, '') || 'index.html';
  const file = path.join(buildDir, rel);
  if (!file.startsWith(buildDir + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
    res.writeHead(404); res.end(); return;
  }
  res.writeHead(200, { 'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream' });
  fs.createReadStream(file).pipe(res);
});
await new Promise((r) => server.listen(0, '127.0.0.1', r));
const base = `http://127.0.0.1:${server.address().port}/`;

const rows = [];
const row = (name, value, unit, target, ok) => rows.push({ name, value, unit, target, ok });

// Size: every file the service worker keeps, gzip-compressed as a static host would send it.
const files = ['index.html', 'manifest.webmanifest', 'fistline.js', 'fistline.wasm', 'fistline.data',
  'icons/icon-192.png', 'icons/icon-512.png', 'sw.js'];
let total = 0;
for (const f of files) {
  total += zlib.gzipSync(fs.readFileSync(path.join(buildDir, f)), { level: 9 }).length;
}
row('download, gzip-compressed', (total / 1e6).toFixed(2), 'MB', '<= 3', total <= 3e6);

const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'fistline-web-bench-'));
const flags = ['--headless=new', '--disable-gpu', '--enable-unsafe-swiftshader', '--use-angle=swiftshader',
  '--disable-quic', '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync'];
if (process.getuid?.() === 0) flags.push('--no-sandbox');
const browser = await puppeteer.launch({ executablePath: chromium, userDataDir: profile, args: flags, headless: 'new',
  defaultViewport: { width: 360, height: 640, deviceScaleFactor: 2, isMobile: true, hasTouch: true } });
const status = (page) => page.evaluate(() => { try { return JSON.parse(document.getElementById('status').textContent); } catch (e) { return {}; } });
async function waitFor(page, test, seconds) {
  const end = Date.now() + seconds * 1000;
  while (Date.now() < end) {
    const s = await status(page);
    if (test(s)) return s;
    await new Promise((r) => setTimeout(r, 100));
  }
  return null;
}
const median = (xs) => { const s = [...xs].sort((a, b) => a - b); return s.length ? s[Math.floor(s.length / 2)] : NaN; };
try {
  const page = await browser.newPage();
  await page.goto(`${base}index.html?autoplay&seed=1`);
  const cold = await waitFor(page, (s) => s.interactiveMs > 0, 60);
  row('first interactive frame, first visit', cold ? Math.round(cold.interactiveMs) : 'none', 'ms', '<= 1500',
    cold && cold.interactiveMs <= 1500);
  await page.evaluate(() => navigator.serviceWorker.ready);
  await page.reload();
  const warm = await waitFor(page, (s) => s.interactiveMs > 0, 60);
  row('first interactive frame, offline copy', warm ? Math.round(warm.interactiveMs) : 'none', 'ms', '<= 1500',
    warm && warm.interactiveMs <= 1500);
  const screen = await page.evaluate(() => [document.getElementById('canvas').width, document.getElementById('canvas').height]);
  // The fight: ten status lines while a level runs.
  await waitFor(page, (s) => s.playing, 60);
  await new Promise((r) => setTimeout(r, 3000));
  const fps = [], ms = [];
  while (fps.length < 10) {
    await new Promise((r) => setTimeout(r, 1000));
    const s = await status(page);
    if (s.playing) { fps.push(s.fps); ms.push(s.frameMs); }
  }
  row(`fight frames per second, ${screen[0]}x${screen[1]}, software WebGL`, median(fps).toFixed(1), 'fps', 'report', true);
  row(`fight frame on the page's thread, ${screen[0]}x${screen[1]}`, median(ms).toFixed(2), 'ms', 'report', true);
  const shotAt = process.argv.indexOf('--screenshot');
  if (shotAt > 0) {
    const phone = await browser.newPage();
    await phone.setViewport({ width: 390, height: 844, deviceScaleFactor: 1, isMobile: true, hasTouch: true });
    await phone.goto(`${base}index.html?autoplay&seed=1&fixed-step`);
    await waitFor(phone, (s) => s.playing && s.frames > 900, 120);
    await phone.screenshot({ path: process.argv[shotAt + 1], type: 'png' });
  }
} finally {
  await browser.close();
  server.close();
  fs.rmSync(profile, { recursive: true, force: true });
}
console.log('| measure | value | unit | target | ok |');
console.log('|---|---|---|---|---|');
for (const r of rows) console.log(`| ${r.name} | ${r.value} | ${r.unit} | ${r.target} | ${r.ok ? 'yes' : 'NO'} |`);
process.exit(rows.every((r) => r.ok) ? 0 : 1);
