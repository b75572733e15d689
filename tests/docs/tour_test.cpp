// The bundled example, examples/tour.zef, compiled by the real ZEF binary.
//
// It must compile, and its scenario file must decode record by record: every
// record's size follows from its type and contents, every next field but a
// GOTO's points just past its record, and every label word points at a record
// of the file or at its end. The tour is meant to show the whole language, so
// it must also write every record type and nest IF blocks.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/conditions.h"
#include "compiler/statements.h"
#include "tests/support/run_program.h"

namespace {

constexpr std::uint16_t kIf = 1;
constexpr std::uint16_t kGoto = 2;
constexpr std::uint16_t kPlay = 3;
constexpr std::uint16_t kPrint = 4;
constexpr std::uint16_t kAssignment = 19;

struct Record {
  std::size_t offset = 0;
  std::uint16_t type = 0;
  std::size_t size = 0;
};

class ScenarioDecoder {
 public:
  explicit ScenarioDecoder(const std::string& bytes) : bytes_(bytes) {}

  std::optional<std::uint16_t> word(std::size_t at) const {
    if (at + 2 > bytes_.size()) return std::nullopt;
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes_[at]) |
                                      static_cast<unsigned char>(bytes_[at + 1]) << 8);
  }

  // Size of the operands at `at` along `signature`; a text runs to its zero.
  std::optional<std::size_t> operand_bytes(std::size_t at, std::string_view signature) const {
    std::size_t end = at;
    for (char letter : signature) {
      if (letter == 'S') {
        std::size_t zero = bytes_.find('\0', end);
        if (zero == std::string::npos) return std::nullopt;
        end = zero + 1;
      } else {
        end += letter == 'F' || letter == 'x' ? 4 : 2;
      }
    }
    if (end > bytes_.size()) return std::nullopt;
    return end - at;
  }

  // The size of the record at `offset`, from its type and contents alone.
  std::optional<std::size_t> record_size(std::size_t offset, std::uint16_t type) const {
    if (type >= zef::kFirstTypeWithoutRecord) return std::nullopt;
    if (type == kIf) {
      std::optional<std::uint16_t> condition = word(offset + 6);
      if (!condition || *condition >= zef::kConditionTable.size()) return std::nullopt;
      auto operands = operand_bytes(offset + 8, zef::kConditionTable[*condition].signature);
      return operands ? std::optional(8 + *operands) : std::nullopt;
    }
    if (type == kPlay || type == kPrint) {
      auto text = operand_bytes(offset + 4, "S");
      return text ? std::optional(4 + *text) : std::nullopt;
    }
    if (type == kAssignment) {
      // target, first operand, then operator-operand pairs up to operator 0,
      // then the words 19 and 0
      std::size_t at = offset + 8;
      for (;;) {
        std::optional<std::uint16_t> op = word(at);
        if (!op) return std::nullopt;
        if (*op == 0) break;
        if (*op > 7) return std::nullopt;
        at += 4;
      }
      if (word(at + 2) != kAssignment || word(at + 4) != 0) return std::nullopt;
      return at + 6 - offset;
    }
    const zef::Command& command = zef::kCommandTable[type];
    if (command.form == zef::OperandForm::kLabelWord) return 6;
    auto operands = operand_bytes(offset + 4, command.signature);
    return operands ? std::optional(4 + *operands) : std::nullopt;
  }

 private:
  const std::string& bytes_;
};

TEST(Tour, CompilesAndItsRecordChainWalks) {
  test_support::TempDir dir;
  std::string scenario_path = dir.file("tour.scn");
  test_support::ProgramResult run =
      test_support::run_program(ZEF_BINARY, {TOUR_SCRIPT, scenario_path});
  ASSERT_EQ(run.exit_status, 0) << run.output;
  std::string bytes = test_support::read_file(scenario_path);
  EXPECT_TRUE(run.output.ends_with("Compilation Successful\n")) << run.output;
  EXPECT_NE(run.output.find("Total length (bytes) : " + std::to_string(bytes.size()) + "\n"),
            std::string::npos)
      << run.output;

  ScenarioDecoder file(bytes);
  std::vector<Record> records;
  std::set<std::size_t> starts;
  std::size_t offset = 0;
  while (offset < bytes.size()) {
    std::optional<std::uint16_t> type = file.word(offset);
    ASSERT_TRUE(type) << "truncated record at offset " << offset;
    std::optional<std::size_t> size = file.record_size(offset, *type);
    ASSERT_TRUE(size) << "record of type " << *type << " at offset " << offset
                      << " does not decode";
    ASSERT_LE(offset + *size, bytes.size()) << "record at offset " << offset;
    if (*type != kGoto) {
      EXPECT_EQ(file.word(offset + 2), offset + *size) << "next field at offset " << offset;
    }
    records.push_back(Record{offset, *type, *size});
    starts.insert(offset);
    offset += *size;
  }
  EXPECT_EQ(offset, bytes.size());

  // Label words point at a record or at the end of the file; an IF's end word
  // lies past its own record.
  auto is_target = [&](std::optional<std::uint16_t> target) {
    return target && (starts.count(*target) || *target == bytes.size());
  };
  for (const Record& record : records) {
    const zef::Command& command = zef::kCommandTable[record.type];
    if (record.type == kGoto) {
      EXPECT_TRUE(is_target(file.word(record.offset + 2))) << "GOTO at " << record.offset;
    } else if (command.form == zef::OperandForm::kLabelWord || record.type == kIf) {
      EXPECT_TRUE(is_target(file.word(record.offset + 4)))
          << command.keyword << " at " << record.offset;
    }
    if (record.type == kIf) {
      EXPECT_GE(*file.word(record.offset + 4), record.offset + record.size)
          << "IF at " << record.offset;
    }
  }

  std::set<std::uint16_t> types;
  for (const Record& record : records) types.insert(record.type);
  for (std::uint16_t type = 0; type < zef::kFirstTypeWithoutRecord; ++type) {
    EXPECT_TRUE(types.count(type))
        << "tour.zef has no " << zef::kCommandTable[type].keyword << " statement";
  }

  bool nested = false;
  for (const Record& outer : records) {
    for (const Record& inner : records) {
      if (outer.type == kIf && inner.type == kIf && inner.offset > outer.offset &&
          inner.offset < *file.word(outer.offset + 4)) {
        nested = true;
      }
    }
  }
  EXPECT_TRUE(nested) << "tour.zef has no nested IF blocks";
}

}  // namespace
