// Sending a game to the hall of fame (linked in front of the program, after replays.js). Only a
// page served by a hall shows any of it: the hall marks the files it serves (X-Vorbalix-Hall) and
// answers healthz; a plain static host is asked nothing that it could answer with an error.
// After each finished game the page offers "Отправить в зал славы" with the name typed in the
// game, sends the kept replay (POST api/replays) and shows the rank and a link to the entry.

var VXHall = (function () {
  'use strict';
  var POLL_MS = 1000;  // how often the page looks for a game's new replay

  var vx = { present: false, sent: [] };  // window.vorbalix.hall, for the tests
  var seen = null;  // the replays kept before now
  var offered = null;  // the replay the panel offers

  function $(id) { return document.getElementById(id); }

  var element = VXReplays.element;

  function detect() {
    return fetch(location.pathname, { method: 'HEAD', cache: 'no-store' }).then(function (response) {
      if (response.headers.get('X-Vorbalix-Hall') === null) return false;
      return fetch('healthz', { cache: 'no-store' }).then(function (health) {
        return health.json().then(function (body) { return body.ok === true && 'schema' in body; });
      });
    }, keptFromHall).catch(function () { return false; });
  }

  // Without a network the page comes from the service worker's cache, which kept the page as the
  // hall served it, with its mark: the games played offline are still offered, to be sent once
  // the hall answers again.
  function keptFromHall() {
    if (!('caches' in window)) return false;
    return caches.match('index.html').then(function (kept) {
      return !!kept && kept.headers.get('X-Vorbalix-Hall') !== null;
    });
  }

  // --- The panel under the buttons.
  function panel() {
    var made = $('hall-send');
    if (made) return made;
    made = element('div', { id: 'hall-send', hidden: true });
    // The name is typed here, not into the game: its keys stay on the page.
    made.addEventListener('keydown', function (event) {
      event.stopPropagation();
      if (event.key === 'Enter' && event.target.id === 'hall-name') send();
    });
    $('stage').parentNode.insertBefore(made, $('stage'));
    return made;
  }

  function show(children) {
    var shown = panel();
    shown.textContent = '';
    children.forEach(function (child) { shown.appendChild(child); });
    var close = element('button', { type: 'button', id: 'hall-close', title: 'Закрыть' }, ['×']);
    close.addEventListener('click', function () { shown.hidden = true; });
    shown.appendChild(close);
    shown.hidden = false;
  }

  function offer(name) {
    var game = VXReplays.kept(name);
    if (!game) return;
    offerGame(game, game.typed, null);
  }

  // The panel that sends `game` under `name`; after a send that failed, `failure` says why and
  // the same game is offered again.
  function offerGame(game, name, failure) {
    offered = game;
    var typed = element('input', { id: 'hall-name', type: 'text', value: name, maxLength: 40,
      title: 'Имя в зале славы' });
    var button = element('button', { type: 'button', id: 'hall-send-button' }, ['Отправить в зал славы']);
    button.addEventListener('click', send);
    var shown = [element('span', {}, ['Игра на ' + game.score + ' очков:']), typed, button];
    if (failure) shown.push(element('span', { id: 'hall-error' }, ['Не отправлено: ' + failure]));
    show(shown);
  }

  function send() {
    if (!offered) return;
    var game = offered;
    var name = $('hall-name').value.trim();
    $('hall-send-button').disabled = true;
    var query = name ? '?name=' + encodeURIComponent(name) : '';
    fetch('api/replays' + query, {
      method: 'POST', body: VXReplays.keptText(game.name),
      headers: { 'Content-Type': 'text/plain; charset=utf-8' },
    }).then(function (response) {
      return response.json().then(function (body) { return { ok: response.ok, body: body }; },
        function () { throw new Error('зал ответил ' + response.status); });
    }, function () {
      throw new Error('нет связи с залом славы, попробуйте ещё раз');
    }).then(function (answer) {
      if (!answer.ok || typeof answer.body.rank !== 'number') {
        throw new Error(answer.body.error || 'зал не принял игру');
      }
      offered = null;
      vx.sent.push(answer.body);
      var entry = element('a', { id: 'hall-entry', href: answer.body.address, target: '_blank' },
        ['запись в зале славы']);
      show([element('span', { id: 'hall-rank' }, ['Место ' + answer.body.rank + ' в зале славы, ' +
        answer.body.score + ' очков: ']), entry]);
    }).catch(function (error) {
      offerGame(game, name, error.message);
    });
  }

  // --- Each game's end shows as a new replay in the game directory; the one kept at a completion
  // screen while the game goes on is not the game's end.
  function poll() {
    if (!VX.ready) return;
    var names = VXReplays.keptNames();
    if (seen === null) {
      seen = {};
      names.forEach(function (name) { seen[name] = true; });
      return;
    }
    names.forEach(function (name) {
      if (seen[name]) return;
      seen[name] = true;
      if (!/_completed/.test(name)) offer(name);
    });
  }

  if (!VXReplays.watching) {
    detect().then(function (present) {
      vx.present = present;
      if (present) setInterval(poll, POLL_MS);
    });
  }
  VX.hall = vx;
  return vx;
})();
