// Starts the real program and speaks raw HTTP to it.
//
// BURROW_BIN names the program (default build/burrow). When it ends in .exe,
// it runs under Wine: BURROW_WINE (default /usr/lib/wine/wine64) with the
// WINEPREFIX the test runner prepared. Paths handed to the program are then
// given in Windows form through toProgramPath().
'use strict';
const { spawn, spawnSync } = require('node:child_process');
const net = require('node:net');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const root = path.resolve(__dirname, '..', '..');
const bin = process.env.BURROW_BIN || path.join(root, 'build', 'burrow');
const underWine = bin.toLowerCase().endsWith('.exe');
const wine = process.env.BURROW_WINE || '/usr/lib/wine/wine64';

// A Linux path as the program sees it: under Wine, drive Z: maps to /.
function toProgramPath(p) {
  if (!underWine) return p;
  return 'Z:' + p.replace(/\//g, '\\');
}

// Every folder made here goes when the test process ends: a run leaves
// nothing behind, however large its fixtures were.
const made = [];
process.on('exit', () => {
  for (const dir of made) {
    try { fs.rmSync(dir, { recursive: true, force: true }); } catch { /* held by a process still ending */ }
  }
});
function tempDir(prefix = 'burrow-') {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), prefix));
  made.push(dir);
  return dir;
}

// On Linux every server runs in a process namespace of its own, so that the
// game a test plays as running (a real process under SMAPI's name) is seen by
// that test's server only, not by the servers of tests running meanwhile.
const nsUser = process.getuid && process.getuid() !== 0 ? ['--user', '--map-root-user'] : [];
const isolation = ['unshare', ...nsUser, '--pid', '--fork', '--kill-child', '--mount-proc'];
const canIsolate = !underWine && spawnSync(isolation[0], [...isolation.slice(1), 'true'], { stdio: 'ignore' }).status === 0;

// The server's own process id: the wrapper's only child when it forked one.
function serverPid(child) {
  try {
    const kids = fs.readFileSync(`/proc/${child.pid}/task/${child.pid}/children`, 'latin1').trim().split(/\s+/);
    if (kids.length === 1 && kids[0]) return Number(kids[0]);
  } catch { /* not Linux, or gone */ }
  return child.pid;
}

// Starts the program with the given extra environment (values are passed as
// they are; use toProgramPath for paths). Resolves once the URL line is read.
// Under Wine the loader itself now and then fails to start a program (status
// 1, before the program runs, which never ends with 1 itself): such a start
// is tried again, after opts.beforeRetry when given.
async function start(env = {}, opts = {}) {
  for (let i = 0; ; i++) {
    try {
      return await startOnce(env, opts);
    } catch (e) {
      if (!underWine || i >= 3 || !(e && e.loaderFailed)) throw e;
      if (opts.beforeRetry) opts.beforeRetry();
      await new Promise((r) => setTimeout(r, 500));
    }
  }
}

