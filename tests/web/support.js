// What the page's tests share: the site served from a subfolder, Debian's chromium, the native
// program run headless as the reference, and reading the picture and the browser's storage.
'use strict';
const assert = require('node:assert/strict');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { chromium } = require('playwright-core');

const root = path.resolve(__dirname, '../..');
const site = process.env.VORBALIX_WEB_SITE || path.join(root, 'build/web/site');
const nativeBuild = process.env.VORBALIX_NATIVE_BUILD || path.join(root, 'build/release');
const chromiumPath = process.env.CHROMIUM || '/usr/bin/chromium';
const FOLDER = '/some/folder/';  // the page is served from a subfolder, as on a shared host
const GAME_DIR = '/home/web_user/.local/share/vorbalix';

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.css': 'text/css',
  '.wasm': 'application/wasm', '.png': 'image/png', '.data': 'application/octet-stream',
  '.json': 'application/manifest+json',
};

// A static server of the site under FOLDER; every request it gets is kept in `requests`. Its
// `state` says what it serves: `dir` (another folder is a new build), and with `offline` set
// nothing, as a lost network.
async function serve() {
  const requests = [];
  const state = { offline: false, dir: site };
  const server = http.createServer((req, res) => {
    requests.push(req.url);
    if (state.offline) {
      req.socket.destroy();
      return;
    }
    const url = new URL(req.url, 'http://x');
    const name = url.pathname.startsWith(FOLDER) ? url.pathname.slice(FOLDER.length) : null;
    const file = name && /^[\w.-]+$/.test(name) ? path.join(state.dir, name) : null;
    if (!file || !fs.existsSync(file)) {
      res.writeHead(404);
      res.end();
      return;
    }
    res.writeHead(200, { 'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream',
      'Cache-Control': 'no-cache' });
    fs.createReadStream(file).pipe(res);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const base = `http://127.0.0.1:${server.address().port}${FOLDER}`;
  return {
    base, requests, state,
    close: () => new Promise((resolve) => { server.closeAllConnections(); server.close(resolve); }),
  };
}

function launch() {
  return chromium.launch({
    executablePath: chromiumPath,
    args: ['--disable-gpu', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', '--autoplay-policy=user-gesture-required'],
  });
}

// A page of its own browser context, with what the console and the page report as errors.
async function openPage(browser, options = {}) {
  const context = options.context || await browser.newContext(options.contextOptions || {});
  const page = await context.newPage();
  page.setDefaultTimeout(60000);  // a loaded machine (a CI runner, parallel builds) is slow
  page.errors = [];
  page.requests = [];
  page.on('request', (r) => page.requests.push(r.url()));
  page.on('console', (m) => { if (m.type() === 'error') page.errors.push(m.text()); });
  page.on('pageerror', (e) => page.errors.push(e.message));
  return { context, page };
}

// Opens the game (optionally with a script) and waits for its first picture.
async function startGame(page, base, script) {
  const query = script ? '?' + new URLSearchParams({ script }).toString() : '';
  await page.goto(base + 'index.html' + query);
  await page.waitForFunction(() => window.vorbalix && window.vorbalix.frames > 0);
}

function frames(page) {
  return page.evaluate(() => window.vorbalix.frames);
}

// The 320x200 picture the page drew, as RGBA bytes.
async function picture(page) {
  const data = await page.evaluate(() => Array.from(window.vorbalix.picture()));
  return Uint8Array.from(data);
}

// Waits until the picture has not changed for `quietMs` of the page's frames (the game waits
// for a key), and returns it.
async function settledPicture(page, quietMs = 600) {
  await page.waitForFunction((quiet) => {
    const vx = window.vorbalix;
    const now = performance.now();
    if (vx.frames !== vx._seenFrames) {
      vx._seenFrames = vx.frames;
      vx._seenAt = now;
    }
    return now - vx._seenAt >= quiet;
  }, quietMs, { polling: 50 });
  return picture(page);
}

// Waits until `test(picture)` holds for the page's picture.
async function waitForPicture(page, test, what, timeout = 15000) {
  const end = Date.now() + timeout;
  for (;;) {
    const shot = await picture(page);
    if (test(shot)) return shot;
    if (Date.now() > end) {
      const file = path.join(os.tmpdir(), `vorbalix-web-${what.replace(/\W+/g, '-')}.ppm`);
      writePpm(file, shot);
      assert.fail(`the picture never showed ${what} (the last one: ${file})`);
    }
    await page.waitForFunction((n) => window.vorbalix.frames > n, await frames(page),
      { timeout: Math.max(1, end - Date.now()) }).catch(() => {});
  }
}

// The picture as a PPM file, for looking at a failure.
function writePpm(file, rgba) {
  const rgb = Buffer.alloc(64000 * 3);
  for (let i = 0; i < 64000; ++i) for (let c = 0; c < 3; ++c) rgb[i * 3 + c] = rgba[i * 4 + c];
  fs.writeFileSync(file, Buffer.concat([Buffer.from('P6 320 200 255\n'), rgb]));
}

function differs(a, b, y0 = 0, y1 = 200) {
  for (let i = y0 * 320 * 4; i < y1 * 320 * 4; ++i) if (a[i] !== b[i]) return true;
  return false;
}

// The native program, headless, on a copy of the shipped data: its raw end screenshot as
// { indices, rgba } through its palette as the page converts it.
function nativeShot(script) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vorbalix-web-'));
  for (const name of fs.readdirSync(path.join(nativeBuild, 'data'))) {
    if (name.endsWith('.dat')) fs.copyFileSync(path.join(nativeBuild, 'data', name), path.join(dir, name));
  }
  fs.writeFileSync(path.join(dir, 'script.txt'), script);
  execFileSync(path.join(nativeBuild, 'src/vorbalix'),
    ['--headless', '--dir', dir, '--script', path.join(dir, 'script.txt'),
      '--screenshot', path.join(dir, 'end.raw')], { stdio: ['ignore', 'ignore', 'inherit'] });
  const raw = fs.readFileSync(path.join(dir, 'end.raw'));
  fs.rmSync(dir, { recursive: true, force: true });
  const indices = raw.subarray(0, 64000);
  const palette = raw.subarray(64000, 64000 + 768);
  const rgba = new Uint8Array(64000 * 4);
  for (let i = 0; i < 64000; ++i) {
    for (let c = 0; c < 3; ++c) {
      const v = palette[indices[i] * 3 + c] & 0x3f;
      rgba[i * 4 + c] = (v << 2) | (v >> 4);
    }
    rgba[i * 4 + 3] = 255;
  }
  return { indices, palette, rgba };
}

// The RGBA colours of palette entries [first, last] of a native screenshot.
function colours(shot, first, last) {
  const set = new Set();
  for (let i = first; i <= last; ++i) {
    const rgb = [0, 1, 2].map((c) => {
      const v = shot.palette[i * 3 + c] & 0x3f;
      return (v << 2) | (v >> 4);
    });
    set.add(rgb.join(','));
  }
  return set;
}

// The centre of the pixels of the page's picture whose colour is in `set`, below the score
// line; null when there are none.
function centreOf(rgba, set) {
  let n = 0, sx = 0, sy = 0;
  for (let y = 12; y < 200; ++y) {
    for (let x = 0; x < 320; ++x) {
      const i = (y * 320 + x) * 4;
      if (set.has(`${rgba[i]},${rgba[i + 1]},${rgba[i + 2]}`)) { ++n; sx += x; sy += y; }
    }
  }
  return n === 0 ? null : { x: sx / n, y: sy / n };
}

// A file of the game directory as the browser keeps it in IndexedDB (null when it has none).
function storedFile(page, name) {
  return page.evaluate(([dir, file]) => new Promise((resolve, reject) => {
    const open = indexedDB.open(dir);
    open.onerror = () => reject(open.error);
    open.onsuccess = () => {
      const db = open.result;
      if (!db.objectStoreNames.contains('FILE_DATA')) { db.close(); resolve(null); return; }
      const get = db.transaction('FILE_DATA').objectStore('FILE_DATA').get(dir + '/' + file);
      get.onsuccess = () => {
        db.close();
        resolve(get.result && get.result.contents ? Array.from(get.result.contents, (b) => b & 0xff) : null);
      };
      get.onerror = () => reject(get.error);
    };
  }), [GAME_DIR, name]);
}

// Waits until `name` in the browser's storage holds `bytes` at `offset` (written through by the
// page as the game wrote it), and returns the file; with no bytes, until the file is there. (It
// polls from here: a waitForFunction whose function returns a promise takes the promise itself
// as the truthy answer, at once.)
async function waitForStored(page, name, offset, bytes, timeout = 15000) {
  const end = Date.now() + timeout;
  for (;;) {
    const stored = await storedFile(page, name);
    if (stored && bytes.every((b, i) => stored[offset + i] === b)) return stored;
    if (Date.now() > end) {
      const held = stored ? JSON.stringify(stored.slice(offset, offset + bytes.length)) : 'no file';
      assert.fail(`${name} never held ${JSON.stringify(bytes)} at ${offset}: it holds ${held}`);
    }
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

// Types text as a player on a Russian keyboard layout does: each key's physical code with the
// Cyrillic character it gives.
const RUSSIAN = { 'И': ['KeyB', true], 'р': ['KeyH', false], 'а': ['KeyF', false],
  'В': ['KeyD', true], 'с': ['KeyC', false], 'я': ['KeyZ', false] };
async function typeRussian(page, text) {
  const cdp = await page.context().newCDPSession(page);
  for (const ch of text) {
    const [code, shift] = RUSSIAN[ch];
    const common = { code, key: ch, modifiers: shift ? 8 : 0, windowsVirtualKeyCode: code.charCodeAt(3) };
    await cdp.send('Input.dispatchKeyEvent', { type: 'keyDown', text: ch, unmodifiedText: ch, ...common });
    await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', ...common });
  }
  await cdp.detach();
}

// Presses a key and waits until the picture has changed (the game has taken the key).
async function pressAndWait(page, key) {
  const before = await frames(page);
  await page.keyboard.press(key);
  await page.waitForFunction((n) => window.vorbalix.frames > n, before);
}

// Nothing went to the console as an error, and every request stayed inside the page's folder.
function assertClean(page, base) {
  assert.deepEqual(page.errors, [], 'the console shows errors');
  const outside = page.requests.filter((url) => !url.startsWith(base));
  assert.deepEqual(outside, [], 'requests outside the page\'s folder');
}

// --- Playing: the moments and the steps the tests of the page share.
// The moment the title show ends in the script below: what the native program shows then.
const TITLE_SCRIPT = 'seed 7\ndate 2026-12-24\ntick 0\n@2300 end\n';
// The hero's colours in the game palette (a native screenshot of play gives the palette).
const PLAY_SCRIPT = 'seed 7\ndate 2026-12-24\ntick 0\n@300 Space\n+600 Enter\n+4000 end\n';

function hero() {
  return colours(nativeShot(PLAY_SCRIPT), 66, 74);
}

// From the title: a key shows the menu, Enter starts a game; waits for the level's count-down to
// end (keys pressed during it are dropped), seen as the hero setting off from his start, and
// returns where he started.
async function startPlaying(page, press, heroColours) {
  await press('Enter');  // the title show ends on the menu, and Enter is its first key
  const start = await waitForPicture(page, (p) => centreOf(p, heroColours) !== null, 'the hero');
  const from = centreOf(start, heroColours);
  await waitForPicture(page, (p) => {
    const at = centreOf(p, heroColours);
    return at !== null && Math.abs(at.x - from.x) + Math.abs(at.y - from.y) > 1;
  }, 'the hero setting off');
  return from;
}

// From the title to the score table waiting for a name: a game that eats a few dots and is
// abandoned (Esc, then Enter for yes).
async function reachNameEntry(page, heroColours) {
  const press = (key) => page.keyboard.press(key);
  await press('Space');
  await startPlaying(page, press, heroColours);
  await heroMoves(page, press, 'ArrowLeft', heroColours, 'x', -1);
  const playing = await picture(page);
  await press('Escape');  // abandon the game: yes
  await waitForPicture(page, (p) => differs(p, playing, 12, 200), 'the question');
  await settledPicture(page);
  await press('Enter');
  return settledPicture(page, 1200);  // the table, waiting for the name
}

async function heroMoves(page, press, key, heroColours, axis, sign) {
  const seen = await waitForPicture(page, (p) => centreOf(p, heroColours) !== null, 'the hero');
  const from = centreOf(seen, heroColours);
  await press(key);
  await waitForPicture(page, (p) => {
    const at = centreOf(p, heroColours);
    return at !== null && (at[axis] - from[axis]) * sign > 4;
  }, `the hero moving ${key}`);
}

module.exports = {
  TITLE_SCRIPT, PLAY_SCRIPT, hero, startPlaying, reachNameEntry, heroMoves,
  site, nativeBuild, GAME_DIR, serve, launch, openPage, startGame, frames, picture,
  settledPicture, waitForPicture, differs, nativeShot, colours, centreOf, storedFile, waitForStored,
  typeRussian, pressAndWait, assertClean,
};
