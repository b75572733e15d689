// The three programs that write an output file, each with small inputs
// that show its success, its refusal and its truncated-input failure, for
// the tests of what their runs leave in the output's folder.
#pragma once

#include <string>

namespace hardening {

using namespace std::string_literals;

inline const std::string kHeader = "Creative Voice File" + std::string(7, 'H');

struct Tool {
  std::string name;
  std::string binary;
  std::string input;            // a small valid input
  std::string expected_output;  // what a run makes of it
  std::string success;          // the last console line of a successful run, or ""
  std::string refused_input;    // an input the tool refuses
  std::string truncated_input;  // an input that ends too early, or ""
};

inline const Tool kZef{"ZEF",
                       ZEF_BINARY,
                       "L:\nPRINT \"HI\"\nGOTO L\n",
                       "\x04\x00\x07\x00\x48\x49\x00\x02\x00\x00\x00"s,
                       "Compilation Successful",
                       "PRINT \"HI\"\nBOGUS\n",
                       ""};
inline const Tool kDepakt{"DEPAKT",
                          DEPAKT_BINARY,
                          kHeader + "\x01\x06\x00\x00\xA6\x01\x80\xF7\x73\x08\x00"s,
                          kHeader + "\x01\x0A\x00\x00\xA6\x00\x80\x7E\x82\x8A\x93\x94\x93\x94\x00"s,
                          "",
                          kHeader + "\x01\x06\x00\x00\xA6\x00\x80\xF7\x73\x08\x00"s,
                          kHeader + "\x01\x06\x00\x00\xA6\x01\x80"s};
inline const Tool kEnpakt{"ENPAKT",
                          ENPAKT_BINARY,
                          kHeader + "\x01\x08\x00\x00\xA6\x00\x80\x80\x82\x87\x8C\x8A\x00"s,
                          kHeader + "\x01\x05\x00\x00\xA6\x01\x80\x27\x75\x00"s,
                          "",
                          kHeader + "\x01\x08\x00\x00\xA6\x01\x80\x80\x82\x87\x8C\x8A\x00"s,
                          kHeader + "\x01\x08\x00\x00\xA6\x00\x80\x80"s};
inline const Tool* const kTools[] = {&kZef, &kDepakt, &kEnpakt};

}  // namespace hardening
