// golden.js must fail when a run differs: the short crash checked against expectations changed
// one way at a time (a frame's hash, the number of frames, the log) fails, naming the fault.
//   node golden_fails.js GOLDEN_JS TANVEK_NODE_JS SHORT_CRASH_FOLDER SCRATCH_FOLDER
'use strict';

const childProcess = require('child_process');
const fs = require('fs');
const path = require('path');

const [checker, runner, folder, scratch] = process.argv.slice(2).map((p) => path.resolve(p));
const frames = fs.readFileSync(path.join(folder, 'frames.txt'), 'utf8');
const log = fs.readFileSync(path.join(folder, 'log.txt'), 'utf8');

// The first stretch line after `skip` others gets its hash's low bit flipped.
function flipStretch(text, skip) {
  let seen = 0;
  return text.split('\n').map((line) => {
    const match = /^(\d+) ([0-9a-f]{8})$/.exec(line);
    if (!match || seen++ !== skip) return line;
    const hash = (parseInt(match[2], 16) ^ 1) >>> 0;
    return match[1] + ' ' + hash.toString(16).padStart(8, '0');
  }).join('\n');
}

const cases = [
  {name: 'a frame differs', frames: flipStretch(frames, 3), log, expect: /frame \d+ \(tick \d+\) is the first that differs/},
  {name: 'a frame more', frames: frames.replace(/^frames (\d+)$/m, (m, n) => 'frames ' + (Number(n) + 1)),
   log, expect: /frames presented, expected/},
  {name: 'another digest', frames: frames.replace(/^digest ([0-9a-f]+)$/m, 'digest 0123456789abcdef'),
   log, expect: /the digest of all frames is/},
  {name: 'another log', frames, log: log + 'more', expect: /log\.txt differs/},
];

let failed = 0;
for (const c of cases) {
  const expected = path.join(scratch, 'expected');
  fs.rmSync(scratch, {recursive: true, force: true});
  fs.mkdirSync(expected, {recursive: true});
  fs.copyFileSync(path.join(folder, 'run.rec'), path.join(expected, 'run.rec'));
  fs.writeFileSync(path.join(expected, 'frames.txt'), c.frames);
  fs.writeFileSync(path.join(expected, 'log.txt'), c.log);
  const run = childProcess.spawnSync(process.execPath,
                                     [checker, runner, expected, path.join(scratch, 'run')],
                                     {encoding: 'utf8'});
  if (run.status === 1 && c.expect.test(run.stdout)) {
    console.log('OK: ' + c.name + ': the check fails');
  } else {
    console.log('FAIL: ' + c.name + ': exit code ' + run.status + '\n' + run.stdout + run.stderr);
    failed++;
  }
}
fs.rmSync(scratch, {recursive: true, force: true});
process.exit(failed > 0 ? 1 : 0);
