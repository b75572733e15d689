// The diagnostics the server publishes: the checker's findings, at the
// places the protocol counts, with the warning switches of the settings.
#include <gtest/gtest.h>

#include "tests/zefcheck/lsp/lsp_client.h"

namespace {

using lsp_test::Client;
using lsp_test::json;

// Builds a range on one line, counted from 0, with the end just past the last unit marked:
// range(0, 6, 7) after "\tWAIT " covers the 2 of 25 and nothing more.
json range(std::uint32_t line, std::uint32_t start, std::uint32_t end) {
  return {{"start", {{"line", line}, {"character", start}}},
          {"end", {{"line", line}, {"character", end}}}};
}

// Positions count UTF-16 code units: a tab is one, é one (two bytes), a
// character beyond the BMP two (four bytes), a byte-order mark one (three).
TEST(Diagnostics, PlacesInUtf16CodeUnits) {
  struct Case {
    const char* what;
    std::string script;
    const char* code;
    json range;
  };
  // Counting bytes would give other numbers in these rows. In PRINT "é" more, the é is unit 7 and
  // the closing quote 8, so more is 10 to 14, but 11 to 15 in bytes. The four-byte character takes
  // units 7 and 8, which moves more to 11.
  const Case cases[] = {
      {"a tab", "\tWAIT 25\n", "parentheses", range(0, 6, 7)},
      {"an e acute", "PRINT \"\xC3\xA9\" more\n", "ignored-text", range(0, 10, 14)},
      {"a character beyond the BMP", "PRINT \"\xF0\x9F\x98\x80\" more\n", "ignored-text",
       range(0, 11, 15)},
      {"a byte-order mark", "\xEF\xBB\xBFRETURN\n", "byte-order-mark", range(0, 0, 1)},
      {"CR LF line ends", "RETURN\r\nWAIT 25\r\n", "parentheses", range(1, 5, 6)},
  };
  for (const Case& c : cases) {
    Client client;
    json found = client.open(c.script);
    json match;
    // A script may give other findings too, so the one wanted is picked by its code. An error
    // carries no code and reads as "" here.
    for (const json& d : found) {
      if (d.value("code", "") == c.code) match = d;
    }
    // Stops the test here: indexing a null match would yield more nulls, and the checks below
    // would then hide that the finding is absent.
    ASSERT_FALSE(match.is_null()) << c.what << ": " << found.dump();
    EXPECT_EQ(match["range"], c.range) << c.what;
    EXPECT_EQ(match["severity"], 2) << c.what;
  }
}

TEST(Diagnostics, ErrorsWarningsAndNotes) {
  Client client;
  json found = client.open("EQU SPEED 120\nEQU SPEED 7\nSETVAR(SPEEDD,5)\n");
  ASSERT_EQ(found.size(), 2u) << found.dump();
  EXPECT_EQ(found[0]["code"], "duplicate-equ");
  EXPECT_EQ(found[0]["source"], "ZEFCHECK");
  ASSERT_EQ(found[0]["relatedInformation"].size(), 1u);
  EXPECT_EQ(found[0]["relatedInformation"][0]["message"], "'SPEED' is first defined here");
  EXPECT_EQ(found[0]["relatedInformation"][0]["location"]["range"]["start"]["line"], 0);
  EXPECT_EQ(found[1]["severity"], 1);
  // Just the findings a -W switch can name have a code, so an error is told from a warning by the
  // absent key as well as by severity 1.
  EXPECT_FALSE(found[1].contains("code"));
  EXPECT_EQ(found[1]["message"], "Unknown Variable 'SPEEDD' (did you mean 'SPEED'?)");
  EXPECT_EQ(found[1]["range"], range(2, 7, 13));
}

TEST(Diagnostics, EveryChangeIsPublishedAndCloseClears) {
  Client client;
  EXPECT_EQ(client.open("WAIT(1)\n").size(), 0u);
  // A change without a range replaces the whole text, so the second script need not be built from
  // edits of the first.
  json change{{"textDocument", {{"uri", "file:///test.zef"}, {"version", 2}}},
              {"contentChanges", {{{"text", "WAIT(1)\nGOTO NOWHERE\n"}}}}};
  std::vector<json> sent = client.notify("textDocument/didChange", change);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["params"]["version"], 2);
  EXPECT_EQ(sent[0]["params"]["diagnostics"][0]["message"], "Unknown label : NOWHERE");
  json close{{"textDocument", {{"uri", "file:///test.zef"}}}};
  // The empty array has to be sent: published() returns the string "nothing published" when no
  // such message came, which would not equal it.
  EXPECT_EQ(Client::published(client.notify("textDocument/didClose", close)), json::array());
}

TEST(Diagnostics, WarningSwitchesFromTheSettings) {
  // One finding of each kind: WAIT without its parentheses, and SPARE, which nothing jumps to.
  const std::string script = "WAIT 25\nSPARE:\nRETURN\n";
  auto codes = [](const json& found) {
    std::vector<std::pair<std::string, int>> seen;
    for (const json& d : found) seen.emplace_back(d.value("code", ""), d["severity"].get<int>());
    return seen;
  };
  using Seen = std::vector<std::pair<std::string, int>>;

  Client plain;
  EXPECT_EQ(codes(plain.open(script)), (Seen{{"parentheses", 2}, {"unused-label", 2}}));

  Client started(json{{"zefcheck", {{"warnings", {"-Wno-unused-label", "-Werror"}}}}});
  EXPECT_EQ(codes(started.open(script)), (Seen{{"parentheses", 1}}));

  // Naming a warning in -Werror= turns it back on after -Wno- and makes it an error, while
  // parentheses keeps severity 2. The bare -Werror above leaves unused-label off.
  Client named(json{{"zefcheck", {{"warnings", {"-Wno-unused-label", "-Werror=unused-label"}}}}});
  EXPECT_EQ(codes(named.open(script)), (Seen{{"parentheses", 2}, {"unused-label", 1}}));

  // A change of settings re-publishes every open script.
  json settings{{"settings", {{"zefcheck", {{"warnings", {"-Wno-parentheses"}}}}}}};
  EXPECT_EQ(codes(Client::published(plain.notify("workspace/didChangeConfiguration", settings))),
            (Seen{{"unused-label", 2}}));

  // Switches are taken in order, so -Wparentheses undoes the earlier -Wno-parentheses; the unknown
  // name adds no entry to the disabled ones.
  zefcheck::lsp::Server from_command_line(
      zefcheck::lsp::warning_options({"-Wno-parentheses", "-Wunknown", "-Wparentheses"}));
  EXPECT_TRUE(from_command_line.options().disabled.empty());
}

}  // namespace
