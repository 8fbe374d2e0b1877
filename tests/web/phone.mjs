// Helpers of the browser tests: the page's server, Debian's Chromium in a phone's emulation (through
// puppeteer-core, which never downloads a browser), touch gestures, and the game's save read from the
// page's file system.
import { spawn, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import zlib from 'node:zlib';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

export const ROOT = process.env.ZODIRID_ROOT || path.resolve(path.dirname(new URL(import.meta.url).pathname), '..', '..');

// The browser: $CHROMIUM, else chromium on PATH.
export function chromiumPath() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const dir of (process.env.PATH || '').split(':')) {
    for (const name of ['chromium', 'chromium-browser']) {
      const p = path.join(dir, name);
      if (fs.existsSync(p)) return p;
    }
  }
  throw new Error('No chromium on PATH (install Debian\'s chromium, or set CHROMIUM)');
}

// Starts web/serve.py on a free port of `ports`; resolves to { url, stop }.
export async function startServer(pageDir, ports = [18400, 18499]) {
  for (let attempt = 0; attempt < 20; attempt++) {
    const port = ports[0] + Math.floor(Math.random() * (ports[1] - ports[0] + 1));
    const child = spawn('python3', [path.join(ROOT, 'web', 'serve.py'), '--port', String(port), '--dir', pageDir],
      { stdio: ['ignore', 'pipe', 'pipe'], env: { ...process.env, ZODIRID_SERVE_QUIET: '1' } });
    const ok = await new Promise((resolve) => {
      let out = '';
      child.stdout.on('data', (d) => { out += d; if (out.includes('serve-web: http')) resolve(true); });
      child.on('exit', () => resolve(false));
    });
    if (ok) return { url: `http://127.0.0.1:${port}/`, stop: () => child.kill('SIGTERM') };
  }
  throw new Error('Could not start the page server');
}

// Chromium headless, with the flags that keep it off every network but loopback and give it WebGL
// without a GPU; --no-sandbox only as root (Chromium refuses to start as root with its sandbox).
export async function launch() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'zodirid-chromium-'));
  const args = ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--no-first-run', '--disable-quic',
    '--disable-default-apps', '--no-default-browser-check', `--user-data-dir=${profile}`];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({ executablePath: chromiumPath(), headless: true, args,
    userDataDir: profile, protocolTimeout: 120000 });
  const close = async () => { await browser.close(); fs.rmSync(profile, { recursive: true, force: true }); };
  return { browser, close };
}

export const PHONE = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
const UA = 'Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/156.0 Mobile Safari/537.36';

// A page in the phone's emulation, its console gathered in `log` (errors in `errors`).
export async function phonePage(browser) {
  const page = await browser.newPage();
  await page.setUserAgent(UA);
  await page.setViewport(PHONE);
  const log = [], errors = [];
  page.on('console', (m) => {
    const line = { t: Date.now(), type: m.type(), text: m.text() };
    log.push(line);
    // The browser's own line for a request that failed names the address it failed for.
    const at = /^Failed to load resource/.test(m.text()) ? m.location()?.url : '';
    if (m.type() === 'error') errors.push(at ? `${m.text()} (${at})` : m.text());
  });
  page.on('pageerror', (e) => errors.push(String(e)));
  const cdp = await page.createCDPSession();
  return { page, log, errors, cdp };
}

const touchPoint = (x, y, id = 0) => ({ x, y, id, radiusX: 4, radiusY: 4, force: 1 });

// A tap (down, a frame or two, up) at CSS pixels.
export async function tap(cdp, x, y) {
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [touchPoint(x, y)] });
  await sleep(80);
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
}

// A finger held still for `ms`.
export async function hold(cdp, x, y, ms = 900) {
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [touchPoint(x, y)] });
  await sleep(ms);
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
}

// A drag from one point to another over `steps` moves.
export async function drag(cdp, x0, y0, x1, y1, steps = 10) {
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [touchPoint(x0, y0)] });
  for (let i = 1; i <= steps; i++) {
    await sleep(30);
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove',
      touchPoints: [touchPoint(x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps)] });
  }
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
}

// Two fingers spreading apart about (x, y) from `from` to `to` CSS pixels apart.
export async function pinch(cdp, x, y, from, to, steps = 12) {
  const pts = (d) => [touchPoint(x - d / 2, y, 0), touchPoint(x + d / 2, y, 1)];
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: pts(from) });
  for (let i = 1; i <= steps; i++) {
    await sleep(40);
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: pts(from + (to - from) * i / steps) });
  }
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
}

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Waits until `test()` (in the test) is true, polling; fails with `what` after `ms`.
export async function until(test, what, ms = 60000) {
  const end = Date.now() + ms;
  for (;;) {
    const v = await test();
    if (v) return v;
    if (Date.now() > end) throw new Error(`Timed out waiting for ${what}`);
    await sleep(200);
  }
}

// The save as the game wrote it in the page's data folder, decoded from BSON (null before the first).
export async function readSave(page) {
  const bytes = await page.evaluate(() => {
    try { return Array.from(FS.readFile('/data/Saves/main_player_nss.save')); } catch (e) { return null; }
  });
  return bytes ? decodeBson(Buffer.from(bytes)) : null;
}

