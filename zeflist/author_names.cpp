/*
 * Compiles the script in memory and, only when that succeeds and gives exactly the scenario's
 * bytes, turns the compiler's tables of names around so that a label is found by its offset and an
 * equate by its value. Otherwise the result holds just the reason in `refusal`.
 */
#include "zeflist/author_names.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "zeflist/quiet_compile.h"

namespace zeflist {

namespace {

// "IFLBL" and digits: a label ZEF makes for an IF block.
bool is_if_block_label(std::string_view name) {
  constexpr std::string_view kPrefix = "IFLBL";
  // The bare prefix needs its own test, since all_of is true for no characters.
  if (!name.starts_with(kPrefix) || name.size() == kPrefix.size()) return false;
  return std::all_of(name.begin() + kPrefix.size(), name.end(),
                     [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; });
}

}  // namespace

AuthorNamesResult read_author_names(zef::ByteSource& script,
                                    std::span<const std::uint8_t> scenario) {
  zef::MemoryScenarioFile compiled;
  zef::ScriptNames names;
  zef::CompileResult result = compile_quietly(script, compiled, &names);
  AuthorNamesResult author;
  if (result.status != 0) {
    author.refusal = "the script does not compile (" + result.message + ")";
    return author;
  }
  if (!std::ranges::equal(compiled.bytes(), scenario)) {
    author.refusal = "the script does not compile to this file";
    return author;
  }
  for (const auto& [name, offset] : names.labels) {
    // emplace leaves an existing entry alone, so the first label at an offset stays.
    if (!is_if_block_label(name)) author.names.labels.emplace(offset, name);
  }
  for (const auto& [name, value] : names.equates) author.names.values.emplace(value, name);
  for (auto& [text, offset] : names.comments) {
    if (offset < scenario.size()) author.names.comments.emplace(offset, std::move(text));
  }
  return author;
}

}  // namespace zeflist
