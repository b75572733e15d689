// Compiling in memory as ZEF does, without its echo: the lister compiles
// every listing back, and the script given with --names, only to compare the
// bytes.
#pragma once

#include "compiler/byte_source.h"
#include "compiler/compiler.h"
#include "compiler/scenario_file.h"

namespace zeflist {

zef::CompileResult compile_quietly(zef::ByteSource& script, zef::MemoryScenarioFile& compiled,
                                   zef::ScriptNames* names = nullptr);

}  // namespace zeflist
