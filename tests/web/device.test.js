// The page on phones, tablets and desktops in Debian's chromium: the layout held either way, the
// sharp picture at the device's pixels, names typed on glass, a gamepad, kept settings, offline.
'use strict';
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { after, before, describe, test } = require('node:test');
const { devices } = require('playwright-core');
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

const DESKTOP = (width, height, scale = 1) => ({ viewport: { width, height }, deviceScaleFactor: scale });
const SIZES = {
  'Pixel 7': devices['Pixel 7'],
  'Pixel 7 landscape': devices['Pixel 7 landscape'],
  'iPhone 13': devices['iPhone 13'],
  'iPhone 13 landscape': devices['iPhone 13 landscape'],
  'iPad (gen 7)': devices['iPad (gen 7)'],
  'iPad (gen 7) landscape': devices['iPad (gen 7) landscape'],
  'desktop 1024x768': DESKTOP(1024, 768),
  'desktop 1920x1080': DESKTOP(1920, 1080),
};

// The boxes of the picture, the cross and the keys, and whether the page scrolls.
function boxes(page) {
  return page.evaluate(() => {
    const box = (el) => {
      const r = el.getBoundingClientRect();
      return { x: r.x, y: r.y, w: r.width, h: r.height, right: r.right, bottom: r.bottom };
    };
    const d = document.documentElement;
    return {
      view: box(document.getElementById('view')),
      touch: !document.getElementById('touch').hidden,
      buttons: Array.from(document.querySelectorAll('#touch button, header button'), box),
      cross: box(document.querySelector('.cross')),
      keys: box(document.querySelector('.keys')),
      scrolls: d.scrollWidth > innerWidth || d.scrollHeight > innerHeight,
      width: innerWidth, height: innerHeight,
    };
  });
}

function overlaps(a, b) {
  return a.x < b.right - 0.5 && b.x < a.right - 0.5 && a.y < b.bottom - 0.5 && b.y < a.bottom - 0.5;
}

describe('layout', () => {
  test('held either way, the picture is whole, at least 320x200, beside or above the controls', async () => {
    for (const [name, options] of Object.entries(SIZES)) {
      const { context, page } = await t.openPage(browser, { contextOptions: options });
      await t.startGame(page, server.base);
      const b = await boxes(page);
      const what = `${name} (${b.width}x${b.height}): ${JSON.stringify(b.view)}`;
      assert.ok(!b.scrolls, `${what}: the page scrolls`);
      assert.ok(b.view.w >= 320 && b.view.h >= 200, `${what}: smaller than the screen`);
      assert.ok(Math.abs(b.view.w / b.view.h - 4 / 3) < 0.01, `${what}: not 4:3`);
      assert.equal(b.touch, !!options.hasTouch, `${what}: the touch buttons`);
      if (b.touch) {
        for (const button of b.buttons.filter((x) => x.w > 0)) {
          assert.ok(!overlaps(button, b.view), `${what}: a button over the picture`);
          assert.ok(button.x >= 0 && button.y >= 0 && button.right <= b.width + 0.5 &&
            button.bottom <= b.height + 0.5, `${what}: a button off the screen`);
        }
        if (b.width > b.height) {
          // The full height, unless the controls leave too little width for it (a tablet).
          const stage = await page.evaluate(() => document.getElementById('stage').clientWidth);
          assert.ok(b.view.h >= b.height - 1 || b.view.w >= stage - 1, `${what}: not the full height`);
          assert.ok(b.cross.right <= b.view.x + 0.5, `${what}: the cross is not on the left`);
          assert.ok(b.keys.x >= b.view.right - 0.5, `${what}: the keys are not on the right`);
        } else {
          assert.ok(b.cross.y >= b.view.bottom - 0.5, `${what}: the cross is not below`);
        }
      }
      await context.close();
    }
  });

  test('fullscreen is the page\'s: the picture grows and the controls stay', async () => {
    const { context, page } = await t.openPage(browser, { contextOptions: SIZES['Pixel 7 landscape'] });
    await t.startGame(page, server.base);
    await page.tap('#fullscreen');
    await page.waitForFunction(() => document.fullscreenElement === document.documentElement);
    assert.ok(await page.isVisible('#touch .cross'));
    assert.ok(await page.isVisible('#touch .keys'));
    await page.tap('#fullscreen');
    await page.waitForFunction(() => document.fullscreenElement === null);
    await context.close();
  });
});

