# Run by cmake --install (and by cpack): copies the examples into the installed documentation,
# with every command that names /usr/bin/roster naming the roster of this installation instead
# (/usr/local/bin/roster after cmake --install, /usr/bin/roster in the package). Expects
# ROSTER_EXAMPLES_SOURCE (the folder), ROSTER_EXAMPLES (the file names), ROSTER_EXAMPLES_DOCDIR
# and ROSTER_EXAMPLES_BINDIR (relative to the prefix, or absolute) to be set before it.
foreach(directory ROSTER_EXAMPLES_DOCDIR ROSTER_EXAMPLES_BINDIR)
  if(IS_ABSOLUTE "${${directory}}")
    set(${directory}_FULL "${${directory}}")
  else()
    set(${directory}_FULL "${CMAKE_INSTALL_PREFIX}/${${directory}}")
  endif()
endforeach()
set(destination "$ENV{DESTDIR}${ROSTER_EXAMPLES_DOCDIR_FULL}/examples")
file(MAKE_DIRECTORY "${destination}")
foreach(name ${ROSTER_EXAMPLES})
  file(READ "${ROSTER_EXAMPLES_SOURCE}/${name}" text)
  string(REPLACE "/usr/bin/roster" "${ROSTER_EXAMPLES_BINDIR_FULL}/roster" text "${text}")
  message(STATUS "Installing: ${destination}/${name}")
  file(WRITE "${destination}/${name}" "${text}")
  file(CHMOD "${destination}/${name}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endforeach()