function startOnce(env, opts) {
  const local = env.LOCALAPPDATA !== undefined ? env.LOCALAPPDATA : toProgramPath(tempDir());
  const fullEnv = { ...process.env, BURROW_TEST: '1', LOCALAPPDATA: local, ...env };
  if (underWine) {
    fullEnv.WINEDEBUG = fullEnv.WINEDEBUG || '-all';
    // Wine hands the program TEMP and TMP from WINETEMP and WINETMP (run_wine.sh
    // clears the prefix's own); TMPDIR is Wine's own, not the program's.
    for (const k of ['TEMP', 'TMP']) if (env[k] !== undefined) fullEnv['WINE' + k] = env[k];
    if (env.TMPDIR !== undefined) fullEnv.TMPDIR = process.env.TMPDIR === undefined ? null : process.env.TMPDIR;
  }
  for (const k of Object.keys(fullEnv)) if (fullEnv[k] === null || fullEnv[k] === undefined) delete fullEnv[k];
  // opts.wrap: a command line that runs the program (e.g. in a namespace of
  // its own making); without one, the namespace above where it can be had.
  const wrap = opts.wrap || (canIsolate ? isolation : []);
  const [cmd, ...args] = [...wrap, ...(underWine ? [wine, bin] : [bin])];
  const child = spawn(cmd, args, { env: fullEnv, cwd: opts.cwd, stdio: ['ignore', 'pipe', 'pipe'] });
  let out = Buffer.alloc(0);
  let err = '';
  child.stderr.on('data', (d) => { err += d; });
  const exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal, time: Date.now() })));
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error('no URL line; stderr: ' + err)), opts.timeout || 60000);
    child.stdout.on('data', (d) => {
      out = Buffer.concat([out, d]);
      const nl = out.indexOf(10);
      if (nl < 0) return;
      clearTimeout(timer);
      const line = out.subarray(0, nl).toString('latin1');
      const m = /^http:\/\/(127\.0\.0\.1:(\d+))\/([A-Z2-7]{26})$/.exec(line);
      if (!m) return reject(new Error('bad URL line: ' + JSON.stringify(out.toString('latin1'))));
      resolve({
        child, pid: wrap.length ? serverPid(child) : child.pid, exited, stdout: () => out, stderr: () => err,
        url: line, host: m[1], port: Number(m[2]), key: m[3], origin: 'http://' + m[1],
        localAppData: local,
        // Once it has gone, its pipes are let go too: under Wine a program it
        // started (tasklist's stand-in) may outlive it holding them open.
        stop() {
          if (child.exitCode === null && child.signalCode === null) child.kill('SIGKILL');
          return exited.then((e) => { child.stdout.destroy(); child.stderr.destroy(); return e; });
        },
      });
    });
    child.on('error', reject);
    exited.then((e) => {
      clearTimeout(timer);
      if (out.includes(10)) return;
      const failed = new Error('exited ' + JSON.stringify(e) + ' stderr: ' + err);
      failed.loaderFailed = e.code === 1 && !out.length;
      reject(failed);
    });
  });
}

// Sends raw bytes and resolves with the parsed answer once the server closes
// the connection or a complete answer (by Content-Length) has arrived.
function raw(port, bytes, { timeout = 30000 } = {}) {
  return new Promise((resolve, reject) => {
    const sock = net.connect(port, '127.0.0.1');
    let buf = Buffer.alloc(0);
    let done = false;
    const isHead = bytes.subarray(0, 5).toString('latin1') === 'HEAD ';
    const finish = () => {
      if (done) return;
      const res = parse(buf, false, isHead);
      if (!res) return;
      done = true;
      clearTimeout(t);
      sock.destroy();
      resolve(res);
    };
    const t = setTimeout(() => { sock.destroy(); reject(new Error('timeout; got ' + buf.toString('latin1').slice(0, 300))); }, timeout);
    sock.on('data', (d) => { buf = Buffer.concat([buf, d]); finish(); });
    sock.on('end', () => { if (!done) { done = true; clearTimeout(t); resolve(parse(buf, true) || { status: 0, headers: {}, body: buf }); } });
    sock.on('error', (e) => { if (!done) { done = true; clearTimeout(t); const r = parse(buf, true); r ? resolve(r) : reject(e); } });
    sock.write(bytes);
  });
}

function parse(buf, atEnd = false, isHead = false) {
  const h = buf.indexOf('\r\n\r\n');
  if (h < 0) return null;
  const lines = buf.subarray(0, h).toString('latin1').split('\r\n');
  const status = Number(lines[0].split(' ')[1]);
  const headers = {};
  for (const l of lines.slice(1)) {
    const i = l.indexOf(':');
    headers[l.slice(0, i).trim().toLowerCase()] = l.slice(i + 1).trim();
  }
  const body = buf.subarray(h + 4);
  if (isHead) return { status, headers, body: body.subarray(0, 0) };
  if (/^chunked$/i.test(headers['transfer-encoding'] || '')) {
    const whole = dechunk(body);
    return whole ? { status, headers, body: whole } : null;
  }
  if (headers['content-length'] !== undefined) {
    const n = Number(headers['content-length']);
    if (body.length < n) return null;
    return { status, headers, body: body.subarray(0, n) };
  }
  return atEnd ? { status, headers, body } : null;
}

// A chunked body's bytes, or null until its last chunk is in.
function dechunk(body) {
  const parts = [];
  for (let at = 0; ;) {
    const eol = body.indexOf('\r\n', at);
    if (eol < 0) return null;
    const n = parseInt(body.subarray(at, eol).toString('latin1'), 16);
    if (Number.isNaN(n)) throw new Error('bad chunk size: ' + body.subarray(at, eol).toString('latin1').slice(0, 40));
    if (n === 0) return body.length >= eol + 4 ? Buffer.concat(parts) : null;
    if (body.length < eol + 2 + n + 2) return null;
    parts.push(body.subarray(eol + 2, eol + 2 + n));
    at = eol + 2 + n + 2;
  }
}

