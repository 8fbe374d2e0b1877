// The page's side of the web build (put before the compiled program): where the program draws and
// reads its arguments, the saves' persistent storage, the text input the phone's keyboard types into,
// the browser's back button, and the offline cache.
/* global Module, FS, IDBFS, addRunDependency, removeRunDependency */
var Module = typeof Module !== 'undefined' ? Module : {};
(function () {
  'use strict';
  var DATA = '/data';
  var status = document.getElementById('status');
  Module.canvas = document.getElementById('canvas');

  // The address's query chooses a few of the command line's options (?language=fr&chat-speed=fast).
  var ALLOWED = ['language', 'chat-speed', 'time-scale', 'consent', 'autoplay', 'autoplay-spend',
    'reduced-motion', 'text-size', 'internet-time', 'time-zone'];
  var args = ['--data-dir', DATA,
    '--window-width', String(Math.max(240, Math.round(window.innerWidth))),
    '--window-height', String(Math.max(240, Math.round(window.innerHeight)))];
  new URLSearchParams(location.search).forEach(function (value, key) {
    if (ALLOWED.indexOf(key) >= 0) args.push('--' + key, value);
    if (key === 'fast-waits') args.push('--fast-waits');  // a flag: its value is not passed
    // The tests' frozen starter story, packed beside the game's own.
    if (key === 'story' && value === 'starter') args.push('--story', '/starter/story.json', '--config', '/starter/game.json');
  });
  Module.arguments = args;
  Module.print = function (text) { console.log(text); };
  Module.printErr = function (text) {
    // The program's own warnings and errors are log lines; only a real failure is a console error.
    if (/\] \[(error|critical)\]|^Aborted|RuntimeError/.test(text)) console.error(text); else console.log(text);
  };
  Module.setStatus = function (text) {
    if (!status) return;
    if (text) status.textContent = text; else { status.remove(); status = null; }
  };

  // Saves: the data folder lives in IndexedDB. It is read before the program starts, and written back
  // after each save (coalesced: one write at a time, one more when saves came in meanwhile) and when the
  // page is hidden or left. One write is one IndexedDB transaction: a tab closed mid-write keeps the
  // previous state whole.
  var syncing = false, again = false;
  function sync() {
    if (typeof FS === 'undefined' || !Module.zodiridStorageReady) return;
    if (syncing) { again = true; return; }
    syncing = true;
    FS.syncfs(false, function (err) {
      syncing = false;
      if (err) console.warn('[Save] Could not write the saves to the browser storage: ' + err);
      if (again) { again = false; sync(); }
    });
  }
  Module.zodiridFilesWritten = sync;
  Module.preRun = (Module.preRun || []).concat([function () {
    FS.mkdir(DATA);
    FS.mount(IDBFS, {}, DATA);
    addRunDependency('zodirid-storage');
    FS.syncfs(true, function (err) {
      if (err) console.warn('[Save] Could not read the saves from the browser storage: ' + err);
      Module.zodiridStorageReady = true;
      removeRunDependency('zodirid-storage');
    });
    if (navigator.storage && navigator.storage.persist) navigator.storage.persist().catch(function () {});
  }]);
  // Hidden or left, the program pauses at once (no frame may come again): it saves, schedules its
  // notifications and sends what analytics it holds (sendBeacon, which outlives the page); then the
  // data folder is written.
  function hidden() {
    if (Module.calledRun) Module.ccall('zodirid_page_hidden', null, [], []);
    sync();
  }
  document.addEventListener('visibilitychange', function () { if (document.visibilityState === 'hidden') hidden(); });
  window.addEventListener('pagehide', hidden);

  // Text: while a field of the game has the focus, a real input element has the browser's, so the
  // phone's keyboard comes up and composes accented letters; what it types goes to the game.
  var input = document.getElementById('text-input');
  var typed = '';
  // One piece of text or one key reaches the program per frame (the program takes it as its frame
  // starts), in order: a frame's field takes what was typed before a key, and one press of each key
  // (two quick backspaces in one frame would erase one letter, and letters typed after them would go
  // in first). Text typed in a row goes as one piece, so the program is never far behind the keyboard.
  var queue = [];
  Module.zodiridTakeInput = function () {
    var op = queue.shift();
    if (op) Module.ccall(op[0], null, [typeof op[1] === 'string' ? 'string' : 'number'], [op[1]]);
  };
  function send(name, arg) {
    if (!Module.calledRun) return;
    var last = queue[queue.length - 1];
    if (last && last[0] === 'zodirid_text' && name === 'zodirid_text') last[1] += arg;
    else queue.push([name, arg]);
  }
  Module.zodiridInputPending = function () { return queue.length; };
  function flush() {
    var now = input.value, p = 0;
    while (p < now.length && p < typed.length && now[p] === typed[p]) p++;
    for (var d = Array.from(typed.slice(p)).length; d > 0; d--) send('zodirid_key', 2);
    if (now.length > p) send('zodirid_text', now.slice(p));
    typed = now;
  }
  input.addEventListener('input', function (e) { if (!e.isComposing) flush(); });
  input.addEventListener('compositionend', flush);
  function own(e) { e.stopPropagation(); }
  input.addEventListener('keydown', function (e) {
    e.stopPropagation();
    if (e.isComposing) return;
    if (e.key === 'Enter') { e.preventDefault(); send('zodirid_key', 1); }
    else if (e.key === 'Backspace' && input.value === '') send('zodirid_key', 2);
    else if (e.key === 'Escape') send('zodirid_key', 3);
  });
  input.addEventListener('keypress', own);
  input.addEventListener('keyup', own);
  Module.zodiridTextInput = function (on, x, y, w, h) {
    if (on) {
      input.style.left = x + 'px'; input.style.top = y + 'px';
      input.style.width = Math.max(1, w) + 'px'; input.style.height = Math.max(1, h) + 'px';
      input.value = ''; typed = '';
      input.focus({ preventScroll: true });
    } else {
      input.blur();
      input.value = ''; typed = '';
      input.style.left = input.style.top = '0px';
      input.style.width = input.style.height = '1px';
    }
  };

  // The browser's back (and a phone's back gesture) closes the top menu, as the back key does: one
  // entry of our own always waits in the history to be popped.
  history.replaceState({ zodirid: 'base' }, '');
  history.pushState({ zodirid: 'top' }, '');
  window.addEventListener('popstate', function () {
    history.pushState({ zodirid: 'top' }, '');
    send('zodirid_key', 3);
  });

  // Offline: the service worker keeps this build's files.
  if ('serviceWorker' in navigator && location.protocol !== 'file:' && !/[?&]no-sw\b/.test(location.search)) {
    window.addEventListener('load', function () {
      navigator.serviceWorker.register('sw.js').catch(function (e) { console.warn('[Offline] ' + e); });
    });
  }
})();