// The window's sharp rule (platform/scaler.cpp, tests/sdl/scaler_reference.h): the picture's
// place in a canvas of `outW` x `outH`, and the whole multiples of the screen it is blended at.
function sharpLayout(outW, outH, logicalH) {
  let dst;
  if (outW * logicalH >= outH * 320) {
    const w = Math.max(1, Math.floor((outH * 320 + Math.floor(logicalH / 2)) / logicalH));
    dst = { x: Math.floor((outW - w) / 2), y: 0, w, h: outH };
  } else {
    const h = Math.max(1, Math.floor((outW * logicalH + 160) / 320));
    dst = { x: 0, y: Math.floor((outH - h) / 2), w: outW, h };
  }
  const clamp = (v) => Math.min(8, Math.max(1, v));
  return { dst, px: clamp(Math.ceil(dst.w / 320)), py: clamp(Math.ceil(dst.h / 200)) };
}

// Canvas row `y` computed the slow way: the screen scaled up by the whole multiples with
// nearest, then sampled bilinearly at each pixel's centre.
function referenceRow(screen, layout, y, outW) {
  const { dst, px, py } = layout;
  const bigW = 320 * px, bigH = 200 * py;
  const big = (x, yy, c) => screen[(Math.floor(yy / py) * 320 + Math.floor(x / px)) * 4 + c];
  const row = new Array(outW * 4).fill(0);
  const v = Math.min(Math.max((y - dst.y + 0.5) * bigH / dst.h - 0.5, 0), bigH - 1);
  const y0 = Math.floor(v), y1 = Math.min(y0 + 1, bigH - 1), fy = v - y0;
  for (let x = dst.x; x < dst.x + dst.w; ++x) {
    const u = Math.min(Math.max((x - dst.x + 0.5) * bigW / dst.w - 0.5, 0), bigW - 1);
    const x0 = Math.floor(u), x1 = Math.min(x0 + 1, bigW - 1), fx = u - x0;
    for (let c = 0; c < 3; ++c) {
      const top = big(x0, y0, c) * (1 - fx) + big(x1, y0, c) * fx;
      const bottom = big(x0, y1, c) * (1 - fx) + big(x1, y1, c) * fx;
      row[x * 4 + c] = Math.round(top * (1 - fy) + bottom * fy);
    }
  }
  return row;
}

// The screen row that canvas row `y` shows, or -1 when it blends two.
function screenRowOf(layout, y) {
  const { dst, py } = layout;
  const bigH = 200 * py;
  const v = Math.min(Math.max((y - dst.y + 0.5) * bigH / dst.h - 0.5, 0), bigH - 1);
  const y0 = Math.floor(v), y1 = Math.min(y0 + 1, bigH - 1);
  return v !== y0 && Math.floor(y0 / py) !== Math.floor(y1 / py) ? -1 : Math.floor(y0 / py);
}

const ROW_STEP = 5;

