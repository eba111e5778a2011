// Replays across the builds: the verifier as WebAssembly under node answers as the native one,
// the page keeps a replay of every game that the native verifier accepts, watches one to the
// native program's last screen, and sends one to a real hall of fame.
'use strict';
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFileSync, spawnSync } = require('node:child_process');
const { after, before, describe, test } = require('node:test');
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

module.exports = { nativeReplay, nativeVerify, scratch };
