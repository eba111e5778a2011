// The game's page in Debian's chromium: picture, keys, touch, sound, files kept across reloads.
'use strict';
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');
const { after, before, describe, test } = require('node:test');
const t = require('./support');

let server, browser;
before(async () => {
  server = await t.serve();
  browser = await t.launch();
});
after(async () => {
  await browser.close();
  await server.close();
});

// The moment the title show ends in the script below: what the native program shows then.
const TITLE_SCRIPT = 'seed 7\ndate 2026-12-24\ntick 0\n@2300 end\n';
// The hero's colours in the game palette (a native screenshot of play gives the palette).
const PLAY_SCRIPT = 'seed 7\ndate 2026-12-24\ntick 0\n@300 Space\n+600 Enter\n+4000 end\n';

function hero() {
  return t.colours(t.nativeShot(PLAY_SCRIPT), 66, 74);
}

// From the title: a key shows the menu, Enter starts a game; waits for the level's count-down to
// end (keys pressed during it are dropped), seen as the hero setting off from his start, and
// returns where he started.
async function startPlaying(page, press, heroColours) {
  await press('Enter');  // the title show ends on the menu, and Enter is its first key
  const start = await t.waitForPicture(page, (p) => t.centreOf(p, heroColours) !== null, 'the hero');
  const from = t.centreOf(start, heroColours);
  await t.waitForPicture(page, (p) => {
    const at = t.centreOf(p, heroColours);
    return at !== null && Math.abs(at.x - from.x) + Math.abs(at.y - from.y) > 1;
  }, 'the hero setting off');
  return from;
}

async function heroMoves(page, press, key, heroColours, axis, sign) {
  const seen = await t.waitForPicture(page, (p) => t.centreOf(p, heroColours) !== null, 'the hero');
  const from = t.centreOf(seen, heroColours);
  await press(key);
  await t.waitForPicture(page, (p) => {
    const at = t.centreOf(p, heroColours);
    return at !== null && (at[axis] - from[axis]) * sign > 4;
  }, `the hero moving ${key}`);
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
    await press('Space');
    await startPlaying(page, press, colours);
    await heroMoves(page, press, 'ArrowLeft', colours, 'x', -1);
    const playing = await t.picture(page);
    await press('Escape');  // abandon the game: yes
    await t.waitForPicture(page, (p) => t.differs(p, playing, 12, 200), 'the question');
    await t.settledPicture(page);
    await press('Enter');
    await t.settledPicture(page, 1200);  // the table, waiting for the name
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

test('the site is under 1 MB gzipped', () => {
  let total = 0;
  for (const name of fs.readdirSync(t.site)) {
    total += zlib.gzipSync(fs.readFileSync(path.join(t.site, name)), { level: 9 }).length;
  }
  assert.ok(total < 1024 * 1024, `${total} bytes gzipped`);
});
