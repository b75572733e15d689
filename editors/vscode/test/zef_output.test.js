// The "ZEF: compile" task's problems from ZEF's real output: the line ZEF
// stopped on, or none for what concerns the whole script. ZEF_BINARY names
// the compiler.
'use strict';

const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { spawnSync } = require('child_process');
const { zefProblems, formatProblem } = require('../lib/zef_output');

const zef = process.env.ZEF_BINARY;

test('ZEF\'s own error where ZEF stopped', { skip: !zef && 'ZEF_BINARY is not set' }, () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'zef-task-'));
  try {
    const cases = [
      ['PRINT "A"\nFOO\nPRINT "B"\n', [{ line: 2, message: 'Syntax Error' }]],
      ['WAIT(1)\r\nSETVAR(NOPE,1)\r\n', [{ line: 2, message: 'Unknown Variable' }]],
      ['GOTO X\nPRINT "B"\n', [{ line: 0, message: 'Unknown label : X ..Aborting!!!' }]],
      ['PRINT "A"', []],  // a last line without a line end compiles
      ['RETURN\n', []],
    ];
    for (const [script, expected] of cases) {
      const file = path.join(dir, 'script.zef');
      fs.writeFileSync(file, script);
      const run = spawnSync(zef, [file, path.join(dir, 'script.scn')], { encoding: 'utf8' });
      assert.ifError(run.error);
      assert.deepStrictEqual(zefProblems(run.stdout, run.status), expected, script);
    }
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('the problem in the $zef matcher\'s form', () => {
  const matcher = /^(.*):(\d+):(\d+): (error): (.*)$/;  // package.json's "zef" pattern
  const line = formatProblem('/s/a.zef', { line: 0, message: 'Unknown label : X ..Aborting!!!' });
  assert.deepStrictEqual(matcher.exec(line).slice(1), ['/s/a.zef', '1', '1', 'error', 'Unknown label : X ..Aborting!!!']);
  assert.deepStrictEqual(zefProblems('', 1), [{ line: 0, message: 'ZEF failed without a message' }]);
});
