// The web build played in Debian's Chromium in a phone's emulation (390x844, 3 device pixels per
// CSS pixel, touch): the beginning of the tests' frozen starter story by taps and holds to the first
// photo, a reload that must resume with nothing lost or repeated, an accented name typed through the
// page's real text input, French chosen in the settings, a photo of the gallery pinched, a start with
// no network once the service worker has the build, and not one error on the console. Leaves its
// screenshots in build-web/screenshots/ (the figures of size and speed: bench/web/page-figures.mjs).
//
//     node tests/web/browser-test.mjs [PAGE_DIR]      (make test-web)
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import * as reader from './screen-reader.mjs';
import { freePort, startWebDav } from './webdav-server.mjs';
import { ROOT, startServer, launch, phonePage, tap, hold, pinch, sleep, until, readSave, chatLog, pixels, findBand } from './phone.mjs';

const pageDir = path.resolve(process.argv[2] || path.join(ROOT, 'build-web', 'page'));
const shots = path.join(path.dirname(pageDir), 'screenshots');
fs.mkdirSync(shots, { recursive: true });
const results = [];
let failed = 0;
async function check(name, body) {
  const t = Date.now();
  try {
    await body();
    results.push(`ok ${name} (${((Date.now() - t) / 1000).toFixed(1)} s)`);
  } catch (e) {
    failed++;
    results.push(`FAILED ${name}: ${e.message}`);
    throw e;
  }
}
function expect(cond, what) { if (!cond) throw new Error(what); }

// Where the phone's screen has its controls (CSS pixels), and the colours that find the rest.
const ACCEPT = [276, 747], FIRST_ANSWER_PAGE = [195, 381], NAME_FIELD = [195, 360];
const BACK = [24, 39], MENU = [30, 40], MENU_GALLERY = [80, 285], MENU_SETTINGS = [80, 340], MENU_CLOUD = [80, 395];
const CLOUD_WEBDAV = [195, 194], FORM_URL = [195, 387], FORM_USER = [195, 434], FORM_PASSWORD = [195, 481], FORM_SIGN_IN = [270, 568];
const FRENCH = [335, 176], NOTIFICATIONS = [195, 222], GALLERY_FIRST = [71, 170];
const HOLD_BUTTON = [109, 79, 224], REPLY_BUTTON = [79, 109, 245];
const shot = (page, name) => page.screenshot({ path: path.join(shots, `${name}.png`) });
const entries = async (page) => chatLog(await readSave(page));

