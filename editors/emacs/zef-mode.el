;;; zef-mode.el --- ZEF scenario scripts -*- lexical-binding: t -*-

;;; Commentary:
;; A small major mode for .zef scripts: comments, keywords, conditions,
;; labels, numbers and texts; `M-x compile' runs ZEFCHECK on the script, and
;; eglot starts `ZEFCHECK --lsp' as the language server.
;;
;;   (add-to-list 'load-path "/path/to/editors/emacs")
;;   (require 'zef-mode)
;;   (add-hook 'zef-mode-hook #'eglot-ensure)   ; optional: the language server
;;
;; ZEFCHECK counts a column as one character of the line, a tab as one;
;; Emacs's compilation mode counts screen columns unless told otherwise, and
;; would put the cursor too far right on a line indented with tabs.

;;; Code:

(require 'compile)

(defconst zef-mode--statements
  '("EOF" "IF" "GOTO" "PLAY" "PRINT" "SETPOSITION" "WAIT" "ONCRASH" "GOSUB" "RETURN"
    "SETVAR" "ADDVAR" "SETBITMASK" "PRINTVAR" "MOVEVAR" "RESET" "VIEW" "ONSTALL"
    "RETURN2" "NOMENU" "MENU" "EQU" "ENDIF" "KEY"))

(defconst zef-mode--conditions
  '("KEY" "BUBBLE" "ALTITUDE" "DME" "COM" "NAV1" "NAV2" "PITCH" "BANK" "HEADING"
    "AIRSPEED" "GROUNDSPEED" "FLAPS" "POWER" "CLIMBRATE" "GEARUP" "GEARDOWN"
    "JETENGINE" "PROPENGINE" "VARTEST" "VARMASK" "RADIAL" "GSLOPE" "COURSE"
    "CYLINDER" "XPNDR" "ADF" "ALTAGL"))

(defconst zef-mode--font-lock
  `(("^[ \t]*;.*$" . font-lock-comment-face)
    ("^[ \t]*\\([^ \t;:(\"]+\\):\\($\\|[^=]\\)" 1 font-lock-function-name-face)
    (,(concat "^[ \t]*\\(IF\\)[ \t]+\\(" (regexp-opt zef-mode--conditions) "\\)[ \t]*(")
     (1 font-lock-keyword-face) (2 font-lock-builtin-face))
    (,(concat "^[ \t]*\\(" (regexp-opt zef-mode--statements) "\\)\\_>")
     1 font-lock-keyword-face)
    ("^[ \t]*\\(?:GOTO\\|GOSUB\\|ONCRASH\\|ONSTALL\\)[ \t]+\\([^ \t]+\\)"
     1 font-lock-function-name-face)
    ("^[ \t]*EQU[ \t]+\\([^ \t]+\\)" 1 font-lock-constant-face)
    ("\\_<-?[0-9]+\\(?:\\.[0-9]*\\)?\\_>" . font-lock-constant-face))
  "What ZEF scripts show: matched without regard to case, as ZEF reads them.")

(defvar zef-mode-syntax-table
  (let ((table (make-syntax-table)))
    (modify-syntax-entry ?\" "\"" table)
    (modify-syntax-entry ?_ "_" table)
    (modify-syntax-entry ?\; "." table)
    table))

;;;###autoload
(define-derived-mode zef-mode prog-mode "ZEF"
  "Major mode for ZEF scenario scripts."
  (setq-local comment-start "; ")
  (setq-local comment-start-skip ";+[ \t]*")
  (setq-local font-lock-defaults '(zef-mode--font-lock nil t))
  (setq-local compile-command
              (concat "ZEFCHECK " (shell-quote-argument (or buffer-file-name "script.zef"))))
  ;; ZEFCHECK's columns count a tab as one: compilation mode reads them so
  ;; when it moves to the place in this buffer.
  (setq-local compilation-error-screen-columns nil))

;;;###autoload
(add-to-list 'auto-mode-alist '("\\.[Zz][Ee][Ff]\\'" . zef-mode))

(defvar eglot-server-programs)
(with-eval-after-load 'eglot
  (add-to-list 'eglot-server-programs '(zef-mode "ZEFCHECK" "--lsp")))

(provide 'zef-mode)
;;; zef-mode.el ends here
