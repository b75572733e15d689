// ENPAKT FILE1.VOC FILE2.VOC: compresses an 8-bit PCM .VOC file into 4-bit ADPCM.
#include "common/program_entry.h"
#include "voice/enpakt.h"
#include "voice/voice_tool.h"

namespace {

constexpr const char* kHelp =
    "Usage: ENPAKT [--open-loop] FILE1.VOC FILE2.VOC\n"
    "Compresses the 8-bit PCM sound block of a .VOC file into 4-bit ADPCM codes.\n"
    "  --open-loop  writes the classic codes, byte for byte, each from the difference\n"
    "               to the previous sample; by default the codes are chosen for\n"
    "               what DEPAKT gives back\n"
    "  FILE1.VOC    the .VOC file to read; its first block holds 8-bit PCM samples\n"
    "  FILE2.VOC    the .VOC file to write, with one 4-bit ADPCM sound block; an\n"
    "               existing file is replaced only when the run succeeds\n";

constexpr common::Program kEnpakt{"ENPAKT", kHelp, voice::run_enpakt, voice::kOutOfMemory};

}  // namespace

int main(int argc, char** argv) {
  return common::run_program(argc, argv, kEnpakt);
}
