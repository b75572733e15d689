// The compiler's constant tables, pinned against values written out here by
// hand, apart from the code: a changed key, keyword, signature or value in a
// table fails one of these tests. Each table is checked through the compiler
// where it shows in the scenario file, and its order where only the order
// shows.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "compiler/builtin_symbols.h"
#include "compiler/conditions.h"
#include "compiler/operands.h"
#include "compiler/statements.h"
#include "tests/compiler/compile_helpers.h"

namespace {

using zef_test::compile;

// A 16-bit word as the file holds it: "68 05" for 0x0568.
std::string hex_word(unsigned value) {
  // The text needs only five characters and the closing zero, so 16 leaves room to spare.
  char text[16];
  // The low byte comes first, as in the file. The masks drop anything above 16 bits, and the
  // capital digits and single blank must match the form that hex() gives, because the tests
  // compare text.
  std::snprintf(text, sizeof text, "%02X %02X", value & 0xFFu, (value >> 8) & 0xFFu);
  return text;
}

// The character of each key by scan code: fillers '.' and 'x', then zeros.
const std::string kExpectedKeys =
    std::string("x.1234567890-=..QWERTYUIOP[]..ASDFGHJKL;'`.\\ZXCVBNM,./.*x .") +
    std::string(41, '\0');

// 59 written characters and 41 zeros make 100. The size is checked first so that a slip in the
// expected string shows as such and not as a table error.
TEST(Tables, ScanCodeTableHoldsEveryKeyInPlace) {
  ASSERT_EQ(kExpectedKeys.size(), 100u);
  // The string is built from iterators because the table holds zero characters, which would end a
  // C string early.
  EXPECT_EQ(std::string(zef::kScanCodeTable.begin(), zef::kScanCodeTable.end()), kExpectedKeys);
}

// IF KEY("k") gives the first scan code of k (upper-cased), for every key.
TEST(Tables, EveryQuotedKeyCompilesToItsFirstScanCode) {
  // Repeated characters are tried each time they occur, which is harmless because they all expect
  // the same first position.
  for (char key : kExpectedKeys) {
    if (key == '\0') continue;
    // The compiler upper-cases the quoted key, so the filler x is looked up as X and expects 45,
    // not its own position 0.
    char upper = key >= 'a' && key <= 'z' ? static_cast<char>(key - 'a' + 'A') : key;
    // The first match counts. A full stop gives 1, the first filler, and not 52, where it stands
    // between the comma and the slash.
    std::size_t code = kExpectedKeys.find(upper);
    auto result = compile(std::string("IF KEY(\"") + key + "\")\nENDIF\n");
    ASSERT_EQ(result.status, 0) << key << ": " << result.last_line();
    // The record is 10 bytes: type 1, the next offset and the end label both 10, condition index 0
    // for KEY, and the scan code. For A, at position 30, the last word is 1E 00.
    EXPECT_EQ(result.hex(), "01 00 0A 00 0A 00 00 00 " + hex_word(static_cast<unsigned>(code)))
        << "key '" << key << "'";
  }
}

// The keyword is compared with the CommandTable entry at the same position. The script may hold
// several lines, and bytes is the whole file they produce.
struct CommandCase {
  const char* keyword;
  const char* script;
  const char* bytes;
};

// One statement of each keyword, in CommandTable order: the type word is the
// keyword's position, and the operand bytes show its operand form.
const CommandCase kCommandCases[] = {
    {"EOF", "EOF\n", "00 00 04 00"},
    {"IF", "IF GEARUP()\nENDIF\n", "01 00 08 00 08 00 0F 00"},
    {"GOTO", "L:\nGOTO L\n", "02 00 00 00"},
    {"PLAY", "PLAY \"A\"\n", "03 00 06 00 41 00"},
    {"PRINT", "PRINT \"A\"\n", "04 00 06 00 41 00"},
    {"SETPOSITION", "SETPOSITION(1.5,2,3)\n", "05 00 10 00 FF 7F 01 00 00 00 02 00 00 00 03 00"},
    {"WAIT", "WAIT(1.5)\n", "06 00 08 00 FF 7F 01 00"},
    {"ONCRASH", "L:\nONCRASH L\n", "07 00 06 00 00 00"},
    {"GOSUB", "L:\nGOSUB L\n", "08 00 06 00 00 00"},
    {"RETURN", "RETURN\n", "09 00 04 00"},
    {"SETVAR", "SETVAR(A,1.5)\n", "0A 00 08 00 10 04 01 00"},
    {"ADDVAR", "ADDVAR(A,1.5)\n", "0B 00 08 00 10 04 01 00"},
    {"SETBITMASK", "SETBITMASK(A,1,2)\n", "0C 00 0A 00 10 04 01 00 02 00"},
    {"PRINTVAR", "PRINTVAR(A,\"B\")\n", "0D 00 08 00 10 04 42 00"},
    {"MOVEVAR", "MOVEVAR(A,B)\n", "0E 00 08 00 10 04 12 04"},
    {"RESET", "RESET\n", "0F 00 04 00"},
    {"VIEW", "VIEW(1.5,\"B\")\n", "10 00 0A 00 FF 7F 01 00 42 00"},
    {"ONSTALL", "L:\nONSTALL L\n", "11 00 06 00 00 00"},
    {"RETURN2", "RETURN2\n", "12 00 04 00"},
    {":=", "A := B\n", "13 00 0E 00 10 04 12 04 00 00 13 00 00 00"},
    {"NOMENU", "NOMENU\n", "14 00 04 00"},
    {"MENU", "MENU\n", "15 00 04 00"},
    {"EQU", "EQU QQ 5\nSETVAR(QQ,0)\n", "0A 00 08 00 05 00 00 00"},
    {"ENDIF", "IF GEARUP()\nENDIF\nRETURN\n", "01 00 08 00 08 00 0F 00 09 00 0C 00"},
    {"KEY", "KEY\nKEY(\"A\")\n", ""},
};

// A keyword's position is its record type, so inserting one in the middle renumbers all that
// follow. EQU, ENDIF and KEY write no record of their own, which means their places show only in
// this test.
TEST(Tables, CommandTableKeywordsInOrder) {
  // This has to stop the test on a mismatch, since the loop below indexes both tables with the
  // same number.
  ASSERT_EQ(std::size(kCommandCases), zef::kCommandTable.size());
  for (std::size_t type = 0; type < zef::kCommandTable.size(); ++type) {
    EXPECT_EQ(zef::kCommandTable[type].keyword, kCommandCases[type].keyword) << "type " << type;
  }
}

// Each script is compiled by itself, so offsets start at 0 and a label on the first line is 0.
// GOSUB L shows the usual layout of type, next offset and label in 6 bytes, whereas GOTO L leaves
// out the next offset and takes 4.
TEST(Tables, EveryCommandCompilesToItsRecord) {
  for (const CommandCase& c : kCommandCases) {
    auto result = compile(c.script);
    EXPECT_EQ(result.status, 0) << c.keyword << ": " << result.last_line();
    EXPECT_EQ(result.hex(), c.bytes) << c.keyword;
  }
}

// The operands include their parentheses, as they are pasted straight after the keyword.
// operand_bytes is empty for a condition that takes none, and the expected record is then just its
// 8 fixed bytes.
struct ConditionCase {
  const char* keyword;
  const char* operands;
  const char* operand_bytes;
};

// Operands that tell the letters apart: V "A" is 10 04, F "1.5" is FF 7F 01 00
// (F "2" is 00 00 02 00), X "1" is 01 00, R "110.25" is 25 10, C "A" is 1E 00,
// x "12" is the digits 0012.
#define F4 "FF 7F 01 00 00 00 02 00 00 00 03 00 00 00 04 00"
// A macro and not a constant, because VARTEST joins it to "10 04 " as adjacent string literals.
#define F2 "FF 7F 01 00 00 00 02 00"
// A row's position is the index the compiler must write, so rows may not be sorted or grouped:
// GEARUP is the sixteenth and compiles to 0F 00. For 110.25 the leading 1 is dropped and the
// digits 10.25 become the word 0x1025, stored as 25 10. The digits of x are characters, so 12 is
// 30 30 31 32, padded with zeros to four.
const ConditionCase kConditionCases[] = {
    {"KEY", "(\"A\")", "1E 00"},
    {"BUBBLE", "(1.5,2,3,4)", F4},
    {"ALTITUDE", "(1.5,2)", F2},
    {"DME", "(1.5)", "FF 7F 01 00"},
    {"COM", "(110.25)", "25 10"},
    {"NAV1", "(110.25)", "25 10"},
    {"NAV2", "(110.25)", "25 10"},
    {"PITCH", "(1.5,2)", F2},
    {"BANK", "(1.5,2)", F2},
    {"HEADING", "(1.5,2)", F2},
    {"AIRSPEED", "(1.5,2)", F2},
    {"GROUNDSPEED", "(1.5,2)", F2},
    {"FLAPS", "(1.5,2)", F2},
    {"POWER", "(1.5,2)", F2},
    {"CLIMBRATE", "(1.5,2)", F2},
    {"GEARUP", "()", ""},
    {"GEARDOWN", "()", ""},
    {"JETENGINE", "()", ""},
    {"PROPENGINE", "()", ""},
    {"VARTEST", "(A,1.5,2)", "10 04 " F2},
    {"VARMASK", "(A,1.5)", "10 04 01 00"},
    {"RADIAL", "(1.5,2,3,4)", F4},
    {"GSLOPE", "(1.5,2,3,4)", F4},
    {"COURSE", "(1.5,2)", F2},
    {"CYLINDER", "(1.5,2,3,4)", F4},
    {"XPNDR", "(12)", "30 30 31 32"},
    {"ADF", "(12)", "30 30 31 32"},
    {"ALTAGL", "(1.5,2)", F2},
};
#undef F2
#undef F4

// IF condition(operands) closed at once: 01 00, next and end-label word both
// the record's length, the condition's index, its operands.
TEST(Tables, EveryConditionCompilesToItsIndexAndOperands) {
  // Both tables must be equally long before they are indexed together; a condition added to the
  // compiler without a row here fails at this point.
  ASSERT_EQ(std::size(kConditionCases), zef::kConditionTable.size());
  for (std::size_t index = 0; index < std::size(kConditionCases); ++index) {
    const ConditionCase& c = kConditionCases[index];
    std::string operands = c.operand_bytes;
    // n bytes in hex take 3n - 1 characters, so adding one and dividing by 3 gives n back. The 5
    // characters of "1E 00" are 2 bytes and make a record of 10; the four F operands of BUBBLE are
    // 47 characters, 16 bytes, and make 24.
    unsigned length = 8 + static_cast<unsigned>(operands.empty() ? 0 : (operands.size() + 1) / 3);
    // The separating blank is added only when operands follow, because a trailing blank would
    // spoil the text comparison for conditions such as GEARUP.
    std::string expected = "01 00 " + hex_word(length) + " " + hex_word(length) + " " +
                           hex_word(static_cast<unsigned>(index)) +
                           (operands.empty() ? "" : " " + operands);
    auto result = compile(std::string("IF ") + c.keyword + c.operands + "\nENDIF\n");
    EXPECT_EQ(result.status, 0) << c.keyword << ": " << result.last_line();
    EXPECT_EQ(result.hex(), expected) << c.keyword;
  }
}

// The built-in variables in table order: name and value (hexadecimal).
const char kExpectedBuiltins[] =
    "REMAINDER 0000 RESULT 0000 RANDOM 0568 ALTMSL 0280 TOD 028C\n"
    "EAST 0290 HOUR 0362 MINUTE 0363 MENU_LEVEL 04C6 FULLTOWER 0534\n"
    "TITLES 0536 SHADFLG 0538 SYSMODE 053C SNDFLG 053E SOUND2 0542\n"
    "PAUFLG 0544 AUTO_COORD 0548 SMOKE_ENABLE 054A ATC_COM 054C SMOKE_NOW 054E\n"
    "SMOKE_PLANE_PTR 0550 SEASON_CYCL 07AA CFPD 07B6 EFIS_ACTIVE_CYCL 07B6 EFIS_TYPE_CYCL 07BE\n"
    "SCENERY_CYCL 098E CMFREQ 09C8 FRMCNT 09CA HEDERR 09CC BAROM 09D0\n"
    "TRANS_IDENT_FLG 09D2 NVFREQ 09D6 NAV1_VORRAD 09D8 PVFREQ 09DC AERFLG 09E2\n"
    "HEDLSB 09E4 BPUPDT 09E5 SOUND_RPM 09E6 EMRGCY 09E7 GROUND 09E9\n"
    "STLWRN 09EA SPDWRN 09EB PLANE_HEIGHT 09F6 GNDBIAS 0B47 VEL 0B5A\n"
    "VELY 0B5D VEL_X 0B60 VEL_Y 0B62 VEL_Z 0B64 VEL_P 0B66\n"
    "VEL_B 0B68 VEL_H 0B6A DIGIT_GEN 0C40 COMDIG 0C44 COMDIGR 0C49\n"
    "MAGDIG 0C4E CM1DIG 0C53 CM1DG2 0C57 NAVDIG 0C5B N1DIG 0C5C\n"
    "N1DG2 0C5F PAVDIG 0C63 P1DIG 0C64 P1DG2 0C67 OB1DIG 0C6B\n"
    "OB2DIG 0C70 PB1DIG 0C75 PB2DIG 0C7A TR1DIG 0C7F TR2DIG 0C80\n"
    "TR3DIG 0C81 TR4DIG 0C82 ADFD 0C85 TC1DIG 0C8A ZOOMD 0C8F\n"
    "T1DIG 0C94 T1DG2 0C97 T1DG3 0C9A DMEDST 0C9E DMESPD 0CA4\n"
    "ANY1 0CA9 MAGCOM 0CAB OBI 0CAD OLDRPM 0CAE PBI 0CAF\n"
    "TOD_MASTER 0CEA TOWERE 0CEC TOWERA 0CF0 TOWERN 0CF4 TRAK_TOWERE 0CF8\n"
    "TRAK_TOWERA 0CFC TRAK_TOWERN 0D00 GEN_MODEL 0D1A EASTV 0D1C ALTITV 0D20\n"
    "NORTHV 0D24 FLAPS 0D58 GEAR 0D5A LIGHTS 0D5B MAGNO 0D5C\n"
    "CARBH 0D5E STROBES 0D5F STROBE_FLASH 0D60 PPCUR 0D62 PPBROKE 0D66\n"
    "PPNIGHT 0D6A PPLED 0D6E PPMENU 0D72 BULBS 0D76 NGTBLANK_OVERIDE 0D7A\n"
    "PAN_ACTIVE 0D7E PAN_ACTIVE_OLD 0D7F PAN_GEN 0D80 LEAR_AIRSPEED 0D81 ENGINE_TYPE 0D82\n"
    "RETRACTABLE 0D83 ADF_FLAG 0D84 AIL_RUD_LOCK 0D86 CNTR_AIL_5KEY 0D87 CNTR_RUD_5KEY 0D88\n"
    "CNTR_ELV_5KEY 0D89 YOKE_IND_Y 0DA0 YOKE_IND_X 0DA2 RUDPED_IND 0DA4 THROTL_IND 0DA6\n"
    "ELVTRM_IND 0DA8 BRAKE_IND 0DAA SPARE1_IND 0DAC SPARE2_IND 0DAE SPARE3_IND 0DB0\n"
    "ELEV_POS 0DB2 AILER_POS 0DC9 RUDDER_POS 0DE0 FUELLF 0DF7 FUELRT 0DFA\n"
    "OILTMP 0DFD OILPRS 0DFF DMEFRC 0E01 DMEMIL 0E02 DMEDIST 0E03\n"
    "DMESPEED 0E05 DMEBLK 0E06 DMESOURCE 0E07 DME_UPDATE 0E08 ILS_DMEDIST 0E09\n"
    "VORNEW 0E0B PORNEW 0E0C GSNEW 0E0D IOMACT 0E0E TFFLAG 0E0F\n"
    "PFFLAG 0E10 OMIOLD 0E11 NFVOR 0E12 EFVOR 0E14 ELAPSED_FRACT 0E1C\n"
    "ELAPSED_SECONDS 0E1E DATE_YEAR 0E22 DATE_MONTH_DAY 0E24 TIME_HOURS_MIN 0E26 TIME_SECONDS "
    "0E28\n"
    "CLOUD_DEV_FRACT 0E2C CLOUD2TOP 0E2E CLOUD2BOT 0E30 CLOUD2COVER 0E32 CLOUD2DEV 0E48\n"
    "CLOUD1TOP 0E4A CLOUD1BOT 0E4C CLOUD1COVER 0E4E CLOUD1DEV 0E64 CLOUD3TOP 0E66\n"
    "CLOUD3BOT 0E68 CLOUD3COVER 0E6A CLOUD3SPD 0E74 CLOUD3DIR 0E76 W9VEL 0E78\n"
    "W9TURB 0E79 W9DIR 0E7A W6VEL 0E7C W6TURB 0E7D W6DIR 0E7E\n"
    "W3VEL 0E80 W3TURB 0E81 W3DIR 0E82 W0VEL 0E84 W0TURB 0E85\n"
    "W0DIR 0E86 W9TOP 0E88 W9BOT 0E8A W6TOP 0E8C W6BOT 0E8E\n"
    "W3TOP 0E90 W3BOT 0E92 W0DEPTH 0E94 TMPVAR 0E96 IN_THE_CLOUDS 0E97\n"
    "PLANE0TPO 0EAC PLANE0XYZ 0EB0 PLANE0PBH 0EBC FRFRACT 0F62 PAUSE 0FEF\n"
    "MOUSE 105C MOUSE_MODE 105D MOUSE_BUTTON 105E CURS_X 105F CURS_Y 1061\n"
    "UNICURS_X 1063 UNICURS_Y 1065 MOUSE_BRAKE 106E AUTOP_MASTER 11F8 WING_LEVELER 11FA\n"
    "NAV1_LOCK 11FC HEADING_LOCK 11FE HEAD_LOCK_VAR 1200 ALTIT_LOCK 1202 ALTIT_LOCK_VAR 1204\n"
    "F_NAME 1B20 WIND_UP_VEL 1B32 WEATHER_TURB 1B33 WEATHER_CLOUDS 1B34 WEATHER_FRONTS 1B36\n"
    "WEATHER_WINDS 1B38 WEATHER_TURBULENCE 1B3A MIXTURE_POS 1B46 FUEL_FLOW 1B48 DISPLACE 1B4A\n"
    "PROP_LENG 1B4C OILAMT 1B4E NRPM 1B50 BHP 1B52 THP 1B54\n"
    "GEAR_SMOKE 1C82 SMOKE_CNTR 1C84 CRASH_PROTECTOR 1C86 FUELLF2 0DF8 FUELRF2 0DFB\n";

// One name and value pair parsed from the expected text. The value is wider than 16 bits, but
// hex_word uses only the low ones.
struct Builtin {
  std::string name;
  unsigned value = 0;
};

// The text is split at blanks and line feeds alike, so its layout in rows of five has no meaning.
// A value that is not hexadecimal ends the loop early and leaves the list short.
std::vector<Builtin> expected_builtins() {
  std::vector<Builtin> builtins;
  std::istringstream in(kExpectedBuiltins);
  // One entry is filled again for each pair, and push_back stores a copy of it. std::hex stays set
  // on the stream and does not affect the reading of names.
  Builtin entry;
  while (in >> entry.name >> std::hex >> entry.value) builtins.push_back(entry);
  return builtins;
}

// The order is checked here because it does not show in compiled scripts, where a name gives the
// same word wherever it stands.
TEST(Tables, BuiltinVariablesInOrder) {
  std::vector<Builtin> expected = expected_builtins();
  // The fixed count guards the parsing: a bad value in the text would cut the list short, and
  // every loop over it would then check too little.
  ASSERT_EQ(expected.size(), 235u);
  // Equal sizes make the shared index valid for both lists.
  ASSERT_EQ(zef::kBuiltinSymbols.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(zef::kBuiltinSymbols[i].name, expected[i].name) << "entry " << i;
    EXPECT_EQ(zef::kBuiltinSymbols[i].value, expected[i].value) << expected[i].name;
  }
}

// SETVAR(name,0) carries each built-in name's value as its variable word.
TEST(Tables, EveryBuiltinVariableCompilesToItsValue) {
  // The names come from the expected text and not from the compiler's table, so a name misspelt in
  // the table fails as an unknown variable.
  std::vector<Builtin> builtins = expected_builtins();
  std::string script;
  // All names go into one script, one line and one 8-byte record each. The 235 records take 1880
  // bytes, far below the file limit.
  for (const Builtin& builtin : builtins) script += "SETVAR(" + builtin.name + ",0)\n";
  auto result = compile(script);
  // The first unknown name stops the compilation, so the last console line is shown and the bytes
  // are not examined.
  ASSERT_EQ(result.status, 0) << result.last_line();
  // The offsets below assume that every record is exactly 8 bytes long.
  ASSERT_EQ(result.bytes.size(), 8 * builtins.size());
  for (std::size_t i = 0; i < builtins.size(); ++i) {
    // The variable word follows the 4 header bytes of its record. For RANDOM, entry 2, it is at 8
    // * 2 + 4 = 20 and must read 68 05.
    EXPECT_EQ(test_support::hex(result.bytes.substr(8 * i + 4, 2)), hex_word(builtins[i].value))
        << builtins[i].name;
  }
}

}  // namespace
