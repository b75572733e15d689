// Labels, label words and the fix-up pass.
#include "compiler/labels.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/name_index.h"
#include "tests/compiler/compile_helpers.h"

namespace {

using zef_test::compile;
using zef_test::ScriptCase;

const ScriptCase kLabelCases[] = {
    {"forward_and_backward_goto", "GOTO B\nA:\nRETURN\nB:\nGOTO A\n",
     "02 00 08 00 09 00 08 00 02 00 04 00", "Compilation Successful"},
    {"label_at_end_is_file_length", "GOTO END\nRETURN\nEND:\n", "02 00 08 00 09 00 08 00",
     "Compilation Successful"},
    {"consecutive_labels_share_offset",
     "RETURN\nA:\nB:\n; no record\nEQU X 1\nKEY\nRETURN\nGOTO A\nGOTO B\n",
     "09 00 04 00 09 00 08 00 02 00 04 00 02 00 04 00", "Compilation Successful"},
    {"label_words_of_gosub_oncrash_onstall", "L:\nGOSUB L\nONCRASH L\nONSTALL L\n",
     "08 00 06 00 00 00 07 00 0C 00 00 00 11 00 12 00 00 00", "Compilation Successful"},
    {"goto_operand_ends_at_first_blank", "GOTO A THEN MORE\nA:\n", "02 00 04 00",
     "Compilation Successful"},
    {"goto_operand_ends_at_high_byte", "GOTO A\xA0Z\nA:\n", "02 00 04 00",
     "Compilation Successful"},
    {"label_with_parenthesis_never_defined", "GOTO A(B\n", "02 00 04 00",
     "Unknown label : A(B ..Aborting!!!"},
    {"lower_case_names_with_z", "ZONE:\nEQU HAZE 7\nsetvar(haze,1)\ngoto zone\n",
     "0A 00 08 00 07 00 01 00 02 00 00 00", "Compilation Successful"},
    {"duplicate_label", "A:\nRETURN\nA:\n", "09 00 04 00", "Duplicate Label"},
    {"unknown_label_after_applied_fixups", "GOTO A\nGOTO B\nGOTO A\nRETURN\nA:\n",
     "02 00 10 00 02 00 08 00 02 00 0C 00 09 00 10 00", "Unknown label : B ..Aborting!!!"},
};
SCRIPT_CASES(Labels, kLabelCases);

// The index the label and symbol tables find names by: names that differ in
// one byte anywhere, of every length up to two words and a half, far more of
// them than it was sized for, each found as the entry it was added as.
TEST(NameIndex, FindsEveryNameAfterGrowing) {
  zef::NameIndex index(4);
  std::vector<std::string> names;
  for (std::size_t length = 0; length <= 20; ++length) {
    for (std::size_t at = 0; at < length; ++at) {
      for (char c : {'1', '2', 'Z'}) {
        std::string name(length, 'A');
        name[at] = c;
        names.push_back(name);
      }
    }
    names.push_back(std::string(length, 'A'));
    names.push_back(std::string(length, 'A'));  // found, not added again
  }
  std::vector<std::size_t> entries;  // of each name, as added
  for (const std::string& name : names) {
    std::size_t entry = index.find(name);
    entries.push_back(entry == zef::NameIndex::kAbsent ? index.add(name) : entry);
  }
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(index.find(names[i]), entries[i]) << names[i];
    EXPECT_EQ(index.name(entries[i]), names[i]);
  }
  EXPECT_EQ(index.size(), names.size() - 21);
  for (const char* absent : {"B", "AAAAAAAAAAAAAAAAAAAAA", "AAAAAAAAB", "a"}) {
    EXPECT_EQ(index.find(absent), zef::NameIndex::kAbsent) << absent;
  }
}

// Two names of one length whose hashes are the same, as if the hash missed
// the byte they differ in: each is found as itself, and a third name that
// shares that hash is found as neither, wherever the differing byte stands.
TEST(NameIndex, TellsApartNamesOfOneHashThatDifferInOneByte) {
  for (std::size_t length = 1; length <= 20; ++length) {
    for (std::size_t at = 0; at < length; ++at) {
      const std::string first(length, 'A');
      std::string second = first;
      second[at] = 'B';
      std::string third = first;
      third[at] = 'C';
      const std::uint64_t hash = zef::hash_name(first);
      zef::NameIndex index(4);
      ASSERT_EQ(index.add(first, hash), 0u);
      ASSERT_EQ(index.add(second, hash), 1u);
      EXPECT_EQ(index.find(first, hash), 0u) << second;
      EXPECT_EQ(index.find(second, hash), 1u) << second;
      EXPECT_EQ(index.find(third, hash), zef::NameIndex::kAbsent) << third;
    }
  }
}

// A label use ends at its first blank, control character or byte 128..255,
// wherever it stands (the name is scanned eight bytes a step); colons,
// parentheses and quotes do not end it.
TEST(Labels, UseNameEndsAtFirstStopByte) {
  const std::string letters = "A(B:C\"D_E1F~GHIJKLMNOPQRSTUVWXYZ";
  for (std::size_t at = 0; at <= 20; ++at) {
    for (char stop : {' ', '\0', '\t', '\x1F', '\x20', '\x80', '\xA0', '\xFF'}) {
      std::string text = letters.substr(0, at) + stop + letters.substr(at) + " ";
      EXPECT_EQ(zef::label_use_name(text), letters.substr(0, at))
          << "stop " << static_cast<int>(static_cast<unsigned char>(stop)) << " at " << at;
    }
    std::string whole = letters.substr(0, at);  // no stop: the whole text
    EXPECT_EQ(zef::label_use_name(whole), whole);
  }
  EXPECT_EQ(zef::label_use_name("AB!~"), "AB!~");  // 33 and 126 belong to names
}

TEST(Labels, SummaryCountsLabelsOnce) {
  auto result = compile("GOTO A\nGOTO A\nA:\nB:\n");
  ASSERT_EQ(result.status, 0);
  EXPECT_NE(result.console.find("Number of labels : 2\n"), std::string::npos) << result.console;
}

std::string numbered_lines(int count, const std::string& before, const std::string& after) {
  std::string script;
  for (int i = 0; i < count; ++i) script += before + std::to_string(i) + after + "\n";
  return script;
}

TEST(Limits, LabelTableHolds3999Labels) {
  auto fits = compile(numbered_lines(3999, "L", ":"));
  EXPECT_EQ(fits.status, 0) << fits.last_line();

  // The 4000th label ends the run after its line, whose record is written.
  auto full = compile(numbered_lines(3999, "L", ":") + "GOTO NEW\n");
  EXPECT_EQ(full.last_line(), "Too many labels - Aborting!");
  EXPECT_EQ(full.hex(), "02 00 04 00");
}

TEST(Limits, FixupListHolds3999References) {
  auto fits = compile("L:\n" + numbered_lines(3999, "GOTO L ", ""));
  EXPECT_EQ(fits.status, 0) << fits.last_line();
  auto full = compile("L:\n" + numbered_lines(4000, "GOTO L ", ""));
  EXPECT_EQ(full.last_line(), "Too many label references - Aborting!");
  EXPECT_EQ(full.bytes.size(), 4u * 4000);
}

TEST(Labels, LongNamesAreKeptWhole) {
  std::string a(200, 'A');
  std::string b = std::string(199, 'A') + "B";
  auto result = compile("GOTO " + b + "\n" + a + ":\nRETURN\n" + b + ":\n");
  ASSERT_EQ(result.status, 0) << result.last_line();
  EXPECT_EQ(result.hex(), "02 00 08 00 09 00 08 00");
}

}  // namespace
