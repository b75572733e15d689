// The VS Code extension: starts `ZEFCHECK --lsp` for .zef scripts (the path
// and the warning switches from the settings) and provides the task
// "ZEF: compile", whose problems show ZEF's own error where ZEF stopped.
'use strict';

const vscode = require('vscode');
const { spawn } = require('child_process');
const path = require('path');
const { LanguageClient } = require('vscode-languageclient/node');
const { serverCommand, serverSettings } = require('./lib/server');
const { zefProblems, formatProblem } = require('./lib/zef_output');

let client;

function settings() {
  const config = vscode.workspace.getConfiguration('zefcheck');
  return { path: config.get('path'), warnings: config.get('warnings') };
}

function startClient(context) {
  const server = serverCommand(settings());
  client = new LanguageClient(
    'zefcheck',
    'ZEFCHECK',
    { run: server, debug: server },
    {
      documentSelector: [{ language: 'zef' }],
      initializationOptions: serverSettings(settings()),
      synchronize: { configurationSection: 'zefcheck' },
    },
  );
  client.start();
  context.subscriptions.push({ dispose: () => client && client.stop() });
  // The server's own settings: sent again whenever they change.
  context.subscriptions.push(
    vscode.workspace.onDidChangeConfiguration((event) => {
      if (event.affectsConfiguration('zefcheck.path')) {
        client.stop().then(() => startClient(context));
      } else if (event.affectsConfiguration('zefcheck.warnings')) {
        client.sendNotification('workspace/didChangeConfiguration', {
          settings: serverSettings(settings()),
        });
      }
    }),
  );
}

// Runs ZEF and writes its echo, then its error in gcc's form for "$zef".
function zefExecution(script, output) {
  return new vscode.CustomExecution(async () => {
    const written = new vscode.EventEmitter();
    const closed = new vscode.EventEmitter();
    return {
      onDidWrite: written.event,
      onDidClose: closed.event,
      close() {},
      open() {
        const zef = vscode.workspace.getConfiguration('zef').get('path') || 'ZEF';
        const run = spawn(zef, [script, output]);
        let text = '';
        run.stdout.on('data', (data) => {
          text += data.toString();
          written.fire(data.toString().replace(/\r?\n/g, '\r\n'));
        });
        run.on('error', (error) => {
          written.fire(`${zef}: ${error.message}\r\n`);
          closed.fire(1);
        });
        run.on('close', (status) => {
          for (const problem of zefProblems(text, status)) {
            written.fire(formatProblem(script, problem) + '\r\n');
          }
          closed.fire(status === 0 ? 0 : 1);
        });
      },
    };
  });
}

function zefTask(definition) {
  const output =
    definition.output ||
    path.join(path.dirname(definition.script), path.parse(definition.script).name + '.scn');
  return new vscode.Task(
    definition,
    vscode.TaskScope.Workspace,
    'compile ' + path.basename(definition.script),
    'ZEF',
    zefExecution(definition.script, output),
    '$zef',
  );
}

function activate(context) {
  startClient(context);
  context.subscriptions.push(
    vscode.tasks.registerTaskProvider('zef', {
      provideTasks() {
        const editor = vscode.window.activeTextEditor;
        if (!editor || editor.document.languageId !== 'zef') return [];
        return [zefTask({ type: 'zef', script: editor.document.uri.fsPath })];
      },
      resolveTask(task) {
        return task.definition.script ? zefTask(task.definition) : undefined;
      },
    }),
  );
}

function deactivate() {
  return client ? client.stop() : undefined;
}

module.exports = { activate, deactivate };
