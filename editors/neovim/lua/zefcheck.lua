-- ZEFCHECK's language server in neovim (0.7 or later), without plugins:
-- every buffer of filetype zef is served by one `ZEFCHECK --lsp`.
--
--   require('zefcheck').setup()                       -- ZEFCHECK on the PATH
--   require('zefcheck').setup({ cmd = { '/opt/bin/ZEFCHECK', '--lsp' },
--                               warnings = { '-Wno-unused-label' } })
--
-- The filetype comes from editors/vim (ftdetect, syntax), which is on the
-- runtimepath with this folder.
local M = {}

function M.setup(options)
  options = options or {}
  local settings = { zefcheck = { warnings = options.warnings or {} } }
  local config = {
    name = 'zefcheck',
    cmd = options.cmd or { 'ZEFCHECK', '--lsp' },
    root_dir = vim.fn.getcwd(),
    init_options = settings,
    settings = settings,
  }
  local client_id = nil
  vim.api.nvim_create_autocmd('FileType', {
    pattern = 'zef',
    callback = function(args)
      if client_id == nil or vim.lsp.get_client_by_id(client_id) == nil then
        client_id = vim.lsp.start_client(config)
      end
      if client_id ~= nil then
        vim.lsp.buf_attach_client(args.buf, client_id)
      end
    end,
  })
end

return M
