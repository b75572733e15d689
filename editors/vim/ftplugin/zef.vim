" ZEF scenario scripts: comments start with a semicolon; :make checks the
" script with ZEFCHECK.
if exists("b:did_ftplugin")
  finish
endif
let b:did_ftplugin = 1

setlocal commentstring=;%s
setlocal comments=:;
compiler zefcheck
let b:undo_ftplugin = "setlocal commentstring< comments< makeprg< errorformat<"
