// Serves a folder of static files on 127.0.0.1, for trying the page out and for its tests; any
// web server does as well. Prints the address once it listens.
//   node serve.js FOLDER [PORT]     (PORT 0, the default, takes any free one)
'use strict';

const crypto = require('crypto');
const fs = require('fs');
const http = require('http');
const path = require('path');

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
  '.bmp': 'image/bmp',
  '.txt': 'text/plain; charset=utf-8',
  '.webmanifest': 'application/manifest+json',
};

// Resolves with the listening server; its address is server.address().
function serve(folder, port = 0) {
  const root = fs.realpathSync(folder);
  const server = http.createServer((request, response) => {
    let name;
    try {
      name = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    } catch (e) {
      response.writeHead(400).end();
      return;
    }
    if (name.endsWith('/')) name += 'index.html';
    const file = path.join(root, path.normalize(name));
    if (request.method !== 'GET' && request.method !== 'HEAD') {
      response.writeHead(405, {'Allow': 'GET, HEAD'}).end();
      return;
    }
    if (file !== root && !file.startsWith(root + path.sep)) {
      response.writeHead(403).end();
      return;
    }
    fs.readFile(file, (error, data) => {
      if (error) {
        response.writeHead(404, {'Content-Type': 'text/plain; charset=utf-8'});
        response.end('not found\n');
        return;
      }
      // Every answer is checked again (no-cache), by its content's hash, so that a browser
      // that has the file gets "not modified" and not the file again.
      const tag = '"' + crypto.createHash('sha256').update(data).digest('base64url').slice(0, 22) +
                  '"';
      if (request.headers['if-none-match'] === tag) {
        response.writeHead(304, {'ETag': tag, 'Cache-Control': 'no-cache'}).end();
        return;
      }
      response.writeHead(200, {
        'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream',
        'Content-Length': data.length,
        'Cache-Control': 'no-cache',
        'ETag': tag,
      });
      response.end(request.method === 'HEAD' ? undefined : data);
    });
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => resolve(server));
  });
}

module.exports = {serve};

if (require.main === module) {
  const [folder, port] = process.argv.slice(2);
  if (!folder) {
    console.error('usage: serve.js FOLDER [PORT]');
    process.exit(2);
  }
  serve(folder, Number(port || 0)).then((server) => {
    const address = server.address();
    console.log(`Serving ${folder} at http://127.0.0.1:${address.port}/ (Ctrl+C stops)`);
  }, (error) => {
    console.error('serve.js: ' + error.message);
    process.exit(1);
  });
}
