// DEPAKT FILE1.VOC FILE2.VOC: expands a 4-bit ADPCM .VOC file into 8-bit PCM.
#include "common/program_entry.h"
#include "voice/depakt.h"
#include "voice/voice_tool.h"

int main(int argc, char** argv) {
  return common::run_program(argc, argv, voice::run_depakt, voice::kOutOfMemory);
}
