// ENPAKT FILE1.VOC FILE2.VOC: compresses an 8-bit PCM .VOC file into 4-bit ADPCM.
#include "common/program_entry.h"
#include "voice/enpakt.h"
#include "voice/voice_tool.h"

namespace {

// Ties the ENPAKT command line to the compressor: main passes its arguments and a constant record
// to common::run_program, and the record names voice::run_enpakt as the function to run. The
// options described here are kept by hand in step with the flags that enpakt_tool() accepts: open
// loop, strict and rate.
constexpr const char* kHelp =
    "Usage: ENPAKT [--open-loop] [--strict] [--rate HZ] FILE1.VOC FILE2.VOC\n"
    "Compresses the sound of a .VOC or WAV file into a .VOC file of 4-bit ADPCM.\n"
    "  --open-loop  writes the open-loop codes: each from the difference to the\n"
    "               previous input sample, never from what DEPAKT rebuilds: on\n"
    "               speech an SNR of about -18 dB (the default: about +21 dB), and\n"
    "               the sound drifts and clips; by default the codes are chosen\n"
    "               for what DEPAKT gives back\n"
    "  --strict     fails the run (exit 1, output left as it was) if any sound\n"
    "               would be left out; each loss is otherwise one line\n"
    "  --rate HZ    resamples to HZ, or the closest rate a .VOC block holds\n"
    "  HZ           the rate for --rate, in whole hertz\n"
    "  FILE1.VOC    the .VOC file (8-bit mono or stereo, or a type 9 block of 8- or\n"
    "               16-bit PCM) or WAV file (8-, 16-, 24-bit or float PCM) to read;\n"
    "               stereo is mixed down, other rates resampled to the closest a\n"
    "               block holds (8000, 10989, 11111, 22222 ... Hz)\n"
    "  FILE2.VOC    the .VOC file to write, with one 4-bit ADPCM sound block (a\n"
    "               name ending in .wav is refused); an existing file is replaced\n"
    "               only when the run succeeds\n";

// The record is a compile-time constant, so everything in it must be one too; kHelp therefore has
// to be declared above it.
constexpr common::Program kEnpakt{"ENPAKT", kHelp, voice::run_enpakt, voice::kOutOfMemory};

}  // namespace

int main(int argc, char** argv) {
  // The result becomes the process's exit status, which is how a script would see the exit 1 that
  // the help text promises for --strict.
  return common::run_program(argc, argv, kEnpakt);
}
