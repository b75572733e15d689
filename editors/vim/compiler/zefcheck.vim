" :make checks the current script with ZEFCHECK and fills the quickfix
" list with its findings (gcc's form; the source lines shown under each
" are left out).
if exists("current_compiler")
  finish
endif
let current_compiler = "zefcheck"

CompilerSet makeprg=ZEFCHECK\ %
CompilerSet errorformat=%f:%l:%c:\ %t%*[^:]:\ %m,%-G%.%#
