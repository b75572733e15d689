// An OperandSignature: one letter per operand, saying how encode_operands
// reads the operand and which bytes it becomes (see operands.h).
//
// A signature can only be made at compile time, and only from the letters
// V S C F R X x: a table entry or a call with any other letter does not
// compile, so no operand can silently encode to nothing.
#pragma once

#include <cstddef>
#include <ostream>
#include <string_view>

namespace zef {

inline constexpr std::string_view kOperandLetters = "VSCFRXx";

class OperandSignature {
 public:
  // Not a constant expression (so not compiled) for a letter outside
  // kOperandLetters.
  consteval OperandSignature(std::string_view letters) : letters_(letters) {
    for (char letter : letters) {
      if (kOperandLetters.find(letter) == std::string_view::npos) {
        throw "an operand signature holds only the letters V S C F R X x";
      }
    }
  }
  consteval OperandSignature(const char* letters) : OperandSignature(std::string_view(letters)) {}

  constexpr std::string_view letters() const { return letters_; }
  constexpr operator std::string_view() const { return letters_; }
  constexpr auto begin() const { return letters_.begin(); }
  constexpr auto end() const { return letters_.end(); }
  constexpr std::size_t size() const { return letters_.size(); }
  constexpr bool empty() const { return letters_.empty(); }
  constexpr char operator[](std::size_t i) const { return letters_[i]; }
  constexpr char back() const { return letters_.back(); }

  friend constexpr bool operator==(OperandSignature a, std::string_view b) {
    return a.letters_ == b;
  }
  friend std::ostream& operator<<(std::ostream& out, OperandSignature signature) {
    return out << signature.letters_;
  }

 private:
  std::string_view letters_;
};

}  // namespace zef
