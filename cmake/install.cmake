# Installation and the Debian package.
#   cmake --install BUILD [--prefix DIR]   installs the programs, the manual pages and the docs
#   cpack --config BUILD/CPackConfig.cmake  makes roster_VERSION_ARCH.deb (scripts/package does both)
include(GNUInstallDirs)

# Only the two programs; the tests, benchmarks and fuzz target stay in the build tree.
set(ROSTER_INSTALLED_PROGRAMS roster)
if(TARGET roster-board)
  list(APPEND ROSTER_INSTALLED_PROGRAMS roster-board)
endif()
install(TARGETS ${ROSTER_INSTALLED_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Manual pages, compressed as Debian installs them when gzip is at hand, plain otherwise.
file(GLOB ROSTER_MAN_PAGES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/man/*.1)
find_program(ROSTER_GZIP gzip)
if(ROSTER_GZIP)
  set(ROSTER_COMPRESSED_MAN_PAGES)
  foreach(page ${ROSTER_MAN_PAGES})
    get_filename_component(name ${page} NAME)
    set(compressed ${CMAKE_CURRENT_BINARY_DIR}/man/${name}.gz)
    add_custom_command(
      OUTPUT ${compressed}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/man
      COMMAND ${ROSTER_GZIP} -9 -n -c ${page} > ${compressed}
      DEPENDS ${page}
      COMMENT "Compressing the manual page ${name}")
    list(APPEND ROSTER_COMPRESSED_MAN_PAGES ${compressed})
  endforeach()
  add_custom_target(roster_man_pages ALL DEPENDS ${ROSTER_COMPRESSED_MAN_PAGES})
  install(FILES ${ROSTER_COMPRESSED_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
  install(FILES ${ROSTER_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES examples/sample-board.txt DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

# The Debian package.
set(ROSTER_MAINTAINER "roster maintainers <maintainers@users.noreply.c-seed-c6cd5f5c.example>"
    CACHE STRING "Maintainer named in the Debian package")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME roster)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${ROSTER_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "file lists of a bulletin board for its callers")
set(CPACK_PACKAGE_DESCRIPTION
    "roster reads a bulletin board's file database (fileinfo.dat) and configuration\n\
(configwc.bbs), sorts the file records by area and name, and writes plain-text\n\
lists for callers to download: files new since a given date, files new this\n\
month, and all files. It is meant to run from cron in the board's directory.\n\
The package also holds roster-board, which writes sample boards for trying\n\
roster out.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_NAME roster)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ROSTER_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
find_program(ROSTER_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(ROSTER_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libgcc-s1")
endif()
include(CPack)
