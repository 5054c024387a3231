// What the page's test and its benchmark share about the browser they drive: where Debian's
// Chromium is, and how much CPU its processes have used.
'use strict';

const fs = require('node:fs');
const path = require('node:path');

const TICK = 100;  // USER_HZ on Linux

// TANVEK_CHROMIUM, else Debian's Chromium, else a chromium on the PATH.
function findChromium() {
  if (process.env.TANVEK_CHROMIUM) return process.env.TANVEK_CHROMIUM;
  if (fs.existsSync('/usr/lib/chromium/chromium')) return '/usr/lib/chromium/chromium';
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    const candidate = path.join(dir, 'chromium');
    if (fs.existsSync(candidate)) return candidate;
  }
  throw new Error('no Chromium found (install Debian\'s chromium, or set TANVEK_CHROMIUM)');
}

// Starts Chromium headless through playwright's chromium: no GPU, nothing fetched from outside;
// its sandbox only when not root (it will not start as root).
function launchChromium(chromium) {
  const isRoot = process.getuid && process.getuid() === 0;
  return chromium.launch({
    executablePath: findChromium(),
    chromiumSandbox: !isRoot,
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync'],
  });
}

// CPU time (user + system, in seconds) of each of the browser's processes (this process's
// children and theirs), with its kind (browser, renderer, gpu-process, ...).
function chromiumCpu() {
  const all = new Map();
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      const parent = Number(fields[1]);
      const cpu = (Number(fields[11]) + Number(fields[12])) / TICK;
      const command = fs.readFileSync(`/proc/${entry}/cmdline`, 'utf8');
      const kind = (/--type=([a-z-]+)/.exec(command) || [null, 'browser'])[1];
      all.set(Number(entry), {parent, cpu, kind});
    } catch (e) {
      // A process that ended meanwhile.
    }
  }
  const ours = new Map();
  const add = (pid) => {
    ours.set(pid, all.get(pid));
    for (const [child, info] of all) {
      if (info.parent === pid) add(child);
    }
  };
  for (const [pid, info] of all) {
    if (info.parent === process.pid) add(pid);
  }
  return ours;
}

// The share of a core each kind of process used between two readings, in per cent, counting
// the processes there at both.
function cpuShares(before, after, seconds) {
  const shares = {};
  for (const [pid, info] of after) {
    const earlier = before.get(pid);
    if (!earlier) continue;
    shares[info.kind] = (shares[info.kind] || 0) + (info.cpu - earlier.cpu) / seconds * 100;
  }
  return shares;
}

module.exports = {chromiumCpu, cpuShares, findChromium, launchChromium};
