// Writes the page's service worker for the files of a built page: the template (sw.js beside
// this script) with the build's name and every file's SHA-256. The build's name is a hash of
// the files' names and contents, so it changes with any file and with nothing else.
//   node make_sw.js SITE     (writes SITE/sw.js; every other file in SITE is the page's)
'use strict';

const crypto = require('crypto');
const fs = require('fs');
const path = require('path');

function makeServiceWorker(site) {
  const template = path.join(__dirname, 'sw.js');
  let source;
  try {
    source = fs.readFileSync(template, 'utf8');
  } catch (error) {
    throw new Error(`${template}: cannot be read (${error.code || error.message})`);
  }
  const files = {};
  const build = crypto.createHash('sha256');
  for (const name of fs.readdirSync(site).sort()) {
    if (name === 'sw.js') continue;
    const file = path.join(site, name);
    if (!fs.statSync(file).isFile()) continue;
    const digest = crypto.createHash('sha256').update(fs.readFileSync(file)).digest('hex');
    files[name] = digest;
    build.update(`${name}\0${digest}\0`);
  }
  if (!files['index.html']) throw new Error(`${site}: holds no index.html`);
  const out = source.replace('@BUILD@', build.digest('hex').slice(0, 16))
                  .replace('@FILES@', JSON.stringify(files, null, 2));
  fs.writeFileSync(path.join(site, 'sw.js'), out);
}

module.exports = {makeServiceWorker};

if (require.main === module) {
  const site = process.argv[2];
  if (!site || process.argv.length > 3) {
    console.error('usage: make_sw.js SITE');
    process.exit(2);
  }
  try {
    makeServiceWorker(site);
  } catch (error) {
    console.error('make_sw.js: ' + error.message);
    process.exit(1);
  }
}
