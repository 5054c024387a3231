// The page around the game: loads the runtime and the four pictures, starts the game (a fresh
// instance of the module each time, as a fresh process on the desktop), scales its picture to
// the window, and says what is going on: loading, paused, ended (with "Play again"), or why it
// cannot run. The game's log goes to the browser's console.
(function() {
  'use strict';

  var PICTURES = ['heli.bmp', 'font.bmp', 'grass.bmp', 'explosion.bmp'];
  // Where the game's files lie in the module's file system: the pictures beside the
  // executable, and the log in the working folder.
  var FOLDER = '/tanvek';
  var WIDTH = 320;
  var HEIGHT = 240;

  var body = document.body;
  var stage = document.getElementById('stage');
  var view = document.getElementById('view');
  var canvas = document.getElementById('screen');
  var message = document.getElementById('message');
  var again = document.getElementById('again');

  // ?record: the game is recorded (--record), and the recording offered for saving at the end,
  // to be replayed by any build of the game (--replay); ?hashes: the hash of every frame is kept
  // too (--frame-hashes). Both are kept in tanvekPage for tests.
  var query = new URLSearchParams(window.location.search);
  var outputs = [];
  if (query.has('record')) outputs.push({option: '--record', file: 'run.rec', key: 'recording'});
  if (query.has('hashes')) {
    outputs.push({option: '--frame-hashes', file: 'frames.txt', key: 'frameHashes'});
  }

  var compiled = null;  // the WebAssembly module, compiled once
  var pictures = null;  // name -> bytes, fetched once
  var figures = {
    firstFrameMs: null,  // from the start of the page's loading to the first frame shown
    games: 0,
    status: null,  // the driver's last report
  };
  window.tanvekPage = figures;

  function setState(state, text) {
    body.setAttribute('data-state', state);
    if (text !== undefined) message.textContent = text;
  }

  function fail(text) {
    again.hidden = true;
    setState('failed', text);
  }

  // The largest whole scale at which the picture fits the window, in the screen's own pixels,
  // so that every game pixel is a square of whole screen pixels; centred on them. The view is
  // laid out in screen pixels and shrunk by the device pixel ratio (page.css), since a length
  // in CSS pixels does not always come to a whole number of screen pixels.
  function layout() {
    var ratio = window.devicePixelRatio || 1;
    var width = Math.round(window.innerWidth * ratio);
    var height = Math.round(window.innerHeight * ratio);
    var scale = Math.max(1, Math.floor(Math.min(width / WIDTH, height / HEIGHT)));
    view.style.width = width + 'px';
    view.style.height = height + 'px';
    view.style.transform = ratio == 1 ? '' : 'scale(' + 1 / ratio + ')';
    canvas.style.width = WIDTH * scale + 'px';
    canvas.style.height = HEIGHT * scale + 'px';
    canvas.style.left = Math.floor((width - WIDTH * scale) / 2) + 'px';
    canvas.style.top = Math.floor((height - HEIGHT * scale) / 2) + 'px';
    canvas.setAttribute('data-scale', String(scale));
  }
  // A change of the ratio (the browser's zoom, another screen) is a resize too, but not always
  // announced as one.
  function watchRatio() {
    var query = window.matchMedia('(resolution: ' + (window.devicePixelRatio || 1) + 'dppx)');
    var changed = function() {
      query.removeEventListener('change', changed);
      layout();
      watchRatio();
    };
    query.addEventListener('change', changed);
  }
  window.addEventListener('resize', layout);
  layout();
  if (window.matchMedia) watchRatio();

  function loadScript(src) {
    return new Promise(function(resolve, reject) {
      var script = document.createElement('script');
      script.src = src;
      script.onload = resolve;
      script.onerror = function() {
        reject(new Error(src + ' could not be loaded'));
      };
      document.head.appendChild(script);
    });
  }

  function fetchBytes(name, what) {
    return fetch(name).then(function(response) {
      if (!response.ok) {
        throw new Error(what + ' ' + name + ' could not be loaded (HTTP ' + response.status +
                        ' ' + response.statusText + ').');
      }
      return response.arrayBuffer();
    }, function() {
      throw new Error(what + ' ' + name + ' could not be loaded (no answer from the server).');
    });
  }

  // The game's log, "log.txt", as a device that hands each line to the console.
  function logDevice(module) {
    var line = [];
    var flush = function() {
      if (line.length == 0) return;
      console.log('log.txt: ' + new TextDecoder().decode(new Uint8Array(line)));
      line = [];
    };
    module.FS.createDevice(FOLDER, 'log.txt', null, function(byte) {
      if (byte === null || byte === undefined) {
        flush();
      } else if (byte == 10) {
        flush();
      } else {
        line.push(byte);
      }
    });
    return flush;
  }

  // The files the game wrote for the page's outputs, into tanvekPage, and the recording as a
  // link to save it.
  function collect(module) {
    outputs.forEach(function(output) {
      try {
        figures[output.key] = module.FS.readFile(FOLDER + '/' + output.file, {encoding: 'utf8'});
      } catch (e) {
        figures[output.key] = null;
      }
    });
    if (figures.recording) {
      var link = document.getElementById('save');
      if (link.href) URL.revokeObjectURL(link.href);
      link.href = URL.createObjectURL(new Blob([figures.recording], {type: 'text/plain'}));
      link.hidden = false;
    }
  }

  function start() {
    figures.games += 1;
    var shown = false;
    var flushLog = function() {};
    var instance = null;
    var args = [];
    outputs.forEach(function(output) {
      args.push(output.option, FOLDER + '/' + output.file);
    });
    document.getElementById('save').hidden = true;
    again.hidden = true;
    if (body.getAttribute('data-state') != 'loading') setState('loading', 'Starting…');
    window.createTanvek({
      canvas: canvas,
      tanvekStage: stage,
      tanvekExecutable: FOLDER + '/tanvek',
      arguments: args,
      thisProgram: 'tanvek',
      instantiateWasm: function(imports, receive) {
        WebAssembly.instantiate(compiled, imports).then(function(instance) {
          receive(instance, compiled);
        }, function(error) {
          fail('The game could not be started: ' + error.message);
        });
        return {};
      },
      preRun: [function(module) {
        instance = module;
        module.FS.mkdir(FOLDER);
        PICTURES.forEach(function(name) {
          module.FS.writeFile(FOLDER + '/' + name, pictures[name]);
        });
        module.FS.chdir(FOLDER);
        flushLog = logDevice(module);
      }],
      print: function(text) {
        console.log(text);
      },
      printErr: function(text) {
        console.error(text);
      },
      onTanvekStatus: function(status) {
        figures.status = status;
        if (!shown && status.frames > 0) {
          shown = true;
          if (figures.firstFrameMs === null) figures.firstFrameMs = performance.now();
        }
        // Ready, but not in front (a page opened behind others): paused, until it is.
        if (shown || !status.active) setState(status.active ? 'running' : 'paused');
      },
      onExit: function() {
        flushLog();
        if (instance) collect(instance);
        if (!shown) {
          fail('The game could not start: its log is in the browser\'s console.');
          return;
        }
        setState('ended', 'The game has ended.');
        again.hidden = false;
        again.focus();
      },
      onAbort: function(what) {
        flushLog();
        fail('The game stopped with an error: ' + what);
      },
    }).catch(function(error) {
      fail('The game could not be started: ' + (error && error.message ? error.message : error));
    });
  }

  again.addEventListener('click', function() {
    again.hidden = true;
    start();
  });

  if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
    fail('This browser cannot run WebAssembly, which the game needs. A current Chrome, ' +
         'Firefox, Safari or Edge can, where WebAssembly is not turned off.');
    return;
  }

  var loads = [
    loadScript('tanvek.js'),
    fetchBytes('tanvek.wasm', 'The game').then(function(bytes) {
      return WebAssembly.compile(bytes);
    }).then(function(module) {
      compiled = module;
    }),
  ];
  var loaded = {};
  PICTURES.forEach(function(name) {
    loads.push(fetchBytes(name, 'The picture').then(function(bytes) {
      loaded[name] = new Uint8Array(bytes);
    }));
  });
  Promise.all(loads).then(function() {
    pictures = loaded;
    start();
  }, function(error) {
    fail(error.message);
  });
})();
