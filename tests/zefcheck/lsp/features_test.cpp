// What the server answers about an open script: hover, definition,
// references, rename, the outline, completion and quick fixes.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/zefcheck/lsp/lsp_client.h"

namespace {

using lsp_test::Client;
using lsp_test::json;

// Unsaved text with a tab and an é before the names, so that places are
// counted in UTF-16 code units throughout.
const std::string kScript =
    "EQU SPEED 120\n"                  // 0
    "\tGOSUB BRIEF\n"                  // 1
    "\tIF GEARUP()\n"                  // 2
    "\t\tSETVAR(SPEED,5) \n"           // 3
    "\tENDIF\n"                        // 4
    "\tPRINT \"\xC3\xA9t\xC3\xA9\"\n"  // 5
    "\tEOF\n"                          // 6
    "Brief:\n"                         // 7
    "\tMOVEVAR(ALTMSL,A)\n"            // 8
    "\tGOTO BRIEF\n";                  // 9

// A range within one line, from 0, its end just past the name: place(7, 0, 5) is the Brief of
// "Brief:" without the colon.
json place(std::uint32_t line, std::uint32_t start, std::uint32_t end) {
  return {{"start", {{"line", line}, {"character", start}}},
          {"end", {{"line", line}, {"character", end}}}};
}

// Turns a null result into "(nothing)", so that a table can expect no hover in the same column as
// a text.
std::string hover_text(Client& client, std::uint32_t line, std::uint32_t character) {
  json result = client.request("textDocument/hover", Client::at(line, character));
  return result.is_null() ? "(nothing)" : result["contents"]["value"].get<std::string>();
}

TEST(Hover, EveryKindOfName) {
  Client client;
  client.open(kScript);
  struct Case {
    std::uint32_t line;
    std::uint32_t character;
    const char* shows;
  };
  const Case cases[] = {
      {1, 3,
       "**GOSUB** (statement type 8)\n\nOperands: label\n\nRecord: 6 bytes: header, the label's "
       "offset"},
      {3, 4,
       "**SETVAR** (statement type 10)\n\nOperands: (variable,number) — letters `VX`\n\nRecord: 8 "
       "bytes"},
      {2, 6, "**IF GEARUP()** (condition 15)"},
      {8, 10, "**ALTMSL**: the simulator's built-in variable 3, value 0x0280 (640)"},
      {8, 16, "**A**: a letter variable, value 0x0410 (1040)"},
      // GOSUB 6 bytes, IF 8, SETVAR 8, PRINT "été" 10, EOF 4: BRIEF is at 36.
      {1, 8, "**BRIEF:** label, defined on line 8; used 2 times\n\nFile offset: 0x0024 (36)"},
      {3, 11, "**EQU SPEED** on line 1: value 0x0078 (120)"},
      {0, 6, "**EQU SPEED** on line 1: value 0x0078 (120)"},
      {5, 9, "(nothing)"},  // inside the text
      {6, 0, "(nothing)"},  // the tab before EOF
  };
  for (const Case& c : cases) {
    EXPECT_EQ(hover_text(client, c.line, c.character), c.shows) << c.line << ":" << c.character;
  }
  json result = client.request("textDocument/hover", Client::at(8, 10));
  // The range spans the whole name whatever character was asked about: the cursor is at 10, ALTMSL
  // runs from 9 to 15.
  EXPECT_EQ(result["range"], place(8, 9, 15));
}

TEST(Hover, ALabelsOffsetOnlyOnceTheScriptCompiles) {
  Client client;
  // GOTO takes 4 bytes and EQU writes none, so LAST gets offset 4 although no record follows it.
  client.open("GOTO LAST\nEQU X 5\nLAST:\n");  // after the last record: the file's length
  EXPECT_EQ(hover_text(client, 0, 6),
            "**LAST:** label, defined on line 3; used 1 time\n\nFile offset: 0x0004 (4)");
  // NOPE is neither an EQU nor a built-in variable, so the script does not compile and the hover
  // gives a sentence in place of an offset. Opening the same address again replaces the former
  // text, which lets one client serve all three scripts.
  client.open("GOTO LAST\nLAST:\nSETVAR(NOPE,1)\n");
  EXPECT_EQ(hover_text(client, 0, 6),
            "**LAST:** label, defined on line 2; used 1 time\n\nFile offset: known once ZEF "
            "compiles the script");
  // With no definition there is no offset line at all, yet the use is still counted.
  client.open("GOTO NOWHERE\n");
  EXPECT_EQ(hover_text(client, 0, 6), "**NOWHERE:** label, defined on no line; used 1 time");
}

// Only what ZEF looks up is a variable: a name where a number is read (it
// reads as 0), after a blank that ends a name, or in an assignment read
// with its blanks dropped is shown as ZEF reads it.
TEST(Hover, NamesAsTheCompilerReadsThem) {
  Client client;
  client.open("SETVAR(ALTMSL,A)\nSETVAR(B C,1)\nA := B + ALT MSL\nIF GEARUP ()\nENDIF\n");
  // SETVAR's second operand is read as a number, so the A at 14 is not the letter variable, though
  // the same A would be one in MOVEVAR.
  EXPECT_EQ(hover_text(client, 0, 14), "(nothing)");
  EXPECT_EQ(hover_text(client, 1, 9), "(nothing)");
  EXPECT_EQ(hover_text(client, 1, 7), "**B**: a letter variable, value 0x0412 (1042)");
  EXPECT_EQ(hover_text(client, 2, 10),
            "**ALTMSL**: the simulator's built-in variable 3, value 0x0280 (640)");
  json result = client.request("textDocument/hover", Client::at(2, 10));
  // The blank inside ALT MSL belongs to the range: A is at 9 and the last L at 15, so the end is
  // 16, seven units for a name of six letters.
  EXPECT_EQ(result["range"], place(2, 9, 16));
  EXPECT_EQ(hover_text(client, 3, 4), "(nothing)");  // "GEARUP " is no condition
  // An assignment looks its names up as written, and a dropped byte (here a
  // no-break space) after a name is no part of it.
  client.open("EQU \"ab 5\nA := \"ab\nB := \"AB\nC := ALTMSL\xC2\xA0+ B\n");
  // The quote is part of the name, and case counts here: "ab finds the EQU, while "AB on the next
  // line finds nothing.
  EXPECT_EQ(hover_text(client, 1, 6), "**EQU \"ab** on line 1: value 0x0005 (5)");
  EXPECT_EQ(hover_text(client, 2, 6), "(nothing)");
  EXPECT_EQ(client.request("textDocument/hover", Client::at(3, 7))["range"], place(3, 5, 11));
}

TEST(Hover, AConditionWithOperands) {
  Client client;
  // The letters stand one for each operand, V for the variable and F for both numbers. GEARUP(),
  // which has no operands, is shown without any.
  client.open("IF VARTEST(ALTMSL,1,2)\nENDIF\n");
  EXPECT_EQ(hover_text(client, 0, 4),
            "**IF VARTEST(variable,number,number)** (condition 19) — letters `VFF`");
}

TEST(Navigation, DefinitionAndReferences) {
  Client client;
  client.open(kScript);
  // The answer is a list of places even when there is just one. The label is written Brief and
  // used as BRIEF, so the lookup must ignore case.
  json label = client.request("textDocument/definition", Client::at(9, 7));
  ASSERT_EQ(label.size(), 1u);
  EXPECT_EQ(label[0]["range"], place(7, 0, 5));
  EXPECT_EQ(label[0]["uri"], "file:///test.zef");
  json equ = client.request("textDocument/definition", Client::at(3, 10));
  EXPECT_EQ(equ[0]["range"], place(0, 4, 9));
  // A built-in variable is defined nowhere in the script, so the answer is null and not an empty
  // list.
  EXPECT_TRUE(client.request("textDocument/definition", Client::at(8, 10)).is_null());

  json params = Client::at(1, 9);
  params["context"] = {{"includeDeclaration", true}};
  json uses = client.request("textDocument/references", params);
  std::vector<json> ranges;
  for (const json& use : uses) ranges.push_back(use["range"]);
  EXPECT_EQ(ranges, (std::vector<json>{place(1, 7, 12), place(7, 0, 5), place(9, 6, 11)}));
  params["context"]["includeDeclaration"] = false;
  EXPECT_EQ(client.request("textDocument/references", params).size(), 2u);
}

TEST(Navigation, RenameEveryUseAndRefuseZefsOwnNames) {
  Client client;
  client.open(kScript);
  json params = Client::at(3, 10);
  params["newName"] = "velocity";
  // The edits must include the EQU line itself, or the renamed use in SETVAR would name a variable
  // that no longer exists.
  json edits = client.request("textDocument/rename", params)["changes"]["file:///test.zef"];
  ASSERT_EQ(edits.size(), 2u) << edits.dump();
  EXPECT_EQ(edits[0]["range"], place(0, 4, 9));
  EXPECT_EQ(edits[1]["range"], place(3, 9, 14));
  // The new name is put in upper case before it is written, whatever case the client sent.
  EXPECT_EQ(edits[1]["newText"], "VELOCITY");

  // Asked on the definition this time, which is written Brief; the placeholder still comes in
  // upper case.
  json prepared = client.request("textDocument/prepareRename", Client::at(7, 2));
  EXPECT_EQ(prepared["placeholder"], "BRIEF");

  struct Refusal {
    std::uint32_t line;
    std::uint32_t character;
    const char* new_name;
    const char* says;
  };
  // The first two rows refuse because of what stands under the cursor, the others because of the
  // new name. The lower-case b is refused as B, so the name is folded before it is compared with
  // the built-in ones, and an empty name fails the same rule as one with a blank.
  const Refusal refusals[] = {
      {8, 10, "HEIGHT", "'ALTMSL' is ZEF's own name: it cannot be renamed"},
      {3, 4, "X", "'SETVAR' is ZEF's own name: it cannot be renamed"},
      {3, 10, "ALTMSL", "'ALTMSL' is a built-in variable"},
      {3, 10, "b", "'B' is a built-in variable"},
      {3, 10, "TWO WORDS", "a label or EQU name is letters, digits and underscores"},
      {7, 1, "", "a label or EQU name is letters, digits and underscores"},
  };
  for (const Refusal& r : refusals) {
    json request = Client::at(r.line, r.character);
    request["newName"] = r.new_name;
    json answer = client.request("textDocument/rename", request);
    // request() hands back the error object itself, so its code and message are read directly. An
    // accepted rename has no code at that level and would give 0.
    EXPECT_EQ(answer.value("code", 0), -32803) << r.says;
    EXPECT_EQ(answer.value("message", ""), r.says);
  }
  EXPECT_EQ(client.request("textDocument/prepareRename", Client::at(8, 10)).value("code", 0),
            -32803);
}

TEST(Outline, LabelsAndEqus) {
  Client client;
  client.open(kScript);
  json symbols = client.request("textDocument/documentSymbol",
                                {{"textDocument", {{"uri", "file:///test.zef"}}}});
  ASSERT_EQ(symbols.size(), 2u);
  EXPECT_EQ(symbols[0]["name"], "SPEED");
  EXPECT_EQ(symbols[0]["kind"], 14);
  EXPECT_EQ(symbols[1]["name"], "BRIEF");
  EXPECT_EQ(symbols[1]["kind"], 12);
  // The full range takes in the colon, 0 to 6, and the selection just the name, 0 to 5; the
  // protocol wants the second to lie within the first.
  EXPECT_EQ(symbols[1]["range"], place(7, 0, 6));
  EXPECT_EQ(symbols[1]["selectionRange"], place(7, 0, 5));
}

TEST(Completion, WhatFitsWhereTheCursorIs) {
  Client client;
  client.open(kScript +
              "\tGOSUB \n\tSETVAR(\n\tIF AL\n\t; GOTO \n"
              "\tSETVAR(A,\n\tIF VARTEST(A,\n\tMOVEVAR(A,\n\tSETVAR(A,1) \n\tIF VARTEST(\n"
              "\tSETVAR(A,1,\n\tA := B + \n\tSETVAR (A \n");
  // Keeps the server's order, which the check of front() below relies on.
  auto labels = [&](std::uint32_t line, std::uint32_t character) {
    std::vector<std::string> seen;
    for (const json& item :
         client.request("textDocument/completion", Client::at(line, character))) {
      seen.push_back(item["label"]);
    }
    return seen;
  };
  auto has = [](const std::vector<std::string>& seen, const char* name) {
    return std::find(seen.begin(), seen.end(), name) != seen.end();
  };
  // Between the tab and EOF, where a statement starts, so keywords are offered even though one
  // already follows the cursor.
  std::vector<std::string> keywords = labels(6, 1);
  EXPECT_EQ(keywords.size(), 24u);  // every keyword but the assignment's :=
  EXPECT_TRUE(has(keywords, "SETBITMASK"));
  // The exact list shows that no keyword or variable is mixed in: after GOSUB just a label fits,
  // and the script has one.
  EXPECT_EQ(labels(10, 7), (std::vector<std::string>{"BRIEF"}));
  std::vector<std::string> variables = labels(11, 8);
  EXPECT_EQ(variables.front(), "SPEED");
  // The script's one EQU, 235 built-in names and 26 letter variables, 262 in all, with the
  // script's own name first. The later checks compare with this size to tell that the same list is
  // offered.
  EXPECT_EQ(variables.size(), 1u + 235u + 26u);
  EXPECT_TRUE(has(variables, "FUELRF2"));
  std::vector<std::string> conditions = labels(12, 6);
  EXPECT_EQ(conditions.size(), 28u);
  EXPECT_TRUE(has(conditions, "ALTAGL"));
  EXPECT_TRUE(labels(13, 8).empty());  // in a comment
  EXPECT_TRUE(labels(5, 9).empty());   // in a text
  // Variables only where ZEF reads one: a name where it reads a number reads as 0.
  EXPECT_TRUE(labels(14, 10).empty());                 // SETVAR's number
  EXPECT_TRUE(labels(15, 14).empty());                 // VARTEST's low end
  EXPECT_EQ(labels(16, 11).size(), variables.size());  // MOVEVAR's second variable
  EXPECT_TRUE(labels(17, 13).empty());                 // after the list
  EXPECT_EQ(labels(18, 12).size(), variables.size());  // VARTEST's variable
  EXPECT_TRUE(labels(19, 12).empty());                 // past SETVAR's two operands
  EXPECT_EQ(labels(20, 10).size(), variables.size());  // an assignment's operand
  EXPECT_TRUE(labels(21, 11).empty());                 // after the blank that ends a name
}

TEST(CodeActions, EveryDidYouMeanIsAQuickFix) {
  Client client;
  client.open("EQU SPEED 120\n\tSETVAR(SPEEDD,5)\nSTART:\n\tGOTO STRAT\n");
  json params{{"textDocument", {{"uri", "file:///test.zef"}}},
              {"range", place(0, 0, 0)},
              {"context", {{"diagnostics", json::array()}}}};
  params["range"] = {{"start", {{"line", 0}, {"character", 0}}},
                     {"end", {{"line", 9}, {"character", 0}}}};
  // The diagnostics in the request's context are empty, so the fixes must come from the server's
  // own findings and not from what the client sends back.
  json actions = client.request("textDocument/codeAction", params);
  ASSERT_EQ(actions.size(), 2u) << actions.dump();
  EXPECT_EQ(actions[0]["title"], "Change to 'SPEED'");
  EXPECT_EQ(actions[0]["kind"], "quickfix");
  EXPECT_EQ(actions[0]["edit"]["changes"]["file:///test.zef"][0],
            (json{{"range", place(1, 8, 14)}, {"newText", "SPEED"}}));
  EXPECT_EQ(actions[1]["edit"]["changes"]["file:///test.zef"][0],
            (json{{"range", place(3, 6, 11)}, {"newText", "START"}}));
  // Only the fixes for what the range touches.
  params["range"] = place(3, 0, 2);
  EXPECT_TRUE(client.request("textDocument/codeAction", params).empty());
}

}  // namespace

