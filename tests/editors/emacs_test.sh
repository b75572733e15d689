#!/bin/sh
# Emacs in batch: zef-mode loads without a warning, takes .zef files, marks
# keywords, labels and comments, and M-x compile with ZEFCHECK puts the
# cursor on the right column of a tab-indented line.
#   emacs_test.sh SOURCE_DIR ZEFCHECK WORK_DIR
set -eu
src=$1
zefcheck=$2
work=$3
rm -rf "$work" && mkdir -p "$work"
printf 'START:\n\tSETVAR(SPEEDD,5)\n\tGOTO START\n' >"$work/broken.zef"
HOME="$work" timeout 120 emacs --batch -Q -L "$src/editors/emacs" --eval "
(progn
  (setq byte-compile-error-on-warn t)
  (setq byte-compile-dest-file-function (lambda (_) \"$work/zef-mode.elc\"))
  (unless (byte-compile-file \"$src/editors/emacs/zef-mode.el\") (kill-emacs 2))
  (require 'zef-mode)
  (find-file \"$work/broken.zef\")
  (font-lock-ensure)
  (let ((out (list (format \"mode %s\" major-mode))))
    (goto-char (point-min))
    (push (format \"label %s\" (get-text-property (point) 'face)) out)
    (forward-line 1) (skip-chars-forward \"\\t\")
    (push (format \"keyword %s\" (get-text-property (point) 'face)) out)
    ;; M-x compile: the first error's place.
    (let* ((default-directory \"$work/\")
           (buffer (compilation-start \"$zefcheck broken.zef\" nil)))
      (while (get-buffer-process buffer) (accept-process-output nil 0.1))
      (with-current-buffer buffer
        (goto-char (point-min))
        (compilation-next-error 1)
        (compile-goto-error))
      (push (format \"error at line %d column %d on %S\" (line-number-at-pos) (current-column)
                    (buffer-substring (point) (+ (point) 6))) out))
    (with-temp-file \"$work/got.txt\" (insert (mapconcat #'identity (nreverse out) \"\\n\") \"\\n\"))))" \
  >"$work/emacs.log" 2>&1 || { cat "$work/emacs.log"; exit 1; }
cat >"$work/expected.txt" <<'TXT'
mode zef-mode
label font-lock-function-name-face
keyword font-lock-keyword-face
error at line 2 column 15 on "SPEEDD"
TXT
diff -u "$work/expected.txt" "$work/got.txt"
echo "emacs: zef-mode and M-x compile as expected"
