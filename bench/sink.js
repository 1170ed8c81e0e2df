// The loopback baseline for uploads: an HTTP server in a process of its own
// that reads each request body to its end, drops it, and answers {}. Sends
// its port to the parent once listening.
'use strict';
const http = require('node:http');

const server = http.createServer((req, res) => {
  req.on('data', () => {});
  req.on('end', () => res.end('{}'));
});
server.listen(0, '127.0.0.1', () => process.send(server.address().port));
process.on('disconnect', () => process.exit(0));
