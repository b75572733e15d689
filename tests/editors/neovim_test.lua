-- Run by neovim_test.sh in a headless neovim: opens the broken script,
-- waits for the server's diagnostics, asks for hover and definition, and
-- writes what it got to the file the test compares.
local out_path = os.getenv('ZEF_TEST_OUT')
local script = os.getenv('ZEF_TEST_SCRIPT')
local lines = {}
local function say(text)
  table.insert(lines, (text:gsub('\n\n', ' | ')))
end

require('zefcheck').setup({ cmd = { os.getenv('ZEFCHECK_BINARY'), '--lsp' } })
vim.cmd('edit ' .. vim.fn.fnameescape(script))
say('filetype ' .. vim.bo.filetype)

local got = vim.wait(30000, function()
  return #vim.diagnostic.get(0) > 0
end, 50)
if not got then
  say('no diagnostics')
end
local found = vim.diagnostic.get(0)
table.sort(found, function(a, b)
  return a.lnum < b.lnum or (a.lnum == b.lnum and a.col < b.col)
end)
for _, d in ipairs(found) do
  local severity = d.severity == vim.diagnostic.severity.ERROR and 'error' or 'warning'
  say(string.format('%d:%d: %s: %s', d.lnum + 1, d.col + 1, severity, d.message))
end

local function ask(method, line, character)
  local params = {
    textDocument = vim.lsp.util.make_text_document_params(),
    position = { line = line, character = character },
  }
  local answers = vim.lsp.buf_request_sync(0, method, params, 10000) or {}
  for _, answer in pairs(answers) do
    if answer.result then
      return answer.result
    end
  end
  return nil
end

-- GOSUB BRIEF: hover and definition on BRIEF (line 2, after a tab).
local hover = ask('textDocument/hover', 1, 8)
say('hover: ' .. (hover and hover.contents.value or 'nothing'))
local definition = ask('textDocument/definition', 1, 8)
if definition and definition[1] then
  local start = definition[1].range.start
  say(string.format('definition: line %d, character %d', start.line + 1, start.character))
else
  say('definition: nothing')
end
-- SETVAR(ALTMSL,...): a built-in variable.
hover = ask('textDocument/hover', 5, 10)
say('hover: ' .. (hover and hover.contents.value or 'nothing'))

vim.fn.writefile(lines, out_path)
vim.cmd('qa!')
