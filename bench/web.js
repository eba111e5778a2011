// The page in Debian's chromium, measured: load to the first title frame, and the CPU of the
// whole browser (every process) while the menu waits and while a game plays, beside an empty page
// and a floor page (one that only puts a 320x200 picture on a canvas 56 times a second), in
// interleaved rounds at two window sizes.
//   node bench/web.js SITE_DIR         prints "figure: what | value | target" lines
// A benchmark measures; it never fails on a slow machine.
'use strict';
const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');
const { chromium } = require(path.join(__dirname, '../tests/web/node_modules/playwright-core'));

const site = process.argv[2];
const TICKS = 100;  // clock ticks per second in /proc/PID/stat (USER_HZ)

// The floor: a changing 320x200 picture put on a canvas 56 times a second, the canvas fitted
// into the window in 4:3 as the game's picture is.
const FLOOR_PAGE = `<!DOCTYPE html><html><head><meta charset="utf-8"><style>
html, body { margin: 0; height: 100%; background: #000; overflow: hidden; }
body { display: flex; align-items: center; justify-content: center; }
</style></head><body><canvas width="320" height="200"></canvas><script>
const canvas = document.querySelector('canvas');
const fit = () => {
  const w = Math.min(innerWidth, innerHeight * 4 / 3);
  canvas.style.width = w + 'px';
  canvas.style.height = w * 3 / 4 + 'px';
};
fit();
addEventListener('resize', fit);
const context = canvas.getContext('2d', { alpha: false });
const image = context.createImageData(320, 200);
let frame = 0;
setInterval(() => {
  const pixels = new Uint32Array(image.data.buffer);
  for (let i = 0; i < pixels.length; ++i) pixels[i] = 0xFF000000 | ((i + frame) * 2654435761 >>> 8);
  context.putImageData(image, 0, 0);
  ++frame;
}, 1000 / 56);
</script></body></html>`;

