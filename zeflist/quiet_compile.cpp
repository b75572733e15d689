/*
 * Hands compile_source a console stream that drops its output, leaving the caller the result,
 * compiled bytes and names.
 */
#include "zeflist/quiet_compile.h"

#include <ostream>
#include <streambuf>

namespace zeflist {

zef::CompileResult compile_quietly(zef::ByteSource& script, zef::MemoryScenarioFile& compiled,
                                   zef::ScriptNames* names) {
  struct Discard : std::streambuf {
    // The default overflow returns end-of-file, which would set the stream's badbit.
    int overflow(int c) override { return c; }
    std::streamsize xsputn(const char*, std::streamsize count) override { return count; }
  } discard;
  std::ostream no_console(&discard);
  return zef::compile_source(script, compiled, no_console, names);
}

}  // namespace zeflist
