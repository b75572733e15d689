// Labels and EQU names across the script: where each is defined, where it
// is used, renaming it everywhere, and the outline.
#include <algorithm>

#include "compiler/builtin_symbols.h"
#include "compiler/conditions.h"
#include "compiler/statements.h"
#include "compiler/upper_case.h"
#include "zefcheck/lsp/features.h"

namespace zefcheck::lsp {

namespace {

// Labels and EQU names are the script's own; everything else is ZEF's.
bool is_own(const NameUse& use) {
  return use.kind == NameKind::kLabel || use.kind == NameKind::kEqu;
}

json location(const std::string& uri, const Document& document, const NameUse& use) {
  return json{{"uri", uri}, {"range", to_json(document.range(use))}};
}

// Gives null both for no name and for one of ZEF's own, so definition and references answer null
// where a rename is refused.
const NameUse* own_name_at(const Document& document, const json& params) {
  const NameUse* use = document.name_at(position_from(params.at("position")));
  return use != nullptr && is_own(*use) ? use : nullptr;
}

template <typename Visit>
void for_each_use_of(const Document& document, const NameUse& name, Visit visit) {
  for (const NameUse& use : document.names()) {
    // Kind and name must both match: a label LOOP and an EQU LOOP are separate names, and renaming
    // one leaves the other alone. The visits follow the order of the script's lines.
    if (use.kind == name.kind && use.name == name.name) visit(use);
  }
}

// A name ZEF reads back as the same one: letters, digits and underscores
// (upper case once read), not a keyword, a built-in or a letter variable,
// which would take the name's place.
std::string checked_new_name(const Document& document, const NameUse& use, std::string name) {
  if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               c == '_';
      })) {
    throw RequestRefused("a label or EQU name is letters, digits and underscores");
  }
  // Names are compared exactly and stored in upper case, so the new name must be raised before the
  // checks below; otherwise `loop` would slip past an existing LOOP.
  name = zef::upper_case(name);
  if (use.kind == NameKind::kEqu) {
    // `x` has become `X` by now and is refused for an EQU, since a single letter is a variable.
    // `X1` passes unless the symbol table or another EQU has it. Labels skip this test.
    bool builtin = name.size() == 1 && name[0] >= 'A' && name[0] <= 'Z';
    for (const zef::BuiltinSymbol& symbol : zef::kBuiltinSymbols) builtin |= symbol.name == name;
    if (builtin) throw RequestRefused("'" + name + "' is a built-in variable");
    if (document.equate(name) != nullptr) throw RequestRefused("'" + name + "' is already an EQU");
  } else {
    for (const NameUse& other : document.names()) {
      // Only a defining line blocks the new name; a label that is merely used somewhere does not.
      if (other.kind == NameKind::kLabel && other.definition && other.name == name) {
        throw RequestRefused("'" + name + "' is already a label");
      }
    }
  }
  return name;
}

}  // namespace

json definition(const Document& document, const std::string& uri, const json& params) {
  const NameUse* name = own_name_at(document, params);
  if (name == nullptr) return nullptr;
  json found = json::array();
  for_each_use_of(document, *name, [&](const NameUse& use) {
    // An EQU counts only the first time; a label defined twice shows both.
    if (use.definition && (name->kind == NameKind::kLabel || found.empty())) {
      found.push_back(location(uri, document, use));
    }
  });
  // A label that is used but defined on no line gives null rather than an empty list.
  return found.empty() ? json(nullptr) : found;
}

json references(const Document& document, const std::string& uri, const json& params) {
  const NameUse* name = own_name_at(document, params);
  if (name == nullptr) return nullptr;
  // A request that leaves the flag out gets the definitions too.
  bool declarations = params.value("/context/includeDeclaration"_json_pointer, true);
  json found = json::array();
  for_each_use_of(document, *name, [&](const NameUse& use) {
    if (declarations || !use.definition) found.push_back(location(uri, document, use));
  });
  // The list may be empty, for example for a label never used when definitions are left out; null
  // is kept for a place without a name of the script's own.
  return found;
}

// Runs the same tests as `rename` does before it looks at the new name, so the editor learns of a
// refusal before the user types anything. The two must stay in step.
json prepare_rename(const Document& document, const json& params) {
  const NameUse* use = document.name_at(position_from(params.at("position")));
  if (use == nullptr) return nullptr;
  if (!is_own(*use))
    throw RequestRefused("'" + use->name + "' is ZEF's own name: it cannot be renamed");
  // The placeholder is the stored upper-case name, which may differ in case from the text in the
  // range.
  return json{{"range", to_json(document.range(*use))}, {"placeholder", use->name}};
}

json rename(const Document& document, const std::string& uri, const json& params) {
  const NameUse* use = document.name_at(position_from(params.at("position")));
  if (use == nullptr) return nullptr;
  if (!is_own(*use))
    throw RequestRefused("'" + use->name + "' is ZEF's own name: it cannot be renamed");
  // The check throws before any edit is built, so a refused name changes nothing.
  std::string name = checked_new_name(document, *use, params.at("newName").get<std::string>());
  json edits = json::array();
  for_each_use_of(document, *use, [&](const NameUse& other) {
    // Definitions and uses alike are replaced. Each range refers to the text as it stands now, so
    // an edit needs no shift for those before it on the same line.
    edits.push_back(json{{"range", to_json(document.range(other))}, {"newText", name}});
  });
  // The edits are only returned; the Document changes when the editor sends the new text back.
  return json{{"changes", {{uri, edits}}}};
}

// Lists every definition in line order, so a name defined twice appears twice.
json document_symbols(const Document& document) {
  constexpr int kFunction = 12;  // the protocol's SymbolKind values
  constexpr int kConstant = 14;
  json symbols = json::array();
  for (const NameUse& use : document.names()) {
    if (!use.definition) continue;
    // The range spans the line without its line end. The protocol wants selectionRange to lie
    // inside range, and the name is always part of its own line.
    Range line{
        document.position(use.line, 0),
        document.position(use.line, static_cast<std::uint32_t>(document.line(use.line).size()))};
    symbols.push_back(json{{"name", use.name},
                           {"detail", use.kind == NameKind::kLabel ? "label" : "EQU"},
                           {"kind", use.kind == NameKind::kLabel ? kFunction : kConstant},
                           {"range", to_json(line)},
                           {"selectionRange", to_json(document.range(use))}});
  }
  return symbols;
}

}  // namespace zefcheck::lsp
