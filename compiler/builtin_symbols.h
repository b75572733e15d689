// The simulator's variables built into the compiler, in table order.
//
// Scenario files never hold variable names, only these 16-bit values, which
// the flight simulator knows its variables by. Values need not be unique
// (REMAINDER and RESULT are both 0). The order matters: the first entry of
// a name wins.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace zef {

// Pairs a name with the word written for it. The table is sorted by value only in part: RANDOM
// (0x0568) stands before ALTMSL (0x0280), and FUELLF2 (0x0DF8) follows CRASH_PROTECTOR (0x1C86),
// so a binary search would miss entries. The length 235 is spelled out: an entry added without
// raising it does not compile, while one removed without lowering it leaves a last element with an
// empty name and value 0. The numbers at the left are the index of each row's first entry, five to
// a row; the last row starts at 230 and ends with entry 234.
struct BuiltinSymbol {
  // Made of capital letters, digits and underscores throughout the table. A new name must hold no
  // blank and none of the operator characters + - * / & | ^, because read_assignment_operands ends
  // an operand at an operator and drops blanks: an entry X-Y would be read as the two operands X
  // and Y and never be looked up whole. The view does not own its characters. Here they are string
  // literals, which last for the whole run, so copies of an entry stay valid; a name built at run
  // time would need storage that outlives the entry.
  std::string_view name;
  // Zero is a real value here, so it cannot stand for "no such name"; compile_assignment tells the
  // two apart by the empty optional from the lookup. In an assignment record a 0 closes the list
  // only where an operator code is due: with the values of this table, RESULT := VEL_X + REMAINDER
  // gives 19, the next field, 0x0000, 0x0B60, 1, 0x0000, 0, where the last 0 but one is an
  // operand. A value does not lead back to one name either, as CFPD and EFIS_ACTIVE_CYCL share
  // 0x07B6. Values may be odd or one apart, like FUELLF (0x0DF7) and FUELLF2 (0x0DF8).
  std::uint16_t value;
};

