// The page's CPU in headless Chromium, beside two peers measured in the same run: a page that
// draws a 320 x 240 canvas at every animation frame (60 Hz), scaled up as the game's is, and a
// static page. Each case has a browser context of its own (so a renderer process of its own)
// and is measured for the same time: the renderer processes' CPU from /proc (all threads), the
// main thread's task time (Performance.getMetrics, TaskDuration), and the GPU process's CPU.
// Cases: the game in its menu, left alone, and the game played: the stylus held over
// "New Game" for 0.1 s, lifted for 0.1 s, and again (a press on the menu starts a game; in
// flight the helicopter climbs and sinks in turn), with the share of the time in flight.
//   node bench/page_cpu.js SITE [SECONDS]      (scripts/web.sh --bench runs it)
// Figures only: nothing here passes or fails by speed.
'use strict';

const fs = require('node:fs');
const path = require('node:path');

const {chromium} = require(path.join(__dirname, '..', 'tests', 'web', 'node_modules',
                                     'playwright-core'));
const {serve} = require(path.join(__dirname, '..', 'web', 'serve.js'));
const {chromiumCpu, cpuShares, launchChromium} =
    require(path.join(__dirname, '..', 'tests', 'web', 'chromium.js'));

const SITE = process.argv[2];
const SECONDS = Number(process.argv[3] || 20);

// The renderer's and the GPU process's shares of a core between two readings, in per cent.
function shares(before, after, seconds) {
  const all = cpuShares(before, after, seconds);
  return {renderer: all.renderer || 0, 'gpu-process': all['gpu-process'] || 0};
}

const PEERS = {
  'static.html': '<!doctype html><title>static</title><p>A static page.</p>',
  'canvas.html': `<!doctype html><title>canvas</title>
<body style="margin:0;background:#000">
<canvas id="c" width="320" height="240"
        style="width:960px;height:720px;image-rendering:pixelated"></canvas>
<script>
const context = document.getElementById('c').getContext('2d', {alpha: false});
const image = context.createImageData(320, 240);
let n = 0;
function frame() {
  const d = image.data;
  for (let i = 0; i < d.length; i += 4) {
    d[i] = (i + n) & 255; d[i + 1] = (i >> 8) & 255; d[i + 2] = 200; d[i + 3] = 255;
  }
  n += 4;
  context.putImageData(image, 0, 0);
  requestAnimationFrame(frame);
}
requestAnimationFrame(frame);
</script>`,
};

async function measure(browser, url, name, during) {
  const context = await browser.newContext({viewport: {width: 1100, height: 800}});
  const page = await context.newPage();
  await page.goto(url);
  if (name.startsWith('game')) {
    await page.waitForFunction(() => document.body.getAttribute('data-state') === 'running',
                               null, {timeout: 30000});
  }
  const cdp = await context.newCDPSession(page);
  await cdp.send('Emulation.setFocusEmulationEnabled', {enabled: false});
  await cdp.send('Performance.enable');
  // Settled: the page's start is not counted.
  await page.waitForTimeout(2000);
  const task = async () => (await cdp.send('Performance.getMetrics')).metrics.find(
      (m) => m.name === 'TaskDuration').value;
  const status = () => page.evaluate(() => window.tanvekPage ? window.tanvekPage.status : null);
  const statusBefore = await status();
  const taskBefore = await task();
  const before = chromiumCpu();
  const started = Date.now();
  await during(page, SECONDS * 1000);
  const seconds = (Date.now() - started) / 1000;
  const after = chromiumCpu();
  const taskAfter = await task();
  const statusAfter = await status();
  const cpu = shares(before, after, seconds);
  const result = {
    name,
    renderer: cpu.renderer,
    mainThread: (taskAfter - taskBefore) / seconds * 100,
    gpu: cpu['gpu-process'],
  };
  if (statusBefore && statusAfter) {
    result.passesPerSecond = (statusAfter.passes - statusBefore.passes) / seconds;
    // While flying, every step changes the picture: 7 ms of flight each.
    result.flight = (statusAfter.changedFrames - statusBefore.changedFrames) * 7 / 1000 / seconds;
  }
  await context.close();
  return result;
}

const idle = (page, ms) => page.waitForTimeout(ms);

async function play(page, ms) {
  const box = await page.evaluate(() => {
    const b = document.getElementById('screen').getBoundingClientRect();
    return {left: b.left, top: b.top, width: b.width, height: b.height};
  });
  // "New Game", native (155, 165): landscape (165, 239 - 155).
  await page.mouse.move(box.left + 165.5 * box.width / 320, box.top + 84.5 * box.height / 240);
  const end = Date.now() + ms;
  while (Date.now() < end) {
    await page.mouse.down();
    await page.waitForTimeout(100);
    await page.mouse.up();
    await page.waitForTimeout(100);
  }
}

async function main() {
  if (!SITE) throw new Error('usage: node page_cpu.js SITE [SECONDS]');
  const root = fs.mkdtempSync(path.join(require('node:os').tmpdir(), 'tanvek-bench-page-'));
  for (const name of fs.readdirSync(SITE)) {
    fs.copyFileSync(path.join(SITE, name), path.join(root, name));
  }
  for (const [name, text] of Object.entries(PEERS)) fs.writeFileSync(path.join(root, name), text);
  const server = await serve(root);
  const base = `http://127.0.0.1:${server.address().port}/`;
  const browser = await launchChromium(chromium);
  const results = [];
  try {
    results.push(await measure(browser, base + 'static.html', 'static page', idle));
    results.push(await measure(browser, base + 'canvas.html', '60 Hz canvas page', idle));
    results.push(await measure(browser, base, 'game, menu', idle));
    results.push(await measure(browser, base, 'game, playing', play));
  } finally {
    await browser.close();
    server.close();
    fs.rmSync(root, {recursive: true, force: true});
  }
  const canvas = results.find((r) => r.name === '60 Hz canvas page');
  const load = fs.readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ');
  console.log(`page CPU over ${SECONDS} s each, % of a core (load average ${load}):`);
  for (const r of results) {
    let line = `  ${r.name.padEnd(18)} renderer ${r.renderer.toFixed(2).padStart(6)} %` +
               ` (main thread ${r.mainThread.toFixed(2)} %), gpu process ${r.gpu.toFixed(2)} %`;
    if (r.name.startsWith('game')) {
      line += `, ${(r.renderer / canvas.renderer).toFixed(2)} x the canvas page`;
      line += `; ${r.passesPerSecond.toFixed(0)} passes/s, in flight ${
          (r.flight * 100).toFixed(0)} % of the time`;
    }
    console.log(line);
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
