-- With the nvim-lspconfig plugin: ZEFCHECK as one more server it knows.
-- (editors/vim on the runtimepath gives the zef filetype.)
local configs = require('lspconfig.configs')
if not configs.zefcheck then
  configs.zefcheck = {
    default_config = {
      cmd = { 'ZEFCHECK', '--lsp' },
      filetypes = { 'zef' },
      root_dir = require('lspconfig.util').root_pattern('.git'),
      single_file_support = true,
      settings = { zefcheck = { warnings = {} } },  -- e.g. { '-Wno-unused-label', '-Werror' }
    },
  }
end
require('lspconfig').zefcheck.setup({})
