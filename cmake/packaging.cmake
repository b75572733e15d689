# What a user installs — the programs, their manual pages, the script
# authors' manual with the example it follows, the README and the licence —
# and the packages made of it: .tar.gz and .deb on Linux, .zip for Windows
# (cpack in the build folder).
include(GNUInstallDirs)
set(CMAKE_INSTALL_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/scenario-tools)
set(SCENARIO_PROGRAMS ZEF ZEFLIST DEPAKT ENPAKT)
if(TARGET ZEFCHECK)
  list(APPEND SCENARIO_PROGRAMS ZEFCHECK)
endif()
foreach(program IN LISTS SCENARIO_PROGRAMS ITEMS make_tone)
  if(WIN32)
    # UTF-8 as the program's code page: file names in any script reach it.
    target_sources(${program} PRIVATE ${CMAKE_SOURCE_DIR}/windows/utf8.rc)
  endif()
endforeach()
# Each Windows program's version resource: the project's version, the
# product's name and what the program does.
set(SCENARIO_DESCRIPTION_ZEF "compiles a scenario script into a scenario file")
set(SCENARIO_DESCRIPTION_ZEFLIST "lists a scenario file as a script")
set(SCENARIO_DESCRIPTION_ZEFCHECK "checks scenario scripts")
set(SCENARIO_DESCRIPTION_DEPAKT "expands a 4-bit ADPCM .VOC voice file")
set(SCENARIO_DESCRIPTION_ENPAKT "compresses a .VOC voice file into 4-bit ADPCM")
if(WIN32)
  foreach(PROGRAM IN LISTS SCENARIO_PROGRAMS)
    set(DESCRIPTION ${SCENARIO_DESCRIPTION_${PROGRAM}})
    configure_file(windows/version.rc.in ${CMAKE_BINARY_DIR}/windows/${PROGRAM}_version.rc @ONLY)
    target_sources(${PROGRAM} PRIVATE ${CMAKE_BINARY_DIR}/windows/${PROGRAM}_version.rc)
  endforeach()
endif()
install(TARGETS ${SCENARIO_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The manual pages carry the project's version, and each is named after its
# program (ZEF.1), so that `man ZEF` finds the page of the program ZEF. On
# Linux they are installed compressed, as man expects them there; the
# Windows zip keeps them readable as they are.
find_program(SCENARIO_GZIP gzip)
set(manual_pages)
foreach(program IN LISTS SCENARIO_PROGRAMS)
  string(TOLOWER ${program} source)
  set(page ${CMAKE_BINARY_DIR}/man/${program}.1)
  configure_file(man/${source}.1.in ${page} @ONLY)
  if(WIN32 OR NOT SCENARIO_GZIP)
    list(APPEND manual_pages ${page})
  else()
    add_custom_command(OUTPUT ${page}.gz
      COMMAND ${SCENARIO_GZIP} -9 -n -k -f ${page}
      DEPENDS ${page}
      VERBATIM)
    list(APPEND manual_pages ${page}.gz)
  endif()
endforeach()
add_custom_target(manual_pages ALL DEPENDS ${manual_pages})
install(FILES ${manual_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The README and the licence at the top of the Windows zip, where a user
# who unpacks it looks first; in the documentation folder elsewhere.
if(WIN32)
  install(FILES README.md LICENSE DESTINATION .)
else()
  install(FILES README.md LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()
install(FILES docs/language.md docs/tour-flow.svg docs/safe-behaviours.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES examples/tour.zef DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

# Debian's copyright file (machine-readable) and its changelog, compressed.
# The changelog's latest entry must be this version.
file(STRINGS packaging/changelog changelog_head LIMIT_COUNT 1)
if(NOT changelog_head MATCHES "^scenario-tools \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog: the latest entry is not version ${PROJECT_VERSION}")
endif()
if(NOT WIN32 AND SCENARIO_GZIP)
  set(changelog ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
  add_custom_command(OUTPUT ${changelog}
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/packaging/changelog
            ${CMAKE_BINARY_DIR}/packaging/changelog
    COMMAND ${SCENARIO_GZIP} -9 -n -f ${CMAKE_BINARY_DIR}/packaging/changelog
    DEPENDS ${CMAKE_SOURCE_DIR}/packaging/changelog
    VERBATIM)
  add_custom_target(debian_changelog ALL DEPENDS ${changelog})
  install(FILES packaging/copyright ${changelog} DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

# The maintainer the .deb names; a distribution sets its own.
set(SCENARIO_MAINTAINER "Scenario tools authors <scenario-tools@example.org>"
    CACHE STRING "Maintainer of the packages: a name and an e-mail address")
set(CPACK_PACKAGE_NAME scenario-tools)
set(CPACK_PACKAGE_VENDOR "Scenario tools authors")
set(CPACK_PACKAGE_CONTACT "${SCENARIO_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "scenario-script compiler, lister and checker, and .VOC voice tools")
# The extended description; CPack writes an apostrophe in it as "&apos;",
# so it has none.
set(CPACK_PACKAGE_DESCRIPTION_FILE ${CMAKE_SOURCE_DIR}/packaging/description)
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${CMAKE_SOURCE_DIR}/README.md)
set(CPACK_STRIP_FILES ON)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME windows-x86_64)
else()
  set(CPACK_GENERATOR TGZ DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${SCENARIO_MAINTAINER}")
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
include(CPack)
