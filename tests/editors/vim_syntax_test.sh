#!/bin/sh
# vim's syntax file for scripts, loaded by `vim -es` as a user's vim loads
# it from editors/vim: on examples/tour.zef and on every script of the
# manual, it loads without an error, and representative tokens get their
# groups; every built-in variable, keyword and condition is known.
#   vim_syntax_test.sh SOURCE_DIR WORK_DIR
set -eu
src=$1
work=$2
rm -rf "$work" && mkdir -p "$work"

# The manual's scripts, one file each.
awk -v dir="$work" '
  /^```zef$/ { n++; file = sprintf("%s/manual%03d.zef", dir, n); inside = 1; next }
  /^```/ { inside = 0; next }
  inside { print > file }
' "$src/docs/language.md"

# A script that uses every built-in variable, every condition and keyword.
grep -o '{"[A-Z0-9_]*", 0x' "$src/compiler/builtin_symbols.h" | sed 's/{"\([A-Z0-9_]*\)".*/\1/' \
  >"$work/builtins.txt"
sed -n 's/^.*{"\([A-Z0-9_]*\)", *OperandForm.*$/\1/p' "$src/compiler/statements.h" |
  grep -v '^$' >"$work/keywords.txt"
grep -o '{"[A-Z0-9]*", *"[A-Za-z]*"}' "$src/compiler/conditions.h" |
  sed 's/{"\([A-Z0-9]*\)".*/\1/' >"$work/conditions.txt"
{
  sed 's/.*/SETVAR(&,1)/' "$work/builtins.txt"
  sed 's/.*/IF &(1)/' "$work/conditions.txt"
  sed 's/.*/&/' "$work/keywords.txt"
} >"$work/every_name.zef"
[ "$(wc -l <"$work/builtins.txt")" -eq 235 ] || { echo "expected 235 built-ins"; exit 1; }
[ "$(wc -l <"$work/conditions.txt")" -eq 28 ] || { echo "expected 28 conditions"; exit 1; }

cat >"$work/probe.vim" <<'VIM'
" Writes, for each probe "line:column", the syntax group there.
function! Probe(file, probes) abort
  execute 'edit ' . fnameescape(a:file)
  let out = ['filetype=' . &filetype . ' syntax=' . get(b:, 'current_syntax', '')]
  for probe in a:probes
    let [l, c] = split(probe, ':')
    call add(out, probe . ' ' . synIDattr(synID(str2nr(l), str2nr(c), 1), 'name'))
  endfor
  return out
endfunction
VIM

# tour.zef: line:column and the group expected there.
cat >"$work/tour.expected" <<'TXT'
filetype=zef syntax=zef
1:1 zefComment
13:1 zefStatement
13:5 zefEquName
13:11 zefNumber
13:33 zefTrailingComment
19:1 zefLabel
21:9 zefStatement
21:17 zefLabelUse
23:21 zefNumber
24:16 zefBuiltin
31:17 zefString
38:12 zefCondition
38:16 zefString
39:16 zefLabelUse
TXT
probes=$(sed -n '2,$s/ .*//p' "$work/tour.expected" | sed "s/.*/'&'/" | paste -sd, -)

# every_name.zef: the first and last of each list.
nb=$(wc -l <"$work/builtins.txt")
nc=$(wc -l <"$work/conditions.txt")
nk=$(wc -l <"$work/keywords.txt")
every_probes=""
expected_every="filetype=zef syntax=zef"
for l in $(seq 1 "$nb"); do
  every_probes="$every_probes,'$l:8'"
  expected_every="$expected_every
$l:8 zefBuiltin"
done
for l in $(seq $((nb + 1)) $((nb + nc))); do
  every_probes="$every_probes,'$l:4'"
  expected_every="$expected_every
$l:4 zefCondition"
done
for l in $(seq $((nb + nc + 1)) $((nb + nc + nk))); do
  word=$(sed -n "${l}p" "$work/every_name.zef")
  [ "$word" = ":=" ] && continue
  every_probes="$every_probes,'$l:1'"
  expected_every="$expected_every
$l:1 zefStatement"
done
every_probes=${every_probes#,}

manual_files=$(ls "$work"/manual*.zef | sed "s/.*/'&'/" | paste -sd, -)
cat >"$work/run.vim" <<VIM
set nocompatible
filetype plugin on
syntax on
source $work/probe.vim
call writefile(Probe('$src/examples/tour.zef', [$probes]), '$work/tour.got')
call writefile(Probe('$work/every_name.zef', [$every_probes]), '$work/every.got')
let errors = []
for f in [$manual_files]
  let v:errmsg = ''
  execute 'edit ' . fnameescape(f)
  if &filetype !=# 'zef' || get(b:, 'current_syntax', '') !=# 'zef' || v:errmsg !=# ''
    call add(errors, f . ': ' . &filetype . ' ' . v:errmsg)
  endif
endfor
call add(errors, 'manual scripts: ' . len([$manual_files]))
call writefile(errors, '$work/manual.got')
qa!
VIM
vim -es -N -u NONE -i NONE --cmd "set rtp^=$src/editors/vim" -S "$work/run.vim" </dev/null || true

status=0
diff -u "$work/tour.expected" "$work/tour.got" || status=1
printf '%s\n' "$expected_every" | diff -u - "$work/every.got" || status=1
manual=$(cat "$work/manual.got")
count=$(ls "$work"/manual*.zef | wc -l)
if [ "$manual" != "manual scripts: $count" ] || [ "$count" -lt 20 ]; then
  echo "the manual's scripts: $manual"
  status=1
fi
[ $status -eq 0 ] && echo "vim syntax: tour.zef, $count manual scripts, every name: as expected"
exit $status
