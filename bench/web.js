// The page in Debian's chromium, measured: load to the first title frame, and the CPU of the
// whole browser (every process) while the menu waits and while a game plays.
//   node bench/web.js SITE_DIR         prints "figure: what | value | target" lines
// A benchmark measures; it never fails on a slow machine.
'use strict';
const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');
const { chromium } = require(path.join(__dirname, '../tests/web/node_modules/playwright-core'));

const site = process.argv[2];
const TICKS = 100;  // clock ticks per second in /proc/PID/stat (USER_HZ)

function serve() {
  const server = http.createServer((req, res) => {
    const name = new URL(req.url, 'http://x').pathname.slice(1);
    const file = path.join(site, /^[\w.-]+$/.test(name) ? name : 'missing');
    if (!fs.existsSync(file)) { res.writeHead(404); res.end(); return; }
    const type = { '.wasm': 'application/wasm', '.js': 'text/javascript', '.html': 'text/html' };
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

  const context = await browser.newContext({ viewport: { width: 1024, height: 768 } });
  const page = await context.newPage();
  // The baseline: the same browser showing an empty page of the same size.
  await page.goto('about:blank');
  await new Promise((resolve) => setTimeout(resolve, 2000));
  const blank = await cpuShare(pid, 10);
  await page.goto(base + 'index.html');
  await page.waitForFunction(() => window.vorbalix && window.vorbalix.frames > 0);
  await page.keyboard.press('Space');  // the menu
  await new Promise((resolve) => setTimeout(resolve, 2000));
  const framesBefore = await page.evaluate(() => window.vorbalix.frames);
  const menu = await cpuShare(pid, 10);
  const menuFrames = (await page.evaluate(() => window.vorbalix.frames)) - framesBefore;
  await page.keyboard.press('Enter');  // a game; the hero runs left and right
  await new Promise((resolve) => setTimeout(resolve, 5000));
  const steer = setInterval(() => {
    page.keyboard.press(Math.random() < 0.5 ? 'ArrowLeft' : 'ArrowRight').catch(() => {});
  }, 700);
  const clockFrom = await page.evaluate(() => window.vorbalix.shown);
  const playing = await cpuShare(pid, 10);
  const clockTo = await page.evaluate(() => window.vorbalix.shown);
  clearInterval(steer);
  // The game's clock against the page's over the 10 s: frames take Tempo (18 ms) of virtual time.
  const virtualMs = clockTo.virtualMs - clockFrom.virtualMs;
  const pageMs = clockTo.pageMs - clockFrom.pageMs;
  console.log(`figure: frame pacing while playing 10 s: mean period (18 ms of game time per frame) ` +
    `| ${(18 * pageMs / virtualMs).toFixed(3)} ms | 18 ms within 0.5% | —`);
  console.log(`figure: frame pacing: drift of the game's clock against the page's over the 10 s ` +
    `| ${(pageMs - virtualMs).toFixed(1)} ms | < 20 ms | —`);
  console.log(`figure: browser CPU (all processes) while the menu waits 10 s (${menuFrames} ` +
    `pictures drawn meanwhile) | ${(menu * 100).toFixed(2)}% | < 2% | ` +
    `${(blank * 100).toFixed(2)}% (the browser on an empty page)`);
  console.log(`figure: browser CPU (all processes) while playing 10 s, 1024x768 | ` +
    `${(playing * 100).toFixed(1)}% | — | ${(blank * 100).toFixed(2)}% (empty page)`);
  await browser.close();
  server.close();
})().catch((e) => { console.error(e); process.exit(1); });
