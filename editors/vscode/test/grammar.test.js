// The TextMate grammar, run by vscode-textmate with the Oniguruma engine VS
// Code uses, on examples/tour.zef and the manual's scripts: representative
// tokens get their scopes, and every keyword, condition and built-in name of
// the compiler's tables is known.
'use strict';

const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const vsctm = require('vscode-textmate');
const oniguruma = require('vscode-oniguruma');

const root = path.join(__dirname, '..', '..', '..');
const read = (file) => fs.readFileSync(path.join(root, file), 'utf8');

async function loadGrammar() {
  const wasm = fs.readFileSync(require.resolve('vscode-oniguruma/release/onig.wasm'));
  await oniguruma.loadWASM(wasm.buffer.slice(wasm.byteOffset, wasm.byteOffset + wasm.byteLength));
  const registry = new vsctm.Registry({
    onigLib: Promise.resolve({
      createOnigScanner: (patterns) => new oniguruma.OnigScanner(patterns),
      createOnigString: (text) => new oniguruma.OnigString(text),
    }),
    loadGrammar: async () =>
      vsctm.parseRawGrammar(
        fs.readFileSync(path.join(__dirname, '..', 'syntaxes', 'zef.tmLanguage.json'), 'utf8'),
        'zef.tmLanguage.json',
      ),
  });
  return registry.loadGrammar('source.zef');
}

// Each line's tokens: [{ text, scopes }].
function tokenise(grammar, text) {
  let state = vsctm.INITIAL;
  return text.split('\n').map((line) => {
    const result = grammar.tokenizeLine(line, state);
    state = result.ruleStack;
    return result.tokens.map((t) => ({ text: line.slice(t.startIndex, t.endIndex), scopes: t.scopes }));
  });
}

// The innermost scope of the token that holds the first `word` of `line`.
function scopeOf(lines, number, word) {
  const tokens = lines[number - 1];
  const line = tokens.map((t) => t.text).join('');
  const at = line.indexOf(word);
  assert.ok(at >= 0, `'${word}' is not on line ${number}: ${line}`);
  let start = 0;
  for (const token of tokens) {
    if (at < start + token.text.length) return token.scopes[token.scopes.length - 1];
    start += token.text.length;
  }
  return 'none';
}

let grammar;
test.before(async () => {
  grammar = await loadGrammar();
});

test('tour.zef: representative tokens', () => {
  const lines = tokenise(grammar, read('examples/tour.zef'));
  const expected = [
    [1, '; ====', 'comment.line.semicolon.zef'],
    [13, 'EQU', 'keyword.other.equ.zef'],
    [13, 'SCORE', 'variable.other.constant.zef'],
    [13, '1076', 'constant.numeric.zef'],
    [13, '; the letter', 'comment.line.semicolon.zef'],
    [19, 'START', 'entity.name.function.label.zef'],
    [21, 'ONCRASH', 'keyword.control.zef'],
    [21, 'CRASHED', 'entity.name.label.reference.zef'],
    [23, 'SETPOSITION', 'keyword.control.zef'],
    [23, '17250.5', 'constant.numeric.zef'],
    [23, '-4120.25', 'constant.numeric.zef'],
    [24, 'HOUR', 'support.variable.builtin.zef'],
    [31, '"Cockpit"', 'string.quoted.double.zef'],
    [38, 'IF', 'keyword.control.conditional.zef'],
    [38, 'KEY', 'support.function.condition.zef'],
    [38, '"Q"', 'string.quoted.double.zef'],
    [94, 'SCORE', 'variable.other.assignment.zef'],
    [94, ':=', 'keyword.operator.assignment.zef'],
    [94, '-', 'keyword.operator.zef'],
    [95, 'FUELLF', 'support.variable.builtin.zef'],
  ];
  for (const [line, word, scope] of expected) {
    assert.strictEqual(scopeOf(lines, line, word), scope, `line ${line}: ${word}`);
  }
});

test('the manual: every comment line, label and statement keyword', () => {
  const manual = read('docs/language.md');
  const scripts = [...manual.matchAll(/^```zef\n([\s\S]*?)^```/gm)].map((m) => m[1]);
  assert.ok(scripts.length > 20, 'the manual has its scripts');
  const keywords = new Set(statementKeywords());
  let checked = 0;
  for (const script of scripts) {
    const lines = tokenise(grammar, script.replace(/\n$/, ''));
    script.replace(/\n$/, '').split('\n').forEach((line, i) => {
      const first = line.trimStart();
      const word = first.split(/[\s(":]/)[0];
      let expected = null;
      if (first.startsWith(';')) expected = 'comment.line.semicolon.zef';
      else if (/^[^\s:;("]+:(?!=)/.test(first)) expected = 'entity.name.function.label.zef';
      else if (/^[^\s:;("]+\s*:=/.test(first)) expected = 'variable.other.assignment.zef';
      else if (keywords.has(word.toUpperCase()) && word !== '') {
        expected = word.toUpperCase() === 'IF' ? null : 'keyword.control.zef';
        if (word.toUpperCase() === 'EQU') expected = 'keyword.other.equ.zef';
      }
      if (expected === null) return;
      assert.strictEqual(scopeOf(lines, i + 1, first.slice(0, Math.max(word.length, 1))), expected, line);
      checked++;
    });
  }
  assert.ok(checked > 100, `only ${checked} lines checked`);
});

function statementKeywords() {
  return [...read('compiler/statements.h').matchAll(/\{"([A-Z0-9:=]+)",\s*OperandForm/g)].map((m) => m[1]);
}

test('every name of the compiler tables', () => {
  const builtins = [...read('compiler/builtin_symbols.h').matchAll(/\{"([A-Z0-9_]+)", 0x/g)].map((m) => m[1]);
  const conditions = [...read('compiler/conditions.h').matchAll(/\{"([A-Z0-9]+)", "[A-Za-z]*"\}/g)].map(
    (m) => m[1],
  );
  const keywords = statementKeywords().filter((k) => k !== ':=');
  assert.strictEqual(builtins.length, 235);
  assert.strictEqual(conditions.length, 28);
  assert.strictEqual(keywords.length, 24);
  const cases = [
    ...builtins.map((n) => [`SETVAR(${n.toLowerCase()},1)`, n.toLowerCase(), 'support.variable.builtin.zef']),
    ...conditions.map((n) => [`IF ${n}(1)`, n, 'support.function.condition.zef']),
    ...keywords.map((n) => [`${n} X`, n, n === 'EQU' ? 'keyword.other.equ.zef' : 'keyword.control.zef']),
  ];
  const lines = tokenise(grammar, cases.map((c) => c[0]).join('\n'));
  cases.forEach(([line, word, scope], i) => {
    const at = line.indexOf(word, line.startsWith('SETVAR') || line.startsWith('IF') ? 3 : 0);
    const tokens = lines[i];
    let start = 0;
    let found = 'none';
    for (const token of tokens) {
      if (at < start + token.text.length) {
        found = token.scopes[token.scopes.length - 1];
        break;
      }
      start += token.text.length;
    }
    assert.strictEqual(found, scope, line);
  });
  // Not a name: a longer word, a name inside a text.
  const other = tokenise(grammar, 'SETVAR(ALTMSLX,1)\nPRINT "ALTMSL"');
  assert.notStrictEqual(scopeOf(other, 1, 'ALTMSLX'), 'support.variable.builtin.zef');
  assert.strictEqual(scopeOf(other, 2, 'ALTMSL'), 'string.quoted.double.zef');
});
