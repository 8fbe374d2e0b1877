// Figures of the web build in Debian's Chromium as a phone (390x844 at 3x, touch), on localhost:
// the download (compressed, from the page's sizes.json), the time from navigation to the first frame
// and to the first message, the time each frame of the game takes while a typing indicator animates and
// while a long thread is dragged, and the memory after the demo story has been autoplayed for a while
// and after it has been autoplayed to an ending through fast waits. It asserts nothing: it measures
// (make bench-web).
//
//     node bench/web/page-figures.mjs [PAGE_DIR] [AUTOPLAY_SECONDS] [WHOLE_STORY_SECONDS]
import fs from 'node:fs';
import path from 'node:path';
import { ROOT, startServer, launch, phonePage, drag, sleep, until, pixels, findBand } from '../../tests/web/phone.mjs';

const pageDir = path.resolve(process.argv[2] || path.join(ROOT, 'build-web', 'page'));
const autoplaySeconds = Number(process.argv[3] || 90);
const wholeStorySeconds = Number(process.argv[4] || 900);
const sizes = JSON.parse(fs.readFileSync(path.join(pageDir, 'sizes.json'), 'utf8'));
const ANSWER = [239, 234, 254];

// Times each run of the game's frame (the main loop's iteration) from now on.
const recordFrames = (page) => page.evaluate(() => {
  window.__work = [];
  const orig = Browser.mainLoop.runIter;
  Browser.mainLoop.runIter = function (f) {
    const t = performance.now();
    orig.call(this, f);
    const d = performance.now() - t;
    if (d > 0.05) window.__work.push(d);  // the animation frames between two of the game's do nothing
  };
});
const frameFigures = async (page) => {
  const w = await page.evaluate(() => { const w = window.__work; window.__work = []; return w; });
  w.sort((a, b) => a - b);
  const q = (p) => w.length ? w[Math.min(w.length - 1, Math.floor(p * w.length))].toFixed(2) : 'n/a';
  return `${w.length} frames, median ${q(0.5)} ms, 95th ${q(0.95)} ms, max ${q(1)} ms`;
};

const server = await startServer(pageDir);
const { browser, close } = await launch();
const out = {};
try {
  out.download = `${(sizes.total.gzip / 1e6).toFixed(1)} MB compressed (${(sizes.total.bytes / 1e6).toFixed(1)} MB): ` +
    Object.entries(sizes.files).map(([n, s]) => `${n} ${(s.gzip / 1e6).toFixed(2)} MB`).join(', ');

  // A first visit: navigation to the first frame, and to the first message (the Zodirid's welcome
  // page with its answers), consent given by the address.
  {
    const { page, log } = await phonePage(browser);
    const t0 = Date.now();
    await page.goto(`${server.url}?story=starter&consent=accept`, { waitUntil: 'load' });
    const first = await until(() => log.find((l) => /First frame shown/.test(l.text)), 'the first frame', 60000);
    out.firstFrameMs = first.t - t0;
    await until(async () => findBand(await pixels(page), ANSWER, { share: 0.6 }), 'the first message', 60000);
    out.firstMessageMs = Date.now() - t0;  // within one screenshot's time (about 100 ms)
    await page.close();
  }

  // The demo story played by the bot, fast: frames while someone types, then the thread dragged.
  {
    const { page, cdp } = await phonePage(browser);
    await page.goto(`${server.url}?consent=accept&autoplay=1&time-scale=8&no-sw`, { waitUntil: 'load' });
    await sleep(8000);
    await recordFrames(page);
    await sleep(6000);
    out.framesWhileTyping = await frameFigures(page);
    await sleep(Math.max(0, autoplaySeconds - 14) * 1000);
    await recordFrames(page);
    for (let k = 0; k < 6; k++) {
      await drag(cdp, 195, 300, 195, 700, 12);
      await drag(cdp, 195, 700, 195, 300, 12);
    }
    out.framesWhileScrolling = await frameFigures(page);
    const mem = await page.evaluate(() => ({ wasm: HEAP8.length, js: performance.memory ? performance.memory.usedJSHeapSize : 0 }));
    out.memoryAfterAutoplay = `${autoplaySeconds} s of autoplay at 8x: WebAssembly memory ${(mem.wasm / 1048576).toFixed(0)} MiB, JavaScript heap ${(mem.js / 1048576).toFixed(0)} MiB`;
    await page.screenshot({ path: '/tmp/zodirid-figures-last.png' });
    await page.close();
  }

  // The game's own story played by the bot to an ending, at most WHOLE_STORY_SECONDS: on a simulated
  // internet clock that leaps through the interludes' waits (?fast-waits), then the memory the page holds.
  {
    const { page, log } = await phonePage(browser);
    const t0 = Date.now();
    await page.goto(`${server.url}?consent=accept&autoplay=1&time-scale=8&fast-waits&internet-time=2027-01-05T20:00:00&no-sw`,
      { waitUntil: 'load' });
    // Sampled every 2 s, so a page that goes away still leaves its last reading.
    let mem = null, ending = null, gone = '';
    const end = Date.now() + wholeStorySeconds * 1000;
    while (!ending && Date.now() < end) {
      try {
        const now = await page.evaluate(() => (typeof HEAP8 === 'undefined' ? null
          : { wasm: HEAP8.length, js: performance.memory ? performance.memory.usedJSHeapSize : 0 }));
        if (now) mem = now;  // null until the program has started
      } catch (e) {
        gone = ` (the page went away: ${e.message.split('\n')[0]})`;
        break;
      }
      ending = log.find((l) => /\[Endings\] Ending reached/.test(l.text));
      if (!ending) await sleep(2000);
    }
    const last = log.filter((l) => /Interlude_0|Ending|Chapter/.test(l.text)).slice(-1)[0];
    out.memoryAfterWholeStory = `${ending ? `the whole story to its ending in ${((ending.t - t0) / 1000).toFixed(0)} s at 8x`
      : `the story for ${((Date.now() - t0) / 1000).toFixed(0)} s at 8x, no ending${gone}; last: ${last ? last.text.slice(0, 120) : '-'}`}: ` +
      (mem ? `WebAssembly memory ${(mem.wasm / 1048576).toFixed(0)} MiB, JavaScript heap ${(mem.js / 1048576).toFixed(0)} MiB` : 'no reading');
    await page.close().catch(() => {});
  }
} finally {
  await close();
  server.stop();
}
for (const [k, v] of Object.entries(out)) console.log(`${k}: ${v}`);