namespace {

TEST(CodeActions, AWarningsFixIsAQuickFix) {
  Client client;
  client.open("\tWAIT 25\n");
  // An empty range is a bare cursor. At 6 it stands on the first digit of 25, where the warning
  // is, and that is enough to be offered the fix.
  json params{{"textDocument", {{"uri", "file:///test.zef"}}},
              {"range", place(0, 6, 6)},
              {"context", {{"diagnostics", json::array()}}}};
  json actions = client.request("textDocument/codeAction", params);
  ASSERT_EQ(actions.size(), 1u) << actions.dump();
  EXPECT_EQ(actions[0]["title"], "Change to '(25)'");
  EXPECT_EQ(actions[0]["diagnostics"][0]["code"], "parentheses");
  // From the keyword's end, the blank included: "\tWAIT(25)".
  EXPECT_EQ(actions[0]["edit"]["changes"]["file:///test.zef"][0],
            (json{{"range", place(0, 5, 8)}, {"newText", "(25)"}}));
  // A warning turned off offers no fix.
  client.notify("workspace/didChangeConfiguration",
                {{"settings", {{"zefcheck", {{"warnings", {"-Wno-parentheses"}}}}}}});
  // The same request as before: the new settings take effect on the open script without it being
  // opened again.
  EXPECT_TRUE(client.request("textDocument/codeAction", params).empty());
}

}  // namespace