describe('picture at the device\'s pixels', () => {
  const cases = {
    'desktop 1024x768, ratio 1': DESKTOP(1024, 768, 1),
    'desktop 1920x1080, ratio 1': DESKTOP(1920, 1080, 1),
    'desktop 1024x768, ratio 2': DESKTOP(1024, 768, 2),
    'desktop 1024x768, ratio 3': DESKTOP(1024, 768, 3),
    'iPhone 13, ratio 3': SIZES['iPhone 13'],
    'Pixel 7 landscape, ratio 2.625': SIZES['Pixel 7 landscape'],
  };
  test('the sharp rule of the window: whole multiples, then one smooth step at each edge', async () => {
    for (const [name, options] of Object.entries(cases)) {
      const { context, page } = await t.openPage(browser, { contextOptions: options });
      await t.startGame(page, server.base);
      const screen = await t.settledPicture(page);
      // Every ROW_STEP-th row of the canvas, as base64 (a whole canvas is millions of bytes).
      const shown = await page.evaluate((step) => {
        const view = document.getElementById('view');
        const r = view.getBoundingClientRect();
        const rows = [];
        for (let y = 0; y < view.height; y += step) {
          const d = view.getContext('2d').getImageData(0, y, view.width, 1).data;
          let text = '';
          for (let i = 0; i < d.length; ++i) text += String.fromCharCode(d[i]);
          rows.push(btoa(text));
        }
        return { w: view.width, h: view.height, css: r.width, ratio: devicePixelRatio, rows };
      }, ROW_STEP);
      assert.ok(Math.abs(shown.w - shown.css * shown.ratio) < 1, `${name}: ${shown.w} pixels for ${shown.css} CSS px`);
      const layout = sharpLayout(shown.w, shown.h, 240);
      const scale = layout.dst.w / 320;
      // The smooth step is one pixel of the scaled-up screen: one canvas pixel, or a few where
      // the largest whole multiple (8) is still smaller than the canvas.
      const step = Math.ceil(layout.dst.w / (320 * layout.px));
      let worst = 0, checkedRuns = 0;
      for (let y = 0; y < shown.h; y += ROW_STEP) {
        if (y < layout.dst.y || y >= layout.dst.y + layout.dst.h) continue;
        const want = referenceRow(screen, layout, y, shown.w);
        const row = Buffer.from(shown.rows[y / ROW_STEP], 'base64');
        for (let i = 0; i < row.length; ++i) if (i % 4 !== 3) worst = Math.max(worst, Math.abs(row[i] - want[i]));
        // Along a row that shows one screen row: each run of a screen pixel's colour is that
        // many whole device pixels (n * scale, less the smooth step), and between two runs lies
        // at most the one smooth step.
        const sy = screenRowOf(layout, y);
        if (sy < 0) continue;
        const colour = (a, i) => `${a[i * 4]},${a[i * 4 + 1]},${a[i * 4 + 2]}`;
        const shownRow = Array.from({ length: shown.w }, (_, x) => colour(row, x));
        const screenRow = Array.from({ length: 320 }, (_, x) => colour(screen, sy * 320 + x));
        const end = layout.dst.x + layout.dst.w;
        let x = layout.dst.x;
        for (let sx = 0; sx < 320;) {
          let n = 1;
          while (sx + n < 320 && screenRow[sx + n] === screenRow[sx]) ++n;
          let run = 0;
          while (x < end && shownRow[x] === screenRow[sx]) { ++run; ++x; }
          assert.ok(run >= Math.floor(n * scale) - step && run <= Math.ceil(n * scale),
            `${name} row ${y}: a run of ${run} px for ${n} screen pixels at ${scale}`);
          ++checkedRuns;
          sx += n;
          if (sx === 320) break;
          let blended = 0;
          while (x < end && shownRow[x] !== screenRow[sx]) { ++blended; ++x; }
          assert.ok(blended <= step, `${name} row ${y}: ${blended} blended pixels between two runs`);
        }
      }
      assert.ok(worst <= 2, `${name}: a pixel ${worst} away from the sharp rule`);
      assert.ok(checkedRuns > 500, `${name}: only ${checkedRuns} runs checked`);
      await context.close();
    }
  });

  test('only what changed is drawn, and nothing while the game waits', async () => {
    const { context, page } = await t.openPage(browser, { contextOptions: DESKTOP(1024, 768) });
    await t.startGame(page, server.base);
    const colours = t.hero();
    const press = (key) => page.keyboard.press(key);
    await press('Space');
    await t.startPlaying(page, press, colours);
    const drawn = () => page.evaluate(() => {
      const v = document.getElementById('view');
      return { frames: window.vorbalix.frames, pixels: window.vorbalix.pixelsDrawn, area: v.width * v.height };
    });
    const from = await drawn();
    await t.heroMoves(page, press, 'ArrowLeft', colours, 'x', -1);
    await page.waitForTimeout(1500);
    const to = await drawn();
    const perFrame = (to.pixels - from.pixels) / (to.frames - from.frames);
    assert.ok(to.frames - from.frames > 20, `${to.frames - from.frames} frames`);
    assert.ok(perFrame < to.area / 5, `${perFrame.toFixed(0)} pixels a frame of ${to.area}`);
    await press('p');  // the pause: nothing moves, nothing is drawn
    await t.settledPicture(page);
    const paused = await drawn();
    await page.waitForTimeout(1000);
    assert.deepEqual(await drawn(), paused);
    await context.close();
  });
});

