// ENPAKT FILE1.VOC FILE2.VOC: compresses an 8-bit PCM .VOC file into 4-bit ADPCM.
#include "common/program_entry.h"
#include "voice/enpakt.h"
#include "voice/voice_tool.h"

int main(int argc, char** argv) {
  return common::run_program(argc, argv, voice::run_enpakt, voice::kOutOfMemory);
}
