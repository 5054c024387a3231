// The page around the game: loads the runtime and the four pictures (showing how far), starts
// the game (a fresh instance of the module each time, as a fresh process on the desktop), scales
// its picture to the window, and says what is going on: loading, paused, waiting for a tap after
// the page was hidden, ended (with "Play again"), or why it cannot run. It offers full screen,
// and once loaded hands its files to the service worker (sw.js), which keeps them for offline
// play. The game's log goes to the browser's console.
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
  var watching = document.getElementById('watching');
  var progress = document.getElementById('progress');
  var full = document.getElementById('full');
  var turn = document.getElementById('turn');
  // Room for the full-screen button in a corner, CSS pixels: its size and its margin.
  var BUTTON = 44;
  var MARGIN = 6;

  // Every game is recorded (--record), and the recording offered for saving at the end, to be
  // replayed by any build of the game (--replay); ?hashes: the hash of every frame is kept too
  // (--frame-hashes). Both are kept in tanvekPage for tests.
  var query = new URLSearchParams(window.location.search);
  var outputs = [{option: '--record', file: 'run.tanvek', key: 'recording'}];
  if (query.has('hashes')) {
    outputs.push({option: '--frame-hashes', file: 'frames.txt', key: 'frameHashes'});
  }

  var compiled = null;  // the WebAssembly module, compiled once
  var pictures = null;  // name -> bytes, fetched once
  var figures = {
    firstFrameMs: null,  // from the start of the page's loading to the first frame shown
    games: 0,
    status: null,  // the driver's last report
    held: false,  // back from hidden, the game waits for a tap (web_driver.js)
  };
  window.tanvekPage = figures;

  // The page's state, told at every animation frame while the game runs: the document is only
  // touched when it changes, since any change of it has the browser look at its style again.
  function setState(state, text) {
    if (body.getAttribute('data-state') != state) body.setAttribute('data-state', state);
    if (text !== undefined && message.textContent != text) message.textContent = text;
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
    // The full-screen button sits in the top right corner: in the letterbox where there is room
    // for it, over the picture's corner where there is none (page.css hides it there while the
    // game runs).
    var right = (width - Math.floor((width - WIDTH * scale) / 2) - WIDTH * scale) / ratio;
    var top = Math.floor((height - HEIGHT * scale) / 2) / ratio;
    var room = BUTTON + 2 * MARGIN;
    full.classList.toggle('over', right < room && top < room);
    // The hint to turn the phone, under the picture (page.css shows it in portrait only).
    turn.style.top = (top + HEIGHT * scale / ratio) + 'px';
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
  document.addEventListener('fullscreenchange', layout);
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

  // The progress bar: bytes downloaded of the total of the files, once every file's size is
  // known from its headers (before that, and where a server sends a file compressed or without
  // its length, the bar only says that something is going on).
  var downloads = [];
  var DOWNLOADS = 1 + PICTURES.length;
  function showProgress() {
    var loaded = 0;
    var total = 0;
    downloads.forEach(function(download) {
      loaded += download.loaded;
      total += download.total || 0;
      if (!download.total) total = NaN;
    });
    if (downloads.length < DOWNLOADS) {
      progress.value = 0;
    } else if (total > 0) {
      progress.value = Math.min(1, loaded / total);
    } else {
      progress.removeAttribute('value');
    }
  }

  // The bytes of a file, counted into the progress bar as they come.
  function fetchBytes(name, what) {
    var broke = function() {
      return new Error(what + ' ' + name + ' could not be loaded (no answer from the server).');
    };
    return fetch(name).then(function(response) {
      if (!response.ok) {
        throw new Error(what + ' ' + name + ' could not be loaded (HTTP ' + response.status +
                        ' ' + response.statusText + ').');
      }
      var length = Number(response.headers.get('Content-Length'));
      var encoding = response.headers.get('Content-Encoding');
      var download = {
        total: length > 0 && (!encoding || encoding == 'identity') ? length : null,
        loaded: 0,
      };
      downloads.push(download);
      showProgress();
      if (!response.body || !response.body.getReader) {
        return response.arrayBuffer().then(function(bytes) {
          download.loaded = bytes.byteLength;
          showProgress();
          return bytes;
        });
      }
      var reader = response.body.getReader();
      var chunks = [];
      var read = function() {
        return reader.read().then(function(part) {
          if (part.done) {
            var bytes = new Uint8Array(download.loaded);
            var at = 0;
            chunks.forEach(function(chunk) {
              bytes.set(chunk, at);
              at += chunk.length;
            });
            return bytes.buffer;
          }
          chunks.push(part.value);
          download.loaded += part.value.length;
          showProgress();
          return read();
        }, function() {
          throw broke();
        });
      };
      return read();
    }, function() {
      throw broke();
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

  // The name a recording is saved under: the game's, the local time of the end, and the type the
  // desktop's game opens.
  function recordingName(date) {
    var two = function(n) {
      return (n < 10 ? '0' : '') + n;
    };
    return 'tanvek-' + date.getFullYear() + '-' + two(date.getMonth() + 1) + '-' +
           two(date.getDate()) + '-' + two(date.getHours()) + two(date.getMinutes()) +
           two(date.getSeconds()) + '.tanvek';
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
      link.href = URL.createObjectURL(
          new Blob([figures.recording], {type: 'application/octet-stream'}));
      link.download = recordingName(new Date());
      link.hidden = false;
    }
  }

  // The game now running (its module), and a recording to watch once it has closed.
  var current = null;
  var pending = null;

  // Says what a watched recording reached: each game's distance as the game's own label showed
  // it, told by the replay itself (as --verify tells it).
  function tallyText(tally) {
    var distances = tally.distances;
    if (distances.length == 0) return 'No game was played in it.';
    var text = distances.length == 1 ? 'Verified distance: ' + distances[0] :
        'Verified distances: ' + distances.join(', ') + ' (best ' +
        Math.max.apply(null, distances) + ')';
    if (tally.lastInFlight) text += '; the last game was still in flight when it ended';
    return text + '.';
  }

  // Starts a game, or, with watch ({name, bytes}), the game replaying that recording at its
  // recorded pace.
  function start(watch) {
    figures.games += 1;
    var shown = false;
    var flushLog = function() {};
    var instance = null;
    var lastError = '';
    var args = [];
    var replayFile = FOLDER + '/watched.tanvek';
    outputs.forEach(function(output) {
      // A watched recording is not recorded again.
      if (watch && output.option == '--record') return;
      args.push(output.option, FOLDER + '/' + output.file);
    });
    if (watch) args.push('--replay', replayFile);
    figures.watching = watch ? watch.name : null;
    figures.verified = null;
    figures.recording = null;
    watching.textContent = watch ? 'Watching the recording ' + watch.name : '';
    document.getElementById('save').hidden = true;
    again.hidden = true;
    figures.held = false;
    // Ready, but not in front (a page opened behind others): paused, until it is.
    var showRunning = function() {
      var status = figures.status;
      if (!status || ended) return;
      if (watch) {
        if (shown) setState('watching');
      } else if (figures.held) {
        setState('held');
      } else if (shown || !status.active) {
        setState(status.active ? 'running' : 'paused');
      }
    };
    var ended = false;
    figures.status = null;
    if (body.getAttribute('data-state') != 'loading') setState('loading', 'Starting…');
    current = {
      close: function() {
        if (instance && instance['tanvekClose']) instance['tanvekClose']();
      },
      ended: function() {
        return ended;
      },
    };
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
        if (watch) module.FS.writeFile(replayFile, watch.bytes);
        module.FS.chdir(FOLDER);
        flushLog = logDevice(module);
      }],
      print: function(text) {
        console.log(text);
      },
      printErr: function(text) {
        lastError = text;
        console.error(text);
      },
      onTanvekStatus: function(status) {
        figures.status = status;
        if (!shown && status.frames > 0) {
          shown = true;
          if (figures.firstFrameMs === null) figures.firstFrameMs = performance.now();
        }
        // A recording to watch in this game's place: the game is closed once it can be.
        if (pending) current.close();
        showRunning();
      },
      onTanvekHeld: function(held) {
        figures.held = held;
        showRunning();
      },
      onTanvekTally: function(tally) {
        figures.verified = {
          distances: tally.distances,
          best: tally.distances.length ? Math.max.apply(null, tally.distances) : null,
          lastInFlight: tally.lastInFlight,
        };
      },
      onExit: function(code) {
        ended = true;
        flushLog();
        if (instance) collect(instance);
        if (pending) {
          var next = pending;
          pending = null;
          start(next);
          return;
        }
        // The game's own message: the recording's fault, or where its replay went astray.
        var said = lastError.replace(/^tanvek: /, '');
        if (watch && !shown) {
          fail('The recording ' + watch.name + ' could not be played: ' +
               (said || 'its log is in the browser\'s console.'));
          again.hidden = false;
          return;
        }
        if (!shown) {
          fail('The game could not start: its log is in the browser\'s console.');
          return;
        }
        if (watch && code != 0) {
          setState('ended', 'The recording ' + watch.name + ' did not play as it was made: ' +
                   (said || 'its log is in the browser\'s console.'));
        } else if (watch) {
          setState('ended', 'The recording has ended. ' +
                   tallyText(figures.verified || {distances: [], lastInFlight: false}));
        } else {
          setState('ended', 'The game has ended.');
        }
        again.hidden = false;
        again.focus();
      },
      onAbort: function(what) {
        ended = true;
        flushLog();
        fail('The game stopped with an error: ' + what);
      },
    }).catch(function(error) {
      fail('The game could not be started: ' + (error && error.message ? error.message : error));
    });
  }

  // A recording to watch: in place of the game running, once it has closed.
  function watchRecording(name, bytes) {
    var watch = {name: name, bytes: new Uint8Array(bytes)};
    if (!pictures) {
      pending = watch;
      return;
    }
    if (current && !current.ended()) {
      pending = watch;
      current.close();
      return;
    }
    start(watch);
  }

  // Recordings as large as this are hours of play; a larger file is not one.
  var MAX_RECORDING = 64 * 1024 * 1024;
  function watchFile(file) {
    if (file.size > MAX_RECORDING) {
      fail('The file ' + file.name + ' is too large (' + file.size + ' bytes) to be a recording.');
      again.hidden = false;
      return;
    }
    file.arrayBuffer().then(function(bytes) {
      watchRecording(file.name, bytes);
    }, function(error) {
      fail('The file ' + file.name + ' could not be read: ' + error.message);
      again.hidden = false;
    });
  }

  // A recording chosen with the file picker, or dropped anywhere on the page.
  var picker = document.getElementById('open');
  document.getElementById('watch').addEventListener('click', function() {
    picker.value = '';
    picker.click();
  });
  picker.addEventListener('change', function() {
    if (picker.files && picker.files[0]) watchFile(picker.files[0]);
  });
  var carriesFiles = function(event) {
    var types = event.dataTransfer && event.dataTransfer.types;
    return !!types && Array.prototype.indexOf.call(types, 'Files') >= 0;
  };
  document.addEventListener('dragover', function(event) {
    if (!carriesFiles(event)) return;
    event.preventDefault();
    event.dataTransfer.dropEffect = 'copy';
  });
  document.addEventListener('drop', function(event) {
    if (!carriesFiles(event)) return;
    event.preventDefault();
    var files = event.dataTransfer.files;
    if (files && files[0]) watchFile(files[0]);
  });

  // #replay=URL: a link to a recording to watch, from this page's own site only (the page is
  // no way to fetch another site's files).
  function watchLinked() {
    var hash = window.location.hash;
    if (hash.indexOf('#replay=') != 0) return null;
    var given = hash.slice('#replay='.length);
    var address;
    try {
      address = new URL(decodeURIComponent(given), window.location.href);
    } catch (e) {
      return Promise.reject(
          new Error('The link to a recording, ' + given + ', is not an address.'));
    }
    if (address.origin != window.location.origin) {
      return Promise.reject(new Error(
          'The recording ' + address.href + ' is on another site (' + address.origin +
          '): this page only plays recordings from its own, ' + window.location.origin + '.'));
    }
    var name = decodeURIComponent(address.pathname.split('/').pop()) || address.href;
    return fetch(address.href).then(function(response) {
      if (!response.ok) {
        throw new Error('The recording ' + address.href + ' could not be loaded (HTTP ' +
                        response.status + ' ' + response.statusText + ').');
      }
      return response.arrayBuffer();
    }, function() {
      throw new Error('The recording ' + address.href +
                      ' could not be loaded (no answer from the server).');
    }).then(function(bytes) {
      if (bytes.byteLength > MAX_RECORDING) {
        throw new Error('The file ' + address.href + ' is too large to be a recording.');
      }
      return {name: name, bytes: bytes};
    });
  }
  var linkFailed = function(error) {
    fail(error.message);
    again.hidden = false;
  };
  window.addEventListener('hashchange', function() {
    var linked = watchLinked();
    if (linked) {
      linked.then(function(watch) {
        watchRecording(watch.name, watch.bytes);
      }, linkFailed);
    }
  });

  again.addEventListener('click', function() {
    again.hidden = true;
    start(null);
  });

  // Full screen: the whole page, so that its notices stay in sight; on a phone also turned to
  // landscape, where the browser lets a page do so (most only in full screen).
  var ignore = function() {};
  if (document.fullscreenEnabled && document.documentElement.requestFullscreen) {
    full.hidden = false;
    full.addEventListener('click', function() {
      full.blur();
      if (document.fullscreenElement) {
        document.exitFullscreen().catch(ignore);
        return;
      }
      document.documentElement.requestFullscreen({navigationUI: 'hide'}).then(function() {
        if (screen.orientation && screen.orientation.lock) {
          return screen.orientation.lock('landscape').catch(ignore);
        }
      }).catch(ignore);
    });
    document.addEventListener('fullscreenchange', function() {
      var on = !!document.fullscreenElement;
      full.setAttribute('aria-label', on ? 'Leave full screen' : 'Full screen');
      full.classList.toggle('on', on);
    });
  }

  // Offline play: once the page has its files, the service worker is registered, which keeps a
  // copy of this build's files. A new build's worker, once it has all of its files, takes over
  // from a page that has all of its own (it runs the game from memory), so the next visit is the
  // new build's. A page still loading when that happens would have files of both: it starts
  // over, all from the new build.
  var loading = true;
  var workers = window.isSecureContext && navigator.serviceWorker;
  if (workers) {
    var controlled = !!workers.controller;
    workers.addEventListener('controllerchange', function() {
      if (loading && controlled) window.location.reload();
    });
  }
  function keepOffline() {
    if (!workers) return;
    workers.register('sw.js').then(function(registration) {
      var takeOver = function(worker) {
        if (worker && workers.controller) worker.postMessage('take over');
      };
      takeOver(registration.waiting);
      registration.addEventListener('updatefound', function() {
        var worker = registration.installing;
        if (!worker) return;
        worker.addEventListener('statechange', function() {
          if (worker.state == 'installed') takeOver(worker);
        });
      });
    }, function(error) {
      console.warn('The page cannot be kept for offline play: ' + error.message);
    });
  }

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
  // A linked recording loads beside the game's files; a fault in it leaves the game to play.
  var linked = watchLinked();
  if (linked) linked.catch(function() {});
  Promise.all(loads).then(function() {
    pictures = loaded;
    loading = false;
    progress.value = 1;
    document.getElementById('watch').hidden = false;
    keepOffline();
    if (!linked) {
      // (A recording dropped while the page loaded is watched in the game's place.)
      var dropped = pending;
      pending = null;
      start(dropped);
      return;
    }
    linked.then(function(watch) {
      start({name: watch.name, bytes: new Uint8Array(watch.bytes)});
    }, linkFailed);
  }, function(error) {
    fail(error.message);
  });
})();
