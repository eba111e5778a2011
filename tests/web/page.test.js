// The game's page in Debian's chromium: picture, keys, touch, sound, files kept across reloads.
'use strict';
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');
const { after, before, describe, test } = require('node:test');
const t = require('./support');

const { TITLE_SCRIPT, hero, startPlaying, reachNameEntry, heroMoves } = t;
let server, browser;
before(async () => {
  server = await t.serve();
  browser = await t.launch();
});
after(async () => {
  await browser.close();
  await server.close();
});

// Waits until the game directory's `name` is in the browser's storage, and returns it.
function storedOnce(page, name) {
  return t.waitForStored(page, name, 0, []);
}

// The names in a stored top.dat (ten records of 24 bytes, the name first).
function tableNames(bytes) {
  const names = [];
  for (let k = 0; k < 10; ++k) {
    const field = bytes.slice(k * 24, k * 24 + 12);
    names.push(String.fromCharCode(...field.slice(0, field.indexOf(0) < 0 ? 12 : field.indexOf(0))));
  }
  return names;
}

describe('picture', () => {
  test('the title on the canvas is the native headless screen of the same moment', async () => {
    const expected = t.nativeShot(TITLE_SCRIPT).rgba;
    const { context, page } = await t.openPage(browser);
    await t.startGame(page, server.base, TITLE_SCRIPT);
    await page.waitForFunction(() => window.vorbalix.ended, null, { timeout: 20000 });
    const shown = await t.picture(page);
    let wrong = 0;
    for (let i = 0; i < shown.length; ++i) if (shown[i] !== expected[i]) ++wrong;
    assert.equal(wrong, 0, `${wrong} colour bytes differ from the native screen`);
    assert.equal(await page.evaluate(() => window.vorbalix.status), 0);
    t.assertClean(page, server.base);
    await context.close();
  });

  test('the picture is 4:3, centred and whole in the window, with no scroll bars', async () => {
    for (const [width, height] of [[1280, 720], [700, 900]]) {
      const { context, page } = await t.openPage(browser, { contextOptions: { viewport: { width, height } } });
      await t.startGame(page, server.base);
      const box = await page.evaluate(() => {
        const r = document.getElementById('view').getBoundingClientRect();
        const d = document.documentElement;
        return { x: r.x, y: r.y, w: r.width, h: r.height, scrollW: d.scrollWidth, scrollH: d.scrollHeight };
      });
      assert.ok(Math.abs(box.w / box.h - 4 / 3) < 0.01, `aspect ${box.w}x${box.h}`);
      assert.ok(box.x >= 0 && box.y >= 0 && box.x + box.w <= width + 0.5 && box.y + box.h <= height + 0.5);
      assert.ok(Math.abs(box.x - (width - box.x - box.w)) <= 1, 'centred across');
      assert.ok(box.scrollW <= width && box.scrollH <= height, 'the page scrolls');
      await context.close();
    }
  });
});

describe('keys and sound', () => {
  test('a key reaches the menu, Enter starts a game, the cursor keys move the hero', async () => {
    const colours = hero();
    const { context, page } = await t.openPage(browser);
    await t.startGame(page, server.base);
    assert.equal(await page.evaluate(() => window.vorbalix.audio), null, 'no sound before a key');
    const title = await t.picture(page);
    await page.keyboard.press('Space');
    await page.waitForFunction(() => window.vorbalix.audio.state === 'running');
    await t.waitForPicture(page, (p) => t.differs(p, title), 'the menu');
    const press = (key) => page.keyboard.press(key);
    await startPlaying(page, press, colours);
    await heroMoves(page, press, 'ArrowLeft', colours, 'x', -1);
    await heroMoves(page, press, 'ArrowRight', colours, 'x', 1);
    // The level's start and the hero's steps are heard: samples went to the audio clock.
    await page.waitForFunction(() => window.vorbalix.samplesQueued > 0);
    t.assertClean(page, server.base);
    await context.close();
  });

  test('on a touch screen the on-screen buttons reach the menu and steer the hero', async () => {
    const colours = hero();
    const { context, page } = await t.openPage(browser, {
      contextOptions: { viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true },
    });
    await t.startGame(page, server.base);
    assert.ok(await page.isVisible('#touch'), 'the touch buttons are shown');
    const tap = (code) => page.tap(`#touch button[data-code="${code}"]`);
    const title = await t.picture(page);
    await tap('Escape');
    await t.waitForPicture(page, (p) => t.differs(p, title), 'the menu');
    await startPlaying(page, tap, colours);
    await heroMoves(page, tap, 'ArrowLeft', colours, 'x', -1);
    await heroMoves(page, tap, 'ArrowRight', colours, 'x', 1);
    t.assertClean(page, server.base);
    await context.close();
  });
});

