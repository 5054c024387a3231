// A golden run replayed by the browser build under node: the page's own module, through
// tanvek-node.js, must give the frames, the log and the exit code the run gave when it was
// made (tests/golden/*/frames.txt, log.txt; exit code 0), exactly as golden_test checks the
// native builds.
//   node golden.js TANVEK_NODE_JS RUN_FOLDER SCRATCH_FOLDER
'use strict';

const childProcess = require('child_process');
const fs = require('fs');
const path = require('path');

if (process.argv.length !== 5) {
  console.error('usage: golden.js TANVEK_NODE_JS RUN_FOLDER SCRATCH_FOLDER');
  process.exit(2);
}
const [runner, folder, scratch] = process.argv.slice(2).map((p) => path.resolve(p));

const MASK = (1n << 64n) - 1n;
// Folds one frame's hash into the digest of a whole run, as golden_test does.
function fold(digest, hash) {
  digest = ((digest ^ hash) * 0x100000001B3n) & MASK;
  return digest ^ (digest >> 29n);
}

function readExpected(file) {
  const lines = fs.readFileSync(file, 'utf8').split('\n');
  if (lines[0] !== 'tanvek-frames 1') throw new Error(file + ': not a frames file of version 1');
  const expected = {count: null, digest: null, stretches: []};
  lines.slice(1).forEach((line, i) => {
    if (line === '' || line.startsWith('#')) return;
    const words = line.split(/\s+/);
    if (words[0] === 'frames') {
      expected.count = BigInt(words[1]);
    } else if (words[0] === 'digest') {
      expected.digest = BigInt('0x' + words[1]);
    } else if (words.length === 2 && /^\d+$/.test(words[0]) && /^[0-9a-f]+$/i.test(words[1])) {
      expected.stretches.push({length: Number(words[0]), hash: parseInt(words[1], 16)});
    } else {
      throw new Error(file + ':' + (i + 2) + ': bad line');
    }
  });
  if (expected.count === null || expected.digest === null) {
    throw new Error(file + ': no frames or digest line');
  }
  return expected;
}

// The frame-hash file: "<index> <tick> <hash>" a line.
function readActual(file) {
  const frames = [];
  for (const line of fs.readFileSync(file, 'utf8').split('\n')) {
    if (line === '') continue;
    const [index, tick, hash] = line.split(' ');
    if (Number(index) !== frames.length || !/^[0-9a-f]{16}$/.test(hash)) {
      throw new Error(file + ': bad line "' + line + '"');
    }
    frames.push({tick: Number(tick), hash: BigInt('0x' + hash)});
  }
  return frames;
}

fs.rmSync(scratch, {recursive: true, force: true});
fs.mkdirSync(scratch, {recursive: true});
const hashes = path.join(scratch, 'frames.out');
const started = Date.now();
const run = childProcess.spawnSync(
    process.execPath,
    ['--no-experimental-fetch', runner, '--headless', '--replay', path.join(folder, 'run.rec'),
     '--frame-hashes', hashes],
    {cwd: scratch, encoding: 'utf8', maxBuffer: 64 << 20});
const seconds = (Date.now() - started) / 1000;
process.stdout.write(run.stdout || '');
process.stderr.write(run.stderr || '');

const failures = [];
if (run.error) failures.push('could not start the run: ' + run.error.message);
if (run.status !== 0) failures.push('exit code ' + run.status + ', expected 0');

const expectedLog = fs.readFileSync(path.join(folder, 'log.txt'), 'utf8');
const logFile = path.join(scratch, 'log.txt');
const log = fs.existsSync(logFile) ? fs.readFileSync(logFile, 'utf8') : null;
if (log === null) {
  failures.push('no log.txt written');
} else if (log !== expectedLog) {
  failures.push('log.txt differs from the expected log:\n' + log);
}

const expected = readExpected(path.join(folder, 'frames.txt'));
let frames = [];
if (fs.existsSync(hashes)) {
  frames = readActual(hashes);
} else {
  failures.push('no frame hashes written');
}
let digest = 0n;
let stretch = 0;
let inStretch = 0;
let firstDifference = null;
let previous = null;
frames.forEach((frame, index) => {
  digest = fold(digest, frame.hash);
  const low = Number(frame.hash & 0xFFFFFFFFn);
  if (firstDifference !== null) return;
  // A stretch is a run of equal frames: a new hash starts the next one.
  if (previous !== null && frame.hash !== previous && inStretch > 0) {
    if (inStretch !== expected.stretches[stretch].length) {
      firstDifference = {index, tick: frame.tick};
      return;
    }
    ++stretch;
    inStretch = 0;
  }
  const want = expected.stretches[stretch];
  if (want === undefined || want.hash !== low || inStretch >= want.length) {
    firstDifference = {index, tick: frame.tick};
    return;
  }
  ++inStretch;
  previous = frame.hash;
});
if (firstDifference !== null) {
  failures.push('frame ' + firstDifference.index + ' (tick ' + firstDifference.tick +
                ') is the first that differs');
}
if (BigInt(frames.length) !== expected.count) {
  failures.push(frames.length + ' frames presented, expected ' + expected.count);
}
if (digest !== expected.digest) {
  failures.push('the digest of all frames is ' + digest.toString(16).padStart(16, '0') +
                ', expected ' + expected.digest.toString(16).padStart(16, '0'));
}

const name = path.basename(folder);
if (failures.length > 0) {
  console.log('FAIL: golden run ' + name + ' in the browser build:');
  for (const failure of failures) console.log('  ' + failure);
  process.exit(1);
}
console.log('OK: golden run ' + name + ' in the browser build: ' + frames.length +
            ' frames, digest ' + digest.toString(16).padStart(16, '0') + ', log and exit code' +
            ' as expected (' + seconds.toFixed(1) + ' s)');
