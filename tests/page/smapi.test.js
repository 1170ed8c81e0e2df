// How the page reads players' folders and SMAPI's logs the way SMAPI does:
// version order, mod families, log clues and SMAPI's own diagnostics, run in
// Node against the script inside assets/page.html.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { scriptInNode } = require('./fixture.js');

const run = scriptInNode();
const compareVersions = run('compareVersions');

test('compareVersions orders versions as SMAPI does', () => {
  const sign = (a, b) => Math.sign(compareVersions(a, b)) || 0;
  const cases = [
    ['1.0.0', '1.0.0', 0],
    ['1.0', '1.0.0', 0],
    ['2', '2.0.0', 0],
    [' 1.2.3 ', '1.2.3', 0],
    ['1.2.3+build.5', '1.2.3', 0],
    ['1.2.3', '1.2.4', -1],
    ['1.10.0', '1.9.9', 1],
    ['4.1.10', '4.1.9', 1],
    ['1.02', '1.2', 0],
    ['99999999999999999999.0', '99999999999999999998.0', 1],
    ['1.2.3.4', '1.2.3', 1],
    ['1.2.3.0', '1.2.3', 0],
    ['1.0.0-beta', '1.0.0', -1],
    ['1.0-beta', '0.9.9', 1],
    ['1.0.0-alpha', '1.0.0-beta', -1],
    ['1.0.0-beta.2', '1.0.0-beta.10', -1],
    ['1.0.0-beta', '1.0.0-beta.1', -1],
    ['1.0.0-BETA', '1.0.0-beta', 0],
    ['1.0.0-beta-2', '1.0.0-beta.2', 0],
    ['1.0.0-unofficial.1', '1.0.0-alpha', -1],
    ['3.0', 3, 0],
  ];
  for (const [a, b, want] of cases) {
    assert.equal(sign(a, b), want, a + ' vs ' + b);
    assert.equal(sign(b, a), 0 - want || 0, b + ' vs ' + a);
  }
  for (const bad of ['', 'v1.0', '1.0.x', 'latest', '1..2', '1.0-', '1.0.0-beta_1', null, undefined, {}, ['1.0']]) {
    assert.ok(Number.isNaN(compareVersions(bad, '1.0')), String(bad));
    assert.ok(Number.isNaN(compareVersions('1.0', bad)), String(bad));
  }
});
