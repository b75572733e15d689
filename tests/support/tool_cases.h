// ZEF, DEPAKT and ENPAKT, each with a small input, what a run makes of it and
// inputs it refuses: the table the failure tests of the real binaries share
// (the fault sweep, the safe-output tests and the Windows failed runs).
//
// The binaries are the including test target's ZEF_BINARY, DEPAKT_BINARY
// and ENPAKT_BINARY.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tests/support/voc_file.h"

namespace test_support {

struct ToolCase {
  std::string name;
  std::string binary;
  std::string input;            // a small valid input
  std::string expected_output;  // the file a run makes of it
  std::string success;          // ZEF's last line after a success; the voice tools print none
  std::string out_of_memory;    // the message of a run that ran out of memory
  std::string refused_input;    // an input the tool refuses
  std::string truncated_input;  // an input that ends too early, or ""
  // Other inputs the run fails on, each with what is wrong with it.
  std::vector<std::pair<std::string, std::string>> other_failing_inputs;
};

// Every input the run fails on, each with what is wrong with it.
inline std::vector<std::pair<std::string, std::string>> failing_inputs(const ToolCase& tool) {
  std::vector<std::pair<std::string, std::string>> inputs = {{"refused input", tool.refused_input}};
  if (!tool.truncated_input.empty()) inputs.emplace_back("truncated input", tool.truncated_input);
  inputs.insert(inputs.end(), tool.other_failing_inputs.begin(), tool.other_failing_inputs.end());
  return inputs;
}

inline const ToolCase kZefCase{"ZEF",
                               ZEF_BINARY,
                               "L:\nPRINT \"HI\"\nGOTO L\n",
                               std::string("\x04\x00\x07\x00\x48\x49\x00\x02\x00\x00\x00", 11),
                               "Compilation Successful",
                               "Out of memory!",
                               "PRINT \"HI\"\nBOGUS\n",
                               "",
                               {{"undefined label, found in pass two", "GOTO NOWHERE\n"},
                                {"IF without ENDIF", "IF ALTITUDE(1,2)\n"}}};

// Two codes a byte after the reference byte, and the terminator; refused
// when the block holds samples.
inline const ToolCase kDepaktCase{
    "DEPAKT",
    DEPAKT_BINARY,
    voc_file(6, 1, std::string("\x80\xF7\x73\x08\x00", 5)),
    voc_file(10, 0, std::string("\x80\x7E\x82\x8A\x93\x94\x93\x94\x00", 9)),
    "",
    "Out of memory",
    voc_file(6, 0, std::string("\x80\xF7\x73\x08\x00", 5)),
    voc_file(6, 1, "\x80"),
    {}};

// Six samples; refused when the block holds codes.
inline const ToolCase kEnpaktCase{"ENPAKT",
                                  ENPAKT_BINARY,
                                  voc_file(8, 0, std::string("\x80\x80\x82\x87\x8C\x8A\x00", 7)),
                                  voc_file(5, 1, std::string("\x80\x27\x75\x00", 4)),
                                  "",
                                  "Out of memory",
                                  voc_file(8, 1, std::string("\x80\x80\x82\x87\x8C\x8A\x00", 7)),
                                  voc_file(8, 0, "\x80\x80"),
                                  {}};

inline const ToolCase* const kToolCases[] = {&kZefCase, &kDepaktCase, &kEnpaktCase};

}  // namespace test_support
