// The page in a real Chromium (the system's, driven by playwright-core): it loads from a local
// server, shows the menu as the player must see it, takes the mouse and touch as the stylus,
// keeps the game's pace, pauses when it loses the focus or is hidden (and, back from hidden,
// waits for a tap that the game does not get), ends with an offer to play again, says why it
// cannot run, and leaves the console clean; shows its progress on a slow network, goes full
// screen, hints to turn a portrait phone, installs, plays offline and takes a new build whole.
// Prints the figures: page load to first frame, offline reload, steps per second and CPU over
// 10 s of play, the size of the page (plain, gzip, brotli).
//   TANVEK_SITE=build-web/site TANVEK_NODE_RUNNER=build-web/tanvek-node.js node --test page.test.js
// TANVEK_CHROMIUM names the browser (default: /usr/lib/chromium/chromium, else chromium on
// PATH; Debian's /usr/bin/chromium is a wrapper script that playwright cannot drive).
'use strict';

const assert = require('node:assert/strict');
const childProcess = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {test} = require('node:test');
const zlib = require('node:zlib');

const {chromium} = require('playwright-core');

const {chromiumCpu, cpuShares, launchChromium} = require('./chromium.js');
const {decodePng} = require('./png.js');
const {serve} = require(path.join(__dirname, '..', '..', 'web', 'serve.js'));
const {makeServiceWorker} = require(path.join(__dirname, '..', '..', 'web', 'make_sw.js'));

const SITE = process.env.TANVEK_SITE;
const RUNNER = process.env.TANVEK_NODE_RUNNER;
const WIDTH = 320;  // the landscape picture
const HEIGHT = 240;
const PLAY_MS = 10000;

// Native positions of the menu's buttons, and their landscape pixels: (X, Y) = (y, 239 - x).
const NEW_GAME = {x: 155, y: 165};
const QUIT = {x: 85, y: 165};
const toLandscape = (native) => ({X: native.y, Y: HEIGHT - 1 - native.x});

// The menu as the game draws it, from the same module under node.
function referenceMenu(scratch) {
  const script = path.join(scratch, 'menu.txt');
  const picture = path.join(scratch, 'menu.png');
  fs.writeFileSync(script, `50 screenshot ${picture}\n60 close\n`);
  const run = childProcess.spawnSync(
      process.execPath, ['--no-experimental-fetch', RUNNER, '--headless', '--script', script],
      {cwd: scratch, encoding: 'utf8'});
  assert.equal(run.status, 0, 'the reference run failed: ' + run.stderr);
  return decodePng(fs.readFileSync(picture));
}

// In the page: what the player sees on the canvas, read back from it.
function installProbe(colours) {
  const canvas = document.getElementById('screen');
  const W = canvas.width;
  const H = canvas.height;
  // The canvas is copied onto one of the probe's own, which is made for reading back.
  const copy = document.createElement('canvas');
  copy.width = W;
  copy.height = H;
  const context = copy.getContext('2d', {willReadFrequently: true});
  const read = () => {
    context.drawImage(canvas, 0, 0);
    return context.getImageData(0, 0, W, H).data;
  };
  const same = (d, i, r, g, b) => d[i] === r && d[i + 1] === g && d[i + 2] === b;
  const probe = Object.assign({green: [99, 255, 99]}, colours);

  // How far the floor's rock moved left between two pictures (the bottom 35 rows are rock
  // whatever the cave does, and nothing else is ever drawn there): the shift s for which the
  // new picture at X shows what the old one showed at X + s, or -1 when none fits.
  probe.shift = function(before, after) {
    for (let s = 0; s <= 40; s++) {
      let fits = true;
      for (let y = H - 35; y < H && fits; y++) {
        for (let x = 0; x + s < W; x++) {
          const a = (y * W + x) * 4;
          const b = (y * W + x + s) * 4;
          if (after[a] !== before[b] || after[a + 1] !== before[b + 1] ||
              after[a + 2] !== before[b + 2]) {
            fits = false;
            break;
          }
        }
      }
      if (fits) return s;
    }
    return -1;
  };

  // Watches every animation frame: the scroll, in steps, and the time it took.
  probe.watch = function() {
    probe.watching = {frames: 0, steps: 0, movingMs: 0, unmatched: 0, stills: 0};
    let last = read();
    let lastTime = performance.now();
    const frame = (time) => {
      if (!probe.watching) return;
      const now = read();
      const s = probe.shift(last, now);
      const w = probe.watching;
      w.frames += 1;
      if (s > 0) {
        w.steps += s;
        w.movingMs += time - lastTime;
        w.stills = 0;
      } else if (s === 0) {
        w.stills += 1;
      } else {
        w.unmatched += 1;
      }
      last = now;
      lastTime = time;
      requestAnimationFrame(frame);
    };
    requestAnimationFrame(frame);
  };
  probe.unwatch = function() {
    const w = probe.watching;
    probe.watching = null;
    return w;
  };

  // Where the game stands, from the picture: the menu's button showing, the helicopter's rows,
  // and whether holding the stylus would steer it toward the middle of the way ahead.
  probe.look = function() {
    const d = read();
    const at = (x, y) => (y * W + x) * 4;
    const isSky = (x, y) => same(d, at(x, y), ...probe.sky);
    const isGreen = (x, y) => same(d, at(x, y), ...probe.green);
    const menu = probe.buttons.every((b) => same(d, at(b.X, b.Y), ...probe.grey));
    // The open sky in column x: from the ceiling's edge down to the floor's.
    const open = (x) => {
      let top = 0;
      while (top < H && !isSky(x, top)) top++;
      let bottom = H - 1;
      while (bottom > top && !isSky(x, bottom)) bottom--;
      return [top, bottom];
    };
    let heliTop = H;
    let heliBottom = -1;
    for (const x of [6, 14, 22, 30, 38]) {
      const [top, bottom] = open(x);
      for (let y = top; y <= bottom; y++) {
        if (!isSky(x, y) && !isGreen(x, y)) {
          heliTop = Math.min(heliTop, y);
          heliBottom = Math.max(heliBottom, y);
        }
      }
    }
    let wayTop = 0;
    let wayBottom = H - 1;
    let greenTop = H;
    let greenBottom = -1;
    for (let x = 50; x < 130; x += 2) {
      const [top, bottom] = open(x);
      wayTop = Math.max(wayTop, top);
      wayBottom = Math.min(wayBottom, bottom);
      for (let y = top; y <= bottom; y++) {
        if (isGreen(x, y)) {
          greenTop = Math.min(greenTop, y);
          greenBottom = Math.max(greenBottom, y);
        }
      }
    }
    if (greenBottom >= 0) {
      if (greenTop - wayTop > wayBottom - greenBottom) {
        wayBottom = greenTop - 1;
      } else {
        wayTop = greenBottom + 1;
      }
    }
    const heli = heliBottom >= 0 ? (heliTop + heliBottom) / 2 : null;
    return {menu, heliTop, heliBottom, hold: heli !== null && heli > (wayTop + wayBottom) / 2};
  };
  window.tanvekProbe = probe;
}

