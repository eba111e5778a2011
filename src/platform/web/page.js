// The page's side of the browser backend (linked in front of the program): the command line from
// the address, the game directory kept in IndexedDB, the canvas, keys, touch buttons and sound.
// window.vorbalix shows the page's state: frames drawn, whether the run ended, the sound.
// A page started with ?script= plays in a scratch copy of the game directory, in memory only.

var VX = (function () {
  'use strict';
  var GAME_DIR = '/home/web_user/.local/share/vorbalix';
  var SCRIPT_FILE = '/tmp/script.txt';
  var MAX_PRESCALE = 8;

  var vx = {
    frames: 0,         // pictures drawn on the canvas
    ready: false,      // the game directory is loaded and the program started
    ended: false,      // the program has ended (exit status in `status`)
    status: null,
    readOnly: false,   // another tab of the page keeps the files: nothing is written here
    scratch: false,    // a script plays: the player's stored files are neither read nor written
    closing: false,    // the page is going away: the game ends as a closed window ends it
    statusText: '',    // what the status line says beside the picture ("Пауза", "РУС", "LAT")
    queue: [],         // keys and buttons not yet taken by the program
    hiddenMs: 0,       // time the page spent hidden, in all
    audio: null,       // the AudioContext, made at the first key or touch
    muted: false,
    samplesQueued: 0,  // speaker samples handed to the audio clock
    firstFrameMs: null,  // page time of the first picture
    shown: null,       // the last picture's { virtualMs, pageMs }: the game's clock against the page's
    screen: null,      // the 320x200 canvas the program draws on
  };
  var wake = null;     // ends the program's present sleep
  var pendingSync = null;  // ends the program's fsync that waits for IndexedDB
  var storedPaths = {};    // the paths IndexedDB holds, as far as this page knows
  var hiddenSince = 0;
  var gain = null;
  var view = null, viewContext = null, screenContext = null, image = null;

  function $(id) { return document.getElementById(id); }

  function note(text) {
    var line = $('note');
    if (!line) return;
    line.textContent = text;
    line.hidden = !text;
  }

  // --- The command line: ?script=TEXT plays a script (the program's own format) into the game.
  function argumentsFromAddress() {
    var params = new URLSearchParams(location.search);
    var args = [];
    if (params.has('script')) args.push('--script', SCRIPT_FILE);
    return args;
  }

  // --- Files. The game directory is an IndexedDB file system: loaded before the program starts,
  // written through on every fsync the program makes (web_files.js hands each one to
  // vx.syncMount), and a refused write reaches the program as a failed fsync. Only the tab
  // holding the lock writes; another tab plays from what it loaded and keeps nothing. A script
  // plays in a directory of its own in memory, which the program fills with the shipped data.
  function lockName() {
    return 'vorbalix-files:' + location.pathname.replace(/[^/]*$/, '');
  }

  function takeLock() {
    if (navigator.locks && navigator.locks.request) {
      return new Promise(function (resolve) {
        navigator.locks.request(lockName(), { ifAvailable: true }, function (lock) {
          resolve(lock !== null);
          // Held for as long as the page lives.
          return lock ? new Promise(function () {}) : undefined;
        }).catch(function () { resolve(true); });
      });
    }
    if (typeof BroadcastChannel === 'undefined') return Promise.resolve(true);
    // Without the Web Locks API: ask the other tabs, and answer those that ask later.
    return new Promise(function (resolve) {
      var channel = new BroadcastChannel(lockName());
      var owner = true;
      channel.onmessage = function (event) {
        if (event.data === 'here') owner = false;
        if (event.data === 'who' && owner) channel.postMessage('here');
      };
      channel.postMessage('who');
      setTimeout(function () { resolve(owner); }, 200);
    });
  }

  function mountGameDir() {
    var params = new URLSearchParams(location.search);
    FS.mkdirTree(GAME_DIR);
    if (params.has('script')) {
      FS.writeFile(SCRIPT_FILE, params.get('script'));
      vx.scratch = true;
      note('Сценарий играется на копии файлов игры: ваши очки и записанные игры он не видит.');
      return;
    }
    FS.mount(IDBFS, {}, GAME_DIR);
    addRunDependency('vorbalix-files');
    takeLock().then(function (owner) {
      vx.readOnly = !owner;
      if (!owner) {
        note('Игра уже открыта в другой вкладке: здесь очки и записанные игры не сохраняются.');
      }
      FS.syncfs(true, function (error) {
        if (error) note('Браузер не даёт хранить файлы: очки и записи пропадут после закрытия.');
        else storedPaths = localPaths(FS.lookupPath(GAME_DIR).node.mount);
        removeRunDependency('vorbalix-files');
      });
    });
  }

  // The game directory's files and folders, as a set of paths.
  function localPaths(mount) {
    var paths = {};
    IDBFS.getLocalSet(mount, function (error, local) {
      if (error) throw error;
      Object.keys(local.entries).forEach(function (path) { paths[path] = true; });
    });
    return paths;
  }

  function callOnce(callback) {
    var called = false;
    return function (value) {
      if (called) return;
      called = true;
      callback(value);
    };
  }

  // Puts every file of the game directory into IndexedDB and deletes what is gone, all asked for
  // at once in one transaction, without first reading what is stored (as IDBFS.syncfs does): a
  // closing page cannot wait for answers, but what it has asked for and committed is still
  // carried out. (Every file, not only those with a new time of change: two writes within one
  // millisecond have the same time.) `callback(error)` is called once the transaction is done,
  // or with the error that stopped it (a full quota).
  function writeThrough(mount, callback) {
    var done = callOnce(callback);
    var db = IDBFS.dbs[mount.mountpoint];
    if (!db) return done(new Error('the game directory was never loaded'));
    var transaction = null;
    try {
      var paths = localPaths(mount);
      transaction = db.transaction([IDBFS.DB_STORE_NAME], 'readwrite');
      var store = transaction.objectStore(IDBFS.DB_STORE_NAME);
      Object.keys(paths).sort().forEach(function (path) {
        IDBFS.loadLocalEntry(path, function (error, entry) {
          if (error) throw error;
          store.put(entry, path);
        });
      });
      Object.keys(storedPaths).forEach(function (path) {
        if (!paths[path]) store.delete(path);
      });
      transaction.oncomplete = function () {
        storedPaths = paths;
        done(null);
      };
      transaction.onabort = function () { done(transaction.error || new Error('not stored')); };
      if (transaction.commit) transaction.commit();
    } catch (error) {
      if (transaction) try { transaction.abort(); } catch (e) { /* already over */ }
      done(error);
    }
  }

  // The program's fsync of a file in the game directory; `callback(error)` ends it. A closing
  // page answers at once: the page goes before IndexedDB would answer.
  vx.syncMount = function (mount, callback) {
    if (vx.readOnly) return callback(null);
    if (vx.closing) {
      writeThrough(mount, function () {});
      return callback(null);
    }
    var done = callOnce(callback);
    pendingSync = done;
    writeThrough(mount, function (error) {
      if (pendingSync === done) pendingSync = null;
      done(error);
    });
  };

  // Closing the tab, reloading or leaving the page ends the game as closing its window does: a
  // name being typed into the score table is kept as far as it got. The program runs to its end
  // before the page goes (its waits return at once, its fsyncs store at once), and whatever an
  // fsync was still waiting for is stored here first.
  function closing() {
    if (vx.closing || vx.ended || !vx.ready) return;
    vx.closing = true;
    if (!vx.scratch && !vx.readOnly) {
      writeThrough(FS.lookupPath(GAME_DIR).node.mount, function () {});
    }
    if (pendingSync) pendingSync(null);
    if (wake) wake(true);
  }
  window.addEventListener('pagehide', closing);

  // --- Time. The program sleeps between frames; keys, a shown page or the timer wake it.
  // Resolves to the time the page was hidden meanwhile, or -1 when the page is closing.
  vx.sleep = function (ms) {
    return new Promise(function (resolve) {
      var hidden0 = vx.hiddenMs;
      var timer = 0;
      function done() {
        clearTimeout(timer);
        wake = null;
        resolve(vx.closing ? -1 : vx.hiddenMs - hidden0);
      }
      wake = function (always) { if (always || !document.hidden) done(); };
      if (vx.closing || (vx.queue.length > 0 && !document.hidden)) return done();
      if (ms >= 0) timer = setTimeout(function () { if (!document.hidden) done(); }, ms);
    });
  };

  function wakeUp() {
    if (wake) wake();
  }

  document.addEventListener('visibilitychange', function () {
    if (document.hidden) {
      hiddenSince = performance.now();
      if (vx.audio) vx.audio.suspend();
    } else {
      vx.hiddenMs += performance.now() - hiddenSince;
      if (vx.audio && !idleSuspended) vx.audio.resume();
      wakeUp();
    }
  });

  // --- Picture. The screen is put on a 320x200 canvas, then scaled up by whole numbers onto the
  // shown canvas, whose own size on the page is the 4:3 picture fitted into the space: the
  // browser's smooth scaling then only blends the edges of the scaled-up pixels.
  vx.present = function (rgba, virtualMs) {
    image.data.set(rgba);
    screenContext.putImageData(image, 0, 0);
    drawView();
    var now = performance.now();
    if (vx.frames === 0) vx.firstFrameMs = now;
    vx.shown = { virtualMs: virtualMs, pageMs: now };
    vx.frames++;
  };

  function drawView() {
    viewContext.imageSmoothingEnabled = false;
    viewContext.drawImage(vx.screen, 0, 0, view.width, view.height);
  }

  function layout() {
    var stage = $('stage');
    var boxW = stage.clientWidth, boxH = stage.clientHeight;
    var w = Math.max(1, Math.floor(Math.min(boxW, boxH * 4 / 3)));
    var h = Math.max(1, Math.floor(w * 3 / 4));
    var ratio = window.devicePixelRatio || 1;
    var prescaleX = Math.min(MAX_PRESCALE, Math.max(1, Math.ceil(w * ratio / 320)));
    var prescaleY = Math.min(MAX_PRESCALE, Math.max(1, Math.ceil(h * ratio / 200)));
    view.style.width = w + 'px';
    view.style.height = h + 'px';
    if (view.width !== 320 * prescaleX || view.height !== 200 * prescaleY) {
      view.width = 320 * prescaleX;
      view.height = 200 * prescaleY;
    }
    drawView();
  }

  // The status line beside the picture: the pause, the keyboard layout while a name is typed.
  vx.showStatus = function (text) {
    vx.statusText = text;
    var line = $('status');
    if (!line) return;
    line.textContent = text;
    line.hidden = !text;
  };

  vx.toggleFullscreen = function () {
    var stage = $('stage');
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(function () {});
    } else if (stage.requestFullscreen) {
      stage.requestFullscreen().catch(function () {});
    }
  };

  // --- Sound: made and resumed at the first key or touch (a browser starts it suspended).
  function startAudio() {
    var Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return;
    if (!vx.audio) {
      vx.audio = new Context();
      gain = vx.audio.createGain();
      gain.gain.value = vx.muted ? 0 : 1;
      gain.connect(vx.audio.destination);
      vx.audioIdle();  // asleep again if no sound comes
    }
    if (vx.audio.state !== 'running' && !document.hidden && !idleSuspended) vx.audio.resume();
  }

  // A running AudioContext costs CPU even when silent: it is
  // suspended a few seconds after the last sound, and the next sound resumes it (allowed once the page had its first key).
  var AUDIO_IDLE_MS = 3000;
  var idleTimer = 0;
  var idleSuspended = false;

  vx.audioNow = function () {
    if (!vx.audio || document.hidden) return -1;
    clearTimeout(idleTimer);
    if (idleSuspended) {
      idleSuspended = false;
      vx.audio.resume();
      return vx.audio.currentTime;
    }
    return vx.audio.state === 'running' ? vx.audio.currentTime : -1;
  };

  vx.audioIdle = function () {
    clearTimeout(idleTimer);
    idleTimer = setTimeout(function () {
      if (vx.audio && vx.audio.state === 'running' && !document.hidden) {
        idleSuspended = true;
        vx.audio.suspend();
      }
    }, AUDIO_IDLE_MS);
  };

  vx.audioPlay = function (samples, at) {
    var buffer = vx.audio.createBuffer(1, samples.length, 48000);
    buffer.copyToChannel(samples, 0);
    var source = vx.audio.createBufferSource();
    source.buffer = buffer;
    source.connect(gain);
    source.start(at);
    vx.samplesQueued += samples.length;
  };

  function setMuted(muted) {
    vx.muted = muted;
    if (gain) gain.gain.value = muted ? 0 : 1;
    var button = $('mute');
    button.textContent = muted ? 'Звук выключен' : 'Звук';
    button.setAttribute('aria-pressed', muted ? 'true' : 'false');
    try { localStorage.setItem('vorbalix-muted', muted ? '1' : '0'); } catch (e) { /* private */ }
  }

  // --- Keys. Every key goes to the program, which turns it into PC keystrokes as the window
  // does; the browser's own action is stopped only for the keys the game uses.
  var FLAG_SHIFT = 2, FLAG_CTRL = 4, FLAG_ALT = 8, FLAG_REPEAT = 16;
  var GAME_KEYS = {
    Enter: 1, NumpadEnter: 1, Escape: 1, Space: 1, Backspace: 1, ArrowUp: 1, ArrowDown: 1,
    ArrowLeft: 1, ArrowRight: 1, F1: 1, F2: 1, F3: 1, ScrollLock: 1, Home: 1, End: 1,
    PageUp: 1, PageDown: 1, Insert: 1, Delete: 1,
  };

  function characterOf(key) {
    return Array.from(key).length === 1 ? key : '';
  }

  function gameUses(event) {
    if (event.ctrlKey || event.metaKey) return false;
    if (event.altKey) return event.key === 'Shift' || event.key === 'Alt';
    return GAME_KEYS[event.code] === 1 || characterOf(event.key) !== '';
  }

  function push(code, text, flags) {
    vx.queue.push({ code: code, text: text, flags: flags });
    wakeUp();
  }

  function onKeyDown(event) {
    if (vx.ended) return;  // the panel's button takes Enter and Space itself
    startAudio();
    if (event.code === 'F11' || (event.altKey && event.code === 'Enter')) {
      event.preventDefault();
      if (!event.repeat) vx.toggleFullscreen();
      return;
    }
    if (gameUses(event)) event.preventDefault();
    push(event.code, characterOf(event.key),
         (event.shiftKey ? FLAG_SHIFT : 0) | (event.ctrlKey ? FLAG_CTRL : 0) |
         (event.altKey ? FLAG_ALT : 0) | (event.repeat ? FLAG_REPEAT : 0));
  }

  // --- Touch: the cross and the buttons type the keys they name.
  function setUpTouch() {
    var pad = $('touch');
    var touch = window.matchMedia('(pointer: coarse)').matches || navigator.maxTouchPoints > 0;
    pad.hidden = !touch;
    Array.prototype.forEach.call(pad.querySelectorAll('button[data-code]'), function (button) {
      button.addEventListener('pointerdown', function (event) {
        event.preventDefault();
        startAudio();
        push(button.dataset.code, button.dataset.text || '', 0);
      });
    });
    window.addEventListener('touchstart', function () {
      if (pad.hidden) { pad.hidden = false; layout(); }
    }, { once: true, passive: true });
  }

  function setUpPage() {
    view = $('view');
    viewContext = view.getContext('2d', { alpha: false });
    vx.screen = document.createElement('canvas');
    vx.screen.width = 320;
    vx.screen.height = 200;
    screenContext = vx.screen.getContext('2d', { alpha: false });
    image = screenContext.createImageData(320, 200);
    var muted = false;
    try { muted = localStorage.getItem('vorbalix-muted') === '1'; } catch (e) { /* private */ }
    setMuted(muted);
    $('mute').addEventListener('click', function () { startAudio(); setMuted(!vx.muted); });
    $('fullscreen').addEventListener('click', function () { startAudio(); vx.toggleFullscreen(); });
    $('again').addEventListener('click', function () { location.reload(); });
    window.addEventListener('keydown', onKeyDown);
    window.addEventListener('resize', layout);
    document.addEventListener('fullscreenchange', layout);
    setUpTouch();
    layout();
  }

  Module.arguments = argumentsFromAddress();
  Module.preRun = (Module.preRun || []).concat([mountGameDir]);
  Module.onRuntimeInitialized = function () { vx.ready = true; };
  // The game has ended: its last picture (the quit question) gives way to a panel that says so
  // and starts it again.
  function ended(status) {
    if (vx.ended) return;
    vx.ended = true;
    vx.status = status;
    vx.showStatus('');
    if (vx.closing) return;
    $('stage').classList.add('over');
    $('over').hidden = false;
    $('again').focus();
  }
  Module.onExit = ended;
  // The program's main returns only after its last sleep: Asyncify says when.
  Module.postRun = (Module.postRun || []).concat([function () {
    if (Asyncify.currData) Asyncify.whenDone().then(ended);
  }]);
  Module.onAbort = function () {
    vx.ended = true;
    note('Игра остановилась из-за ошибки. Обновите страницу.');
  };

  if (document.readyState === 'loading') {
    document.addEventListener('DOMContentLoaded', setUpPage);
  } else {
    setUpPage();
  }
  window.vorbalix = vx;
  return vx;
})();
