" ZEF scenario scripts.
autocmd BufRead,BufNewFile *.zef,*.ZEF setfiletype zef