describe('names on a touch screen', () => {
  test('the field brings the name to the score table as keystrokes, and goes with the entry', async () => {
    const colours = t.hero();
    const { context, page } = await t.openPage(browser, { contextOptions: SIZES['iPhone 13'] });
    await t.startGame(page, server.base);
    assert.equal(await page.isVisible('#name'), false);
    await t.reachNameEntry(page, colours);
    await page.waitForFunction(() => !document.getElementById('naming').hidden);
    assert.equal(await page.evaluate(() => document.activeElement.id), 'name');
    // Cyrillic and Latin, a Backspace, a letter no key types (é) and one the font lacks (!).
    await page.keyboard.type('ВасяZ');
    await page.keyboard.press('Backspace');
    await page.keyboard.type('é!1');
    await t.settledPicture(page);
    await page.keyboard.press('Enter');
    await t.waitForStored(page, 'top.dat', 0, [0x82, 0xa0, 0xe1, 0xef, 0x31, 0]);
    await page.waitForFunction(() => document.getElementById('naming').hidden);
    t.assertClean(page, server.base);
    await context.close();
  });

  // A phone's keyboard, step by step: a word composed (CDP imeSetComposition) and committed
  // (insertText), events that such keyboards send and chromium's desktop keyboard does not.
  const NAME_CASES = {
    'a composed word with a suggestion, Backspace, letters at once, a word corrected while composed': {
      steps: [['compose', 'В'], ['compose', 'Ва'], ['compose', 'Вас'], ['commit', 'Вася'],
        ['delete'], ['commit', 'ю1'], ['compose', 'Zq'], ['compose', 'Z'], ['commit', 'Z'],
        ['key', 'Enter']],
      name: 'Васю1Z',
    },
    'autocorrect, composing input with no compositionstart, Enter while a word is composed': {
      steps: [['compose', 'Vfif'], ['compose', 'Маша'], ['commit', 'Маша'],
        ['input', ' 1', true], ['input', ' 12', true], ['input', ' 12', false],
        ['compose', '3'], ['compose', '34'], ['key', 'Enter'], ['commit', '345']],
      name: 'Маша1234',
    },
  };
  const CP866 = (text) => Array.from(text, (ch) => {
    const c = ch.codePointAt(0);
    if (c < 0x80) return c;
    if (c >= 0x410 && c <= 0x42f) return 0x80 + c - 0x410;  // А-Я
    if (c >= 0x430 && c <= 0x43f) return 0xa0 + c - 0x430;  // а-п
    return 0xe0 + c - 0x440;  // р-я
  });

  test('a phone\'s composing keyboard gives the game each letter once, in order', async () => {
    const colours = t.hero();
    await Promise.all(Object.entries(NAME_CASES).map(async ([what, { steps, name }]) => {
      const { context, page } = await t.openPage(browser, { contextOptions: SIZES['Pixel 7'] });
      await t.startGame(page, server.base);
      await t.reachNameEntry(page, colours);
      await page.waitForFunction(() => document.activeElement.id === 'name');
      const cdp = await context.newCDPSession(page);
      const act = {
        compose: (text) => cdp.send('Input.imeSetComposition',
          { text, selectionStart: text.length, selectionEnd: text.length }),
        commit: (text) => cdp.send('Input.insertText', { text }),
        key: (key) => page.keyboard.press(key),
        // A Backspace as a keyboard sends it with no key event: only the editing's own events.
        delete: () => page.$eval('#name', (field) => {
          const step = { inputType: 'deleteContentBackward', bubbles: true, cancelable: true };
          if (!field.dispatchEvent(new InputEvent('beforeinput', step))) return;
          field.value = field.value.slice(0, -1);
          field.dispatchEvent(new InputEvent('input', step));
        }),
        input: (value, isComposing) => page.$eval('#name', (field, [v, composing]) => {
          field.value = v;
          field.dispatchEvent(new InputEvent('input',
            { inputType: 'insertCompositionText', isComposing: composing, bubbles: true }));
        }, [value, isComposing]),
      };
      for (const [kind, ...args] of steps) {
        await act[kind](...args);
        await page.waitForTimeout(60);
      }
      await t.waitForStored(page, 'top.dat', 0, [...CP866(name), 0]).catch((error) => {
        throw new Error(`${what}: ${error.message}`);
      });
      await page.waitForFunction(() => document.getElementById('naming').hidden);
      t.assertClean(page, server.base);
      await context.close();
    }));
  });
});

// A gamepad the page sees through navigator.getGamepads: the standard mapping, buttons by number.
function fakePad() {
  window.__pad = {
    index: 0, id: 'test pad', connected: true, mapping: 'standard', timestamp: 0,
    axes: [0, 0, 0, 0], buttons: Array.from({ length: 17 }, () => ({ pressed: false, value: 0 })),
  };
  navigator.getGamepads = () => [window.__pad, null, null, null];
}

