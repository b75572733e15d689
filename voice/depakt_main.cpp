// DEPAKT FILE1.VOC FILE2.VOC: expands a 4-bit ADPCM .VOC file into 8-bit PCM.
#include "common/program_entry.h"
#include "voice/depakt.h"
#include "voice/voice_tool.h"

namespace {

constexpr const char* kHelp =
    "Usage: DEPAKT FILE1.VOC FILE2.VOC\n"
    "Expands the 4-bit ADPCM sound block of a .VOC file into 8-bit PCM samples.\n"
    "  FILE1.VOC  the .VOC file to read; its first block holds 4-bit ADPCM codes\n"
    "  FILE2.VOC  the .VOC file to write, with one 8-bit PCM sound block; an\n"
    "             existing file is replaced only when the run succeeds\n";

constexpr common::Program kDepakt{"DEPAKT", kHelp, voice::run_depakt, voice::kOutOfMemory};

}  // namespace

int main(int argc, char** argv) {
  return common::run_program(argc, argv, kDepakt);
}