function serve() {
  const server = http.createServer((req, res) => {
    const name = new URL(req.url, 'http://x').pathname.slice(1);
    if (name === 'floor.html') {
      res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
      res.end(FLOOR_PAGE);
      return;
    }
    const file = path.join(site, /^[\w.-]+$/.test(name) ? name : 'missing');
    if (!fs.existsSync(file)) { res.writeHead(404); res.end(); return; }
    const type = {
      '.wasm': 'application/wasm', '.js': 'text/javascript', '.html': 'text/html; charset=utf-8',
      '.css': 'text/css', '.json': 'application/manifest+json', '.png': 'image/png',
    };
    res.writeHead(200, { 'Content-Type': type[path.extname(file)] || 'application/octet-stream' });
    fs.createReadStream(file).pipe(res);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// CPU seconds used so far by the descendants of a process (the browser started by this one).
function treeCpuSeconds(rootPid) {
  const stats = new Map();
  for (const pid of fs.readdirSync('/proc').filter((n) => /^\d+$/.test(n))) {
    try {
      const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      stats.set(Number(pid), { ppid: Number(fields[1]), cpu: Number(fields[11]) + Number(fields[12]) });
    } catch { /* gone */ }
  }
  const inTree = new Set([rootPid]);
  let grew = true;
  while (grew) {
    grew = false;
    for (const [pid, s] of stats) if (!inTree.has(pid) && inTree.has(s.ppid)) { inTree.add(pid); grew = true; }
  }
  let ticks = 0;
  for (const pid of inTree) if (pid !== rootPid && stats.has(pid)) ticks += stats.get(pid).cpu;
  return ticks / TICKS;
}

async function cpuShare(pid, seconds) {
  const start = treeCpuSeconds(pid);
  const t0 = Date.now();
  await new Promise((resolve) => setTimeout(resolve, seconds * 1000));
  return (treeCpuSeconds(pid) - start) / ((Date.now() - t0) / 1000);
}

(async () => {
  const server = await serve();
  const base = `http://127.0.0.1:${server.address().port}/`;
  const browser = await chromium.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    args: ['--disable-gpu', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync'],
  });
  const pid = process.pid;

  // Load to the first title frame: a fresh context each time (nothing cached), median of 10.
  const loads = [];
  for (let i = 0; i < 10; ++i) {
    const context = await browser.newContext();
    const page = await context.newPage();
    await page.goto(base + 'index.html', { waitUntil: 'commit' });
    await page.waitForFunction(() => window.vorbalix && window.vorbalix.frames > 0);
    loads.push(await page.evaluate(() => window.vorbalix.firstFrameMs));
    await context.close();
  }
  loads.sort((a, b) => a - b);
  console.log(`figure: page load to the first title frame, 10 fresh loads: median / worst | ` +
    `${loads[5].toFixed(0)} / ${loads[9].toFixed(0)} ms | < 1000 ms | —`);

  const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  // One clock tick of /proc is 0.01 s: 0.05% of a core in a round of 20 s.
  const SECONDS = Number(process.env.VORBALIX_BENCH_SECONDS) || 20;
  const ROUNDS = Number(process.env.VORBALIX_BENCH_ROUNDS) || 5;
  const median = (values) => values.slice().sort((x, y) => x - y)[Math.floor(values.length / 2)];
  const pct = (share) => `${(share * 100).toFixed(2)}%`;
  // The median with the lowest and highest round.
  const spread = (values) => `${pct(median(values))} (${pct(Math.min(...values))}–${pct(Math.max(...values))})`;
  for (const [width, height] of [[1024, 768], [1920, 1080]]) {
    const context = await browser.newContext({ viewport: { width, height } });
    const page = await context.newPage();
    const shares = { blank: [], floor: [], menu: [], playing: [] };
    let pacing = null;
    // Rounds of the four, one after the other, so that each sees the same load of the machine.
    for (let round = 0; round < ROUNDS; ++round) {
      await page.goto('about:blank');
      await pause(1500);
      shares.blank.push(await cpuShare(pid, SECONDS));
      await page.goto(base + 'floor.html');
      await pause(1500);
      shares.floor.push(await cpuShare(pid, SECONDS));
      await page.goto(base + 'index.html');
      await page.waitForFunction(() => window.vorbalix && window.vorbalix.frames > 0);
      await page.keyboard.press('Space');  // the menu
      // A page just opened listens for gamepads a while (the browser polls for them meanwhile):
      // the menu is measured as it waits from then on.
      await page.waitForFunction(() => !window.vorbalix.padListening, null, { timeout: 120000 });
      await pause(2000);
      shares.menu.push(await cpuShare(pid, SECONDS));
      await page.keyboard.press('Enter');  // a game; the hero runs left and right
      await pause(4000);
      const steer = setInterval(() => {
        page.keyboard.press(Math.random() < 0.5 ? 'ArrowLeft' : 'ArrowRight').catch(() => {});
      }, 700);
      const clockFrom = await page.evaluate(() => window.vorbalix.shown);
      shares.playing.push(await cpuShare(pid, SECONDS));
      const clockTo = await page.evaluate(() => window.vorbalix.shown);
      clearInterval(steer);
      if (!pacing) pacing = { virtualMs: clockTo.virtualMs - clockFrom.virtualMs, pageMs: clockTo.pageMs - clockFrom.pageMs };
    }
    const m = Object.fromEntries(Object.entries(shares).map(([k, v]) => [k, median(v)]));
    const size = `${width}x${height}`;
    if (width === 1024) {
      // The game's clock against the page's: frames take Tempo (18 ms) of virtual time.
      console.log(`figure: frame pacing while playing ${SECONDS} s: mean period (18 ms of game time per frame) ` +
        `| ${(18 * pacing.pageMs / pacing.virtualMs).toFixed(3)} ms | 18 ms within 0.5% | —`);
      console.log(`figure: frame pacing: drift of the game's clock against the page's over the ${SECONDS} s ` +
        `| ${(pacing.pageMs - pacing.virtualMs).toFixed(1)} ms | < 20 ms | —`);
    }
    const rounds = `median (lowest–highest) of ${ROUNDS} interleaved rounds of ${SECONDS} s`;
    console.log(`figure: browser CPU (all processes) while the menu waits, ${size}, ${rounds} | ` +
      `${spread(shares.menu)}, ${(m.menu / m.blank).toFixed(2)}× empty | ` +
      `≤ 1.1× the empty page | ${spread(shares.blank)} (empty page)`);
    console.log(`figure: browser CPU (all processes) while playing, ${size}, ${rounds} | ` +
      `${spread(shares.playing)}, ${(m.playing / m.floor).toFixed(2)}× floor | ` +
      `≤ 1.2× the floor page | ${spread(shares.floor)} (floor page: a 320x200 picture put 56 times a second)`);
    await context.close();
  }
  await browser.close();
  server.close();
})().catch((e) => { console.error(e); process.exit(1); });