describe('gamepad', () => {
  test('the window\'s mapping: A Enter, B Esc, Start P, the D-pad and the stick steer', async () => {
    const colours = t.hero();
    const { context, page } = await t.openPage(browser);
    await page.addInitScript(fakePad);
    await t.startGame(page, server.base);
    await page.evaluate(() => window.dispatchEvent(new Event('gamepadconnected')));
    const button = async (index) => {
      await page.evaluate((i) => { window.__pad.buttons[i].pressed = true; }, index);
      await page.waitForTimeout(120);
      await page.evaluate((i) => { window.__pad.buttons[i].pressed = false; }, index);
      await page.waitForTimeout(120);
    };
    const stick = async (x, y) => {
      await page.evaluate(([ax, ay]) => { window.__pad.axes[0] = ax; window.__pad.axes[1] = ay; }, [x, y]);
      await page.waitForTimeout(120);
      await page.evaluate(() => { window.__pad.axes[0] = 0; window.__pad.axes[1] = 0; });
      await page.waitForTimeout(120);
    };
    const title = await t.picture(page);
    await button(1);  // B: Esc, the menu
    await t.waitForPicture(page, (p) => t.differs(p, title), 'the menu');
    const press = (key) => ({ Enter: () => button(0) }[key])();
    await t.startPlaying(page, press, colours);  // A: Enter
    await t.heroMoves(page, () => stick(-0.9, 0.1), 'the stick left', colours, 'x', -1);
    await t.heroMoves(page, () => button(15), 'the D-pad right', colours, 'x', 1);
    await button(9);  // Start: P
    await page.waitForFunction(() => window.vorbalix.statusText === 'Пауза');
    t.assertClean(page, server.base);
    await context.close();
  });
  test('the page asks for new pads a while after it is used, and as long as one is connected', async () => {
    const { context, page } = await t.openPage(browser);
    // No pad at first (fakePad connects one); the browser polls its devices while the page
    // listens for one.
    await page.addInitScript({ content: `window.fakePad = ${fakePad}; navigator.getGamepads = () => [null, null, null, null];` });
    await page.addInitScript(() => {
      window.__padListeners = 0;
      const add = window.addEventListener, remove = window.removeEventListener;
      window.addEventListener = function (type, ...rest) {
        if (type === 'gamepadconnected') ++window.__padListeners;
        return add.call(this, type, ...rest);
      };
      window.removeEventListener = function (type, ...rest) {
        if (type === 'gamepadconnected') --window.__padListeners;
        return remove.call(this, type, ...rest);
      };
    });
    await t.startGame(page, server.base);
    const listening = () => page.evaluate(() => [window.vorbalix.padListening, window.__padListeners]);
    const stopped = () => page.waitForFunction(() => !window.vorbalix.padListening && window.__padListeners === 0);
    assert.deepEqual(await listening(), [true, 1]);
    await page.evaluate(() => { window.vorbalix.padDiscoveryMs = 400; });
    await page.mouse.click(5, 5);  // used: a while of listening from now
    await stopped();
    await page.waitForTimeout(300);
    assert.deepEqual(await listening(), [false, 0]);
    await page.mouse.click(5, 5);
    assert.deepEqual(await listening(), [true, 1]);
    await page.evaluate(() => {
      window.fakePad();
      window.dispatchEvent(new Event('gamepadconnected'));
    });
    await page.waitForTimeout(1000);
    assert.deepEqual(await listening(), [true, 1], 'a connected pad is still listened to');
    await page.evaluate(() => { navigator.getGamepads = () => [null, null, null, null]; });
    await stopped();  // the pad gone, a while more and no longer
    t.assertClean(page, server.base);
    await context.close();
  });
});

