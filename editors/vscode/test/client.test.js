// The extension's client start-up against the real server: ZEFCHECK --lsp
// started as the extension starts it (lib/server.js), spoken to with
// vscode-jsonrpc, the library under vscode-languageclient. ZEFCHECK_BINARY
// names the program.
'use strict';

const test = require('node:test');
const assert = require('node:assert');
const { spawn } = require('child_process');
const rpc = require('vscode-jsonrpc/node');
const { serverCommand, serverSettings } = require('../lib/server');

const zefcheck = process.env.ZEFCHECK_BINARY;

test('the server starts, publishes, answers and stops', { skip: !zefcheck && 'ZEFCHECK_BINARY is not set' }, async () => {
  const command = serverCommand({ path: zefcheck, warnings: ['-Wno-parentheses'] });
  assert.deepStrictEqual(command.args, ['--lsp']);
  const server = spawn(command.command, command.args, { stdio: ['pipe', 'pipe', 'inherit'] });
  const exited = new Promise((resolve) => server.on('exit', (code) => resolve(code)));
  const connection = rpc.createMessageConnection(
    new rpc.StreamMessageReader(server.stdout),
    new rpc.StreamMessageWriter(server.stdin),
  );
  const published = [];
  let wake = () => {};
  connection.onNotification('textDocument/publishDiagnostics', (params) => {
    published.push(params);
    wake();
  });
  connection.listen();

  const init = await connection.sendRequest('initialize', {
    processId: process.pid,
    rootUri: null,
    capabilities: {},
    initializationOptions: serverSettings({ warnings: ['-Wno-parentheses'] }),
  });
  assert.strictEqual(init.serverInfo.name, 'ZEFCHECK');
  assert.strictEqual(init.capabilities.textDocumentSync.change, 1);
  connection.sendNotification('initialized', {});

  const uri = 'file:///broken.zef';
  const arrived = new Promise((resolve) => (wake = resolve));
  connection.sendNotification('textDocument/didOpen', {
    textDocument: { uri, languageId: 'zef', version: 1, text: 'EQU SPEED 120\n\tSETVAR(SPEEDD,5)\n\tWAIT 25\n' },
  });
  await arrived;
  const diagnostics = published[0].diagnostics;
  // The parentheses warning is off, as the settings said.
  assert.deepStrictEqual(
    diagnostics.map((d) => [d.range.start.line, d.range.start.character, d.severity, d.message]),
    [[1, 8, 1, "Unknown Variable 'SPEEDD' (did you mean 'SPEED'?)"]],
  );

  const hover = await connection.sendRequest('textDocument/hover', {
    textDocument: { uri },
    position: { line: 0, character: 5 },
  });
  assert.strictEqual(hover.contents.value, '**EQU SPEED** on line 1: value 0x0078 (120)');
  const actions = await connection.sendRequest('textDocument/codeAction', {
    textDocument: { uri },
    range: diagnostics[0].range,
    context: { diagnostics },
  });
  assert.strictEqual(actions[0].title, "Change to 'SPEED'");

  await connection.sendRequest('shutdown');
  connection.sendNotification('exit');
  assert.strictEqual(await exited, 0);
  connection.dispose();
});

// VS Code itself is not here to load extension.js: at least it must parse.
test('extension.js parses', () => {
  const path = require('path');
  const { spawnSync } = require('child_process');
  const file = path.join(__dirname, '..', 'extension.js');
  const check = spawnSync(process.execPath, ['--check', file], { encoding: 'utf8' });
  assert.strictEqual(check.status, 0, check.stderr);
});
