#!/bin/sh
# neovim as a script author uses it: editors/vim and editors/neovim on the
# runtimepath, a broken script opened headless; what the language server
# gave it (diagnostics, hover, definition) must be what the script holds.
#   neovim_test.sh SOURCE_DIR ZEFCHECK WORK_DIR
set -eu
src=$1
export ZEFCHECK_BINARY=$2
work=$3
rm -rf "$work" && mkdir -p "$work"
export ZEF_TEST_SCRIPT="$work/broken.zef"
export ZEF_TEST_OUT="$work/got.txt"
printf 'EQU SPEED 120\n\tGOSUB BRIEF\n\tSETVAR(SPEEDD,5)\n\tEOF\nBRIEF:\n\tSETVAR(ALTMSL,1000)\n\tWAIT 25\n\tRETURN\n' \
  >"$ZEF_TEST_SCRIPT"
cat >"$work/expected.txt" <<'TXT'
filetype zef
3:9: error: Unknown Variable 'SPEEDD' (did you mean 'SPEED'?)
7:7: warning: operands without parentheses are read from the second character ('25' is read as '5')
hover: **BRIEF:** label, defined on line 5; used 1 time | File offset: known once ZEF compiles the script
definition: line 5, character 0
hover: **ALTMSL**: the simulator's built-in variable 3, value 0x0280 (640)
TXT
HOME="$work" XDG_CONFIG_HOME="$work" XDG_DATA_HOME="$work" XDG_STATE_HOME="$work" \
  timeout 120 nvim --headless -u NONE -i NONE -n \
  --cmd "set rtp^=$src/editors/vim,$src/editors/neovim" \
  --cmd "filetype plugin on" --cmd "syntax on" \
  -c "luafile $src/tests/editors/neovim_test.lua" </dev/null >"$work/nvim.log" 2>&1 || true
if [ ! -f "$ZEF_TEST_OUT" ]; then
  echo "neovim wrote nothing:"
  cat "$work/nvim.log"
  exit 1
fi
diff -u "$work/expected.txt" "$ZEF_TEST_OUT"
echo "neovim: diagnostics, hover and definition from ZEFCHECK --lsp as expected"
