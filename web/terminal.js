// The board in the browser: an xterm.js terminal filling the window, joined to a caller
// session of the board over a WebSocket at /ws. Keys go to the board as UTF-8 bytes, the
// board's output (UTF-8 with ANSI colours) is written to the terminal, and every change of the
// window's size is told to the board as "resize COLUMNS ROWS". A closed connection says so on
// a line of its own and in a bar below the terminal, which offers a button to call again; the
// terminal gives the bar its bottom rows, so its own last lines stay in view.
(function () {
  'use strict';

  const MIN_COLUMNS = 80;       // the board's texts are made for 80 columns
  const FONT_SIZE = 16;         // pixels, when the window is wide enough for it
  const SMALLEST_FONT_SIZE = 7; // below this, 80 columns scroll sideways instead

  const terminal = new Terminal({
    cursorBlink: true,
    fontFamily: '"DejaVu Sans Mono", "Liberation Mono", Menlo, Consolas, monospace',
    fontSize: FONT_SIZE,
    scrollback: 2000,
    theme: { background: '#000000', foreground: '#c0c0c0' },
  });
  const fit = new FitAddon.FitAddon();
  terminal.loadAddon(fit);
  terminal.open(document.getElementById('terminal'));
  window.boardTerminal = terminal; // the screen as text, for tests and the curious

  const lost = document.getElementById('lost');
  const lostLine = document.getElementById('lost-line');
  const encoder = new TextEncoder();
  let socket = null;

  // Fits the terminal to the window, with a smaller font when 80 columns would not fit.
  function fitWindow() {
    terminal.options.fontSize = FONT_SIZE;
    let size = fit.proposeDimensions();
    if (size && size.cols < MIN_COLUMNS) {
      const smaller = Math.floor((FONT_SIZE * size.cols) / MIN_COLUMNS);
      terminal.options.fontSize = Math.max(SMALLEST_FONT_SIZE, smaller);
      size = fit.proposeDimensions();
    }
    if (!size || !isFinite(size.cols) || !isFinite(size.rows)) return;
    terminal.resize(Math.max(MIN_COLUMNS, size.cols), Math.max(1, size.rows));
  }

  function tellSize() {
    if (socket && socket.readyState === WebSocket.OPEN)
      socket.send('resize ' + terminal.cols + ' ' + terminal.rows);
  }

  function showLost(text) {
    lostLine.textContent = text;
    lost.hidden = false;
    fitWindow();
    terminal.write('\r\n\x1b[0;1;31m*** ' + text + '\x1b[0m\r\n');
  }

  function connect() {
    lost.hidden = true;
    fitWindow();
    const scheme = location.protocol === 'https:' ? 'wss://' : 'ws://';
    socket = new WebSocket(scheme + location.host + '/ws');
    socket.binaryType = 'arraybuffer';
    const mine = socket;
    socket.onopen = function () {
      tellSize();
      terminal.focus();
    };
    socket.onmessage = function (event) {
      if (event.data instanceof ArrayBuffer) terminal.write(new Uint8Array(event.data));
    };
    socket.onclose = function (event) {
      if (mine !== socket) return;
      socket = null;
      const why = event.reason ? ' (' + event.reason + ')' : '';
      showLost(event.wasClean
        ? 'The board has hung up' + why + '. Press Reconnect to call again.'
        : 'The connection to the board was lost' + why + '. Press Reconnect to call again.');
    };
  }

  terminal.onData(function (data) {
    if (socket && socket.readyState === WebSocket.OPEN) socket.send(encoder.encode(data));
  });
  terminal.onResize(tellSize);
  window.addEventListener('resize', fitWindow);
  document.getElementById('reconnect').addEventListener('click', function () {
    terminal.write('\r\n');
    connect();
  });

  fitWindow();
  connect();
})();