// clang-format off
inline constexpr std::array<BuiltinSymbol, 235> kBuiltinSymbols{{
    /*   0 */ {"REMAINDER", 0x0000}, {"RESULT", 0x0000}, {"RANDOM", 0x0568}, {"ALTMSL", 0x0280}, {"TOD", 0x028C},
    /*   5 */ {"EAST", 0x0290}, {"HOUR", 0x0362}, {"MINUTE", 0x0363}, {"MENU_LEVEL", 0x04C6}, {"FULLTOWER", 0x0534},
    /*  10 */ {"TITLES", 0x0536}, {"SHADFLG", 0x0538}, {"SYSMODE", 0x053C}, {"SNDFLG", 0x053E}, {"SOUND2", 0x0542},
    /*  15 */ {"PAUFLG", 0x0544}, {"AUTO_COORD", 0x0548}, {"SMOKE_ENABLE", 0x054A}, {"ATC_COM", 0x054C}, {"SMOKE_NOW", 0x054E},
    /*  20 */ {"SMOKE_PLANE_PTR", 0x0550}, {"SEASON_CYCL", 0x07AA}, {"CFPD", 0x07B6}, {"EFIS_ACTIVE_CYCL", 0x07B6}, {"EFIS_TYPE_CYCL", 0x07BE},
    /*  25 */ {"SCENERY_CYCL", 0x098E}, {"CMFREQ", 0x09C8}, {"FRMCNT", 0x09CA}, {"HEDERR", 0x09CC}, {"BAROM", 0x09D0},
    /*  30 */ {"TRANS_IDENT_FLG", 0x09D2}, {"NVFREQ", 0x09D6}, {"NAV1_VORRAD", 0x09D8}, {"PVFREQ", 0x09DC}, {"AERFLG", 0x09E2},
    /*  35 */ {"HEDLSB", 0x09E4}, {"BPUPDT", 0x09E5}, {"SOUND_RPM", 0x09E6}, {"EMRGCY", 0x09E7}, {"GROUND", 0x09E9},
    /*  40 */ {"STLWRN", 0x09EA}, {"SPDWRN", 0x09EB}, {"PLANE_HEIGHT", 0x09F6}, {"GNDBIAS", 0x0B47}, {"VEL", 0x0B5A},
    /*  45 */ {"VELY", 0x0B5D}, {"VEL_X", 0x0B60}, {"VEL_Y", 0x0B62}, {"VEL_Z", 0x0B64}, {"VEL_P", 0x0B66},
    /*  50 */ {"VEL_B", 0x0B68}, {"VEL_H", 0x0B6A}, {"DIGIT_GEN", 0x0C40}, {"COMDIG", 0x0C44}, {"COMDIGR", 0x0C49},
    /*  55 */ {"MAGDIG", 0x0C4E}, {"CM1DIG", 0x0C53}, {"CM1DG2", 0x0C57}, {"NAVDIG", 0x0C5B}, {"N1DIG", 0x0C5C},
    /*  60 */ {"N1DG2", 0x0C5F}, {"PAVDIG", 0x0C63}, {"P1DIG", 0x0C64}, {"P1DG2", 0x0C67}, {"OB1DIG", 0x0C6B},
    /*  65 */ {"OB2DIG", 0x0C70}, {"PB1DIG", 0x0C75}, {"PB2DIG", 0x0C7A}, {"TR1DIG", 0x0C7F}, {"TR2DIG", 0x0C80},
    /*  70 */ {"TR3DIG", 0x0C81}, {"TR4DIG", 0x0C82}, {"ADFD", 0x0C85}, {"TC1DIG", 0x0C8A}, {"ZOOMD", 0x0C8F},
    /*  75 */ {"T1DIG", 0x0C94}, {"T1DG2", 0x0C97}, {"T1DG3", 0x0C9A}, {"DMEDST", 0x0C9E}, {"DMESPD", 0x0CA4},
    /*  80 */ {"ANY1", 0x0CA9}, {"MAGCOM", 0x0CAB}, {"OBI", 0x0CAD}, {"OLDRPM", 0x0CAE}, {"PBI", 0x0CAF},
    /*  85 */ {"TOD_MASTER", 0x0CEA}, {"TOWERE", 0x0CEC}, {"TOWERA", 0x0CF0}, {"TOWERN", 0x0CF4}, {"TRAK_TOWERE", 0x0CF8},
    /*  90 */ {"TRAK_TOWERA", 0x0CFC}, {"TRAK_TOWERN", 0x0D00}, {"GEN_MODEL", 0x0D1A}, {"EASTV", 0x0D1C}, {"ALTITV", 0x0D20},
    /*  95 */ {"NORTHV", 0x0D24}, {"FLAPS", 0x0D58}, {"GEAR", 0x0D5A}, {"LIGHTS", 0x0D5B}, {"MAGNO", 0x0D5C},
    /* 100 */ {"CARBH", 0x0D5E}, {"STROBES", 0x0D5F}, {"STROBE_FLASH", 0x0D60}, {"PPCUR", 0x0D62}, {"PPBROKE", 0x0D66},
    /* 105 */ {"PPNIGHT", 0x0D6A}, {"PPLED", 0x0D6E}, {"PPMENU", 0x0D72}, {"BULBS", 0x0D76}, {"NGTBLANK_OVERIDE", 0x0D7A},
    /* 110 */ {"PAN_ACTIVE", 0x0D7E}, {"PAN_ACTIVE_OLD", 0x0D7F}, {"PAN_GEN", 0x0D80}, {"LEAR_AIRSPEED", 0x0D81}, {"ENGINE_TYPE", 0x0D82},
    /* 115 */ {"RETRACTABLE", 0x0D83}, {"ADF_FLAG", 0x0D84}, {"AIL_RUD_LOCK", 0x0D86}, {"CNTR_AIL_5KEY", 0x0D87}, {"CNTR_RUD_5KEY", 0x0D88},
    /* 120 */ {"CNTR_ELV_5KEY", 0x0D89}, {"YOKE_IND_Y", 0x0DA0}, {"YOKE_IND_X", 0x0DA2}, {"RUDPED_IND", 0x0DA4}, {"THROTL_IND", 0x0DA6},
    /* 125 */ {"ELVTRM_IND", 0x0DA8}, {"BRAKE_IND", 0x0DAA}, {"SPARE1_IND", 0x0DAC}, {"SPARE2_IND", 0x0DAE}, {"SPARE3_IND", 0x0DB0},
    /* 130 */ {"ELEV_POS", 0x0DB2}, {"AILER_POS", 0x0DC9}, {"RUDDER_POS", 0x0DE0}, {"FUELLF", 0x0DF7}, {"FUELRT", 0x0DFA},
    /* 135 */ {"OILTMP", 0x0DFD}, {"OILPRS", 0x0DFF}, {"DMEFRC", 0x0E01}, {"DMEMIL", 0x0E02}, {"DMEDIST", 0x0E03},
    /* 140 */ {"DMESPEED", 0x0E05}, {"DMEBLK", 0x0E06}, {"DMESOURCE", 0x0E07}, {"DME_UPDATE", 0x0E08}, {"ILS_DMEDIST", 0x0E09},
    /* 145 */ {"VORNEW", 0x0E0B}, {"PORNEW", 0x0E0C}, {"GSNEW", 0x0E0D}, {"IOMACT", 0x0E0E}, {"TFFLAG", 0x0E0F},
    /* 150 */ {"PFFLAG", 0x0E10}, {"OMIOLD", 0x0E11}, {"NFVOR", 0x0E12}, {"EFVOR", 0x0E14}, {"ELAPSED_FRACT", 0x0E1C},
    /* 155 */ {"ELAPSED_SECONDS", 0x0E1E}, {"DATE_YEAR", 0x0E22}, {"DATE_MONTH_DAY", 0x0E24}, {"TIME_HOURS_MIN", 0x0E26}, {"TIME_SECONDS", 0x0E28},
    /* 160 */ {"CLOUD_DEV_FRACT", 0x0E2C}, {"CLOUD2TOP", 0x0E2E}, {"CLOUD2BOT", 0x0E30}, {"CLOUD2COVER", 0x0E32}, {"CLOUD2DEV", 0x0E48},
    /* 165 */ {"CLOUD1TOP", 0x0E4A}, {"CLOUD1BOT", 0x0E4C}, {"CLOUD1COVER", 0x0E4E}, {"CLOUD1DEV", 0x0E64}, {"CLOUD3TOP", 0x0E66},
    /* 170 */ {"CLOUD3BOT", 0x0E68}, {"CLOUD3COVER", 0x0E6A}, {"CLOUD3SPD", 0x0E74}, {"CLOUD3DIR", 0x0E76}, {"W9VEL", 0x0E78},
    /* 175 */ {"W9TURB", 0x0E79}, {"W9DIR", 0x0E7A}, {"W6VEL", 0x0E7C}, {"W6TURB", 0x0E7D}, {"W6DIR", 0x0E7E},
    /* 180 */ {"W3VEL", 0x0E80}, {"W3TURB", 0x0E81}, {"W3DIR", 0x0E82}, {"W0VEL", 0x0E84}, {"W0TURB", 0x0E85},
    /* 185 */ {"W0DIR", 0x0E86}, {"W9TOP", 0x0E88}, {"W9BOT", 0x0E8A}, {"W6TOP", 0x0E8C}, {"W6BOT", 0x0E8E},
    /* 190 */ {"W3TOP", 0x0E90}, {"W3BOT", 0x0E92}, {"W0DEPTH", 0x0E94}, {"TMPVAR", 0x0E96}, {"IN_THE_CLOUDS", 0x0E97},
    /* 195 */ {"PLANE0TPO", 0x0EAC}, {"PLANE0XYZ", 0x0EB0}, {"PLANE0PBH", 0x0EBC}, {"FRFRACT", 0x0F62}, {"PAUSE", 0x0FEF},
    /* 200 */ {"MOUSE", 0x105C}, {"MOUSE_MODE", 0x105D}, {"MOUSE_BUTTON", 0x105E}, {"CURS_X", 0x105F}, {"CURS_Y", 0x1061},
    /* 205 */ {"UNICURS_X", 0x1063}, {"UNICURS_Y", 0x1065}, {"MOUSE_BRAKE", 0x106E}, {"AUTOP_MASTER", 0x11F8}, {"WING_LEVELER", 0x11FA},
    /* 210 */ {"NAV1_LOCK", 0x11FC}, {"HEADING_LOCK", 0x11FE}, {"HEAD_LOCK_VAR", 0x1200}, {"ALTIT_LOCK", 0x1202}, {"ALTIT_LOCK_VAR", 0x1204},
    /* 215 */ {"F_NAME", 0x1B20}, {"WIND_UP_VEL", 0x1B32}, {"WEATHER_TURB", 0x1B33}, {"WEATHER_CLOUDS", 0x1B34}, {"WEATHER_FRONTS", 0x1B36},
    /* 220 */ {"WEATHER_WINDS", 0x1B38}, {"WEATHER_TURBULENCE", 0x1B3A}, {"MIXTURE_POS", 0x1B46}, {"FUEL_FLOW", 0x1B48}, {"DISPLACE", 0x1B4A},
    /* 225 */ {"PROP_LENG", 0x1B4C}, {"OILAMT", 0x1B4E}, {"NRPM", 0x1B50}, {"BHP", 0x1B52}, {"THP", 0x1B54},
    /* 230 */ {"GEAR_SMOKE", 0x1C82}, {"SMOKE_CNTR", 0x1C84}, {"CRASH_PROTECTOR", 0x1C86}, {"FUELLF2", 0x0DF8}, {"FUELRF2", 0x0DFB},
}};
// clang-format on

}  // namespace zef
