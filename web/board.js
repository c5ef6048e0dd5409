// The board page: asks /api/board every few seconds (as often as the board says) and shows who
// is on line and where, the best of this week and this month, each game's rooms and its best
// ten, the boards linked to it as a hub and the credit for fetched questions. Every text goes
// in as text, never as markup, and only https addresses become links.
(function () {
  'use strict';

  let refreshSeconds = 3;

  function cell(row, text, className) {
    const td = row.insertCell();
    td.textContent = String(text);
    if (className) td.className = className;
    return td;
  }

  function fillRows(tbody, items, addCells) {
    tbody.replaceChildren();
    for (const item of items) addCells(tbody.insertRow(), item);
  }

  function showCallers(status) {
    const tbody = document.querySelector('#callers tbody');
    const hidden = status.callers.every(function (c) { return c.userId === undefined; });
    document.querySelectorAll('.who').forEach(function (th) { th.hidden = hidden; });
    fillRows(tbody, status.callers, function (row, caller) {
      if (!hidden) cell(row, caller.userId, 'who');
      cell(row, caller.place);
    });
    document.getElementById('nobody').hidden = status.callers.length > 0;
  }

  function showGame(game) {
    const section = document.getElementById('game-template').content.firstElementChild.cloneNode(true);
    section.querySelector('.game-name').textContent = game.name;
    fillRows(section.querySelector('.rooms tbody'), game.rooms, function (row, room) {
      cell(row, room.number);
      cell(row, room.name);
      cell(row, room.questions, 'number');
      cell(row, room.open ? 'open' : 'closed', room.open ? 'open' : 'closed');
    });
    const named = game.best.some(function (p) { return p.userId !== undefined; });
    section.querySelectorAll('.best .who').forEach(function (th) { th.hidden = !named; });
    fillRows(section.querySelector('.best tbody'), game.best, function (row, player) {
      cell(row, player.rank);
      if (named) cell(row, player.userId, 'who');
      cell(row, player.total, 'number');
    });
    section.querySelector('.no-scores').hidden = game.best.length > 0;
    return section;
  }

  function showPeriod(table, leaders) {
    const named = leaders.some(function (p) { return p.userId !== undefined; });
    table.querySelectorAll('.who').forEach(function (th) { th.hidden = !named && leaders.length > 0; });
    const tbody = table.querySelector('tbody');
    fillRows(tbody, leaders, function (row, leader) {
      cell(row, leader.rank);
      if (named) cell(row, leader.userId, 'who');
      cell(row, leader.points, 'number');
    });
    if (leaders.length === 0) cell(tbody.insertRow(), 'No points yet.').colSpan = 3;
  }

  // The boards whose callers play here too (a hub's network); hidden when there are none.
  function showNetwork(boards) {
    document.getElementById('network').hidden = boards.length === 0;
    fillRows(document.querySelector('#linked tbody'), boards, function (row, board) {
      cell(row, board.name);
      cell(row, String(board.callers));
    });
  }

  function link(text, address) {
    if (!/^https:\/\//.test(address || '')) return document.createTextNode(text);
    const a = document.createElement('a');
    a.href = address;
    a.textContent = text;
    return a;
  }

  // The credit that the licences of fetched questions ask for; hidden when there is none.
  function showCredits(credits) {
    document.getElementById('credits').hidden = credits.length === 0;
    document.getElementById('credit-list').replaceChildren(...credits.map(function (credit) {
      const item = document.createElement('li');
      item.append((credit.rooms.length === 1 ? 'Room ' : 'Rooms ') + credit.rooms.join(', ') + ': ');
      item.append(link(credit.text, credit.address));
      if (credit.licence) item.append(' (', link('licence', credit.licence), ')');
      return item;
    }));
  }

  function show(status) {
    document.getElementById('board-name').textContent = status.board;
    document.title = status.board + ' - on the board now';
    showCallers(status);
    showPeriod(document.getElementById('week'), status.week);
    showPeriod(document.getElementById('month'), status.month);
    showNetwork(status.network || []);
    document.getElementById('games').replaceChildren(...status.games.map(showGame));
    showCredits(status.credits || []);
    document.getElementById('updated').textContent =
      'Updated ' + new Date().toLocaleTimeString() + ', every ' + status.refreshSeconds + ' s';
    document.getElementById('problem').hidden = true;
    if (status.refreshSeconds > 0) refreshSeconds = status.refreshSeconds;
  }

  function refresh() {
    fetch('/api/board', { cache: 'no-store' })
      .then(function (response) {
        if (!response.ok) throw new Error('the board answered ' + response.status);
        return response.json();
      })
      .then(show)
      .catch(function (error) {
        const problem = document.getElementById('problem');
        problem.textContent = 'The board cannot be reached right now (' + error.message +
          '); trying again.';
        problem.hidden = false;
      })
      .finally(function () { setTimeout(refresh, refreshSeconds * 1000); });
  }

  refresh();
})();
