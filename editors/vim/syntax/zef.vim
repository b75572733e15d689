" Vim syntax file for ZEF scenario scripts (.zef).
"
" Outside double quotes ZEF reads lower case as upper case, so keywords,
" conditions and built-in variable names match in any case. What a line is
" follows from its start, as ZEF decides it: a comment (";" first), a label
" ("NAME:", the rest of the line ignored), an assignment ("NAME :=") or a
" statement, whose first word is the keyword. Built-in variables are marked
" in operand lists and assignments, conditions between IF and "(". After a
" statement, text from a blank and a semicolon on is shown as a comment,
" since ZEF ignores it there.
if exists("b:current_syntax")
  finish
endif

syn case ignore
syn iskeyword @,48-57,_

syn match zefComment /^\s*;.*$/
syn match zefLabel /^\s*[^ \t;:("]\+:\(=\)\@!/ nextgroup=zefIgnored
syn match zefIgnored /.*$/ contained
syn match zefLine /^\s*[^ \t;:("]\+\([^ \t;:("]\|\s*:\)\@!.*$/
      \ contains=zefStatement,zefCondition,zefParens,zefString,zefNumber,zefLabelUse,zefEquName,zefTrailingComment
syn match zefAssign /^\s*[^ \t;:("]\+\s*:=.*$/ contains=zefOperator,zefNumber,zefBuiltin,zefString

syn match zefStatement /^\s*\zs\(SETPOSITION\|SETBITMASK\|PRINTVAR\|ONCRASH\|MOVEVAR\|ONSTALL\|RETURN2\|RETURN\|SETVAR\|ADDVAR\|NOMENU\|PRINT\|GOSUB\|RESET\|ENDIF\|GOTO\|PLAY\|WAIT\|VIEW\|MENU\|EOF\|EQU\|KEY\|IF\)\>/ contained
syn match zefCondition /\(^\s*IF\s\+\)\@<=\(GROUNDSPEED\|PROPENGINE\|CLIMBRATE\|JETENGINE\|ALTITUDE\|AIRSPEED\|GEARDOWN\|CYLINDER\|HEADING\|VARTEST\|VARMASK\|BUBBLE\|GEARUP\|RADIAL\|GSLOPE\|COURSE\|ALTAGL\|PITCH\|FLAPS\|POWER\|XPNDR\|NAV1\|NAV2\|BANK\|KEY\|DME\|COM\|ADF\)\ze\s*(/ contained
syn match zefLabelUse /\(^\s*\(GOTO\|GOSUB\|ONCRASH\|ONSTALL\)\s\+\)\@<=[^ \t]\+/ contained
syn match zefEquName /\(^\s*EQU\s\+\)\@<=[^ \t]\+/ contained
syn region zefParens matchgroup=zefDelimiter start=/(/ end=/)\|$/ oneline contained
      \ contains=zefBuiltin,zefNumber,zefString
syn match zefTrailingComment /\s\zs;.*$/ contained
syn match zefOperator /:=\|[-+*\/&|^<>=!]/ contained
syn match zefNumber /-\=\<\d\+\(\.\d*\)\=\>/ contained
syn match zefString /"[^"]*"\=/ contained
syn keyword zefBuiltin contained REMAINDER RESULT RANDOM ALTMSL TOD EAST HOUR MINUTE
      \ MENU_LEVEL FULLTOWER TITLES SHADFLG SYSMODE SNDFLG SOUND2 PAUFLG AUTO_COORD
      \ SMOKE_ENABLE ATC_COM SMOKE_NOW SMOKE_PLANE_PTR SEASON_CYCL CFPD EFIS_ACTIVE_CYCL
      \ EFIS_TYPE_CYCL SCENERY_CYCL CMFREQ FRMCNT HEDERR BAROM TRANS_IDENT_FLG NVFREQ
      \ NAV1_VORRAD PVFREQ AERFLG HEDLSB BPUPDT SOUND_RPM EMRGCY GROUND STLWRN SPDWRN
      \ PLANE_HEIGHT GNDBIAS VEL VELY VEL_X VEL_Y VEL_Z VEL_P VEL_B VEL_H DIGIT_GEN COMDIG
      \ COMDIGR MAGDIG CM1DIG CM1DG2 NAVDIG N1DIG N1DG2 PAVDIG P1DIG P1DG2 OB1DIG OB2DIG
      \ PB1DIG PB2DIG TR1DIG TR2DIG TR3DIG TR4DIG ADFD TC1DIG ZOOMD T1DIG T1DG2 T1DG3 DMEDST
      \ DMESPD ANY1 MAGCOM OBI OLDRPM PBI TOD_MASTER TOWERE TOWERA TOWERN TRAK_TOWERE
      \ TRAK_TOWERA TRAK_TOWERN GEN_MODEL EASTV ALTITV NORTHV FLAPS GEAR LIGHTS MAGNO CARBH
      \ STROBES STROBE_FLASH PPCUR PPBROKE PPNIGHT PPLED PPMENU BULBS NGTBLANK_OVERIDE
      \ PAN_ACTIVE PAN_ACTIVE_OLD PAN_GEN LEAR_AIRSPEED ENGINE_TYPE RETRACTABLE ADF_FLAG
      \ AIL_RUD_LOCK CNTR_AIL_5KEY CNTR_RUD_5KEY CNTR_ELV_5KEY YOKE_IND_Y YOKE_IND_X
      \ RUDPED_IND THROTL_IND ELVTRM_IND BRAKE_IND SPARE1_IND SPARE2_IND SPARE3_IND ELEV_POS
      \ AILER_POS RUDDER_POS FUELLF FUELRT OILTMP OILPRS DMEFRC DMEMIL DMEDIST DMESPEED DMEBLK
      \ DMESOURCE DME_UPDATE ILS_DMEDIST VORNEW PORNEW GSNEW IOMACT TFFLAG PFFLAG OMIOLD NFVOR
      \ EFVOR ELAPSED_FRACT ELAPSED_SECONDS DATE_YEAR DATE_MONTH_DAY TIME_HOURS_MIN
      \ TIME_SECONDS CLOUD_DEV_FRACT CLOUD2TOP CLOUD2BOT CLOUD2COVER CLOUD2DEV CLOUD1TOP
      \ CLOUD1BOT CLOUD1COVER CLOUD1DEV CLOUD3TOP CLOUD3BOT CLOUD3COVER CLOUD3SPD CLOUD3DIR
      \ W9VEL W9TURB W9DIR W6VEL W6TURB W6DIR W3VEL W3TURB W3DIR W0VEL W0TURB W0DIR W9TOP
      \ W9BOT W6TOP W6BOT W3TOP W3BOT W0DEPTH TMPVAR IN_THE_CLOUDS PLANE0TPO PLANE0XYZ
      \ PLANE0PBH FRFRACT PAUSE MOUSE MOUSE_MODE MOUSE_BUTTON CURS_X CURS_Y UNICURS_X
      \ UNICURS_Y MOUSE_BRAKE AUTOP_MASTER WING_LEVELER NAV1_LOCK HEADING_LOCK HEAD_LOCK_VAR
      \ ALTIT_LOCK ALTIT_LOCK_VAR F_NAME WIND_UP_VEL WEATHER_TURB WEATHER_CLOUDS
      \ WEATHER_FRONTS WEATHER_WINDS WEATHER_TURBULENCE MIXTURE_POS FUEL_FLOW DISPLACE
      \ PROP_LENG OILAMT NRPM BHP THP GEAR_SMOKE SMOKE_CNTR CRASH_PROTECTOR FUELLF2 FUELRF2

hi def link zefComment Comment
hi def link zefTrailingComment Comment
hi def link zefIgnored Comment
hi def link zefLabel Label
hi def link zefLabelUse Identifier
hi def link zefEquName Constant
hi def link zefStatement Statement
hi def link zefCondition Conditional
hi def link zefBuiltin Identifier
hi def link zefNumber Number
hi def link zefString String
hi def link zefOperator Operator
hi def link zefDelimiter Delimiter

let b:current_syntax = "zef"
