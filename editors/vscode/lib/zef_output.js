// ZEF's console output as problems: ZEF echoes each line of the script as it
// reads it and stops at the first error with one message, without a line
// number. The failing line is the last one echoed, except for the messages
// that come after the whole script has been read (an unknown label), which
// concern no line of their own.
'use strict';

const SUCCESS = /^Compilation Successful/;
const AFTER_THE_SCRIPT = /^Unknown label : /;

// Returns [] after a success, else one problem: { line (from 1, 0 for none),
// message }. `output` is what ZEF printed, `exitStatus` its exit status.
function zefProblems(output, exitStatus) {
  if (exitStatus === 0) return [];
  const lines = output.replace(/\r\n/g, '\n').split('\n');
  if (lines.length > 0 && lines[lines.length - 1] === '') lines.pop();
  if (lines.length === 0) return [{ line: 0, message: 'ZEF failed without a message' }];
  const message = lines[lines.length - 1];
  if (SUCCESS.test(message)) return [];
  const echoed = lines.length - 1;
  const line = AFTER_THE_SCRIPT.test(message) || echoed === 0 ? 0 : echoed;
  return [{ line, message }];
}

// A problem in the form of the "$zef" problem matcher (gcc's form).
function formatProblem(file, problem) {
  return `${file}:${Math.max(problem.line, 1)}:1: error: ${problem.message}`;
}

module.exports = { zefProblems, formatProblem };
