# Installation and the Debian package.
#   cmake --install BUILD [--prefix DIR]   installs the programs, the manual pages and the docs
#   cpack --config BUILD/CPackConfig.cmake  makes roster_VERSION_ARCH.deb (scripts/package does both)
include(GNUInstallDirs)

set(ROSTER_MAINTAINER "roster maintainers <maintainers@users.noreply.c-seed-c6cd5f5c.example>"
    CACHE STRING "Maintainer named in the Debian package")

# Only the two programs; the tests, benchmarks and fuzz target stay in the build tree.
set(ROSTER_INSTALLED_PROGRAMS roster)
if(TARGET roster-board)
  list(APPEND ROSTER_INSTALLED_PROGRAMS roster-board)
endif()
install(TARGETS ${ROSTER_INSTALLED_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The installed programs are stripped of their symbols and of the compiler's notes, as Debian's
# own packages are; the programs in the build tree keep theirs.
if(CMAKE_STRIP)
  foreach(program ${ROSTER_INSTALLED_PROGRAMS})
    set(installed "\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${program}")
    install(CODE "execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-all
      --remove-section=.comment --remove-section=.note \"${installed}\"
      COMMAND_ERROR_IS_FATAL ANY)")
  endforeach()
endif()

# Installs a file into DESTINATION, compressed with gzip -9n as Debian installs manual pages and
# changelogs when gzip is at hand (as NAME.gz), plain otherwise (as NAME).
find_program(ROSTER_GZIP gzip)
function(roster_install_compressed source name destination)
  if(NOT ROSTER_GZIP)
    install(FILES ${source} DESTINATION ${destination} RENAME ${name})
    return()
  endif()
  set(compressed ${CMAKE_CURRENT_BINARY_DIR}/compressed/${destination}/${name}.gz)
  get_filename_component(folder ${compressed} DIRECTORY)
  add_custom_command(
    OUTPUT ${compressed}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND ${ROSTER_GZIP} -9 -n -c ${source} > ${compressed}
    DEPENDS ${source}
    COMMENT "Compressing ${name}")
  string(MAKE_C_IDENTIFIER "roster_compressed_${destination}_${name}" target)
  add_custom_target(${target} ALL DEPENDS ${compressed})
  install(FILES ${compressed} DESTINATION ${destination})
endfunction()

file(GLOB ROSTER_MAN_PAGES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/man/*.1)
foreach(page ${ROSTER_MAN_PAGES})
  get_filename_component(name ${page} NAME)
  roster_install_compressed(${page} ${name} ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()

# A README for the installed tree: the repository's README speaks of the repository.
install(FILES packaging/installed-README.md DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME README.md)
# The examples, their commands naming the installed roster (cmake/install_examples.cmake).
install(CODE "
  set(ROSTER_EXAMPLES_SOURCE \"${CMAKE_CURRENT_SOURCE_DIR}/examples\")
  set(ROSTER_EXAMPLES sample-board.txt roster.service roster.timer roster@.service roster@.timer
      roster-pages.conf roster.crontab roster.cron.d)
  set(ROSTER_EXAMPLES_DOCDIR \"${CMAKE_INSTALL_DOCDIR}\")
  set(ROSTER_EXAMPLES_BINDIR \"${CMAKE_INSTALL_BINDIR}\")")
install(SCRIPT cmake/install_examples.cmake)

# The copyright file in Debian's machine-readable format, made from LICENSE so that the licence
# is written down once: its notice line gives the holders, its paragraphs the terms, each line
# indented by one space and each empty line written " .".
set(ROSTER_LICENCE_FILE ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ROSTER_LICENCE_FILE})
file(READ ${ROSTER_LICENCE_FILE} ROSTER_LICENCE)
string(REGEX MATCH "Copyright \\(c\\) ([^\n]+)" ROSTER_NOTICE "${ROSTER_LICENCE}")
set(ROSTER_COPYRIGHT "${CMAKE_MATCH_1}")
string(FIND "${ROSTER_LICENCE}" "Permission is hereby granted" ROSTER_TERMS_START)
if(ROSTER_COPYRIGHT STREQUAL "" OR ROSTER_TERMS_START EQUAL -1)
  message(FATAL_ERROR "LICENSE lacks its copyright notice or the terms of the MIT licence")
endif()
string(SUBSTRING "${ROSTER_LICENCE}" ${ROSTER_TERMS_START} -1 ROSTER_LICENCE_TERMS)
string(STRIP "${ROSTER_LICENCE_TERMS}" ROSTER_LICENCE_TERMS)
string(REPLACE "\n\n" "\n.\n" ROSTER_LICENCE_TERMS "${ROSTER_LICENCE_TERMS}")
string(REPLACE "\n" "\n " ROSTER_LICENCE_TERMS " ${ROSTER_LICENCE_TERMS}")
configure_file(packaging/copyright.in ${CMAKE_CURRENT_BINARY_DIR}/packaging/copyright @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/packaging/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The changelog's newest entry must be for the project's version, which the package carries. A
# native package's changelog is changelog.gz.
set(ROSTER_CHANGELOG ${CMAKE_CURRENT_SOURCE_DIR}/packaging/changelog)
file(STRINGS ${ROSTER_CHANGELOG} ROSTER_CHANGELOG_TOP LIMIT_COUNT 1)
string(REGEX MATCH "^roster \\(([^)]*)\\) " ROSTER_CHANGELOG_HEAD "${ROSTER_CHANGELOG_TOP}")
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "The newest entry of packaging/changelog is for version '${CMAKE_MATCH_1}', "
                      "the project's version is ${PROJECT_VERSION}: add an entry for it")
endif()
roster_install_compressed(${ROSTER_CHANGELOG} changelog ${CMAKE_INSTALL_DOCDIR})

# The Debian package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME roster)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${ROSTER_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "file lists of a bulletin board for its callers")
set(CPACK_PACKAGE_DESCRIPTION
    "roster reads a bulletin board's file database (fileinfo.dat) and configuration\n\
(configwc.bbs), sorts the file records by area and name, and writes plain-text\n\
lists for callers to download: files new since a given date, files new this\n\
month, and all files, each also as an HTML page for the board's web site\n\
(/W:). It is meant to run every night in the board's directory, from cron or\n\
a locked-down systemd timer (one per board with the roster@ template); the\n\
examples show both. roster --check shows what a run would do without\n\
writing anything. The package also holds roster-board, which writes sample\n\
boards for trying roster out.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_NAME roster)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ROSTER_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
find_program(ROSTER_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(ROSTER_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  # What dpkg-shlibdeps finds for roster: the C and C++ libraries and zlib (the pages' copies).
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libgcc-s1, zlib1g")
endif()
include(CPack)