// Waits until the helicopter is 3 rows below the highest it has been since the call (it sinks),
// or the game has ended, and returns where it stands. However late a release reaches the game on
// a loaded machine, the helicopter turns down then: a look at a fixed step count could still see
// it climbing.
async function sunkFromHighest(page) {
  await page.evaluate(() => { window.tanvekProbe.highest = undefined; });
  const handle = await page.waitForFunction(() => {
    const probe = window.tanvekProbe;
    const now = probe.look();
    if (now.menu) return now;
    if (now.heliBottom < 0) return null;
    probe.highest = Math.min(probe.highest ?? now.heliTop, now.heliTop);
    return now.heliTop >= probe.highest + 3 ? now : null;
  }, null, {timeout: 20000});
  return handle.jsonValue();
}

async function nextFrames(page, count) {
  await page.evaluate((n) => new Promise((resolve) => {
    const step = () => (--n <= 0 ? resolve() : requestAnimationFrame(step));
    requestAnimationFrame(step);
  }), count);
}

async function waitState(page, state) {
  await page.waitForFunction((s) => document.body.getAttribute('data-state') === s, state,
                             {timeout: 30000});
}

async function canvasBox(page) {
  return page.evaluate(() => {
    const canvas = document.getElementById('screen');
    const box = canvas.getBoundingClientRect();
    return {
      left: box.left,
      top: box.top,
      width: box.width,
      height: box.height,
      ratio: window.devicePixelRatio,
      innerWidth: window.innerWidth,
      innerHeight: window.innerHeight,
      scale: Number(canvas.getAttribute('data-scale')),
    };
  });
}

// The page position of a native pixel's centre.
function pagePoint(box, native) {
  const {X, Y} = toLandscape(native);
  return {x: box.left + (X + 0.5) * box.width / WIDTH, y: box.top + (Y + 0.5) * box.height / HEIGHT};
}

// The screenshot's picture of the canvas, one landscape pixel at a time; null where a pixel's
// block of screen pixels is not all of one colour.
async function pictureOnScreen(page, box) {
  const shot = decodePng(await page.screenshot());
  const k = box.scale;
  const left = Math.round(box.left * box.ratio);
  const top = Math.round(box.top * box.ratio);
  return {
    shot,
    left,
    top,
    at(X, Y) {
      const first = shot.pixel(left + X * k, top + Y * k);
      for (let dy = 0; dy < k; dy++) {
        for (let dx = 0; dx < k; dx++) {
          const p = shot.pixel(left + X * k + dx, top + Y * k + dy);
          if (p[0] !== first[0] || p[1] !== first[1] || p[2] !== first[2]) return null;
        }
      }
      return first;
    },
  };
}

function differences(picture, reference) {
  let count = 0;
  let first = null;
  for (let Y = 0; Y < HEIGHT; Y++) {
    for (let X = 0; X < WIDTH; X++) {
      const got = picture.at(X, Y);
      const want = reference.pixel(X, Y);
      if (!got || got[0] !== want[0] || got[1] !== want[1] || got[2] !== want[2]) {
        if (!first) first = {X, Y, got, want};
        count++;
      }
    }
  }
  return {count, first};
}

// Flies with the probe's pilot until the helicopter crashes (the menu shows) or ms have gone.
async function fly(page, ms) {
  let held = false;
  const started = Date.now();
  let crashed = false;
  let looks = 0;
  while (Date.now() - started < ms) {
    const look = await page.evaluate(() => new Promise((resolve) => {
      requestAnimationFrame(() => resolve(window.tanvekProbe.look()));
    }));
    looks++;
    if (look.menu && looks > 3) {
      crashed = true;
      break;
    }
    if (look.hold !== held) {
      held = look.hold;
      await (held ? page.mouse.down() : page.mouse.up());
    }
  }
  if (held) await page.mouse.up();
  return {crashed, ms: Date.now() - started};
}

