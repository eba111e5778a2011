// The page's replays (linked in front of the program, after page.js): the list of the replays
// kept in the game directory with watch and download, and the watch mode. ?replay=URL watches a
// replay of the page's own site (a file beside the page, a hall's /api/replays/ID), ?kept=NAME one
// of the game directory's. While watching, VX.viewer is what the program's pacing follows
// (web_watch.cpp): Space pauses, Right or + doubles the speed up to 8x, Left or - halves it,
// Esc ends; the program gives none of these keys to the game.

var VXReplays = (function () {
  'use strict';
  var GAME_DIR = '/home/web_user/.local/share/vorbalix';
  var KEPT_DIR = GAME_DIR + '/replays';
  var WATCH_FILE = '/tmp/watched.replay';
  var MAX_BYTES = 4 << 20;  // what the program reads of a replay at most
  var KEPT_NAME = /^(\d{4})-(\d\d)-(\d\d)_(\d\d)-(\d\d)-(\d\d)\.\d{3}_score-(\d+)(_completed)?(_table)?\.replay$/;

  var params = new URLSearchParams(location.search);
  var watching = params.has('replay') || params.has('kept');
  var viewer = { speed: 1, paused: false, ended: false };

  function $(id) { return document.getElementById(id); }

  function note(text) {
    var line = $('note');
    line.textContent = text;
    line.hidden = !text;
  }

  function element(tag, properties, children) {
    var made = document.createElement(tag);
    Object.keys(properties || {}).forEach(function (key) { made[key] = properties[key]; });
    (children || []).forEach(function (child) {
      made.appendChild(typeof child === 'string' ? document.createTextNode(child) : child);
    });
    return made;
  }

  // --- What a kept replay is: its end (local time), score and level, from its name and its last
  // check line.
  function describe(name, text) {
    var parts = KEPT_NAME.exec(name);
    if (!parts) return null;
    var checks = text.match(/^check \d+ \w+ score \d+ level \d+ .*$/gm) || [];
    var last = checks.length ? checks[checks.length - 1] : '';
    var level = /level (\d+)/.exec(last);
    var typed = /name "((?:[^"\\]|\\.)*)"/.exec(last);
    return {
      name: name,
      date: parts[3] + '.' + parts[2] + '.' + parts[1] + ' ' + parts[4] + ':' + parts[5],
      score: Number(parts[7]),
      level: level ? Number(level[1]) : null,
      typed: typed ? typed[1].replace(/\\(.)/g, '$1') : '',
      completed: !!parts[8],
      table: !!parts[9],
    };
  }

  function keptNames() {
    try {
      return FS.readdir(KEPT_DIR).filter(function (name) { return KEPT_NAME.test(name); }).sort();
    } catch (e) {
      return [];  // no game has ended yet
    }
  }

  function keptText(name) {
    return FS.readFile(KEPT_DIR + '/' + name, { encoding: 'utf8' });
  }

  function kept(name) {
    try {
      return describe(name, keptText(name));
    } catch (e) {
      return null;
    }
  }

  function download(name) {
    var blob = new Blob([FS.readFile(KEPT_DIR + '/' + name)], { type: 'text/plain' });
    var link = element('a', { href: URL.createObjectURL(blob), download: name });
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(function () { URL.revokeObjectURL(link.href); }, 1000);
  }

  function watchAddress(query) {
    return location.pathname + '?' + new URLSearchParams(query).toString();
  }

  // --- The list ("Повторы"): newest first.
  function showList() {
    var panel = $('replay-list');
    if (!panel.hidden) { panel.hidden = true; return; }
    var rows = keptNames().reverse().map(kept).filter(Boolean).map(function (r) {
      var watch = element('a', { href: watchAddress({ kept: r.name }), className: 'watch' }, ['Смотреть']);
      var save = element('button', { type: 'button', className: 'download' }, ['Скачать']);
      save.addEventListener('click', function () { download(r.name); });
      return element('tr', { title: r.name }, [
        element('td', {}, [r.date]), element('td', {}, [String(r.score)]),
        element('td', {}, [r.level === null ? '' : String(r.level)]),
        element('td', {}, [watch, ' ', save]),
      ]);
    });
    panel.textContent = '';
    if (rows.length === 0) {
      panel.appendChild(element('p', {}, ['Повторов пока нет: они появляются после каждой игры.']));
    } else {
      panel.appendChild(element('table', {}, [
        element('thead', {}, [element('tr', {}, [element('th', {}, ['Дата']),
          element('th', {}, ['Очки']), element('th', {}, ['Ур.']), element('th', {}, [''])])]),
        element('tbody', {}, rows),
      ]));
    }
    panel.hidden = false;
  }

  // --- Watching. The replay is in the page's file system before the program starts.
  function fetchReplay() {
    var address = params.get('replay');
    var url = null;
    try { url = new URL(address, location.href); } catch (e) { /* not an address */ }
    if (!url || url.origin !== location.origin) {
      note('Повтор можно смотреть только с этого же сайта.');
      return;
    }
    addRunDependency('vorbalix-replay');
    fetch(url.href, { credentials: 'same-origin' }).then(function (response) {
      if (!response.ok) throw new Error('ответ ' + response.status);
      return response.arrayBuffer();
    }).then(function (bytes) {
      if (bytes.byteLength > MAX_BYTES) throw new Error('больше 4 МБ');
      FS.writeFile(WATCH_FILE, new Uint8Array(bytes));
    }).catch(function (error) {
      note('Повтор не загружен: ' + error.message + '.');
    }).then(function () { removeRunDependency('vorbalix-replay'); });
  }

  function watchedFile() {
    if (params.has('replay')) return WATCH_FILE;
    var name = params.get('kept');
    return KEPT_NAME.test(name) ? KEPT_DIR + '/' + name : WATCH_FILE;
  }

  function showViewer() {
    var label = $('viewer-state');
    label.textContent = viewer.ended ? 'Повтор окончен' : viewer.paused ? 'Пауза' : 'Повтор ×' + viewer.speed;
    $('viewer-pause').textContent = viewer.paused ? 'Дальше' : 'Пауза';
  }

  // The viewer's commands, from the keys and from the buttons.
  var commands = {
    pause: function () { viewer.paused = !viewer.paused; },
    faster: function () { viewer.speed = Math.min(viewer.speed * 2, 8); },
    slower: function () { viewer.speed = Math.max(viewer.speed / 2, 1); },
    end: function () { viewer.ended = true; },
  };

  function commandOf(event) {
    if (event.ctrlKey || event.metaKey || event.altKey) return null;
    if (event.code === 'Space') return 'pause';
    if (event.code === 'ArrowRight' || event.key === '+' || event.key === '=') return 'faster';
    if (event.code === 'ArrowLeft' || event.key === '-') return 'slower';
    if (event.code === 'Escape') return 'end';
    return null;
  }

  function viewerKey(event) {
    if (VX.ended || event.repeat) return;
    var command = commandOf(event);
    if (!command) return;
    commands[command]();
    showViewer();
  }

  function setUpViewer() {
    document.body.classList.add('watching');
    var bar = element('div', { id: 'viewer' }, [
      element('output', { id: 'viewer-state' }),
      element('button', { type: 'button', id: 'viewer-slower', title: 'Медленнее (← или -)' }, ['« Медленнее']),
      element('button', { type: 'button', id: 'viewer-pause', title: 'Пауза (Пробел)' }, ['Пауза']),
      element('button', { type: 'button', id: 'viewer-faster', title: 'Быстрее (→ или +)' }, ['Быстрее »']),
      element('button', { type: 'button', id: 'viewer-end', title: 'Закончить (Esc)' }, ['Закончить']),
    ]);
    $('stage').parentNode.insertBefore(bar, $('stage'));
    ['slower', 'pause', 'faster', 'end'].forEach(function (name) {
      $('viewer-' + name).addEventListener('click', function (event) {
        event.currentTarget.blur();  // Space on a focused button would press it a second time
        commands[name]();
        showViewer();
      });
    });
    // The keys still go to the program as every key does (it wakes, and sounds start), which
    // keeps them from the game; here they steer the showing.
    window.addEventListener('keydown', viewerKey, true);
    $('touch').remove();  // the game's buttons steer nothing here
    $('over').querySelector('p').textContent = 'Повтор окончен';
    var again = $('again');
    again.textContent = 'Смотреть снова';
    again.parentNode.appendChild(element('a', { href: location.pathname, className: 'play' }, ['Играть']));
    showViewer();
    var ending = setInterval(function () {
      if (!VX.ended) return;
      clearInterval(ending);
      viewer.ended = true;
      showViewer();
    }, 250);
  }

  function setUpList() {
    var button = element('button', { type: 'button', id: 'replays' }, ['Повторы']);
    $('mute').parentNode.insertBefore(button, $('mute').nextSibling);
    button.addEventListener('click', function () { button.blur(); showList(); });
    var panel = element('div', { id: 'replay-list', hidden: true });
    $('stage').parentNode.insertBefore(panel, $('stage'));
  }

  function setUpPage() {
    setUpList();
    if (watching) setUpViewer();
  }

  if (watching) {
    Module.arguments = ['--watch', watchedFile()];
    if (params.has('replay')) Module.preRun = (Module.preRun || []).concat([fetchReplay]);
    VX.viewer = viewer;
  }
  if (document.readyState === 'loading') {
    document.addEventListener('DOMContentLoaded', setUpPage);
  } else {
    setUpPage();
  }
  return {
    watching: watching, viewer: viewer, keptNames: keptNames, keptText: keptText, kept: kept,
    element: element,  // the page's panels are made of these (hall.js too)
  };
})();