describe('settings', () => {
  test('mute, volume, proportions and filter are kept across a reload', async () => {
    const { context, page } = await t.openPage(browser, { contextOptions: DESKTOP(1024, 768) });
    await t.startGame(page, server.base);
    await page.click('#open-settings');
    assert.match(await page.textContent('#settings'), /Громкость/);
    await page.check('#settings [name=muted]');
    await page.$eval('#settings [name=volume]', (e) => {
      e.value = '40';
      e.dispatchEvent(new Event('input', { bubbles: true }));
    });
    await page.selectOption('#settings [name=aspect]', '1:1');
    await page.selectOption('#settings [name=filter]', 'nearest');
    await page.click('#settings button[type=submit]');
    await page.reload();
    await page.waitForFunction(() => window.vorbalix && window.vorbalix.frames > 0);
    const kept = await page.evaluate(() => ({ ...window.vorbalix.settings, muted: window.vorbalix.muted }));
    assert.deepEqual(kept, { muted: true, volume: 40, aspect: '1:1', filter: 'nearest' });
    assert.equal(await page.textContent('#mute'), 'Звук выключен');
    const box = await page.evaluate(() => document.getElementById('view').getBoundingClientRect().toJSON());
    assert.ok(Math.abs(box.width / box.height - 1.6) < 0.01, `${box.width}x${box.height} is not 16:10`);
    // Nearest: every pixel of the canvas is a colour of the screen, none a blend.
    const screen = await t.settledPicture(page);
    const stray = await page.evaluate((colours) => {
      const set = new Set(colours);
      const v = document.getElementById('view');
      const d = v.getContext('2d').getImageData(0, 0, v.width, v.height).data;
      let n = 0;
      for (let i = 0; i < d.length; i += 4) if (!set.has(`${d[i]},${d[i + 1]},${d[i + 2]}`)) ++n;
      return n;
    }, Array.from({ length: 64000 }, (_, i) => `${screen[i * 4]},${screen[i * 4 + 1]},${screen[i * 4 + 2]}`).concat(['0,0,0']));
    assert.equal(stray, 0);
    await page.keyboard.press('Space');  // the first key makes the sound, at the kept volume
    await page.waitForFunction(() => window.vorbalix.audio !== null);
    await context.close();
  });
});

// Polls `holds` (which asks the page) until it is true, for up to 30 s.
async function until(page, holds) {
  for (const end = Date.now() + 30000; !(await holds());) {
    assert.ok(Date.now() < end, 'timed out');
    await page.waitForTimeout(200);
  }
}

describe('without a network', () => {
  test('after the first visit the game starts, plays and saves offline, and takes a new build', async () => {
    const colours = t.hero();
    const { context, page } = await t.openPage(browser);
    await t.startGame(page, server.base);
    await page.evaluate(() => navigator.serviceWorker.ready);
    await until(page, () => page.evaluate(async () => {
      const names = await caches.keys();
      return names.length === 1 && (await (await caches.open(names[0])).keys()).length >= 10;
    }));
    server.state.offline = true;
    await context.setOffline(true);
    await page.reload();
    await page.waitForFunction(() => window.vorbalix && window.vorbalix.frames > 0);
    const press = (key) => page.keyboard.press(key);
    await press('Space');
    await t.startPlaying(page, press, colours);
    await t.heroMoves(page, press, 'ArrowLeft', colours, 'x', -1);
    await press('p');
    const paused = await t.settledPicture(page);
    await press('F2');
    await t.waitForPicture(page, (p) => t.differs(p, paused), 'the save list');
    await t.settledPicture(page);
    await press('ArrowDown');  // slot 2, its name replaced
    await press('Enter');
    await t.settledPicture(page);
    for (let i = 0; i < 12; ++i) await press('Backspace');
    await page.keyboard.type('Off');
    await press('Enter');
    await t.waitForStored(page, 'games.dat', 503, [0x4f, 0x66, 0x66, 0]);

    // A new build: one file changed, and the service worker named anew by the build's script.
    const next = fs.mkdtempSync(path.join(os.tmpdir(), 'vorbalix-site-'));
    for (const name of fs.readdirSync(t.site)) fs.copyFileSync(path.join(t.site, name), path.join(next, name));
    const index = fs.readFileSync(path.join(next, 'index.html'), 'utf8');
    fs.writeFileSync(path.join(next, 'index.html'), index.replace('<head>', '<head>\n<meta name="build" content="next">'));
    execFileSync('cmake', [`-DSITE=${next}`, '-P', path.join(__dirname, '../../src/platform/web/service_worker.cmake')]);
    server.state.dir = next;
    server.state.offline = false;
    await context.setOffline(false);
    const cacheBefore = (await page.evaluate(() => caches.keys()))[0];
    await page.reload();
    await until(page, async () => {
      const names = await page.evaluate(() => caches.keys());
      return names.length === 1 && names[0] !== cacheBefore;
    });
    await page.reload();
    await page.waitForFunction(() => window.vorbalix && window.vorbalix.frames > 0);
    assert.equal(await page.getAttribute('meta[name=build]', 'content'), 'next');
    server.state.dir = t.site;
    fs.rmSync(next, { recursive: true, force: true });
    await context.close();
  });
});