describe('time', () => {
  test('a hidden page stops the game, and it goes on when shown', async () => {
    const colours = hero();
    const { context, page } = await t.openPage(browser);
    await t.startGame(page, server.base);
    const press = (key) => page.keyboard.press(key);
    await press('Space');
    await startPlaying(page, press, colours);
    await page.waitForFunction((n) => window.vorbalix.frames > n + 5, await t.frames(page));
    // The page as a browser hides it (another tab in front, the window minimised).
    const setHidden = (hidden) => page.evaluate((h) => {
      Object.defineProperty(document, 'hidden', { configurable: true, get: () => h });
      Object.defineProperty(document, 'visibilityState', {
        configurable: true, get: () => (h ? 'hidden' : 'visible'),
      });
      document.dispatchEvent(new Event('visibilitychange'));
    }, hidden);
    await setHidden(true);
    const hiddenAt = await t.frames(page);
    const hiddenPicture = await t.picture(page);
    await page.waitForFunction(() => new Promise((r) => setTimeout(() => r(true), 1500)));
    assert.ok(await t.frames(page) <= hiddenAt + 1, 'the game went on while hidden');
    assert.equal(await page.evaluate(() => window.vorbalix.audio.state), 'suspended');
    await setHidden(false);
    await t.waitForPicture(page, (p) => t.differs(p, hiddenPicture), 'the game going on');
    assert.ok(await page.evaluate(() => window.vorbalix.hiddenMs) >= 1400);
    t.assertClean(page, server.base);
    await context.close();
  });
  test('a wait wakes the page once for its deadline, a wait for a key not at all', async () => {
    const { context, page } = await t.openPage(browser);
    await t.startGame(page, server.base);
    await page.evaluate(() => {
      const vx = window.vorbalix;
      const sleep = vx.sleep;
      vx.sleeps = 0;
      vx.sleep = (ms) => { ++vx.sleeps; return sleep(ms); };
    });
    const sleepsIn = async (ms) => {
      const from = await page.evaluate(() => window.vorbalix.sleeps);
      await page.waitForTimeout(ms);
      return await page.evaluate(() => window.vorbalix.sleeps) - from;
    };
    // The title show reads the clock tick by tick (18.2 a second) until its 8 seconds are out.
    const title = await t.settledPicture(page, 300);
    const titleShown = await page.evaluate(() => window.vorbalix.shown);
    const titleSleeps = await sleepsIn(2000);
    assert.ok(titleSleeps <= 2 * 18.2 * 1.25, `${titleSleeps} wake-ups in 2 s of 36 clock ticks`);
    // Its 8 seconds end on time, by the game's clock and by the page's.
    await t.waitForPicture(page, (p) => t.differs(p, title), 'the menu picture');
    const turned = await page.evaluate(() => window.vorbalix.shown);
    const gameMs = turned.virtualMs - titleShown.virtualMs;
    const pageMs = turned.pageMs - titleShown.pageMs;
    assert.ok(gameMs > 7800 && gameMs < 8100, `the title turned after ${gameMs} ms of the game's`);
    assert.ok(Math.abs(pageMs - gameMs) < 50, `${gameMs} ms of the game's in ${pageMs} of the page's`);
    await page.keyboard.press('Space');  // the menu: it waits for a key with no deadline
    await t.settledPicture(page);
    assert.equal(await sleepsIn(2000), 0);
    t.assertClean(page, server.base);
    await context.close();
  });
});

