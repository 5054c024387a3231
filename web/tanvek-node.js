// Runs the page's own module (site/tanvek.js and tanvek.wasm, beside this file) under node, as
// the game's command line: the same options as the desktop's, headless runs, replays and frame
// hashes included, with the host's files at their own paths.
//   node --no-experimental-fetch tanvek-node.js [OPTION]... [-- GAME-ARGUMENTS]
// The exit code is the game's. There is no window under node: without --headless the game says
// so and ends. (The module would fetch its WebAssembly file as a URL where node has fetch; this
// launcher reads it as a file itself, so node's flag is only a safeguard.)
'use strict';

const fs = require('fs');
const path = require('path');

const site = fs.realpathSync(path.join(__dirname, 'site'));
const createTanvek = require(path.join(site, 'tanvek.js'));

// The host's folders at their own paths in the module's file system, so that every path means
// what it means on the command line; the module keeps its own /dev and /proc.
function mountHost(module) {
  const FS = module.FS;
  const NODEFS = FS.filesystems.NODEFS;
  for (const name of fs.readdirSync('/')) {
    if (name === 'dev' || name === 'proc' || name === 'sys') continue;
    let stat;
    try {
      stat = fs.statSync('/' + name);
    } catch (e) {
      continue;
    }
    if (!stat.isDirectory()) continue;
    const point = '/' + name;
    try {
      FS.mkdir(point);
    } catch (e) {
      // The module's own /tmp and /home are there already, and empty.
    }
    FS.mount(NODEFS, {root: point}, point);
  }
  FS.chdir(process.cwd());
}

createTanvek({
  arguments: process.argv.slice(2),
  thisProgram: 'tanvek',
  // The pictures lie beside tanvek.js, as they lie beside the desktop's executable.
  tanvekExecutable: path.join(site, 'tanvek'),
  instantiateWasm: (imports, receive) => {
    const bytes = fs.readFileSync(path.join(site, 'tanvek.wasm'));
    WebAssembly.instantiate(bytes, imports).then((result) => {
      receive(result.instance, result.module);
    }, (error) => {
      process.stderr.write('tanvek: ' + error.message + '\n');
      process.exit(1);
    });
    return {};
  },
  preRun: [mountHost],
  print: (text) => process.stdout.write(text + '\n'),
  printErr: (text) => process.stderr.write(text + '\n'),
  onExit: (code) => {
    process.exitCode = code;
  },
}).catch((error) => {
  process.stderr.write('tanvek: ' + (error && error.stack ? error.stack : error) + '\n');
  process.exitCode = 1;
});
