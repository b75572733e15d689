// Linked into the Windows programs that take many files (ZEFCHECK): the
// MinGW-w64 start-up code expands wildcards in the arguments, as a POSIX
// shell does and as cmd.exe does not, so `ZEFCHECK *.zef` checks every
// script. A pattern that matches nothing stays as it was typed.
int _dowildcard = -1;
