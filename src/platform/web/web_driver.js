// The page's side of the browser's driver (web_driver.cpp): the canvas the frames go to, and
// the page's events as a queue of host inputs in the screen's native coordinates.
//
// The canvas is Module.canvas, 320 x 240 pixels: the landscape picture, one canvas pixel a
// screen pixel, scaled by the page. Pointer input is taken on Module.tanvekStage (by default
// the canvas's parent), so that a press anywhere on the stage counts, at the nearest screen
// pixel, as a press in the letterbox of the desktop's window does.
mergeInto(LibraryManager.library, {
  $TanvekWeb: {
    queue: [],
    listeners: [],
    canvas: null,
    context: null,
    stylus: null,  // the pointer that holds the stylus down
    focused: false,
    visible: false,
    active: false,
    // Back from hidden, the game waits for the player: until a tap, a click or a key, which
    // goes no further (held), and the key's release after it (swallowed, its code).
    seen: false,
    held: false,
    swallowed: null,

    // Input kinds and flags, as web_driver.cpp numbers them.
    kinds: {
      down: 0, up: 1, move: 2, keyDown: 3, keyUp: 4, focusLost: 5, focusGained: 6, close: 7,
      padDown: 8, padUp: 9, padTrigger: 10, padRemoved: 11,
    },
    alt: 1,
    repeat: 2,
    minimised: 4,

    // While the game sleeps (its picture still), the call that wakes it; input wakes it at the
    // next animation frame.
    sleeper: null,

    push: function(kind, x, y, key, flags, pad, button, value) {
      TanvekWeb.queue.push(
          [kind, x | 0, y | 0, key | 0, flags | 0, pad | 0, button | 0, value | 0]);
      TanvekWeb.wake();
    },

    // Game pads: the buttons of the standard mapping, by their index there, as the game's pad
    // buttons (web_driver.cpp takes them in the order of PadButton: South, East, West, North,
    // Back, Guide, Start, LeftStick, RightStick, LeftShoulder, RightShoulder, DpadUp, DpadDown,
    // DpadLeft, DpadRight, LeftTrigger, RightTrigger). Which button does what is the game's
    // mapping, not the page's. The triggers (6 and 7) say how far they are pulled.
    padButtons: [0, 1, 2, 3, 9, 10, 15, 16, 4, 6, 7, 8, 11, 12, 13, 14, 5],
    triggerFull: 32767,
    // The pads seen, by their index: each button's state as last told to the game.
    pads: {},
    padCount: 0,

    wake: function() {
      var sleeper = TanvekWeb.sleeper;
      if (!sleeper) return;
      TanvekWeb.sleeper = null;
      requestAnimationFrame(sleeper);
    },

    // A game asleep looks at the game pads at every animation frame while any is connected (or
    // the page waits for the player), until it wakes; with none, it asks for no frame.
    watching: false,
    watchPads: function() {
      var sleeper = TanvekWeb.sleeper;
      if (!sleeper || TanvekWeb.watching || (!TanvekWeb.held && TanvekWeb.padCount == 0)) return;
      TanvekWeb.watching = true;
      var look = function() {
        if (TanvekWeb.sleeper !== sleeper || (!TanvekWeb.held && TanvekWeb.padCount == 0)) {
          TanvekWeb.watching = false;
          // Asleep again meanwhile: the new sleep may need its own look.
          TanvekWeb.watchPads();
          return;
        }
        TanvekWeb.lookAtPads();
        requestAnimationFrame(look);
      };
      requestAnimationFrame(look);
    },

    // Until the game's next pass: the next animation frame, or, still, input. The game pads are
    // looked at every animation frame meanwhile, since a button pressed says nothing by itself.
    sleep: function(still, wakeUp) {
      var go = function() {
        try {
          wakeUp();
        } catch (e) {
          // The game ended (exit() unwinds with an ExitStatus, which reaches here once the
          // game's stack runs from this callback); anything else is a real error.
          if (!(e instanceof ExitStatus)) throw e;
        }
      };
      if (!still || TanvekWeb.queue.length > 0) {
        requestAnimationFrame(function() {
          TanvekWeb.lookAtPads();
          go();
        });
        return;
      }
      TanvekWeb.sleeper = go;
      TanvekWeb.watchPads();
    },

    listen: function(target, type, handler, options) {
      target.addEventListener(type, handler, options);
      TanvekWeb.listeners.push([target, type, handler, options]);
    },

    // A position on the page to the native pixel under it: the picture is the native screen
    // turned a quarter turn counterclockwise, landscape (X, Y) showing native (239 - Y, X).
    toNative: function(event) {
      var canvas = TanvekWeb.canvas;
      var box = canvas.getBoundingClientRect();
      var width = canvas.width;
      var height = canvas.height;
      var x = box.width > 0 ? Math.floor((event.clientX - box.left) * width / box.width) : 0;
      var y = box.height > 0 ? Math.floor((event.clientY - box.top) * height / box.height) : 0;
      x = Math.min(Math.max(x, 0), width - 1);
      y = Math.min(Math.max(y, 0), height - 1);
      return [height - 1 - y, x];
    },

    pointer: function(kind, event) {
      var point = TanvekWeb.toNative(event);
      TanvekWeb.push(kind, point[0], point[1], 0, 0);
    },

    // The game is the foreground window while the page has the focus and can be seen, and has
    // not come back from hidden to wait for the player.
    updateActivation: function() {
      var active = TanvekWeb.focused && TanvekWeb.visible && !TanvekWeb.held;
      if (active == TanvekWeb.active) return;
      TanvekWeb.active = active;
      if (active) {
        TanvekWeb.push(TanvekWeb.kinds.focusGained, 0, 0, 0, 0);
      } else {
        // Losing the focus lifts a held stylus (the translator posts the release).
        TanvekWeb.stylus = null;
        TanvekWeb.push(TanvekWeb.kinds.focusLost, 0, 0, 0,
                       TanvekWeb.visible ? 0 : TanvekWeb.minimised);
      }
    },

    hold: function(held) {
      TanvekWeb.held = held;
      if (Module['onTanvekHeld']) Module['onTanvekHeld'](held);
      TanvekWeb.updateActivation();
      if (held) TanvekWeb.watchPads();
    },

    // Reads the pads, once per animation frame while any is connected (or the page waits for
    // the player), and tells the game what changed. Back from hidden, a button of any pad
    // pressed goes on, and neither its press nor its release reaches the game.
    lookAtPads: function() {
      if (TanvekWeb.padCount == 0 && !TanvekWeb.held) return;
      if (typeof navigator === 'undefined' || !navigator.getGamepads) return;
      var list = navigator.getGamepads() || [];
      var standard = [];
      var any = false;
      for (var i = 0; i < list.length; i++) {
        var pad = list[i];
        if (!pad || !pad.buttons) continue;
        if (pad.mapping == 'standard') standard.push(pad);
        for (var j = 0; j < pad.buttons.length; j++) {
          if (pad.buttons[j] && pad.buttons[j].pressed) any = true;
        }
      }
      var held = TanvekWeb.held;
      if (held && !any) return;
      var kinds = TanvekWeb.kinds;
      standard.forEach(function(pad) {
        var state = TanvekWeb.padState(pad.index);
        var count = Math.min(pad.buttons.length, TanvekWeb.padButtons.length);
        for (var j = 0; j < count; j++) {
          var button = pad.buttons[j] || {};
          var name = TanvekWeb.padButtons[j];
          var trigger = j == 6 || j == 7;
          var pulled = typeof button.value == 'number' ? button.value : (button.pressed ? 1 : 0);
          var full = TanvekWeb.triggerFull;
          var value = trigger ? Math.round(Math.min(Math.max(pulled, 0), 1) * full) :
                                (button.pressed ? 1 : 0);
          var was = state.values[j] || 0;
          if (value == was) continue;
          state.values[j] = value;
          // Down when the page goes on: left out, up to its release.
          if (held && value > 0 && was == 0) state.swallowed[j] = true;
          if (state.swallowed[j]) {
            if (value == 0) state.swallowed[j] = false;
            continue;
          }
          if (trigger) {
            TanvekWeb.push(kinds.padTrigger, 0, 0, 0, 0, pad.index, name, value);
          } else {
            TanvekWeb.push(value ? kinds.padDown : kinds.padUp, 0, 0, 0, 0, pad.index, name, 0);
          }
        }
      });
      if (held) TanvekWeb.hold(false);
    },

    padState: function(index) {
      var state = TanvekWeb.pads[index];
      if (!state) {
        state = {values: [], swallowed: []};
        TanvekWeb.pads[index] = state;
        TanvekWeb.padCount += 1;
      }
      return state;
    },

    // The virtual-key code of a key event: browsers give the platform's own codes for the
    // keys of a keyboard in keyCode; numbers outside 1 to 254 (none, or a key the platform has
    // no code for) become 0xFF, "no key".
    virtualKey: function(event) {
      var code = event.keyCode | 0;
      return code >= 1 && code <= 254 ? code : 0xFF;
    },

    attach: function() {
      var canvas = Module['canvas'];
      if (typeof document === 'undefined' || !canvas || !canvas.getContext) return false;
      var context = canvas.getContext('2d', {alpha: false});
      if (!context) return false;
      TanvekWeb.canvas = canvas;
      TanvekWeb.context = context;
      var stage = Module['tanvekStage'] || canvas.parentElement || document.body;
      var kinds = TanvekWeb.kinds;

      TanvekWeb.listen(stage, 'pointerdown', function(event) {
        if (TanvekWeb.held) {
          // The tap that goes on is not the game's: no press, and so no release.
          TanvekWeb.hold(false);
          event.preventDefault();
          return;
        }
        if (TanvekWeb.stylus !== null) return;
        if (event.pointerType == 'mouse' && event.button != 0) return;
        TanvekWeb.stylus = event.pointerId;
        if (stage.setPointerCapture) {
          try {
            stage.setPointerCapture(event.pointerId);
          } catch (e) {
            // A pointer that is already gone: its release follows anyway.
          }
        }
        TanvekWeb.pointer(kinds.down, event);
        event.preventDefault();
      });
      TanvekWeb.listen(stage, 'pointermove', function(event) {
        if (event.pointerId !== TanvekWeb.stylus) return;
        TanvekWeb.pointer(kinds.move, event);
      });
      var release = function(event) {
        if (event.pointerId !== TanvekWeb.stylus) return;
        TanvekWeb.stylus = null;
        TanvekWeb.pointer(kinds.up, event);
      };
      TanvekWeb.listen(stage, 'pointerup', release);
      TanvekWeb.listen(stage, 'pointercancel', release);
      TanvekWeb.listen(stage, 'lostpointercapture', release);
      // Touch is taken as pointer events; the page must neither scroll nor zoom, nor offer a
      // menu on a long press.
      var still = function(event) {
        event.preventDefault();
      };
      TanvekWeb.listen(stage, 'touchstart', still, {passive: false});
      TanvekWeb.listen(stage, 'touchmove', still, {passive: false});
      TanvekWeb.listen(stage, 'contextmenu', still);

      var key = function(kind, event) {
        var flags = (event.altKey ? TanvekWeb.alt : 0) | (event.repeat ? TanvekWeb.repeat : 0);
        TanvekWeb.push(kind, 0, 0, TanvekWeb.virtualKey(event), flags);
        // Keys that would scroll the page or move the focus away are the game's.
        if (!event.ctrlKey && !event.metaKey &&
            [' ', 'Tab', 'Backspace', 'ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight',
             'PageUp', 'PageDown', 'Home', 'End', 'Enter'].indexOf(event.key) >= 0) {
          event.preventDefault();
        }
      };
      TanvekWeb.listen(window, 'keydown', function(event) {
        // Alt+Enter switches the page to full screen and back, as it does the window: the whole
        // page, whose notices are not on the stage.
        var page = document.documentElement;
        if (event.altKey && event.key == 'Enter' && !event.repeat) {
          if (document.fullscreenElement) {
            document.exitFullscreen().catch(function() {});
          } else if (page.requestFullscreen) {
            page.requestFullscreen().catch(function() {});
          }
        }
        if (TanvekWeb.held) {
          // The key that goes on is not the game's, nor is its release.
          TanvekWeb.swallowed = event.keyCode;
          TanvekWeb.hold(false);
          event.preventDefault();
          return;
        }
        key(kinds.keyDown, event);
      });
      TanvekWeb.listen(window, 'keyup', function(event) {
        if (TanvekWeb.swallowed !== null && event.keyCode === TanvekWeb.swallowed) {
          TanvekWeb.swallowed = null;
          return;
        }
        key(kinds.keyUp, event);
      });

      // A pad connected is looked at from the next animation frame on; one disconnected lets go
      // of what it held.
      TanvekWeb.listen(window, 'gamepadconnected', function(event) {
        if (event.gamepad) TanvekWeb.padState(event.gamepad.index);
        TanvekWeb.watchPads();
      });
      TanvekWeb.listen(window, 'gamepaddisconnected', function(event) {
        var index = event.gamepad ? event.gamepad.index : -1;
        if (!TanvekWeb.pads[index]) return;
        delete TanvekWeb.pads[index];
        TanvekWeb.padCount -= 1;
        TanvekWeb.push(kinds.padRemoved, 0, 0, 0, 0, index, 0, 0);
      });
      TanvekWeb.listen(window, 'focus', function() {
        TanvekWeb.focused = true;
        TanvekWeb.updateActivation();
      });
      TanvekWeb.listen(window, 'blur', function() {
        TanvekWeb.focused = false;
        TanvekWeb.updateActivation();
      });
      TanvekWeb.listen(document, 'visibilitychange', function() {
        var visible = document.visibilityState == 'visible';
        var back = visible && !TanvekWeb.visible && TanvekWeb.seen;
        TanvekWeb.visible = visible;
        TanvekWeb.seen = TanvekWeb.seen || visible;
        // Departure: the device's game went on the moment it was in front again; a page comes
        // back from another tab or a locked phone with the player's hand elsewhere, so it waits
        // for a tap, a click, a key or a game pad's button ("Tap to go on"). A blur of a visible
        // page does not.
        if (back) {
          TanvekWeb.hold(true);
        } else {
          TanvekWeb.updateActivation();
        }
      });
      // The page closes the game's window to start another game or a recording in its place.
      Module['tanvekClose'] = function() {
        TanvekWeb.push(kinds.close, 0, 0, 0, 0);
      };
      TanvekWeb.focused = document.hasFocus();
      TanvekWeb.visible = document.visibilityState == 'visible';
      TanvekWeb.seen = TanvekWeb.visible;
      TanvekWeb.updateActivation();
      return true;
    },

    detach: function() {
      TanvekWeb.listeners.forEach(function(entry) {
        entry[0].removeEventListener(entry[1], entry[2], entry[3]);
      });
      TanvekWeb.listeners = [];
      TanvekWeb.queue = [];
      TanvekWeb.sleeper = null;
      TanvekWeb.pads = {};
      TanvekWeb.padCount = 0;
      Module['tanvekClose'] = null;
    },
  },

  tanvek_web_attach__deps: ['$TanvekWeb'],
  tanvek_web_attach: function() {
    return TanvekWeb.attach() ? 1 : 0;
  },

  tanvek_web_detach__deps: ['$TanvekWeb'],
  tanvek_web_detach: function() {
    TanvekWeb.detach();
  },

  tanvek_web_next_input__deps: ['$TanvekWeb'],
  tanvek_web_next_input: function(record) {
    var input = TanvekWeb.queue.shift();
    if (!input) return 0;
    for (var i = 0; i < 8; i++) HEAP32[(record >> 2) + i] = input[i];
    return 1;
  },

  tanvek_web_now: function() {
    return performance.now();
  },

  tanvek_web_wait_frame__deps: ['$Asyncify', '$TanvekWeb'],
  tanvek_web_wait_frame: function(still) {
    return Asyncify.handleSleep(function(wakeUp) {
      TanvekWeb.sleep(still != 0, wakeUp);
    });
  },

  tanvek_web_show__deps: ['$TanvekWeb'],
  tanvek_web_show: function(rgba, width, height) {
    var canvas = TanvekWeb.canvas;
    if (!canvas) return;
    if (canvas.width != width || canvas.height != height) {
      canvas.width = width;
      canvas.height = height;
    }
    var pixels = new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4);
    TanvekWeb.context.putImageData(new ImageData(pixels, width, height), 0, 0);
  },

  tanvek_web_report: function(active, passes, frames, changedFrames, tick, busyMs) {
    var status = {
      active: active != 0,
      passes: passes,
      frames: frames,
      changedFrames: changedFrames,
      tick: tick,
      busyMs: busyMs,
    };
    Module['tanvekStatus'] = status;
    if (Module['onTanvekStatus']) Module['onTanvekStatus'](status);
  },

  tanvek_web_tally: function(distances, count, lastInFlight) {
    var tally = {distances: [], lastInFlight: lastInFlight != 0};
    for (var i = 0; i < count; i++) tally.distances.push(HEAPF64[(distances >> 3) + i]);
    if (Module['onTanvekTally']) Module['onTanvekTally'](tally);
  },

  tanvek_web_raise: function() {
    if (typeof window !== 'undefined' && window.focus) window.focus();
  },
});