// A small BSON reader: documents, arrays, strings, numbers, booleans, dates, null.
export function decodeBson(buf, start = 0) {
  const end = start + buf.readInt32LE(start);
  const out = {};
  let i = start + 4;
  while (i < end - 1) {
    const type = buf[i++];
    const nameEnd = buf.indexOf(0, i);
    const name = buf.toString('utf8', i, nameEnd);
    i = nameEnd + 1;
    switch (type) {
      case 0x01: out[name] = buf.readDoubleLE(i); i += 8; break;
      case 0x02: { const n = buf.readInt32LE(i); out[name] = buf.toString('utf8', i + 4, i + 4 + n - 1); i += 4 + n; break; }
      case 0x03: case 0x04: {
        const n = buf.readInt32LE(i);
        const doc = decodeBson(buf, i);
        out[name] = type === 0x04 ? Object.values(doc) : doc;
        i += n; break;
      }
      case 0x08: out[name] = buf[i] !== 0; i += 1; break;
      case 0x09: out[name] = new Date(Number(buf.readBigInt64LE(i))); i += 8; break;
      case 0x0A: out[name] = null; break;
      case 0x10: out[name] = buf.readInt32LE(i); i += 4; break;
      case 0x12: out[name] = Number(buf.readBigInt64LE(i)); i += 8; break;
      default: throw new Error(`BSON type ${type} of ${name} not read`);
    }
  }
  return out;
}

// Every chat-log entry of the save, thread by thread, as "Thread:TechName".
export function chatLog(save) {
  const out = [];
  const convs = save?.CurrentConversationsInfo?.Conversations || {};
  for (const [who, c] of Object.entries(convs))
    for (const e of c.ChatLog || []) out.push(`${who}:${e.TechName ?? e.techName ?? JSON.stringify(e)}`);
  return out;
}

// A screenshot as pixels: { width, height, rgb(x, y) } (CSS pixels times the device pixel ratio).
export async function pixels(page) {
  const png = Buffer.from(await page.screenshot({ type: 'png' }));
  return decodePng(png);
}

// Non-interlaced 8-bit RGB or RGBA PNG, as Chromium writes them.
export function decodePng(png) {
  let i = 8, width = 0, height = 0, channels = 0;
  const idat = [];
  while (i < png.length) {
    const len = png.readUInt32BE(i), type = png.toString('ascii', i + 4, i + 8);
    const data = png.subarray(i + 8, i + 8 + len);
    if (type === 'IHDR') {
      width = data.readUInt32BE(0); height = data.readUInt32BE(4);
      if (data[8] !== 8 || data[12] !== 0) throw new Error('PNG not read: not 8-bit or interlaced');
      channels = { 2: 3, 6: 4 }[data[9]];
      if (!channels) throw new Error(`PNG colour type ${data[9]} not read`);
    } else if (type === 'IDAT') idat.push(data);
    i += 12 + len;
  }
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const stride = width * channels, out = Buffer.alloc(stride * height);
  for (let y = 0; y < height; y++) {
    const f = raw[y * (stride + 1)], row = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; x++) {
      const a = x >= channels ? out[y * stride + x - channels] : 0;
      const b = y > 0 ? out[(y - 1) * stride + x] : 0;
      const c = x >= channels && y > 0 ? out[(y - 1) * stride + x - channels] : 0;
      let v = row[x];
      if (f === 1) v += a; else if (f === 2) v += b; else if (f === 3) v += (a + b) >> 1;
      else if (f === 4) { const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c; }
      out[y * stride + x] = v & 255;
    }
  }
  return { width, height, rgb: (x, y) => { const o = y * stride + x * channels; return [out[o], out[o + 1], out[o + 2]]; } };
}

// The centre (CSS pixels) of the lowest band of rows where more than `share` of the row has `color`
// (within `tol`); null when none. Buttons of one colour are found this way, without knowing the layout.
export function findBand(img, color, { share = 0.5, tol = 6, dpr = 3, from = 0, to = 1 } = {}) {
  const near = (p) => Math.abs(p[0] - color[0]) <= tol && Math.abs(p[1] - color[1]) <= tol && Math.abs(p[2] - color[2]) <= tol;
  const bands = [];
  let start = -1, xs = 0, xe = 0;
  for (let y = Math.floor(img.height * from); y < Math.floor(img.height * to); y += 3) {
    let n = 0, first = -1, last = -1;
    for (let x = 0; x < img.width; x += 3) if (near(img.rgb(x, y))) { n++; if (first < 0) first = x; last = x; }
    const hit = n * 3 > img.width * share;
    if (hit && start < 0) { start = y; xs = first; xe = last; }
    if (!hit && start >= 0) { bands.push({ y0: start, y1: y, x0: xs, x1: xe }); start = -1; }
  }
  if (start >= 0) bands.push({ y0: start, y1: img.height, x0: xs, x1: xe });
  const tall = bands.filter((b) => b.y1 - b.y0 >= 8 * dpr);
  if (!tall.length) return null;
  const b = tall[tall.length - 1];
  return { x: (b.x0 + b.x1) / 2 / dpr, y: (b.y0 + b.y1) / 2 / dpr, bands: tall.map((t) => ({ y: (t.y0 + t.y1) / 2 / dpr, h: (t.y1 - t.y0) / dpr })) };
}
