// DEPAKT FILE1.VOC FILE2.VOC: expands a 4-bit ADPCM .VOC file into 8-bit PCM.
#include "common/program_entry.h"
#include "voice/depakt.h"
#include "voice/voice_tool.h"

namespace {

// Ties the DEPAKT command line to the converter: main hands its arguments and one constant record
// to common::run_program, and the record carries voice::run_depakt as the function to run. The
// help text is plain data, so a changed option needs its wording changed here too.
constexpr const char* kHelp =
    "Usage: DEPAKT [--strict] [--16] [--voc] [--wav] FILE1.VOC FILE2.VOC\n"
    "Expands the 4-bit ADPCM sound block of a .VOC file into 8-bit PCM samples.\n"
    "  --strict   fails the run (exit 1, output left as it was) if any sound would\n"
    "             be left out; each loss is otherwise one line\n"
    "  --16       writes 16-bit samples from the decoder's 12-bit predictor (WAV)\n"
    "  --voc      writes a .VOC file, whatever the output's name\n"
    "  --wav      writes a WAV file, whatever the output's name\n"
    "  FILE1.VOC  the .VOC file to read; its first sound block holds ADPCM codes\n"
    "  FILE2.VOC  the file to write: a WAV file if its name ends in .wav, else a .VOC\n"
    "             file with one 8-bit PCM sound block; an existing file is replaced\n"
    "             only when the run succeeds\n";

// Filled by position, so the order must follow the members of common::Program.
constexpr common::Program kDepakt{"DEPAKT", kHelp, voice::run_depakt, voice::kOutOfMemory};

}  // namespace

int main(int argc, char** argv) {
  // argv still starts with the program name here, while voice::run_depakt takes its arguments
  // without it.
  return common::run_program(argc, argv, kDepakt);
}
