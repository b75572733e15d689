// How the extension starts the language server and what it tells it: kept
// apart from the VS Code API, so the tests start the server exactly so.
'use strict';

// `settings` holds zefcheck.path and zefcheck.warnings.
function serverCommand(settings) {
  return {
    command: settings.path || 'ZEFCHECK',
    args: ['--lsp'],
  };
}

// What the server reads as its settings: the warning switches.
function serverSettings(settings) {
  return { zefcheck: { warnings: Array.isArray(settings.warnings) ? settings.warnings : [] } };
}

module.exports = { serverCommand, serverSettings };
