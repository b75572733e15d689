#!/usr/bin/env bash
# The Windows programs against the Linux ones: on the same inputs they must
# write the same scenario and voice files, byte for byte, print the same
# console text (the Windows console turns each line feed into CR LF) and end
# with the same status. Also runs the Windows programs on file names outside
# any single-byte code page.
#
#   same_bytes.sh SOURCE_DIR LINUX_BUILD_DIR WINDOWS_BUILD_DIR EMULATOR...
#
# Exits 77 (skipped) when the Linux build is missing.
set -uo pipefail
source_dir=$1 linux=$2 windows=$3
shift 3
emulator=("$@")

for program in compiler/ZEF zeflist/ZEFLIST voice/ENPAKT voice/DEPAKT bench/make_tone; do
  if [ ! -x "$linux/$program" ]; then
    echo "no Linux build in $linux (build the test preset first): skipped"
    exit 77
  fi
done

work=$(mktemp -d)
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
failures=0

fail() {
  echo "DIFFERENT: $*"
  failures=$((failures + 1))
}

# run NAME DIR PROGRAM ARGS...: runs both builds' PROGRAM in DIR/linux and
# DIR/windows (each holding the same inputs); compares console and status.
run_both() {
  local name=$1 dir=$2 program=$3
  shift 3
  (cd "$dir/linux" && "$linux/$program" "$@" >"../$name.linux.out"; echo $? >"../$name.linux.status")
  # Through a pipe: Wine gives no file identity for a standard output that is
  # a file of the Unix shell's, and the programs refuse an existing output
  # when they cannot tell it from their console.
  (cd "$dir/windows" && "${emulator[@]}" "$windows/$program.exe" "$@" | cat >"../$name.windows.raw"
   echo "${PIPESTATUS[0]}" >"../$name.windows.status")
  # Undo the console's text mode: each CR LF it wrote was one line feed.
  sed 's/\r$//' "$dir/$name.windows.raw" >"$dir/$name.windows.out"
  if ! cmp -s "$dir/$name.linux.out" "$dir/$name.windows.out"; then
    fail "$name: console"
    diff "$dir/$name.linux.out" "$dir/$name.windows.out" | tail -3
  fi
  cmp -s "$dir/$name.linux.status" "$dir/$name.windows.status" || fail "$name: exit status"
}

# compare_file NAME DIR FILE: the file each build wrote.
compare_file() {
  local name=$1 dir=$2 file=$3
  if [ -e "$dir/linux/$file" ] || [ -e "$dir/windows/$file" ]; then
    cmp -s "$dir/linux/$file" "$dir/windows/$file" || fail "$name: $file"
  fi
}

new_case() {
  rm -rf "$work/case"
  mkdir -p "$work/case/linux" "$work/case/windows"
  echo "$work/case"
}