describe('files', () => {
  test('a game saved with F2 under a Russian name survives a reload and loads with F3', async () => {
    const colours = hero();
    const { context, page } = await t.openPage(browser);
    await t.startGame(page, server.base);
    const press = (key) => page.keyboard.press(key);
    await press('Space');
    await startPlaying(page, press, colours);
    await heroMoves(page, press, 'ArrowLeft', colours, 'x', -1);  // eats dots: a score to keep
    await press('p');
    const paused = await t.settledPicture(page);
    await press('F2');  // the list of saved games; slot 2, its name replaced
    await t.waitForPicture(page, (p) => t.differs(p, paused), 'the save list');
    await t.settledPicture(page);
    await press('ArrowDown');
    await press('Enter');
    await t.settledPicture(page);
    for (let i = 0; i < 12; ++i) await press('Backspace');
    await t.typeRussian(page, 'Ира');
    await press('Enter');
    // Written through to the browser's storage as soon as the game wrote it: CP866 88 E0 A0.
    await t.waitForStored(page, 'games.dat', 503, [0x88, 0xe0, 0xa0, 0]);
    await page.reload();
    await page.waitForFunction(() => window.vorbalix && window.vorbalix.frames > 0);
    const games = await t.storedFile(page, 'games.dat');
    assert.deepEqual(games.slice(503, 507), [0x88, 0xe0, 0xa0, 0]);
    await press('Space');
    const fresh = await startPlaying(page, press, colours);
    const freshPicture = await t.picture(page);
    await press('F3');
    await t.waitForPicture(page, (p) => t.differs(p, freshPicture), 'the load list');
    await t.settledPicture(page);
    await press('ArrowDown');
    await press('Enter');
    // The saved game is back: its score (not the new game's 0), and its hero where he was, not
    // at the start.
    await t.waitForPicture(page, (p) => t.differs(p, freshPicture, 0, 12), 'the saved score');
    const loaded = t.centreOf(await t.picture(page), colours);
    assert.ok(Math.abs(loaded.x - fresh.x) > 4, 'the hero is where the saved game had him');
    t.assertClean(page, server.base);
    await context.close();
  });

  test('a score entered into the table survives a reload', async () => {
    const colours = hero();
    const { context, page } = await t.openPage(browser);
    await t.startGame(page, server.base);
    const press = (key) => page.keyboard.press(key);
    await reachNameEntry(page, colours);
    await t.typeRussian(page, 'Вася');
    await press('Enter');
    // Written through as the game wrote it: "Вася" in CP866 heads the table.
    const name = [0x82, 0xa0, 0xe1, 0xef, 0];
    await t.waitForStored(page, 'top.dat', 0, name);
    await page.reload();
    await page.waitForFunction(() => window.vorbalix && window.vorbalix.frames > 0);
    assert.deepEqual((await t.storedFile(page, 'top.dat')).slice(0, 5), name);
    t.assertClean(page, server.base);
    await context.close();
  });

  test('a refused write of the table says "Таблица не записана!" and the stored table stays', async () => {
    const colours = hero();
    const { context, page } = await t.openPage(browser);
    const said = [];
    page.on('console', (m) => said.push(m.text()));
    await t.startGame(page, server.base);
    const old = await storedOnce(page, 'top.dat');
    await reachNameEntry(page, colours);
    // From now on the browser refuses every write, as a full quota does.
    await page.evaluate(() => {
      IDBObjectStore.prototype.put = function () {
        throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
      };
    });
    await page.keyboard.type('Pit');
    const named = await t.settledPicture(page);
    await page.keyboard.press('Enter');
    // The game's message window, centred for its one line of 20 letters, waits for a key.
    const box = { x0: 74, x1: 246, y0: 83, y1: 117 };
    const told = await t.waitForPicture(page, (p) => t.differs(p, named, box.y0, box.y1 + 1), 'the message');
    await t.settledPicture(page);
    let inside = 0, outside = 0;
    for (let y = 0; y < 200; ++y) {
      for (let x = 0; x < 320; ++x) {
        const i = (y * 320 + x) * 4;
        if (named[i] === told[i] && named[i + 1] === told[i + 1] && named[i + 2] === told[i + 2]) continue;
        if (x >= box.x0 && x <= box.x1 && y >= box.y0 && y <= box.y1) ++inside;
        else if (!(x >= 8 && x < 104 && y >= 60 && y < 72)) ++outside;  // not the name's cursor
      }
    }
    assert.ok(inside > 500 && outside === 0, `${inside} pixels changed in the box, ${outside} outside`);
    assert.ok(!t.differs(await t.picture(page), told), 'the message waits for a key');
    assert.ok(said.some((line) => /score table could not be written/.test(line)), said.join('\n'));
    await page.reload();
    await page.waitForFunction(() => window.vorbalix && window.vorbalix.frames > 0);
    assert.deepEqual(await t.storedFile(page, 'top.dat'), old);
    await context.close();
  });

  test('a script plays in a scratch copy and never touches the player\'s files', async () => {
    const { context, page } = await t.openPage(browser);
    await t.startGame(page, server.base);
    const table = await storedOnce(page, 'top.dat');
    const games = await storedOnce(page, 'games.dat');
    await page.close();
    // A shot at the table's name, then a game whose score is entered as "ab".
    const script = 'seed 7\ndate 2026-12-24\ntick 0\n@200 shot top.dat\n@300 Space\n+600 Enter\n' +
      '+4000 Left\n+2500 Esc\n+800 Enter\n+2500 a\n+300 b\n+300 Enter\n+1500 end\n';
    const { page: scripted } = await t.openPage(browser, { context });
    await t.startGame(scripted, server.base, script);
    await scripted.waitForFunction(() => window.vorbalix.ended, null, { timeout: 30000 });
    assert.equal(await scripted.evaluate(() => window.vorbalix.status), 0);
    assert.equal(await scripted.evaluate(() => window.vorbalix.scratch), true);
    // The run did play: its own table, in memory, holds the new entry.
    const own = await scripted.evaluate((dir) => Array.from(FS.readFile(dir + '/top.dat')), t.GAME_DIR);
    assert.equal(tableNames(own)[0], 'ab');
    assert.deepEqual(await t.storedFile(scripted, 'top.dat'), table);
    assert.deepEqual(await t.storedFile(scripted, 'games.dat'), games);
    assert.equal(await t.storedFile(scripted, 'top-1.dat'), null);
    t.assertClean(scripted, server.base);
    await context.close();
  });

  test('the status line shows the pause and the layout, and closing the tab keeps the name typed', async () => {
    const colours = hero();
    const { context, page } = await t.openPage(browser);
    await t.startGame(page, server.base);
    const press = (key) => page.keyboard.press(key);
    const status = () => page.evaluate(() => ({
      text: window.vorbalix.statusText,
      shown: !document.getElementById('status').hidden && document.getElementById('status').textContent,
    }));
    await press('Space');
    await startPlaying(page, press, colours);
    await press('p');
    await page.waitForFunction(() => window.vorbalix.statusText === 'Пауза');
    assert.deepEqual(await status(), { text: 'Пауза', shown: 'Пауза' });
    await press('ArrowLeft');  // ends the pause and turns the hero
    await page.waitForFunction(() => window.vorbalix.statusText === '');
    assert.equal((await status()).shown, false);
    await heroMoves(page, press, 'ArrowLeft', colours, 'x', -1);
    const playing = await t.picture(page);
    await press('Escape');
    await t.waitForPicture(page, (p) => t.differs(p, playing, 12, 200), 'the question');
    await t.settledPicture(page);
    await press('Enter');
    await t.settledPicture(page, 1200);
    assert.deepEqual(await status(), { text: 'LAT', shown: 'LAT' });
    await press('ScrollLock');
    await page.waitForFunction(() => window.vorbalix.statusText === 'РУС');
    await press('ScrollLock');
    await page.waitForFunction(() => window.vorbalix.statusText === 'LAT');
    await page.keyboard.type('Bo');
    await t.settledPicture(page);
    await page.close();  // the tab closes while the name is typed
    const { page: next } = await t.openPage(browser, { context });
    await t.startGame(next, server.base);
    assert.equal(tableNames(await t.storedFile(next, 'top.dat'))[0], 'Bo');
    t.assertClean(next, server.base);
    await context.close();
  });

  test('a reload in the same moment as the Enter after the name keeps the entry', async () => {
    const colours = hero();
    const { context, page } = await t.openPage(browser);
    const names = ['R1', 'R2', 'R3', 'R4'];
    await t.startGame(page, server.base);
    for (const name of names) {
      await reachNameEntry(page, colours);
      await page.keyboard.type(name);
      await t.settledPicture(page);
      // Enter and the reload in one task of the page: the page goes while the table is stored.
      await page.evaluate(() => {
        window.dispatchEvent(new KeyboardEvent('keydown', { code: 'Enter', key: 'Enter' }));
        location.reload();
      });
      await page.waitForFunction(() => window.vorbalix && window.vorbalix.frames > 0);
    }
    const stored = tableNames(await t.storedFile(page, 'top.dat'));
    for (const name of names) assert.ok(stored.includes(name), `${name} is not in ${stored}`);
    t.assertClean(page, server.base);
    await context.close();
  });

  test('a second tab of the page keeps nothing and says so', async () => {
    const { context, page } = await t.openPage(browser);
    await t.startGame(page, server.base);
    const second = await context.newPage();
    await t.startGame(second, server.base);
    assert.equal(await page.evaluate(() => window.vorbalix.readOnly), false);
    assert.equal(await second.evaluate(() => window.vorbalix.readOnly), true);
    assert.match(await second.textContent('#note'), /другой вкладке/);
    assert.equal(await page.isVisible('#note'), false);
    await context.close();
  });
});

