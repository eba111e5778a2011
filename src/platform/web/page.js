// The page's side of the browser backend (linked in front of the program): the command line from
// the address, the game directory kept in IndexedDB, the canvas, keys, touch buttons and sound.
// window.vorbalix shows the page's state: frames drawn, whether the run ended, the sound.
// The numbers it shares with the program (the sample rate, the key flags, the kinds of input)
// come from the program itself (web_backend.cpp, VX.setup).
// A page started with ?script= plays in a scratch copy of the game directory, in memory only.

var VX = (function () {
  'use strict';
  var GAME_DIR = '/home/web_user/.local/share/vorbalix';
  var SCRIPT_FILE = '/tmp/script.txt';
  var SETTINGS_KEY = 'vorbalix-settings';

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
    native: null,      // the numbers the program shares with the page (VX.setup)
    view: { version: 0, width: 320, height: 240, aspect: '4:3', filter: 'sharp' },
    settings: { muted: false, volume: 100, aspect: '4:3', filter: 'sharp' },
    pixelsDrawn: 0,    // picture pixels put on the canvas, in all
    readingName: false,  // the game reads a name: a touch screen shows the text field
    padListening: false,    // the browser is asked for new gamepads
    padDiscoveryMs: 30000,  // for this long after the page was shown or touched, clicked, focused
  };
  var wake = null;     // ends the program's present sleep
  var pendingSync = null;  // ends the program's fsync that waits for IndexedDB
  var storedPaths = {};    // the paths IndexedDB holds, as far as this page knows
  var hiddenSince = 0;
  var gain = null;
  var view = null, viewContext = null, image = null;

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
  // Resolves to the time the page was hidden meanwhile, or -1 when the page is closing. The timer
  // runs whole milliseconds and a shorter one fires before the deadline, which the program would
  // then sleep out again: it is rounded up (the deadlines are absolute, so nothing drifts).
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
      if (ms >= 0) timer = setTimeout(function () { if (!document.hidden) done(); }, Math.ceil(ms));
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
      listenForPads();
      wakeUp();
    }
  });

  // --- Picture. The program draws it at the device's own pixels, by the window's sharp rule (a
  // whole multiple of the screen, then a smooth fit), and hands over only the rectangles that
  // changed; the canvas is exactly as large as the box it is shown in, so the browser scales
  // nothing.
  vx.setup = function (native) { vx.native = native; };

  vx.present = function (pointer, width, height, rects, virtualMs) {
    if (!image || image.data.buffer !== HEAPU8.buffer || image.pointer !== pointer ||
        image.width !== width || image.height !== height) {
      image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, pointer, width * height * 4),
                            width, height);
      image.pointer = pointer;
    }
    if (view.width !== width || view.height !== height) {
      view.width = width;
      view.height = height;
    }
    for (var i = 0; i < rects.length; i += 4) {
      viewContext.putImageData(image, 0, 0, rects[i], rects[i + 1], rects[i + 2], rects[i + 3]);
      vx.pixelsDrawn += rects[i + 2] * rects[i + 3];
    }
    var now = performance.now();
    if (vx.frames === 0) vx.firstFrameMs = now;
    vx.shown = { virtualMs: virtualMs, pageMs: now };
    vx.frames++;
  };

  // The 320x200 screen last shown, as RGBA bytes (the tests read it).
  vx.picture = function () {
    if (!vx.native) return null;
    return HEAPU8.slice(vx.native.screenRgba, vx.native.screenRgba + 320 * 200 * 4);
  };

  // The picture's box: as large as the stage allows in the screen's proportions, in whole device
  // pixels; the canvas has as many.
  function layout() {
    var stage = $('stage');
    var ratio = window.devicePixelRatio || 1;
    var logicalH = vx.settings.aspect === '1:1' ? 200 : 240;
    var w = Math.max(1, Math.min(stage.clientWidth, stage.clientHeight * 320 / logicalH));
    var deviceW = Math.max(1, Math.floor(w * ratio));
    var deviceH = Math.max(1, Math.floor(deviceW * logicalH / 320));
    view.style.width = deviceW / ratio + 'px';
    view.style.height = deviceH / ratio + 'px';
    var next = { width: deviceW, height: deviceH, aspect: vx.settings.aspect, filter: vx.settings.filter };
    var v = vx.view;
    if (next.width === v.width && next.height === v.height && next.aspect === v.aspect &&
        next.filter === v.filter) return;
    next.version = v.version + 1;
    vx.view = next;
    wakeUp();
  }

  // The status line beside the picture: the pause, the keyboard layout while a name is typed.
  vx.showStatus = function (text) {
    vx.statusText = text;
    var line = $('status');
    if (!line) return;
    line.textContent = text;
    line.hidden = !text;
  };

  // Fullscreen is the whole page's, so that the buttons and the cross stay.
  vx.toggleFullscreen = function () {
    var page = document.documentElement;
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(function () {});
    } else if (page.requestFullscreen) {
      page.requestFullscreen().catch(function () {});
    }
  };

  // --- Sound: made and resumed at the first key or touch (a browser starts it suspended).
  function startAudio() {
    var Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return;
    if (!vx.audio) {
      vx.audio = new Context();
      gain = vx.audio.createGain();
      applyVolume();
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
    var buffer = vx.audio.createBuffer(1, samples.length, vx.native.sampleRate);
    buffer.copyToChannel(samples, 0);
    var source = vx.audio.createBufferSource();
    source.buffer = buffer;
    source.connect(gain);
    source.start(at);
    vx.samplesQueued += samples.length;
  };

  function applyVolume() {
    if (gain) gain.gain.value = vx.muted ? 0 : vx.settings.volume / 100;
  }

  function setMuted(muted) {
    vx.muted = muted;
    applyVolume();
    var button = $('mute');
    button.textContent = muted ? 'Звук выключен' : 'Звук';
    button.setAttribute('aria-pressed', muted ? 'true' : 'false');
    changeSettings({ muted: muted });
  }

  // --- Keys. Every key goes to the program, which turns it into PC keystrokes as the window
  // does; the browser's own action is stopped only for the keys the game uses.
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

  // A key as the page saw it: its code, its character, and the modifiers held.
  function push(code, text, mods) {
    vx.queue.push({ kind: 'key', code: code, text: text, mods: mods || {} });
    wakeUp();
  }

  // The next input for the program (web_backend.cpp, vx_next_input): its kind, with the key's
  // code, its text and its flags, or a pad's state, written where the program asked.
  vx.nextInput = function (code, codeSize, text, textSize, fields) {
    var input = vx.queue.shift();
    if (!input) return 0;
    var native = vx.native;
    var out = [0, 0, 0, 0];
    stringToUTF8(input.code || '', code, codeSize);
    stringToUTF8(input.text || '', text, textSize);
    if (input.kind === 'pad') {
      out = [input.pad, input.buttons, input.x, input.y];
    } else if (input.kind === 'key') {
      var m = input.mods, f = native.flags;
      out[0] = (m.shift ? f.shift : 0) | (m.ctrl ? f.ctrl : 0) | (m.alt ? f.alt : 0) |
               (m.repeat ? f.repeat : 0);
    }
    HEAP32.set(out, fields >> 2);
    return native.kinds[input.kind];
  };

  function onKeyDown(event) {
    if (vx.ended) return;  // the panel's button takes Enter and Space itself
    if (event.target && event.target.closest && event.target.closest('#settings')) return;
    if (event.target === $('name') && nameKey(event)) return;
    startAudio();
    if (event.code === 'F11' || (event.altKey && event.code === 'Enter')) {
      event.preventDefault();
      if (!event.repeat) vx.toggleFullscreen();
      return;
    }
    if (gameUses(event)) event.preventDefault();
    push(event.code, characterOf(event.key),
         { shift: event.shiftKey, ctrl: event.ctrlKey, alt: event.altKey, repeat: event.repeat });
  }

  // --- Touch: the cross and the buttons type the keys they name.
  function setUpTouch() {
    var pad = $('touch');
    var touch = window.matchMedia('(pointer: coarse)').matches || navigator.maxTouchPoints > 0;
    showTouch(touch);
    Array.prototype.forEach.call(pad.querySelectorAll('button[data-code]'), function (button) {
      button.addEventListener('pointerdown', function (event) {
        event.preventDefault();
        startAudio();
        push(button.dataset.code, button.dataset.text || '', {});
      });
    });
    window.addEventListener('touchstart', function () {
      if (pad.hidden) showTouch(true);
    }, { once: true, passive: true });
  }

  // The cross and the buttons shown or not; the page's layout follows (page.css, body.touch).
  function showTouch(shown) {
    if (!$('touch')) return;
    $('touch').hidden = !shown;
    document.body.classList.toggle('touch', shown);
    if (shown && vx.readingName) vx.nameField(true);
    layout();
  }

  // --- Names on a touch screen. While the game reads a name, a text field brings up the
  // system keyboard; what is typed there goes to the game as the keystrokes of the characters
  // (the game refuses those it cannot show, as it does from a keyboard), a deleted character as
  // Backspace, Enter as Enter. A phone's keyboard composes a word in the field, changes it as it
  // goes (a letter more, a suggestion, a correction of the whole word) and commits it: every
  // change reaches the game at once as the Backspaces and characters that turn the field's last
  // text into its new one, so the game's name follows the field. Outside a word the field holds
  // only NAME_REST, so that a Backspace has something to delete: the name itself is the game's.
  var NAME_REST = ' ';
  var nameComposing = false;
  var nameSent = NAME_REST;  // the field's text as the game has it
  // Enter or Esc ended the name while a word was composed: what the keyboard commits of that word
  // afterwards is not typed into whatever the game shows next.
  var nameEnded = false;

  function restName(field) {
    field.value = NAME_REST;
    nameSent = NAME_REST;
    try { field.setSelectionRange(NAME_REST.length, NAME_REST.length); } catch (e) { /* hidden */ }
  }

  vx.nameField = function (shown) {
    vx.readingName = shown;
    var form = $('naming');
    var field = $('name');
    var pad = $('touch');  // gone while a replay is watched
    form.hidden = !(shown && pad && !pad.hidden);
    nameComposing = false;
    nameEnded = false;
    restName(field);
    if (!form.hidden) {
      try { field.focus({ preventScroll: true }); } catch (e) { /* not focusable */ }
    } else if (document.activeElement === field) {
      field.blur();
    }
  };

  // Enter and Esc pressed in the field go to the game as keys; any other key is left to the
  // field, whose text arrives as input. An Enter that commits a word being composed is the
  // keyboard's own.
  function nameKey(event) {
    if (event.isComposing || event.keyCode === 229) return true;
    if (event.key === 'Enter' || event.key === 'Escape') {
      event.preventDefault();
      endName(event.key === 'Enter' ? 'Enter' : 'Escape');
    }
    return true;
  }

  function endName(code) {
    push(code, '', {});
    nameEnded = nameComposing;
  }

  // A Backspace in the resting field is the game's Backspace, whatever the field would delete
  // (a keyboard may also ask with the caret before the rest, where nothing is deleted).
  function nameBeforeInput(event) {
    if (nameComposing || event.isComposing || !/^delete.*Backward$/.test(event.inputType)) return;
    event.preventDefault();
    if (!nameEnded) push('Backspace', '', {});
  }

  // The field's new text against the one the game has: a Backspace for each character gone from
  // its end, then each new character as typed text. Once no word is being composed, the field
  // rests again.
  function nameInput(event) {
    var field = $('name');
    var now = field.value;
    var was = nameSent;
    var same = 0;
    while (same < was.length && same < now.length && was[same] === now[same]) ++same;
    nameSent = now;
    if (!nameEnded) {
      for (var k = Array.from(was.slice(same)).length; k > 0; --k) push('Backspace', '', {});
      Array.from(now.slice(same)).forEach(function (ch) {
        vx.queue.push({ kind: 'text', text: ch });
      });
      wakeUp();
    }
    if (!nameComposing && !(event && event.isComposing)) {
      nameEnded = false;
      restName(field);
    }
  }

  function setUpNameField() {
    var field = $('name');
    restName(field);
    field.addEventListener('compositionstart', function () { nameComposing = true; });
    field.addEventListener('compositionend', function (event) {
      nameComposing = false;
      nameInput(event);
    });
    field.addEventListener('beforeinput', nameBeforeInput);
    field.addEventListener('input', nameInput);
    // An Enter that the keyboard sent while composing (the form's own submission).
    $('naming').addEventListener('submit', function (event) {
      event.preventDefault();
      endName('Enter');
    });
  }

  // --- Gamepads, read by the Gamepad API's standard mapping while one is connected. The page
  // hands each pad's state to the program, which types keys by the mapping the window uses.
  var padsShown = {};  // the last state handed over, by the pad's index
  var padPolling = false;

  function padState(pad) {
    var buttons = 0;
    for (var i = 0; i < pad.buttons.length && i < 31; ++i) {
      if (pad.buttons[i] && pad.buttons[i].pressed) buttons |= 1 << i;
    }
    var axis = function (k) {
      var value = pad.axes.length > k ? pad.axes[k] : 0;
      return Math.max(-32767, Math.min(32767, Math.round(value * 32767)));
    };
    return { buttons: buttons, x: axis(0), y: axis(1) };
  }

  function pollPads() {
    var pads = navigator.getGamepads ? navigator.getGamepads() : [];
    var any = false;
    var seen = {};
    for (var i = 0; i < pads.length; ++i) {
      var pad = pads[i];
      if (!pad || pad.connected === false) continue;
      any = true;
      seen[pad.index] = true;
      var state = padState(pad);
      var was = padsShown[pad.index];
      if (was && was.buttons === state.buttons && was.x === state.x && was.y === state.y) continue;
      padsShown[pad.index] = state;
      startAudio();
      vx.queue.push({ kind: 'pad', pad: pad.index, buttons: state.buttons, x: state.x, y: state.y });
      wakeUp();
    }
    Object.keys(padsShown).forEach(function (index) {
      if (seen[index]) return;
      delete padsShown[index];
      vx.queue.push({ kind: 'pad', pad: Number(index), buttons: -1, x: 0, y: 0 });
    });
    padPolling = any;
    if (any) requestAnimationFrame(pollPads);
    else listenForPads();
  }

  function startPadPolling() {
    if (padPolling) return;
    padPolling = true;
    requestAnimationFrame(pollPads);
  }

  // A browser asked for new pads polls its devices 60 times a second, with no pad as well: that
  // was nearly all the CPU of a page waiting for a key. So the page asks only for a while after
  // it was shown or used (a touch, a click, the focus: someone is there and may pick up a pad),
  // and for as long as a pad is connected; a pad pressed meanwhile is found.
  var padDiscoveryTimer = 0;

  function listenForPads() {
    if (!navigator.getGamepads) return;
    clearTimeout(padDiscoveryTimer);
    padDiscoveryTimer = setTimeout(stopListeningForPads, vx.padDiscoveryMs);
    if (vx.padListening) return;
    vx.padListening = true;
    window.addEventListener('gamepadconnected', startPadPolling);
    if (Array.prototype.some.call(navigator.getGamepads(), Boolean)) startPadPolling();
  }

  function stopListeningForPads() {
    if (padPolling) return;  // a pad is connected; when it goes, the page listens a while again
    vx.padListening = false;
    window.removeEventListener('gamepadconnected', startPadPolling);
  }

  // --- Settings: sound, volume, the picture's proportions and filter, kept in local storage.
  function loadSettings() {
    var kept = null;
    try {
      kept = JSON.parse(localStorage.getItem(SETTINGS_KEY) || 'null');
      if (!kept && localStorage.getItem('vorbalix-muted') === '1') kept = { muted: true };
    } catch (e) { /* private, or not JSON */ }
    kept = kept && typeof kept === 'object' ? kept : {};
    var s = vx.settings;
    if (typeof kept.muted === 'boolean') s.muted = kept.muted;
    var volume = Number(kept.volume);
    if (kept.volume !== undefined && isFinite(volume)) s.volume = Math.max(0, Math.min(100, Math.round(volume)));
    if (kept.aspect === '4:3' || kept.aspect === '1:1') s.aspect = kept.aspect;
    if (kept.filter === 'sharp' || kept.filter === 'nearest') s.filter = kept.filter;
  }

  function changeSettings(change) {
    Object.keys(change).forEach(function (name) { vx.settings[name] = change[name]; });
    try { localStorage.setItem(SETTINGS_KEY, JSON.stringify(vx.settings)); } catch (e) { /* private */ }
    showSettings();
  }

  function showSettings() {
    var form = $('settings');
    if (!form) return;
    var s = vx.settings;
    form.elements.muted.checked = s.muted;
    form.elements.volume.value = String(s.volume);
    form.elements.aspect.value = s.aspect;
    form.elements.filter.value = s.filter;
  }

  function setUpSettings() {
    var form = $('settings');
    $('open-settings').addEventListener('click', function () {
      form.hidden = !form.hidden;
      $('open-settings').setAttribute('aria-expanded', form.hidden ? 'false' : 'true');
      layout();
    });
    form.addEventListener('submit', function (event) { event.preventDefault(); form.hidden = true; layout(); });
    form.addEventListener('input', function () {
      var e = form.elements;
      if (e.muted.checked !== vx.muted) setMuted(e.muted.checked);
      changeSettings({ volume: Number(e.volume.value), aspect: e.aspect.value, filter: e.filter.value });
      applyVolume();
      layout();
    });
    showSettings();
  }

  // --- Play without a network: the service worker keeps the site (sw.js, named by the build).
  function registerServiceWorker() {
    if (!('serviceWorker' in navigator) || !window.isSecureContext) return;
    // A worker already there is asked at once whether a new build is served.
    navigator.serviceWorker.register('sw.js').then(function (registration) {
      return registration.update();
    }).catch(function () { /* offline, or played online only */ });
  }

  function setUpPage() {
    view = $('view');
    viewContext = view.getContext('2d', { alpha: false });
    loadSettings();
    setMuted(vx.settings.muted);
    setUpSettings();
    setUpNameField();
    $('mute').addEventListener('click', function () { startAudio(); setMuted(!vx.muted); });
    $('fullscreen').addEventListener('click', function () { startAudio(); vx.toggleFullscreen(); });
    $('again').addEventListener('click', function () { location.reload(); });
    window.addEventListener('keydown', onKeyDown);
    window.addEventListener('resize', layout);
    document.addEventListener('fullscreenchange', layout);
    if ('ResizeObserver' in window) new ResizeObserver(layout).observe($('stage'));
    window.addEventListener('pointerdown', listenForPads, { capture: true, passive: true });
    window.addEventListener('focus', listenForPads);
    listenForPads();
    setUpTouch();
    layout();
    registerServiceWorker();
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
