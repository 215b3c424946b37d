# The Debian package (bash tools/package.sh): every program under the common
# prefix "ifrchart-" with its manual page, the native plug-in (and the 32-bit
# Windows DLL when it was built, to copy to the simulator's folder), the chart
# font, README and the guide to writing exercises. Its dependencies are the
# Debian libraries the programs load, as dpkg-shlibdeps finds them.
set(CHART_PACKAGE ifrchart)
set(CHART_PROGRAM_PREFIX ${CHART_PACKAGE}-)
set(manuals ${PROJECT_BINARY_DIR}/package-files/man)
set(shared share/${CHART_PACKAGE})

# TARGET, the name it is installed under (after the prefix), and its description
# when it is not embedded in the program.
set(programs
  "viewer|viewer|"
  "debrief_cli|debrief|"
  "orvandel-host|orvandel-host|"
  "exercheck|exercheck|"
  "track2gpx|track2gpx|"
  "navconv|navconv|"
  "gshhg2dat|gshhg2dat|"
  "podtool|podtool|"
  "txfgen|txfgen|")
set(pages)
foreach(entry ${programs})
  string(REPLACE "|" ";" entry "${entry}")
  list(GET entry 0 target)
  list(GET entry 1 name)
  list(GET entry 2 description)
  if(NOT description)
    get_property(description TARGET ${target} PROPERTY CHART_DESCRIPTION)
  endif()
  set(installed ${CHART_PROGRAM_PREFIX}${name})
  install(PROGRAMS $<TARGET_FILE:${target}> DESTINATION bin RENAME ${installed})
  # install(PROGRAMS) does not strip as install(TARGETS) does; the package is stripped.
  install(CODE "if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND ${CMAKE_STRIP} --strip-unneeded \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/${installed}\")
  endif()")
  add_custom_command(
    OUTPUT ${manuals}/${installed}.1.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${manuals}
    COMMAND climan ${description} ${installed} ${manuals}/${installed}.1
    COMMAND gzip -9nf ${manuals}/${installed}.1
    DEPENDS climan ${description}
    VERBATIM)
  list(APPEND pages ${manuals}/${installed}.1.gz)
endforeach()
install(FILES ${pages} DESTINATION share/man/man1)

# The font the viewer falls back to when the simulator folder has none.
set(font ${PROJECT_BINARY_DIR}/package-files/Helvetica.txf)
add_custom_command(OUTPUT ${font} COMMAND txfgen ${font} DEPENDS txfgen VERBATIM)
add_custom_target(package_files ALL DEPENDS ${pages} ${font})
install(FILES ${font} DESTINATION ${shared})

# In a folder of its own below lib/ifrchart: no linker's library, so no ldconfig call.
install(TARGETS OrvandelDLL LIBRARY DESTINATION lib/${CHART_PACKAGE}/plugin)
if(ORVANDEL_DLL_PATH)
  install(FILES ${ORVANDEL_DLL_PATH} DESTINATION ${shared})
endif()
install(FILES README.md docs/exercises.md DESTINATION share/doc/${CHART_PACKAGE})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${CHART_PACKAGE})
set(CPACK_PACKAGE_VERSION 0.1.0)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "chart table for IFR flight training beside a flight simulator")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "The chart of coastlines, navaids, the flown track and the instructor's IFR\n exercises, the simulator plug-in that records the flight, the bridge from\n live NMEA fixes, the debrief of a flight, the exercises checker and the\n converters of open data into the simulator's archives.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "IFR chart table developers <chart-table@localhost>")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