const server = await startServer(pageDir);
let dav = null, davOrigin = '';
const { browser, close } = await launch();
const figures = {};
try {
  const { page, log, errors, cdp } = await phonePage(browser);
  const url = `${server.url}?story=starter&time-scale=3`;
  const logged = (re) => log.find((l) => re.test(l.text));

  await check('the page loads and draws its first frame', async () => {
    const t0 = Date.now();
    await page.goto(url, { waitUntil: 'load' });
    const first = await until(() => logged(/\[UI\] First frame shown/), 'the first frame', 60000);
    figures.firstFrameMs = first.t - t0;
    await until(() => logged(/Consent sheet shown/), 'the consent sheet', 30000);
    await sleep(1200);
    await shot(page, 'web-consent');
  });

  await check('the beginning plays by taps and holds to the first reply, with an accented name', async () => {
    await tap(cdp, ...ACCEPT);
    await sleep(2500);
    await hold(cdp, ...FIRST_ANSWER_PAGE, 900);
    await sleep(2500);
    await hold(cdp, ...NAME_FIELD, 700);
    await until(() => page.evaluate(() => document.activeElement?.id === 'text-input'), 'the text input to take the focus', 5000);
    await page.keyboard.type('Zoé', { delay: 60 });
    await sleep(500);
    await shot(page, 'web-name');
    await page.keyboard.press('Enter');
    // The Zodirid's popups come one after the other until Maya's first question offers the reply bar.
    // Each popup is held as it shows, however long it takes to come on a busy machine (a fixed count of
    // holds at fixed moments lost one whose intro was still running, and the reply bar never came).
    let reply = null, popups = 0;
    const deadline = Date.now() + 60000;
    while (!reply) {
      const img = await pixels(page);
      reply = findBand(img, REPLY_BUTTON, { from: 0.85 });
      if (reply) break;
      const b = findBand(img, HOLD_BUTTON);
      if (b && popups < 6) {
        await hold(cdp, b.x, b.y, 900);
        ++popups;
        await sleep(1500);
        continue;
      }
      if (Date.now() > deadline) {
        await shot(page, 'failed-no-reply');
        throw new Error(`Timed out waiting for the reply button (${popups} popups held)`);
      }
      await sleep(200);
    }
    expect(popups >= 2, `only ${popups} popups were held before the reply bar`);
    await tap(cdp, reply.x, reply.y);
    await sleep(1500);
    const save = await readSave(page);
    expect(save.PlayerName === 'Zoé', `the name saved is "${save.PlayerName}", not "Zoé"`);
  });

  await check('the first reply is answered through the accessibility tree, as the phone\'s screen reader does', async () => {
    const answer = "Always. What's going on?";
    const offered = await until(async () => { const b = await reader.buttons(page); return b.includes(answer) && b; },
      `a button "${answer}" in the accessibility tree`, 15000);
    expect(offered.includes('Barely.'), `the other reply is not a button: ${offered.join(' | ')}`);
    const lines = await reader.threadLines(page);
    expect(lines.some((l) => l.includes(`1, ${answer} 2, Barely.`)), `the thread did not read the replies: ${lines.slice(-4).join(' | ')}`);
    const canvasHidden = await page.$eval('#canvas', (c) => c.getAttribute('aria-hidden'));
    expect(canvasHidden === 'true', 'the canvas is not hidden from the screen reader');
    await reader.press(page, answer);
    // The message sent reads with its writer (the focus on the button says the words alone).
    const sent = await until(async () => (await reader.threadLines(page)).find((l) => /^[^:,]+: Always\. What's going on\?/.test(l)),
      'the answer sent in the thread', 20000);
    await until(async () => (await entries(page)).some((e) => e.includes('Maya_Photo')), 'the first photo', 60000);
    const read = await reader.threadLines(page);
    expect(read.some((l) => l.includes('Someone posted this an hour ago.')), `the thread did not move on: ${read.slice(-3).join(' | ')}`);
    figures.answerRead = sent;
    await sleep(2500);
    await shot(page, 'web-chat');
  });

  await check('a reload resumes on the last message with nothing lost or repeated', async () => {
    await sleep(1500);  // the page writes the save to its storage after each save
    const before = await entries(page);
    const t0 = Date.now();
    log.length = 0;
    await page.reload({ waitUntil: 'load' });
    await until(() => logged(/\[UI\] First frame shown/), 'the first frame after the reload', 60000);
    await until(() => logged(/Loading save|save found|Loaded/i) || logged(/launching fade out/), 'the save to load', 30000);
    figures.reloadToFirstFrameMs = log.find((l) => /First frame shown/.test(l.text)).t - t0;
    await sleep(3000);
    const after = await entries(page);
    expect(after.length >= before.length, `the log lost entries (${before.length} -> ${after.length})`);
    for (let i = 0; i < before.length; i++) expect(after[i] === before[i], `entry ${i} changed: ${before[i]} -> ${after[i]}`);
    const seen = new Set();
    for (const e of after) { expect(!seen.has(e), `entry repeated after the reload: ${e}`); seen.add(e); }
    expect(!logged(/No current save found/), 'the reload started a new game');
    // The pending answer is offered again, as after a relaunch on the desktop.
    await until(async () => findBand(await pixels(page), REPLY_BUTTON, { from: 0.85 }), 'the Reply bar after the reload', 15000);
    await shot(page, 'web-resumed');
  });

  await check('the gallery opens and a photo zooms under a pinch, the back button closes it', async () => {
    await tap(cdp, ...BACK);
    await sleep(1200);
    await tap(cdp, ...MENU);
    await sleep(1200);
    await tap(cdp, ...MENU_GALLERY);
    await sleep(1500);
    await shot(page, 'web-gallery');
    await tap(cdp, ...GALLERY_FIRST);
    await sleep(1500);
    const still = await pixels(page);
    await pinch(cdp, 195, 422, 60, 260);
    await sleep(1200);
    const zoomed = await pixels(page);
    let changed = 0;
    for (let y = 600; y < 1900; y += 12) for (let x = 60; x < 1110; x += 12) {
      const a = still.rgb(x, y), b = zoomed.rgb(x, y);
      if (Math.abs(a[0] - b[0]) + Math.abs(a[1] - b[1]) + Math.abs(a[2] - b[2]) > 60) changed++;
    }
    expect(changed > 500, `the photo did not zoom under the pinch (${changed} samples changed)`);
    await shot(page, 'web-pinch');
    await page.goBack();
    await sleep(800);
    await page.goBack();
    await sleep(1200);
  });

  await check('the cloud save goes to a WebDAV server through fetch: unreachable, wrong password, then signed in', async () => {
    const davPort = await freePort();
    davOrigin = `http://127.0.0.1:${davPort}/`;
    const davUrl = `${davOrigin}zodirid/`;
    const password = 'pw-' + Date.now().toString(36) + 'x';
    // Types into the field at `at` through the page's text input, after `erase` backspaces.
    const fill = async (at, text, erase = 0) => {
      await hold(cdp, ...at, 700);
      await until(() => page.evaluate(() => document.activeElement?.id === 'text-input'), 'a field to take the focus', 5000);
      await sleep(400);  // the field itself takes the focus when the finger is lifted, a frame or two later
      for (let i = 0; i < erase; i++) await page.keyboard.press('Backspace');
      await page.keyboard.type(text, { delay: 20 });
      await until(() => page.evaluate(() => Module.zodiridInputPending() === 0), 'the field to take what was typed', 5000);
      await sleep(300);
    };
    // The form stays open until the server says yes, with the reason of each refusal.
    const signIn = async (fields) => {
      for (const f of fields) await fill(...f);
      await tap(cdp, ...FORM_SIGN_IN);
    };
    await tap(cdp, ...MENU);
    await sleep(1200);
    await tap(cdp, ...MENU_CLOUD);
    await sleep(1500);
    await shot(page, 'web-cloud');
    await tap(cdp, ...CLOUD_WEBDAV);
    await sleep(1500);
    // No server yet: unreachable.
    await signIn([[FORM_URL, davUrl, 'https://'.length], [FORM_USER, 'alex'], [FORM_PASSWORD, 'wrong']]);
    await until(() => logged(/WebDAV sign-in failed: .*Couldn't connect/), 'the sign-in to fail as unreachable', 30000);
    await sleep(800);
    await shot(page, 'web-webdav-unreachable');
    dav = await startWebDav(server.url.replace(/\/$/, ''), { port: davPort, password });
    await signIn([[FORM_PASSWORD, 'wrong']]);
    await until(() => logged(/WebDAV sign-in failed: .*401/), 'the sign-in to fail on the wrong password', 30000);
    await sleep(800);
    await shot(page, 'web-webdav-refused');
    await signIn([[FORM_PASSWORD, password]]);
    await until(() => logged(/\[Auth\] SignIn Success/), 'the sign-in to succeed', 30000);
    const file = path.join(dav.root, 'zodirid', 'saves', 'webdav-alex_nss.save');
    await until(() => fs.existsSync(file) && fs.statSync(file).size > 0, `the save uploaded to ${file}`, 60000);
    await sleep(1500);
    await shot(page, 'web-cloud-signed-in');
    expect(!log.some((l) => l.text.includes(password)), 'the password reached the console');
    await tap(cdp, ...BACK);
    await sleep(1200);
  });

  await check('notifications: the browser is asked only when the player turns them on; a refusal turns them back off', async () => {
    const asked = () => page.evaluate(() => window.zodiridAsked || 0);
    await page.evaluate(() => {
      const ask = Notification.requestPermission.bind(Notification);
      Notification.requestPermission = () => { window.zodiridAsked = (window.zodiridAsked || 0) + 1; return ask(); };
    });
    const switchOn = async () => (await page.evaluate(() => {
      try { return JSON.parse(new TextDecoder().decode(FS.readFile('/data/notifications.json'))).notifications; } catch (e) { return null; }
    }));
    await tap(cdp, ...MENU);
    await sleep(1200);
    await tap(cdp, ...MENU_SETTINGS);
    await sleep(1500);
    expect(await asked() === 0, 'the browser was asked before the player turned notifications on');
    // Headless Chromium refuses what it is not told to allow.
    await tap(cdp, ...NOTIFICATIONS);
    await until(() => logged(/\[Notifications\] The player did not allow notifications/), 'the refusal', 10000);
    expect(await asked() === 1, 'the browser was not asked when the player turned notifications on');
    expect(await switchOn() === false, 'a refusal did not leave notifications off');
    await sleep(800);
    await shot(page, 'web-notifications-refused');
    await browser.defaultBrowserContext().overridePermissions(server.url.replace(/\/$/, ''), ['notifications']);
    await tap(cdp, ...NOTIFICATIONS);
    await until(async () => (await switchOn()) === true, 'notifications to be on once allowed', 10000);
    await tap(cdp, ...BACK);
    await sleep(1200);
  });

  await check('French is chosen in the settings and the game speaks it', async () => {
    await tap(cdp, ...MENU);
    await sleep(1200);
    await tap(cdp, ...MENU_SETTINGS);
    await sleep(1500);
    await tap(cdp, ...FRENCH);
    await until(async () => (await readSave(page))?.LocLanguage === 'fr', 'the save to say French', 10000);
    await sleep(1000);
    await shot(page, 'web-french');
  });

  await check('once installed, the game starts with no network (the service worker keeps the build)', async () => {
    await until(() => page.evaluate(async () => !!(await navigator.serviceWorker.getRegistration())?.active),
      'the service worker to be active', 60000);
    await page.setOfflineMode(true);
    log.length = 0;
    await page.reload({ waitUntil: 'load' });
    await until(() => logged(/\[UI\] First frame shown/), 'the first frame offline', 60000);
    await sleep(3000);
    expect(!logged(/No current save found/), 'offline, the game did not find its save');
    await page.setOfflineMode(false);
  });

  await check('analytics held back are sent with sendBeacon as the page is hidden', async () => {
    // A collector on 127.0.0.1, and the page's analytics sent to it only in batches of 1,000 or
    // after an hour: what it receives, it receives because the page was hidden.
    const received = [];
    const collector = http.createServer((req, res) => {
      let body = '';
      req.on('data', (d) => { body += d; });
      req.on('end', () => {
        if (req.method === 'POST') received.push(body);
        // The page is cross-origin isolated: an answer from another origin must allow it to be read.
        res.writeHead(204, { 'Access-Control-Allow-Origin': '*', 'Access-Control-Allow-Headers': 'Content-Type',
          'Cross-Origin-Resource-Policy': 'cross-origin' });
        res.end();
      });
    });
    await new Promise((r) => collector.listen(0, '127.0.0.1', r));
    const collectorUrl = `http://127.0.0.1:${collector.address().port}/collect`;
    try {
      await page.evaluateOnNewDocument((url) => {
        window.Module = { onRuntimeInitialized() {
          const file = '/config/liveops.json';
          const c = JSON.parse(new TextDecoder().decode(FS.readFile(file)));
          Object.assign(c.analytics, { cloud: 'http', engine: 'http', collectorUrl: url, batchSize: 1000, flushIntervalSeconds: 3600 });
          FS.writeFile(file, JSON.stringify(c));
        } };
      }, collectorUrl);
      log.length = 0;
      await page.reload({ waitUntil: 'load' });
      await until(() => logged(/\[UI\] First frame shown/), 'the first frame', 60000);
      await sleep(4000);
      expect(received.length === 0, `the collector received ${received.length} batches before the page was hidden`);
      await page.evaluate(() => {
        Object.defineProperty(document, 'visibilityState', { value: 'hidden', configurable: true });
        document.dispatchEvent(new Event('visibilitychange'));
      });
      await until(() => received.length > 0, 'a batch at the collector after the page was hidden', 10000);
      const events = received.flatMap((b) => JSON.parse(b).events || []);
      expect(events.length > 0, `the batches held no events: ${received[0].slice(0, 200)}`);
      figures.eventsSentOnHide = events.length;
      await page.evaluate(() => {
        delete document.visibilityState;
        document.dispatchEvent(new Event('visibilitychange'));
      });
    } finally {
      collector.close();
    }
  });

  await check('the console has no error', async () => {
    // The WebDAV server's refusals (the unreachable and wrong-password sign-ins) are the browser's own lines.
    const own = errors.filter((e) => !(davOrigin && e.startsWith('Failed to load resource') && e.includes(davOrigin)));
    expect(own.length === 0, `console errors: ${own.slice(0, 5).join(' | ')}`);
  });
} catch (e) {
  // reported below
} finally {
  await close();
  server.stop();
  dav?.stop();
}
for (const r of results) console.log(r);
console.log('times:', JSON.stringify(figures));
const passed = results.filter((r) => r.startsWith('ok')).length;
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed || passed === 0 ? 1 : 0);