# Scenario scripts: the bundled ones, each also with CR LF line ends, tabs and
# a Ctrl-Z at the end, and a script that fails part way.
scripts=("$source_dir"/examples/*.zef "$source_dir"/tests/zeflist/fixtures/*.zef)
count=0
for script in "${scripts[@]}"; do
  base=$(basename "$script" .zef)
  for form in lf crlf; do
    dir=$(new_case)
    for side in linux windows; do
      if [ $form = lf ]; then
        cp "$script" "$dir/$side/s.zef"
      else
        sed 's/^/\t/; s/$/\r/' "$script" >"$dir/$side/s.zef"
        printf '\x1aEOF\n' >>"$dir/$side/s.zef"
      fi
    done
    run_both "$base-$form-zef" "$dir" compiler/ZEF s.zef s.scn
    compare_file "$base-$form" "$dir" s.scn
    run_both "$base-$form-zeflist" "$dir" zeflist/ZEFLIST s.scn
    count=$((count + 2))
  done
done
dir=$(new_case)
for side in linux windows; do printf 'START:\nPRINT "A"\nGOTO NOWHERE\nBOGUS\n' >"$dir/$side/bad.zef"; done
run_both failing-zef "$dir" compiler/ZEF bad.zef bad.scn
compare_file failing "$dir" bad.scn
count=$((count + 1))

# Voice files: test signals of several lengths through both tools, and the
# test signals themselves.
for signal in tone speech noise codes; do
  for samples in 1 2 3 1001 40000; do
    dir=$(new_case)
    name=$signal-$samples
    run_both "$name-make_tone" "$dir" bench/make_tone --signal $signal --samples $samples --rate 8000 in.voc
    compare_file "$name-make_tone" "$dir" in.voc
    if [ $signal = codes ]; then
      run_both "$name-depakt" "$dir" voice/DEPAKT in.voc out.voc
      compare_file "$name-depakt" "$dir" out.voc
      count=$((count + 2))
      continue
    fi
    run_both "$name-enpakt" "$dir" voice/ENPAKT in.voc packed.voc
    compare_file "$name-enpakt" "$dir" packed.voc
    run_both "$name-enpakt-open-loop" "$dir" voice/ENPAKT --open-loop in.voc open.voc
    compare_file "$name-enpakt-open-loop" "$dir" open.voc
    run_both "$name-depakt" "$dir" voice/DEPAKT packed.voc out.voc
    compare_file "$name-depakt" "$dir" out.voc
    count=$((count + 4))
  done
done

# The other forms ENPAKT takes, as sox writes them (where sox is installed):
# stereo and 16-bit .VOC files and WAV files, coded the same on both systems
# (mix-down, full-precision coding, rounding), and DEPAKT's WAV output. A rate
# that needs resampling is refused on Windows, which has no libsoxr: both
# builds must print what they do, each its own.
if command -v sox >/dev/null; then
  forms=("st8.voc -c 2 -b 8 -e unsigned" "m16.voc -c 1 -b 16" "st16.voc -c 2 -b 16"
         "m16.wav -c 1 -b 16" "st24.wav -c 2 -b 24" "f32.wav -c 1 -e floating-point -b 32")
  for form in "${forms[@]}"; do
    read -r file options <<<"$form"
    dir=$(new_case)
    # shellcheck disable=SC2086
    sox -n -r 8000 $options "$dir/linux/$file" synth 0.5 sine 440 vol 0.5 2>/dev/null
    cp "$dir/linux/$file" "$dir/windows/$file"
    run_both "sox-$file-enpakt" "$dir" voice/ENPAKT "$file" packed.voc
    compare_file "sox-$file-enpakt" "$dir" packed.voc
    run_both "sox-$file-depakt" "$dir" voice/DEPAKT --16 packed.voc out.wav
    compare_file "sox-$file-depakt" "$dir" out.wav
    count=$((count + 2))
  done
fi

# Outputs that exist already are replaced, bare names and paths alike, and no
# temporary file stays behind.
dir=$(new_case)
for side in linux windows; do
  cp "$source_dir/examples/tour.zef" "$dir/$side/tour.zef"
  mkdir "$dir/$side/sub"
  echo old >"$dir/$side/tour.scn"
  echo old >"$dir/$side/sub/tour.scn"
done
run_both replace-bare "$dir" compiler/ZEF tour.zef tour.scn
compare_file replace-bare "$dir" tour.scn
run_both replace-path "$dir" compiler/ZEF tour.zef sub/tour.scn
compare_file replace-path "$dir" sub/tour.scn
run_both replace-voice "$dir" bench/make_tone --samples 1000 tour.scn
compare_file replace-voice "$dir" tour.scn
leftovers=$(find "$dir/windows" -name '*.tmp')
[ -z "$leftovers" ] || fail "temporary files left: $leftovers"
count=$((count + 3))

# File names in UTF-8 that no single-byte code page holds: the Windows
# programs open and write them, with the Linux program's bytes.
dir=$(new_case)
name='Flugübung_飛行'
cp "$source_dir/examples/tour.zef" "$dir/linux/$name.zef"
cp "$source_dir/examples/tour.zef" "$dir/windows/$name.zef"
run_both unicode-zef "$dir" compiler/ZEF "$name.zef" "$name.scn"
[ -s "$dir/windows/$name.scn" ] || fail "unicode: $name.scn not written"
compare_file unicode "$dir" "$name.scn"
run_both unicode-make_tone "$dir" bench/make_tone --samples 100 "Tön_音.voc"
run_both unicode-enpakt "$dir" voice/ENPAKT "Tön_音.voc" "Gepackt_音.voc"
[ -s "$dir/windows/Gepackt_音.voc" ] || fail "unicode: Gepackt_音.voc not written"
compare_file unicode "$dir" "Gepackt_音.voc"
count=$((count + 3))

echo "$count runs of each build compared, $failures differences"
[ $failures -eq 0 ]
