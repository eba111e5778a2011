// Replays across the builds: the verifier as WebAssembly under node answers as the native one,
// the page keeps a replay of every game that the native verifier accepts, watches one to the
// native program's last screen, and sends one to a real hall of fame.
'use strict';
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const http = require('node:http');
const { execFileSync, spawn, spawnSync } = require('node:child_process');
const { after, afterEach, before, describe, test } = require('node:test');
const t = require('./support');

const nativeExe = path.join(t.nativeBuild, 'src/vorbalix');
const nativeData = path.join(t.nativeBuild, 'data');
const webVerifier = path.join(t.site, '../src/vorbalix-verify.js');

// A game with turns, abandoned, a name typed into the table.
const ONE_GAME = 'seed 11\ndate 2027-01-03\n@100 Enter\n@300 Enter\n+4500 Left\n+2000 Up\n' +
  '+2500 Right\n+3000 Down\n+2000 Left\n+9000 Esc\n+500 Enter\n+2000 "Вася"\n+300 Enter\n' +
  '+2000 Enter\n+1000 end\n';

function scratch(what) {
  return fs.mkdtempSync(path.join(os.tmpdir(), `vorbalix-${what}-`));
}

// The replay the native program keeps of `script`, played headless in a fresh game directory.
function nativeReplay(script) {
  const dir = scratch('replay');
  for (const name of fs.readdirSync(nativeData)) {
    if (name.endsWith('.dat')) fs.copyFileSync(path.join(nativeData, name), path.join(dir, name));
  }
  fs.writeFileSync(path.join(dir, 'play.txt'), script);
  execFileSync(nativeExe, ['--headless', '--dir', dir, '--script', path.join(dir, 'play.txt')],
    { stdio: ['ignore', 'ignore', 'inherit'] });
  const kept = fs.readdirSync(path.join(dir, 'replays'));
  assert.equal(kept.length, 1, `one replay kept: ${kept}`);
  const text = fs.readFileSync(path.join(dir, 'replays', kept[0]), 'utf8');
  fs.rmSync(dir, { recursive: true, force: true });
  return text;
}

// What a verifier prints and its status, for the replay text `replay`.
function verified(command, args, replay) {
  const dir = scratch('verify');
  const file = path.join(dir, 'game.replay');
  fs.writeFileSync(file, replay);
  const run = spawnSync(command, [...args, file], { encoding: 'utf8', timeout: 120000 });
  fs.rmSync(dir, { recursive: true, force: true });
  return { status: run.status, json: run.stdout, stderr: run.stderr };
}

const nativeVerify = (replay) => verified(nativeExe, ['--verify'], replay);
// Node's own fetch cannot load a file path: Emscripten 3.1.6 then reads the wasm file itself.
const webVerify = (replay) =>
  verified(process.execPath, ['--no-experimental-fetch', webVerifier, nativeData], replay);

describe('the verifier as WebAssembly under node', () => {
  const made = nativeReplay(ONE_GAME);
  const cases = [
    ['a replay as the program kept it', made, 0],
    ['its check line edited', made.replace(/ score 90 /, ' score 900 '), 1],
    ['a key moved by a second', made.replace('+4500 Left\n+2000 Up', '+5500 Left\n+1000 Up'), 1],
    ['an unknown format version', made.replace(/^vorbalix-replay 1$/m, 'vorbalix-replay 7'), 2],
    ['not a replay', 'seed 1\n@100 Enter\n', 2],
  ];
  for (const [what, replay, status] of cases) {
    test(`${what}: the same JSON and status as the native verifier`, () => {
      assert.equal(replay === made, status === 0, 'each edit changes the replay');
      const native = nativeVerify(replay);
      const web = webVerify(replay);
      assert.equal(native.status, status, native.json + native.stderr);
      assert.equal(web.status, status, web.stderr);
      assert.equal(web.json, native.json);
    });
  }
});

// --- The page.

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.css': 'text/css',
  '.wasm': 'application/wasm', '.png': 'image/png',
};