test('after the quit question the page says the game is over and starts it again', async () => {
  const { context, page } = await t.openPage(browser);
  await t.startGame(page, server.base);
  const title = await t.picture(page);
  await page.keyboard.press('Space');
  await t.waitForPicture(page, (p) => t.differs(p, title), 'the menu');
  const menu = await t.settledPicture(page);
  await page.keyboard.press('Escape');  // "Закончить игру?"
  await t.waitForPicture(page, (p) => t.differs(p, menu), 'the question');
  await t.settledPicture(page);
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => window.vorbalix.ended);
  assert.equal(await page.isVisible('#view'), false, 'the last picture, with its question, stays');
  assert.equal(await page.isVisible('#over'), true);
  assert.match(await page.textContent('#over'), /Игра закончена/);
  await page.click('#again');
  await page.waitForFunction(() => window.vorbalix && window.vorbalix.frames > 0 && !window.vorbalix.ended);
  assert.equal(await page.isVisible('#view'), true);
  assert.equal(await page.isVisible('#over'), false);
  t.assertClean(page, server.base);
  await context.close();
});

test('the site is under 1 MB gzipped', () => {
  let total = 0;
  for (const name of fs.readdirSync(t.site)) {
    total += zlib.gzipSync(fs.readFileSync(path.join(t.site, name)), { level: 9 }).length;
  }
  assert.ok(total < 1024 * 1024, `${total} bytes gzipped`);
});