test('the page in Chromium', {timeout: 420000}, async (t) => {
  assert.ok(SITE && RUNNER, 'TANVEK_SITE and TANVEK_NODE_RUNNER must be set');
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'tanvek-page-'));
  const reference = referenceMenu(scratch);
  // The colours the probe reads the game's state by: the sky, and the buttons' grey at a point
  // of each.
  const newGame = toLandscape(NEW_GAME);
  const quit = toLandscape(QUIT);
  const buttons = [{X: newGame.X - 40, Y: newGame.Y + 10}, {X: quit.X - 40, Y: quit.Y + 10}];
  const colours = {
    sky: reference.pixel(10, 120),
    grey: reference.pixel(buttons[0].X, buttons[0].Y),
    buttons,
  };
  const server = await serve(SITE);
  const url = `http://127.0.0.1:${server.address().port}/`;
  const browser = await launchChromium(chromium);
  t.after(async () => {
    await browser.close();
    server.close();
    fs.rmSync(scratch, {recursive: true, force: true});
  });
  const context = await browser.newContext({viewport: {width: 1100, height: 800}, hasTouch: true});
  const page = await context.newPage();
  const troubles = [];
  page.on('console', (message) => {
    if (message.type() === 'error' || message.type() === 'warning') {
      troubles.push(`console ${message.type()}: ${message.text()}`);
    }
  });
  page.on('pageerror', (error) => troubles.push('page error: ' + error.message));
  page.on('requestfailed', (request) => troubles.push('request failed: ' + request.url()));
  page.on('response', (response) => {
    if (response.status() >= 400) troubles.push(`HTTP ${response.status()}: ${response.url()}`);
  });
  const logLines = [];
  page.on('console', (message) => {
    if (message.text().startsWith('log.txt: ')) logLines.push(message.text());
  });
  const loadStarted = Date.now();
  await page.goto(url);
  await waitState(page, 'running');
  // Focus as a real window has it, not as playwright fakes it for every page.
  const cdp = await context.newCDPSession(page);
  await cdp.send('Emulation.setFocusEmulationEnabled', {enabled: false});
  const loadMs = Date.now() - loadStarted;
  const firstFrameMs = await page.evaluate(() => window.tanvekPage.firstFrameMs);
  await page.evaluate(installProbe, colours);

  await t.test('the menu, as the player sees it: centred, at a whole scale, pixel for pixel',
               async () => {
    const box = await canvasBox(page);
    assert.equal(box.scale, 3, 'the largest whole scale for 1100 x 800');
    assert.equal(box.width * box.ratio, WIDTH * 3);
    assert.equal(box.height * box.ratio, HEIGHT * 3);
    assert.equal(box.left, (box.innerWidth - box.width) / 2, 'centred across');
    assert.equal(box.top, (box.innerHeight - box.height) / 2, 'centred down');
    const picture = await pictureOnScreen(page, box);
    const sky = picture.at(10, 120);
    assert.deepEqual(sky, colours.sky, 'the sky');
    assert.ok(sky[2] > 200 && sky[0] < 150 && sky[1] < 150, 'the sky is blue: ' + sky);
    const grey = picture.at(buttons[0].X, buttons[0].Y);
    // Grey as RGB565 widens it: green has a bit more.
    assert.ok(grey && grey[0] === grey[2] && Math.abs(grey[1] - grey[0]) <= 4 && grey[0] > 60 &&
              grey[0] < 200, '"New Game" is a grey button: ' + grey);
    assert.deepEqual(picture.at(buttons[1].X, buttons[1].Y), grey, '"Quit" is the same grey');
    for (const [X, Y] of [[5, 5], [300, 20], [5, 235], [300, 230]]) {
      const rock = picture.at(X, Y);
      assert.ok(rock && !(rock[0] === sky[0] && rock[1] === sky[1] && rock[2] === sky[2]),
                `rock at the walls (${X}, ${Y})`);
    }
    const letterbox = picture.shot.pixel(picture.left - 3, picture.top + 100);
    assert.deepEqual(letterbox, [0, 0, 0], 'black around the picture');
    const diff = differences(picture, reference);
    assert.equal(diff.count, 0, 'pixels unlike the game\'s own menu, first ' +
                 JSON.stringify(diff.first));
  });

  await t.test('a resized window gets the largest whole scale that fits', async () => {
    await page.setViewportSize({width: 700, height: 500});
    await nextFrames(page, 2);
    let box = await canvasBox(page);
    assert.equal(box.scale, 2);
    assert.equal(box.width, 640);
    assert.equal(box.left, 30);
    assert.equal(box.top, 10);
    await page.setViewportSize({width: 1100, height: 800});
    await nextFrames(page, 2);
    box = await canvasBox(page);
    assert.equal(box.scale, 3);
  });

  await t.test('on a screen of 1.5 device pixels to the CSS pixel, whole screen pixels',
               async () => {
    const dense = await browser.newContext({viewport: {width: 1100, height: 800},
                                            deviceScaleFactor: 1.5});
    const other = await dense.newPage();
    await other.goto(url);
    await waitState(other, 'running');
    const box = await canvasBox(other);
    // 1650 x 1200 screen pixels: 5 for each of the picture's.
    assert.equal(box.scale, 5);
    // (Layout keeps sizes in 64ths of a CSS pixel: 1066.67 is 1066 42/64.)
    assert.ok(Math.abs(box.width * box.ratio - WIDTH * 5) < 0.05);
    const diff = differences(await pictureOnScreen(other, box), reference);
    assert.equal(diff.count, 0, 'pixels unlike the game\'s own menu, first ' +
                 JSON.stringify(diff.first));
    await dense.close();
  });

  let play = null;
  await t.test('"New Game", hold and release: the scene moves; 10 s of play', async () => {
    const box = await canvasBox(page);
    const press = pagePoint(box, NEW_GAME);
    await page.mouse.move(press.x, press.y);
    await page.evaluate(() => window.tanvekProbe.watch());
    await page.mouse.down();
    await page.waitForFunction(() => window.tanvekProbe.watching.steps >= 20);
    const held = await page.evaluate(() => window.tanvekProbe.look());
    await page.mouse.up();
    const released = await sunkFromHighest(page);
    assert.ok(!held.menu, 'the menu went away');
    assert.ok(!released.menu, 'the helicopter sank after the release, and did not crash');

    // Ten seconds of flight by the pilot, a new game after each crash.
    const statusBefore = await page.evaluate(() => ({
      status: window.tanvekPage.status,
      now: performance.now(),
    }));
    const cpuBefore = chromiumCpu();
    const wallBefore = Date.now();
    let flown = 0;
    let crashes = 0;
    while (flown < PLAY_MS) {
      const flight = await fly(page, PLAY_MS - flown);
      flown += flight.ms;
      if (flight.crashed) {
        crashes++;
        await page.mouse.click(press.x, press.y);
      }
    }
    const wallMs = Date.now() - wallBefore;
    const cpuAfter = chromiumCpu();
    const statusAfter = await page.evaluate(() => ({
      status: window.tanvekPage.status,
      now: performance.now(),
    }));
    const watched = await page.evaluate(() => window.tanvekProbe.unwatch());
    assert.ok(watched.steps > 100, 'the scene moved: ' + JSON.stringify(watched));
    const pageMs = statusAfter.now - statusBefore.now;
    const cpu = cpuShares(cpuBefore, cpuAfter, wallMs / 1000);
    play = {
      stepsPerSecond: watched.steps / (watched.movingMs / 1000),
      steps: watched.steps,
      movingMs: watched.movingMs,
      frames: watched.frames,
      unmatched: watched.unmatched,
      crashes,
      ticksPerSecond: (statusAfter.status.tick - statusBefore.status.tick) / (pageMs / 1000),
      passesPerSecond: (statusAfter.status.passes - statusBefore.status.passes) / (pageMs / 1000),
      busy: (statusAfter.status.busyMs - statusBefore.status.busyMs) / pageMs * 100,
      cpu,
    };
  });

  await t.test('losing the focus, or being hidden, pauses the game', async () => {
    // A fresh flight, then another page in front. (The pilot's last flight may be ending, in
    // its last steps or its explosion: its menu comes first.)
    const box = await canvasBox(page);
    const press = pagePoint(box, NEW_GAME);
    await page.waitForFunction(() => window.tanvekProbe.look().menu, null, {timeout: 20000});
    await page.mouse.click(press.x, press.y);
    await page.evaluate(() => window.tanvekProbe.watch());
    await page.waitForFunction(() => window.tanvekProbe.watching.steps >= 5);
    const other = await context.newPage();
    await other.bringToFront();
    await waitState(page, 'paused');
    const paused = await page.evaluate(() => ({
      tick: window.tanvekPage.status.tick,
      now: performance.now(),
    }));
    await page.evaluate(() => window.tanvekProbe.unwatch());
    await page.evaluate(() => window.tanvekProbe.watch());
    await nextFrames(page, 20);
    let still = await page.evaluate(() => window.tanvekProbe.unwatch());
    assert.equal(still.steps, 0, 'no step while another page has the focus');
    const pausedMs = await page.evaluate((t0) => performance.now() - t0, paused.now);
    await page.bringToFront();
    await other.close();
    // Only a page that was hidden waits for a tap: this one goes on at once.
    await waitState(page, 'running');
    // The game's clock went on while paused (the page may have slept meanwhile: the count
    // follows the page's clock when it wakes).
    const tickBack = await page.evaluate(() => window.tanvekPage.status.tick);
    assert.ok(tickBack - paused.tick >= pausedMs - 50,
              `the clock went on: ${tickBack - paused.tick} ms of ticks over a pause of ${
                  pausedMs.toFixed(0)} ms`);
    // The game goes on: the flight scrolls on or, when it had crashed before the pause (the
    // helicopter left alone reaches the floor in half a second), the crash plays out to the
    // menu, from which a new flight scrolls.
    await page.evaluate(() => window.tanvekProbe.watch());
    const resumed = await (await page.waitForFunction(() => {
      const probe = window.tanvekProbe;
      if (probe.watching.steps > 0) return 'steps';
      return probe.look().menu ? 'menu' : null;
    }, null, {timeout: 20000})).jsonValue();
    if (resumed === 'menu') {
      await page.mouse.click(press.x, press.y);
      await page.waitForFunction(() => window.tanvekProbe.watching.steps > 0);
    }
    await page.evaluate(() => window.tanvekProbe.unwatch());

    // Hidden (headless Chromium has no tab strip to hide a page with: the page is told so).
    const setVisibility = (state) => page.evaluate((s) => {
      Object.defineProperty(document, 'visibilityState', {value: s, configurable: true});
      document.dispatchEvent(new Event('visibilitychange'));
    }, state);
    await setVisibility('hidden');
    await waitState(page, 'paused');
    await page.evaluate(() => window.tanvekProbe.watch());
    await nextFrames(page, 20);
    still = await page.evaluate(() => window.tanvekProbe.unwatch());
    assert.equal(still.steps, 0, 'no step while hidden');

    // Shown again, the game waits for the player: the picture stays as it is until a tap, and
    // that tap, held down, is not the stylus (the helicopter sinks rather than climbs).
    await setVisibility('visible');
    await waitState(page, 'held');
    assert.equal(await page.textContent('#held'), 'Tap to go on');
    assert.ok(await page.isVisible('#held'), 'the player is told to tap');
    await page.evaluate(() => window.tanvekProbe.watch());
    await nextFrames(page, 30);
    still = await page.evaluate(() => window.tanvekProbe.unwatch());
    assert.equal(still.steps, 0, 'no step until the tap');
    const flying = await page.evaluate(() => window.tanvekProbe.look());
    assert.ok(!flying.menu && flying.heliBottom >= 0, 'a flight waits for the tap');
    await page.mouse.move(press.x, press.y);
    await page.mouse.down();
    await waitState(page, 'running');
    const tapped = await sunkFromHighest(page);
    await page.mouse.up();
    assert.ok(!tapped.menu, 'the helicopter sank with the tap held: the tap was not the stylus');

    // A key goes on as well, and is not the game's: a key would end it.
    await setVisibility('hidden');
    await setVisibility('visible');
    await waitState(page, 'held');
    await page.keyboard.press('KeyA');
    await waitState(page, 'running');
    await nextFrames(page, 10);
    assert.equal(await page.evaluate(() => document.body.getAttribute('data-state')), 'running',
                 'the key did not end the game');

    // And a game pad's button (a pad the page is told of: headless Chromium has none).
    await setVisibility('hidden');
    await setVisibility('visible');
    await waitState(page, 'held');
    const padButton = (pressed) => page.evaluate((down) => {
      const pad = {buttons: [{pressed: false}, {pressed: down}]};
      Object.defineProperty(navigator, 'getGamepads',
                            {value: () => [null, pad], configurable: true});
    }, pressed);
    await padButton(false);
    await nextFrames(page, 10);
    assert.equal(await page.evaluate(() => document.body.getAttribute('data-state')), 'held',
                 'a pad with no button down does not go on');
    await padButton(true);
    await waitState(page, 'running');
    await padButton(false);
  });

  await t.test('a touch works as the mouse: "New Game", hold to climb, release', async () => {
    // Wait for the crash and the menu.
    await page.mouse.up();
    await page.waitForFunction(() => window.tanvekProbe.look().menu, null, {timeout: 20000});
    const box = await canvasBox(page);
    const point = pagePoint(box, NEW_GAME);
    await cdp.send('Input.dispatchTouchEvent',
                   {type: 'touchStart', touchPoints: [{x: point.x, y: point.y, id: 1}]});
    await page.evaluate(() => window.tanvekProbe.watch());
    await page.waitForFunction(() => window.tanvekProbe.watching.steps >= 10);
    const early = await page.evaluate(() => window.tanvekProbe.look());
    await page.waitForFunction(() => window.tanvekProbe.watching.steps >= 30);
    const later = await page.evaluate(() => window.tanvekProbe.look());
    assert.ok(!early.menu, 'the touch started a game');
    assert.ok(later.heliTop < early.heliTop, 'the helicopter climbed while touched');
    await cdp.send('Input.dispatchTouchEvent', {type: 'touchEnd', touchPoints: []});
    const released = await sunkFromHighest(page);
    await page.evaluate(() => window.tanvekProbe.unwatch());
    assert.ok(!released.menu, 'it sank after the touch ended, and did not crash');
    const scrolled = await page.evaluate(() => [window.scrollX, window.scrollY,
                                                window.visualViewport.scale]);
    assert.deepEqual(scrolled, [0, 0, 1], 'the page neither scrolled nor zoomed');
  });

  await t.test('"Quit" shows the end and "Play again" starts a fresh game', async () => {
    await page.waitForFunction(() => window.tanvekProbe.look().menu, null, {timeout: 20000});
    const box = await canvasBox(page);
    const quit = pagePoint(box, QUIT);
    await page.mouse.click(quit.x, quit.y);
    await waitState(page, 'ended');
    assert.match(await page.textContent('#message'), /ended/);
    assert.ok(await page.isVisible('#again'), '"Play again" is offered');
    const target = await page.locator('#again').boundingBox();
    assert.ok(target.height >= 44, '"Play again" is a finger high: ' + target.height);
    const picture = await pictureOnScreen(page, box);
    const centre = picture.shot.pixel(picture.left + 10 * 3, picture.top + 120 * 3);
    assert.ok(centre[0] + centre[1] + centre[2] > 0, 'the last picture stays, not a black canvas');
    // Every game was recorded: the end offers the recording, a file of the game's own type.
    assert.ok(await page.isVisible('#save'), '"Save recording" is offered');
    const [download] = await Promise.all([page.waitForEvent('download'), page.click('#save')]);
    assert.match(download.suggestedFilename(), /^tanvek-\d{4}-\d\d-\d\d-\d{6}\.tanvek$/);
    const saved = fs.readFileSync(await download.path(), 'utf8');
    assert.ok(saved.startsWith('tanvek-recording 2\n# written by tanvek '),
              'a recording: ' + saved.slice(0, 40));
    assert.equal(saved, await page.evaluate(() => window.tanvekPage.recording));
    assert.match(saved, /\nend\b/, 'the recording is whole');
    await page.click('#again');
    await waitState(page, 'running');
    await nextFrames(page, 3);
    const diff = differences(await pictureOnScreen(page, box), reference);
    assert.equal(diff.count, 0, 'the fresh game shows the menu again');

    // Any key ends it too, and the page offers another game.
    await page.keyboard.press('KeyA');
    await waitState(page, 'ended');
    await page.keyboard.press('Enter');  // "Play again" has the focus
    await waitState(page, 'running');
    assert.equal(await page.evaluate(() => window.tanvekPage.games), 3);
  });

  await t.test('the log went to the console, and nothing else was said there', async () => {
    assert.ok(logLines.includes('log.txt: Main loop stopped'), 'the log: ' + logLines.join(' | '));
    assert.deepEqual(troubles, []);
  });

  await t.test('a game recorded in the page replays under node to the same frames', async () => {
    const recorded = await browser.newContext({viewport: {width: 1100, height: 800}});
    const other = await recorded.newPage();
    await other.goto(url + '?hashes');
    await waitState(other, 'running');
    await other.evaluate(installProbe, colours);
    const box = await canvasBox(other);
    const press = pagePoint(box, NEW_GAME);
    await other.mouse.move(press.x, press.y);
    await other.evaluate(() => window.tanvekProbe.watch());
    await other.mouse.down();
    await other.waitForFunction(() => window.tanvekProbe.watching.steps >= 15);
    await other.mouse.up();
    await other.waitForFunction(() => window.tanvekProbe.look().menu, null, {timeout: 20000});
    await other.evaluate(() => window.tanvekProbe.unwatch());
    const stop = pagePoint(box, QUIT);
    await other.mouse.click(stop.x, stop.y);
    await waitState(other, 'ended');
    assert.ok(await other.isVisible('#save'), 'the recording is offered for saving');
    const files = await other.evaluate(() => ({
      recording: window.tanvekPage.recording,
      frameHashes: window.tanvekPage.frameHashes,
    }));
    await recorded.close();
    assert.ok(files.recording && files.recording.startsWith('tanvek-recording 2\n'));
    assert.ok(files.frameHashes && files.frameHashes.split('\n').length > 100);
    const folder = path.join(scratch, 'replay');
    fs.mkdirSync(folder);
    fs.writeFileSync(path.join(folder, 'run.rec'), files.recording);
    const run = childProcess.spawnSync(
        process.execPath,
        ['--no-experimental-fetch', RUNNER, '--headless', '--replay', 'run.rec', '--frame-hashes',
         'frames.txt'],
        {cwd: folder, encoding: 'utf8'});
    assert.equal(run.status, 0, 'the replay: ' + run.stderr);
    const replayed = fs.readFileSync(path.join(folder, 'frames.txt'), 'utf8');
    assert.equal(replayed.split('\n').length, files.frameHashes.split('\n').length,
                 'as many frames');
    assert.ok(replayed === files.frameHashes, 'the same frames, at the same ticks');
  });

  await t.test('recordings watched: dropped on the page, or linked; the distance verified',
               async () => {
    // Golden runs, whose last frame the native build made (the frame-N.png of the highest N).
    const golden = (name) => {
      const folder = path.join(__dirname, '..', 'golden', name);
      const last = Math.max(...fs.readdirSync(folder).map(
          (file) => Number((/^frame-(\d+)\.png$/.exec(file) || [0, -1])[1])));
      const count = /\nframes (\d+)\n/.exec(fs.readFileSync(path.join(folder, 'frames.txt'),
                                                           'utf8'))[1];
      assert.equal(last + 1, Number(count), `${name}: frame-${last}.png is the last frame`);
      const verify = childProcess.spawnSync(
          process.execPath, ['--no-experimental-fetch', RUNNER, '--verify', '--json', 'run.rec'],
          {cwd: folder, encoding: 'utf8'});
      assert.equal(verify.status, 0, `${name}: --verify: ${verify.stderr}`);
      return {
        recording: fs.readFileSync(path.join(folder, 'run.rec')),
        lastFrame: decodePng(fs.readFileSync(path.join(folder, `frame-${last}.png`))),
        report: JSON.parse(verify.stdout),
      };
    };
    // The canvas, pixel for pixel, against a picture.
    const canvasUnlike = async (tab, picture) => {
      const data = await tab.evaluate(() => {
        const canvas = document.getElementById('screen');
        const copy = document.createElement('canvas');
        copy.width = canvas.width;
        copy.height = canvas.height;
        const context = copy.getContext('2d', {willReadFrequently: true});
        context.drawImage(canvas, 0, 0);
        return Array.from(context.getImageData(0, 0, copy.width, copy.height).data);
      });
      let count = 0;
      let first = null;
      for (let Y = 0; Y < HEIGHT; Y++) {
        for (let X = 0; X < WIDTH; X++) {
          const i = (Y * WIDTH + X) * 4;
          const want = picture.pixel(X, Y);
          if (data[i] !== want[0] || data[i + 1] !== want[1] || data[i + 2] !== want[2]) {
            if (!first) first = {X, Y, got: data.slice(i, i + 3), want};
            count++;
          }
        }
      }
      return {count, first};
    };
    // Watches until the end; says what the page showed then, and how long it took.
    const watched = async (tab, run, began) => {
      await waitState(tab, 'watching');
      await waitState(tab, 'ended');
      const ms = Date.now() - began;
      const shown = await tab.evaluate(() => ({
        message: document.getElementById('message').textContent,
        verified: window.tanvekPage.verified,
        watching: window.tanvekPage.watching,
      }));
      // At its recorded pace: never faster than it was played (however slow the machine).
      assert.ok(ms >= run.report.milliseconds - 100, `${ms} ms for ${run.report.milliseconds}`);
      assert.deepEqual(shown.verified.distances, run.report.distances,
                       'the distances the replay\'s own labels showed, as --verify says');
      assert.equal(shown.verified.best, run.report.best);
      const diff = await canvasUnlike(tab, run.lastFrame);
      assert.equal(diff.count, 0, 'pixels unlike the native replay\'s last frame, first ' +
                   JSON.stringify(diff.first));
      return shown;
    };

    const watching = await browser.newContext({viewport: {width: 1100, height: 800}});
    try {
      // Dropped on the page while its game is in the menu: the game closes and the recording
      // plays in its place.
      const crash = golden('short-crash');
      const tab = await watching.newPage();
      const faults = [];
      tab.on('pageerror', (error) => faults.push(error.message));
      tab.on('console', (message) => {
        if (message.type() === 'error' || message.type() === 'warning') faults.push(message.text());
      });
      await tab.goto(url);
      await waitState(tab, 'running');
      const began = Date.now();
      await tab.evaluate((bytes) => {
        const transfer = new DataTransfer();
        transfer.items.add(new File([new Uint8Array(bytes)], 'short-crash.tanvek'));
        const stage = document.getElementById('stage');
        for (const type of ['dragenter', 'dragover', 'drop']) {
          stage.dispatchEvent(new DragEvent(type, {dataTransfer: transfer, bubbles: true,
                                                   cancelable: true}));
        }
      }, Array.from(crash.recording));
      const dropped = await watched(tab, crash, began);
      assert.equal(dropped.watching, 'short-crash.tanvek');
      assert.match(dropped.message, new RegExp(`Verified distance: ${crash.report.best}\\b`));

      // Opened with the file picker, after the end.
      const twoGames = golden('two-games');
      const picked = path.join(scratch, 'two-games.tanvek');
      fs.writeFileSync(picked, twoGames.recording);
      const [chooser] = await Promise.all([tab.waitForEvent('filechooser'), tab.click('#watch')]);
      const chosen = Date.now();
      await chooser.setFiles(picked);
      const opened = await watched(tab, twoGames, chosen);
      assert.match(opened.message, /Verified distances: 3, 12 \(best 12\)/);
      assert.deepEqual(faults, []);
      await tab.close();

      // Linked, from the page's own site.
      const quit = golden('key-quit');
      const linkedTab = await watching.newPage();
      await linkedTab.route('**/runs/key-quit.tanvek',
                            (route) => route.fulfill({status: 200, body: quit.recording}));
      const linkedAt = Date.now();
      await linkedTab.goto(url + '#replay=runs/key-quit.tanvek');
      const linked = await watched(linkedTab, quit, linkedAt);
      assert.match(linked.message, /still in flight/);
      await linkedTab.close();

      // Another site's recording is refused, and so is a file that is not a recording.
      const foreign = await watching.newPage();
      const elsewhere = `http://localhost:${server.address().port}/runs/key-quit.tanvek`;
      await foreign.goto(url + '#replay=' + encodeURIComponent(elsewhere));
      await waitState(foreign, 'failed');
      assert.match(await foreign.textContent('#message'),
                   /is on another site \(http:\/\/localhost:\d+\): this page only plays/);
      assert.ok(await foreign.isVisible('#again'), 'the game can still be played');
      await foreign.route('**/runs/bad.tanvek',
                          (route) => route.fulfill({status: 200, body: 'not a recording\n'}));
      foreign.on('console', () => {});
      await foreign.evaluate(() => { window.location.hash = '#replay=runs/bad.tanvek'; });
      await foreign.waitForFunction(
          () => /could not be played/.test(document.getElementById('message').textContent));
      assert.match(await foreign.textContent('#message'), /bad\.tanvek could not be played: /);
      await foreign.close();
    } finally {
      await watching.close();
    }
  });

  await t.test('a game pad: from the menu to a crash and back, connected and disconnected',
               async () => {
    const padded = await browser.newContext({viewport: {width: 1100, height: 800}});
    try {
      const tab = await padded.newPage();
      // A scripted pad of the standard mapping, in place of the browser's.
      await tab.addInitScript(() => {
        const buttons = Array.from({length: 17}, () => ({pressed: false, touched: false,
                                                         value: 0}));
        const pad = {id: 'scripted pad', index: 0, connected: false, mapping: 'standard',
                     buttons, axes: [0, 0, 0, 0], timestamp: 0};
        const tell = (type) => {
          const event = new Event(type);
          event.gamepad = pad;
          window.dispatchEvent(event);
        };
        window.scriptedPad = {
          reads: 0,
          connect() {
            pad.connected = true;
            tell('gamepadconnected');
          },
          disconnect() {
            pad.connected = false;
            tell('gamepaddisconnected');
          },
          press(index, down) {
            buttons[index].pressed = down;
            buttons[index].value = down ? 1 : 0;
            pad.timestamp += 1;
          },
        };
        navigator.getGamepads = () => {
          window.scriptedPad.reads += 1;
          return pad.connected ? [pad] : [null];
        };
      });
      await tab.goto(url);
      await waitState(tab, 'running');
      await tab.evaluate(installProbe, colours);
      const reads = () => tab.evaluate(() => window.scriptedPad.reads);
      const SOUTH = 0;
      const BACK = 8;

      // No pad: the menu at rest reads none.
      await nextFrames(tab, 3);
      const before = await reads();
      await nextFrames(tab, 10);
      assert.equal(await reads(), before, 'no pad is read while none is connected');

      // Connected: "A" on the menu starts a game, held it climbs, let go it sinks to a crash.
      await tab.evaluate(() => window.scriptedPad.connect());
      await tab.evaluate(() => window.tanvekProbe.watch());
      await tab.evaluate((i) => window.scriptedPad.press(i, true), SOUTH);
      await tab.waitForFunction(() => window.tanvekProbe.watching.steps >= 20);
      const held = await tab.evaluate(() => window.tanvekProbe.look());
      assert.ok(!held.menu, 'the pad\'s "A" started a game');
      await tab.evaluate((i) => window.scriptedPad.press(i, false), SOUTH);
      const sunk = await sunkFromHighest(tab);
      assert.ok(sunk.menu || sunk.heliBottom >= 0, 'it sank once "A" was let go');
      await tab.waitForFunction(() => window.tanvekProbe.look().menu, null, {timeout: 20000});
      await tab.evaluate(() => window.tanvekProbe.unwatch());

      // The menu with a pad connected: the pad is read at every frame, and no more once it is
      // gone.
      let now = await reads();
      await nextFrames(tab, 10);
      assert.ok(await reads() >= now + 5, 'a connected pad is read at every frame');
      await tab.evaluate(() => window.scriptedPad.disconnect());
      await nextFrames(tab, 3);
      now = await reads();
      await nextFrames(tab, 10);
      assert.equal(await reads(), now, 'a disconnected pad is read no more');

      // Connected again: "Back" on the menu quits.
      await tab.evaluate(() => window.scriptedPad.connect());
      await tab.evaluate((i) => window.scriptedPad.press(i, true), BACK);
      await waitState(tab, 'ended');
      await tab.evaluate((i) => window.scriptedPad.press(i, false), BACK);
    } finally {
      await padded.close();
    }
  });

  await t.test('a clear message where a picture cannot be loaded, or WebAssembly is missing',
               async () => {
    const failing = await browser.newPage();
    await failing.route('**/grass.bmp', (route) => route.fulfill({status: 404, body: 'gone'}));
    await failing.goto(url);
    await waitState(failing, 'failed');
    assert.match(await failing.textContent('#message'), /grass\.bmp could not be loaded \(HTTP 404/);
    await failing.close();

    const broken = await browser.newPage();
    await broken.route('**/font.bmp', (route) => route.fulfill({status: 200, body: 'BM nonsense'}));
    await broken.goto(url);
    await waitState(broken, 'failed');
    assert.match(await broken.textContent('#message'), /could not start/);
    await broken.close();

    const old = await browser.newPage();
    await old.addInitScript(() => {
      delete window.WebAssembly;
    });
    await old.goto(url);
    await waitState(old, 'failed');
    assert.match(await old.textContent('#message'), /cannot run WebAssembly/);
    await old.close();

    // The page's own script missing, or not runnable: not "Loading..." for ever.
    for (const body of [null, 'this is not JavaScript(']) {
      const scriptless = await browser.newPage();
      await scriptless.route('**/page.js', (route) => route.fulfill(
          body === null ? {status: 404, body: 'gone'} :
                          {status: 200, contentType: 'text/javascript', body}));
      scriptless.on('pageerror', () => {});
      await scriptless.goto(url);
      await waitState(scriptless, 'failed');
      assert.match(await scriptless.textContent('#message'), /page\.js, could not be loaded/);
      await scriptless.close();
    }
    const noScript = await browser.newContext({javaScriptEnabled: false});
    const plain = await noScript.newPage();
    await plain.goto(url);
    assert.match(await plain.textContent('noscript'), /needs JavaScript/);
    await noScript.close();
  });

  await t.test('a slow network: the progress bar advances before the menu shows', async () => {
    const slow = await browser.newContext({viewport: {width: 1100, height: 800},
                                           serviceWorkers: 'block'});
    const other = await slow.newPage();
    // The bar's value at every animation frame while the page loads.
    await other.addInitScript(() => {
      window.progressSeen = [];
      const look = () => {
        const bar = document.getElementById('progress');
        const state = document.body && document.body.getAttribute('data-state');
        if (bar && state === 'loading') {
          window.progressSeen.push(bar.hasAttribute('value') ? bar.value : null);
        }
        if (state !== 'running') requestAnimationFrame(look);
      };
      requestAnimationFrame(look);
    });
    const session = await slow.newCDPSession(other);
    await session.send('Network.enable');
    await session.send('Network.emulateNetworkConditions', {
      offline: false,
      latency: 20,
      downloadThroughput: 400 * 1024,
      uploadThroughput: 400 * 1024,
    });
    await other.goto(url);
    await waitState(other, 'running');
    const seen = await other.evaluate(() => window.progressSeen);
    await slow.close();
    const between = seen.filter((value) => value !== null && value > 0 && value < 1);
    assert.ok(new Set(between).size >= 3, 'the bar moved on while loading: ' +
              JSON.stringify(seen.slice(0, 50)));
    for (let i = 1; i < seen.length; i++) {
      assert.ok(seen[i] >= seen[i - 1], 'the bar never goes back: ' + seen.slice(i - 1, i + 1));
    }
  });

  await t.test('full screen: the button, the largest whole scale; the portrait hint', async () => {
    const windowed = await browser.newContext({viewport: null});
    const other = await windowed.newPage();
    const session = await windowed.newCDPSession(other);
    const {windowId} = await session.send('Browser.getWindowForTarget');
    await session.send('Browser.setWindowBounds',
                       {windowId, bounds: {windowState: 'normal', width: 600, height: 450}});
    await other.goto(url);
    await waitState(other, 'running');
    let box = await canvasBox(other);
    assert.equal(box.scale, 1, 'a small window: ' + JSON.stringify(box));
    const button = await other.locator('#full').boundingBox();
    assert.ok(button && button.height >= 44 && button.width >= 44, 'a finger can hit it');
    assert.ok(button.x >= box.left + box.width || button.y + button.height <= box.top,
              'the button is beside the picture, not over it');
    await other.click('#full');
    await other.waitForFunction(() => document.fullscreenElement === document.documentElement);
    // Headless Chromium leaves its window as it was: it is made full screen as a browser with
    // a screen would make it.
    await session.send('Browser.setWindowBounds', {windowId, bounds: {windowState: 'fullscreen'}});
    await other.waitForFunction(() => window.innerWidth === screen.width);
    await nextFrames(other, 2);
    box = await canvasBox(other);
    const expected = Math.floor(Math.min(box.innerWidth / WIDTH, box.innerHeight / HEIGHT));
    assert.ok(expected > 1, 'the screen is larger than the window: ' + JSON.stringify(box));
    assert.equal(box.scale, expected, 'the largest whole scale on the full screen');
    assert.equal(box.left, (box.innerWidth - WIDTH * expected) / 2, 'centred');
    await other.click('#full');
    await other.waitForFunction(() => document.fullscreenElement === null);
    await windowed.close();

    const hint = async (width, height) => {
      const phone = await browser.newContext({viewport: {width, height}, hasTouch: true,
                                              isMobile: true, deviceScaleFactor: 3});
      const tab = await phone.newPage();
      await tab.goto(url);
      await waitState(tab, 'running');
      const shown = await tab.isVisible('#turn');
      const place = await tab.locator('#turn').boundingBox();
      const picture = await canvasBox(tab);
      await phone.close();
      return {shown, place, picture};
    };
    const portrait = await hint(390, 844);
    assert.ok(portrait.shown, 'the hint shows on a portrait phone');
    assert.ok(portrait.place.y >= portrait.picture.top + portrait.picture.height,
              'the hint is under the picture, not over it');
    assert.ok(portrait.place.y + portrait.place.height <= 844, 'the hint is on the screen');
    const landscape = await hint(844, 390);
    assert.ok(!landscape.shown, 'no hint on a landscape phone');
  });

  let offlineReloadMs = null;
  await t.test('installable, plays offline, and a new build replaces the old whole', async () => {
    // The page in a folder of its own under a sub-path, to be rebuilt.
    const root = path.join(scratch, 'www');
    const folder = path.join(root, 'games', 'tanvek');
    fs.mkdirSync(folder, {recursive: true});
    for (const name of fs.readdirSync(SITE)) {
      fs.copyFileSync(path.join(SITE, name), path.join(folder, name));
    }
    const host = await serve(root);
    const app = await browser.newContext({viewport: {width: 1100, height: 800}});
    try {
      const base = `http://127.0.0.1:${host.address().port}/games/tanvek/`;
      const other = await app.newPage();
      const faults = [];
      other.on('pageerror', (error) => faults.push(error.message));
      other.on('console', (message) => {
        if (message.type() === 'error' || message.type() === 'warning') faults.push(message.text());
      });
      await other.goto(base);
      await waitState(other, 'running');
      await other.waitForFunction(() => navigator.serviceWorker.controller !== null, null,
                                  {timeout: 30000});

      // The manifest, its icons, and what Chromium says of installing the page.
      const manifestUrl = await other.evaluate(
          () => document.querySelector('link[rel="manifest"]').href);
      const manifest = JSON.parse(await other.evaluate(
          (address) => fetch(address).then((response) => response.text()), manifestUrl));
      assert.equal(manifest.name, 'Tanvek');
      assert.ok(['fullscreen', 'standalone'].includes(manifest.display), manifest.display);
      assert.equal(manifest.orientation, 'landscape');
      assert.match(manifest.theme_color, /^#[0-9a-f]{6}$/i);
      assert.match(manifest.background_color, /^#[0-9a-f]{6}$/i);
      for (const icon of manifest.icons) {
        const [w, h] = icon.sizes.split('x').map(Number);
        const png = decodePng(fs.readFileSync(path.join(folder, icon.src)));
        assert.deepEqual([png.width, png.height], [w, h], icon.src);
      }
      const sizes = manifest.icons.map((icon) => icon.sizes);
      assert.ok(sizes.includes('192x192') && sizes.includes('512x512'), sizes.join(' '));
      const maskable = manifest.icons.find((icon) => /maskable/.test(icon.purpose || ''));
      assert.ok(maskable, 'a maskable icon');
      const masked = decodePng(fs.readFileSync(path.join(folder, maskable.src)));
      assert.equal(masked.alpha(0, 0), 255, 'the maskable icon is opaque to its corners');
      const session = await app.newCDPSession(other);
      const {installabilityErrors} = await session.send('Page.getInstallabilityErrors');
      // (A test's browser context is a private one, in which nothing is installed.)
      assert.deepEqual(installabilityErrors.filter((e) => e.errorId !== 'in-incognito'), []);

      // No network: the page starts from the worker's cache and plays.
      const buildOf = () => /const BUILD = '([0-9a-f]+)'/.exec(
          fs.readFileSync(path.join(folder, 'sw.js'), 'utf8'))[1];
      const firstBuild = buildOf();
      const cacheNames = () => other.evaluate(() => caches.keys());
      assert.deepEqual(await cacheNames(), [`tanvek ${base} ${firstBuild}`]);
      await app.setOffline(true);
      const reloadStarted = Date.now();
      await other.reload();
      await waitState(other, 'running');
      offlineReloadMs = Date.now() - reloadStarted;
      await other.evaluate(installProbe, colours);
      assert.ok(await other.evaluate(() => window.tanvekProbe.look().menu), 'the menu, offline');
      const box = await canvasBox(other);
      const start = pagePoint(box, NEW_GAME);
      await other.evaluate(() => window.tanvekProbe.watch());
      await other.mouse.click(start.x, start.y);
      await other.waitForFunction(() => window.tanvekProbe.watching.steps >= 20);
      await other.evaluate(() => window.tanvekProbe.unwatch());
      await app.setOffline(false);

      // A new build: one file changed, and the worker written again. The visit after the one
      // that finds it has the new files, all of them, from the new cache alone (offline).
      fs.appendFileSync(path.join(folder, 'page.css'), '\n/* the next build */\n');
      makeServiceWorker(folder);
      const secondBuild = buildOf();
      assert.notEqual(secondBuild, firstBuild, 'the build\'s name follows its files');
      await other.reload();
      await waitState(other, 'running');
      // The browser looks for a new worker after the page has loaded; it fetches the new
      // build, takes over, and removes the old build's cache.
      const wanted = [`tanvek ${base} ${secondBuild}`];
      const waitStarted = Date.now();
      let kept = await cacheNames();
      while (JSON.stringify(kept) !== JSON.stringify(wanted)) {
        assert.ok(Date.now() - waitStarted < 30000, 'the new build\'s cache alone: ' + kept);
        await nextFrames(other, 10);
        kept = await cacheNames();
      }
      await app.setOffline(true);
      await other.reload();
      await waitState(other, 'running');
      // (sw.js is the worker's own script, which the browser fetches past any worker.)
      const names = fs.readdirSync(folder).filter((name) => name !== 'sw.js').sort();
      const served = await other.evaluate((list) => Promise.all(list.map(
          (name) => fetch(name).then((response) => response.arrayBuffer()).then(
              (bytes) => Array.from(new Uint8Array(bytes))))), names);
      names.forEach((name, i) => {
        const disk = fs.readFileSync(path.join(folder, name));
        assert.ok(Buffer.from(served[i]).equals(disk), `${name} is the new build's (${
                  served[i].length} bytes served, ${disk.length} built)`);
      });
      await app.setOffline(false);

      // A build whose files do not match its worker (a server halfway through an update): the
      // new worker fails to install, and the build before stays, whole.
      fs.appendFileSync(path.join(folder, 'page.css'), '\n/* a third build */\n');
      makeServiceWorker(folder);
      fs.appendFileSync(path.join(folder, 'page.css'), '\n/* not yet in its worker */\n');
      const outcome = await other.evaluate(() => navigator.serviceWorker.getRegistration().then(
          (registration) => new Promise((resolve) => {
            registration.addEventListener('updatefound', () => {
              const worker = registration.installing;
              worker.addEventListener('statechange', () => {
                if (worker.state !== 'installing') resolve(worker.state);
              });
            });
            registration.update();
          })));
      assert.equal(outcome, 'redundant', 'a worker whose files do not match is not installed');
      assert.deepEqual(await cacheNames(), wanted, 'the last whole build is kept');
      assert.deepEqual(faults, []);
    } finally {
      await app.close();
      host.close();
    }
  });

  // The figures: the page's weight as served plain, and as a server that compresses sends it.
  const sizes = [];
  let plain = 0;
  let gzipped = 0;
  let brotli = 0;
  for (const name of fs.readdirSync(SITE).sort()) {
    const data = fs.readFileSync(path.join(SITE, name));
    const gzip = zlib.gzipSync(data, {level: 9}).length;
    const br = zlib.brotliCompressSync(data, {
      params: {
        [zlib.constants.BROTLI_PARAM_QUALITY]: 11,
        [zlib.constants.BROTLI_PARAM_SIZE_HINT]: data.length,
      },
    }).length;
    sizes.push(`${name} ${data.length} (${gzip} gzip, ${br} brotli)`);
    plain += data.length;
    gzipped += gzip;
    brotli += br;
  }
  console.log(`page files: ${plain} bytes, ${gzipped} gzip, ${brotli} brotli: ` +
              sizes.join(', '));
  console.log(`page load to first frame: ${firstFrameMs.toFixed(0)} ms by the page's clock ` +
              `(${loadMs} ms from navigation to the first frame reported)`);
  if (offlineReloadMs !== null) {
    console.log(`offline reload to the first frame: ${offlineReloadMs} ms`);
  }
  if (play) {
    const cpu = Object.entries(play.cpu).map(([k, v]) => `${k} ${v.toFixed(0)} %`).join(', ');
    console.log(`10 s of play: ${play.stepsPerSecond.toFixed(1)} steps per second from the ` +
                `walls' scroll (${play.steps} steps in ${(play.movingMs / 1000).toFixed(2)} s ` +
                `of flight, ${play.crashes} crashes, ${play.unmatched} of ${play.frames} frames ` +
                `not matched); game clock ${play.ticksPerSecond.toFixed(0)} ticks and ` +
                `${play.passesPerSecond.toFixed(0)} passes per second; the game busy ` +
                `${play.busy.toFixed(0)} % of the page's time; CPU: ${cpu}`);
  }
});