// The site at the root of a static host, with `extra` files (name to bytes) beside the page.
async function serveWith(extra) {
  const server = http.createServer((req, res) => {
    const name = new URL(req.url, 'http://x').pathname.slice(1) || 'index.html';
    const file = /^[\w.-]+$/.test(name) ? path.join(t.site, name) : null;
    if (extra[name] !== undefined) {
      res.writeHead(200, { 'Content-Type': 'text/plain; charset=utf-8' });
      res.end(extra[name]);
    } else if (file && fs.existsSync(file)) {
      res.writeHead(200, { 'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream' });
      fs.createReadStream(file).pipe(res);
    } else {
      res.writeHead(404);
      res.end();
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    base: `http://127.0.0.1:${server.address().port}/`,
    close: () => new Promise((resolve) => { server.closeAllConnections(); server.close(resolve); }),
  };
}

// The hero's colours in the game palette (a native screenshot of play gives the palette).
const heroColours = t.colours(t.nativeShot('seed 7\ndate 2026-12-24\ntick 0\n@300 Space\n+600 Enter\n+4000 end\n'), 66, 74);

async function heroSteps(page, key, axis, sign) {
  const seen = await t.waitForPicture(page, (p) => t.centreOf(p, heroColours) !== null, 'the hero');
  const from = t.centreOf(seen, heroColours);
  await page.keyboard.press(key);
  await t.waitForPicture(page, (p) => {
    const at = t.centreOf(p, heroColours);
    return at !== null && (at[axis] - from[axis]) * sign > 4;
  }, `the hero moving ${key}`);
}

// Waits until the level's count-down is over: the hero sets off from his start.
async function heroSetsOff(page) {
  const start = await t.waitForPicture(page, (p) => t.centreOf(p, heroColours) !== null, 'the hero');
  const from = t.centreOf(start, heroColours);
  await t.waitForPicture(page, (p) => {
    const at = t.centreOf(p, heroColours);
    return at !== null && Math.abs(at.x - from.x) + Math.abs(at.y - from.y) > 1;
  }, 'the hero setting off');
}

// A short game on the page: from the title a new game, a few dots eaten, abandoned (Esc, yes),
// and `name` typed into the table.
async function playShortGame(page, name) {
  await page.keyboard.press('Space');
  await page.keyboard.press('Enter');
  await heroSetsOff(page);
  await heroSteps(page, 'ArrowLeft', 'x', -1);
  const playing = await t.picture(page);
  await page.keyboard.press('Escape');
  await t.waitForPicture(page, (p) => t.differs(p, playing, 12, 200), 'the question');
  await t.settledPicture(page);
  await page.keyboard.press('Enter');
  await t.settledPicture(page, 1200);  // the table, waiting for the name
  await page.keyboard.type(name);
  await page.keyboard.press('Enter');
}

// The replays the browser keeps in the game directory's IndexedDB: name to text.
function storedReplays(page) {
  return page.evaluate((dir) => new Promise((resolve, reject) => {
    const open = indexedDB.open(dir);
    open.onerror = () => reject(open.error);
    open.onsuccess = () => {
      const db = open.result;
      const found = {};
      if (!db.objectStoreNames.contains('FILE_DATA')) { db.close(); resolve(found); return; }
      const cursor = db.transaction('FILE_DATA').objectStore('FILE_DATA').openCursor();
      cursor.onsuccess = () => {
        const at = cursor.result;
        if (!at) { db.close(); resolve(found); return; }
        const key = String(at.key);
        if (key.startsWith(dir + '/replays/') && at.value.contents) {
          found[key.slice(dir.length + 9)] = new TextDecoder().decode(at.value.contents);
        }
        at.continue();
      };
      cursor.onerror = () => reject(cursor.error);
    };
  }), t.GAME_DIR);
}

async function waitForStoredReplay(page) {
  for (const end = Date.now() + 20000; Date.now() < end; await page.waitForTimeout(200)) {
    const stored = await storedReplays(page);
    const names = Object.keys(stored);
    if (names.length > 0) return { name: names[0], text: stored[names[0]] };
  }
  assert.fail('no replay was stored');
}

function verdictOf(replay) {
  const run = nativeVerify(replay);
  assert.equal(run.status, 0, run.json + run.stderr);
  return JSON.parse(run.json);
}

// Waits for the watched replay's end; the page's last picture against the native program's
// headless play of the same replay, as a plain script.
async function watchedToTheEnd(page, replay) {
  await page.waitForFunction(() => window.vorbalix.ended, null, { timeout: 120000 });
  assert.equal(await page.evaluate(() => window.vorbalix.status), 0, 'the replay played its game');
  const shown = await t.picture(page);
  const expected = t.nativeShot(replay).rgba;
  let wrong = 0;
  for (let i = 0; i < shown.length; ++i) if (shown[i] !== expected[i]) ++wrong;
  assert.equal(wrong, 0, `${wrong} colour bytes differ from the native headless end screen`);
}

let browser;
before(async () => { browser = await t.launch(); });
after(async () => { await browser.close(); });
// What a test started is stopped after it, also when it failed.
const cleanups = [];
afterEach(async () => {
  while (cleanups.length > 0) await cleanups.pop()();
});

describe('the page', () => {
  test('a game played on the page keeps a replay that the native verifier accepts, listed under Повторы', async () => {
    const server = await t.serve();
    cleanups.push(() => server.close());
    const { context, page } = await t.openPage(browser);
    cleanups.push(() => context.close());
    await t.startGame(page, server.base);
    await playShortGame(page, 'Ann');
    const kept = await waitForStoredReplay(page);
    const verdict = verdictOf(kept.text);
    assert.equal(verdict.games.length, 1);
    const game = verdict.games[0];
    assert.ok(game.score > 0 && game.table, JSON.stringify(game));
    assert.equal(game.name, 'Ann');
    assert.match(kept.name, new RegExp(`_score-${game.score}_table\\.replay$`));
    // The same data identities as the native program's replays.
    const native = verdictOf(nativeReplay(ONE_GAME));
    assert.deepEqual(verdict.data, native.data);

    await page.click('#replays');
    const row = await page.locator('#replay-list tbody tr').first();
    const cells = await row.locator('td').allTextContents();
    assert.equal(cells[1], String(game.score));
    assert.equal(cells[2], String(game.level));
    assert.match(cells[0], /^\d\d\.\d\d\.\d{4} \d\d:\d\d$/);
    const [download] = await Promise.all([page.waitForEvent('download'), row.locator('button.download').click()]);
    assert.equal(download.suggestedFilename(), kept.name);
    assert.equal(fs.readFileSync(await download.path(), 'utf8'), kept.text);
    // Watched from the list, from the game directory.
    await row.locator('a.watch').click();
    await page.waitForFunction(() => window.vorbalix && window.vorbalix.frames > 0);
    await watchedToTheEnd(page, kept.text);
    // A static host: nothing of the hall, and nothing asked outside the page's folder.
    assert.equal(await page.evaluate(() => window.vorbalix.hall.present), false);
    assert.equal(await page.locator('#hall-send').count(), 0);
    t.assertClean(page, server.base);
  });

  test('?replay= beside the page plays in watch mode to the native end screen, steered by the viewer only', async () => {
    const replay = nativeReplay(ONE_GAME);
    const server = await serveWith({ 'game.replay': replay });
    cleanups.push(() => server.close());
    const { context, page } = await t.openPage(browser);
    cleanups.push(() => context.close());
    await page.goto(server.base + 'index.html?replay=game.replay');
    await page.waitForFunction(() => window.vorbalix.frames > 0);
    const state = () => page.locator('#viewer-state').textContent();
    assert.equal(await state(), 'Повтор ×1');
    // In play, keys that would steer the hero or pause the game: none reaches the game, or it
    // would play something else than its replay.
    await heroSetsOff(page);
    for (const key of ['ArrowUp', 'ArrowDown', 'KeyP', 'Enter']) await page.keyboard.press(key);
    // Space pauses: the picture stands.
    await page.keyboard.press('Space');
    assert.equal(await state(), 'Пауза');
    const pausedAt = await t.frames(page);
    await page.waitForTimeout(1000);
    assert.ok(await t.frames(page) <= pausedAt + 1, 'the showing went on while paused');
    await page.click('#viewer-pause');
    // Right and + double the speed up to 8x, Left and - halve it; the buttons do the same.
    for (const [key, want] of [['ArrowRight', 2], ['+', 4], ['ArrowRight', 8], ['ArrowRight', 8],
      ['ArrowLeft', 4], ['-', 2]]) {
      await page.keyboard.press(key);
      assert.equal(await state(), `Повтор ×${want}`, `after ${key}`);
    }
    await page.click('#viewer-faster');
    await page.click('#viewer-faster');
    assert.equal(await state(), 'Повтор ×8');
    await watchedToTheEnd(page, replay);
    await page.waitForFunction(() => document.getElementById('viewer-state').textContent === 'Повтор окончен');
    assert.deepEqual(page.errors, []);
  });

  test('Esc ends the showing', async () => {
    const server = await serveWith({ 'game.replay': nativeReplay(ONE_GAME) });
    cleanups.push(() => server.close());
    const { context, page } = await t.openPage(browser);
    cleanups.push(() => context.close());
    await page.goto(server.base + 'index.html?replay=game.replay');
    await page.waitForFunction(() => window.vorbalix.frames > 0);
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => window.vorbalix.ended, null, { timeout: 10000 });
    assert.equal(await page.evaluate(() => window.vorbalix.status), 0);
    assert.ok(await page.isVisible('#over'));
  });
});

// --- The hall of fame: the real vorbalix-hall with the real verifier, on a scratch SQLite file.

const hallExe = path.join(t.nativeBuild, 'src/vorbalix-hall');

async function freePort() {
  return new Promise((resolve) => {
    const probe = http.createServer().listen(0, '127.0.0.1', () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

// The hall on a scratch database. Started again with the `dir` and `port` of one stopped with
// `keep`, it is the same hall back after a lost network.
async function startHall({ dir = scratch('hall'), port } = {}) {
  port = port || await freePort();
  const hall = spawn(hallExe, ['--site', t.site, '--database', path.join(dir, 'hall.sqlite'),
    '--listen', `127.0.0.1:${port}`], { stdio: ['ignore', 'ignore', 'pipe'] });
  let log = '';
  hall.stderr.on('data', (chunk) => { log += chunk; });
  const base = `http://127.0.0.1:${port}/`;
  for (const end = Date.now() + 20000; ; await new Promise((r) => setTimeout(r, 100))) {
    const up = await fetch(base + 'healthz').then((r) => r.ok, () => false);
    if (up) break;
    if (Date.now() > end || hall.exitCode !== null) assert.fail(`the hall did not start: ${log}`);
  }
  let stopped = null;
  return {
    base, dir, port,
    log: () => log,
    stop: ({ keep = false } = {}) => {
      stopped = stopped || new Promise((resolve) => {
        hall.on('exit', resolve);
        hall.kill('SIGTERM');
      });
      return stopped.then(() => { if (!keep) fs.rmSync(dir, { recursive: true, force: true }); });
    },
  };
}

describe('the hall of fame', () => {
  test('a short game played on the page served by the hall, sent, found on the hall page at the right rank, watched to the same final screen', async () => {
    const hall = await startHall();
    cleanups.push(() => hall.stop());
    // A better game already in the table: the page's game goes below it.
    const first = await fetch(hall.base + 'api/replays', { method: 'POST', body: nativeReplay(ONE_GAME) });
    assert.equal(first.status, 201, await first.text());
    const { context, page } = await t.openPage(browser);
    cleanups.push(() => context.close());
    await t.startGame(page, hall.base);
    await page.waitForFunction(() => window.vorbalix.hall.present);
    await playShortGame(page, 'Ann');
    await page.waitForSelector('#hall-send:not([hidden])');
    assert.equal(await page.inputValue('#hall-name'), 'Ann', 'the name typed in the game');
    await page.fill('#hall-name', 'Анна <b>');
    await page.click('#hall-send-button');
    await page.waitForSelector('#hall-rank');
    const sent = await page.evaluate(() => window.vorbalix.hall.sent[0]);
    assert.equal(sent.name, 'Анна <b>');
    const scores = await (await fetch(hall.base + 'api/scores')).json();
    const better = scores.entries.filter((e) => e.score > sent.score).length;
    assert.ok(better >= 1, JSON.stringify(scores));
    assert.equal(sent.rank, better + 1);
    assert.match(await page.textContent('#hall-rank'), new RegExp(`^Место ${sent.rank} `));
    assert.equal(await page.getAttribute('#hall-entry', 'href'), sent.address);

    await page.goto(hall.base + 'hall');
    const row = page.locator('tr', { hasText: 'Анна <b>' });
    assert.equal((await row.locator('td').first().textContent()).trim(), String(sent.rank));
    await row.locator('a', { hasText: 'смотреть' }).click();
    await page.waitForFunction(() => window.vorbalix && window.vorbalix.frames > 0);
    assert.equal(await page.evaluate(() => window.vorbalix.hall.present), false, 'no offer while watching');
    const replay = await (await fetch(`${hall.base}api/replays/${sent.id}`)).text();
    await page.keyboard.press('ArrowRight');
    await page.keyboard.press('ArrowRight');
    await watchedToTheEnd(page, replay);
    assert.deepEqual(page.errors, []);
  });

  test('after the first visit the hall\'s page starts and plays offline; a send then fails as such and goes through once the hall is back', async () => {
    let hall = await startHall();
    cleanups.push(() => hall.stop());
    const { context, page } = await t.openPage(browser);
    cleanups.push(() => context.close());
    await t.startGame(page, hall.base);
    await page.waitForFunction(() => window.vorbalix.hall.present);
    await page.evaluate(() => navigator.serviceWorker.ready);
    await page.waitForFunction(async () => {
      const names = await caches.keys();
      return names.length === 1 && (await (await caches.open(names[0])).keys()).length >= 10;
    }, null, { polling: 200 });

    // The network is lost: nothing answers on the hall's address any more.
    await hall.stop({ keep: true });
    await context.setOffline(true);
    await page.reload();
    await page.waitForFunction(() => window.vorbalix && window.vorbalix.frames > 0);
    await playShortGame(page, 'Off');
    await page.waitForSelector('#hall-send:not([hidden])');
    await page.click('#hall-send-button');
    await page.waitForSelector('#hall-error');
    assert.match(await page.textContent('#hall-error'), /^Не отправлено: нет связи с залом славы/);
    assert.equal(await page.locator('#hall-rank').count(), 0, 'a lost send shown as entered');
    assert.deepEqual(await page.evaluate(() => window.vorbalix.hall.sent), []);

    // The same hall back: the send offered again goes through, entered once.
    hall = await startHall({ dir: hall.dir, port: hall.port });
    await context.setOffline(false);
    assert.equal(await page.inputValue('#hall-name'), 'Off', 'the name kept for the next try');
    await page.click('#hall-send-button');
    await page.waitForSelector('#hall-rank');
    const sent = await page.evaluate(() => window.vorbalix.hall.sent);
    assert.equal(sent.length, 1);
    const scores = await (await fetch(hall.base + 'api/scores')).json();
    assert.deepEqual(scores.entries.map((e) => [e.name, e.score]), [['Off', sent[0].score]]);
    assert.ok(sent[0].score > 0);
    assert.deepEqual(page.errors.filter((e) => !/ERR_INTERNET_DISCONNECTED|Failed to load resource/.test(e)), []);
  });
});

module.exports = { nativeReplay, nativeVerify, scratch };