// A request as raw bytes. headers is a list of [name, value] pairs, so that
// names keep their letter case and may repeat.
function request(method, target, headers, body = '') {
  const b = Buffer.isBuffer(body) ? body : Buffer.from(body);
  let head = `${method} ${target} HTTP/1.1\r\n`;
  for (const [k, v] of headers) head += `${k}: ${v}\r\n`;
  if (!headers.some(([k]) => k.toLowerCase() === 'content-length')) head += `Content-Length: ${b.length}\r\n`;
  return Buffer.concat([Buffer.from(head + '\r\n', 'latin1'), b]);
}

// A POST through the gate, as the page sends it.
function call(srv, endpoint, body = '', extra = []) {
  return raw(srv.port, request('POST', endpoint,
    [['Host', srv.host], ['X-Key', srv.key], ['Origin', srv.origin], ...extra], body));
}

// call() with a JSON body, answering the parsed JSON.
async function post(srv, endpoint, value) {
  const res = await call(srv, endpoint, typeof value === 'string' ? value : JSON.stringify(value));
  return JSON.parse(res.body.toString('utf8'));
}

module.exports = { isolation, canIsolate, start, raw, request, call, post, tempDir, toProgramPath, underWine, bin, root };

// A program path as a Linux path again (the inverse of toProgramPath).
function fromProgramPath(p) {
  if (!underWine) return p;
  return p.slice(2).replace(/\\/g, '/');
}

// The state folder of a started program, on this machine's disk.
function stateDir(srv) {
  return path.join(fromProgramPath(srv.localAppData), 'WillowBurrow');
}

// A request through Node's own HTTP client, which suits big answers and, with
// an agent, kept-alive connections. Resolves with status, headers and body.
function send(srv, method, target, body = '', { agent, headers = {}, timeout = 60000 } = {}) {
  const bytes = Buffer.isBuffer(body) ? body : Buffer.from(body);
  return new Promise((resolve, reject) => {
    const req = require('node:http').request({
      host: '127.0.0.1', port: srv.port, method, path: target, agent, timeout,
      headers: { Host: srv.host, 'Content-Length': bytes.length, ...headers },
    }, (res) => {
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body: Buffer.concat(chunks) }));
      res.on('error', reject);
    });
    req.on('timeout', () => req.destroy(new Error(`${method} ${target}: no answer in ${timeout} ms`)));
    req.on('error', reject);
    req.end(bytes);
  });
}

// send() through the gate, as the page posts.
function sendPost(srv, endpoint, body = '', opts = {}) {
  return send(srv, 'POST', endpoint, body,
    { ...opts, headers: { 'X-Key': srv.key, Origin: srv.origin, ...(opts.headers || {}) } });
}

// The program's resident memory in KiB (under Wine the wine64 process is the
// program itself), or null when /proc doesn't tell.
function residentKiB(srv) {
  try {
    const m = /^VmRSS:\s+(\d+) kB$/m.exec(fs.readFileSync(`/proc/${srv.pid}/status`, 'latin1'));
    return m ? Number(m[1]) : null;
  } catch {
    return null;
  }
}

// The program's processor time so far (user and system) in seconds, from
// /proc; null when /proc doesn't tell.
function cpuSeconds(srv) {
  try {
    const f = fs.readFileSync(`/proc/${srv.pid}/stat`, 'latin1').split(') ')[1].split(' ');
    return (Number(f[11]) + Number(f[12])) / 100;
  } catch {
    return null;
  }
}

// An /install answer as the tests compare it: the SHA-256 the server kept
// the uploaded archive by, checked against the archive sent, taken out.
function installAnswer(res, archive) {
  const answer = JSON.parse(res.body.toString('utf8'));
  require('node:assert').strictEqual(answer.digest, require('node:crypto').createHash('sha256').update(archive).digest('hex'));
  delete answer.digest;
  return answer;
}

Object.assign(module.exports, { fromProgramPath, stateDir, send, sendPost, residentKiB, cpuSeconds, installAnswer });
