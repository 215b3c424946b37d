# Functions the folders share.

# Every sub-folder of the calling folder that has a CMakeLists.txt is one group
# (a subsystem's tests, a tool, a benchmark), added in name order.
function(chart_add_groups)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# Embeds a program's description (PROGRAM.cli, see common/cli.h) in TARGET as
# "FOLDER/cli_description.h" (FOLDER the name of the calling folder), which defines
# kCliDescription; its manual page is rendered from the same file (climan).
function(chart_program_description target file)
  get_filename_component(file ${file} ABSOLUTE)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
  file(READ ${file} text)
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/${target}_cli/${folder})
  file(WRITE ${dir}/cli_description.h.new
       "// Made by CMake from ${file}; edit that file.\nstatic const char kCliDescription[] = R\"cli(${text})cli\";\n")
  configure_file(${dir}/cli_description.h.new ${dir}/cli_description.h COPYONLY)
  target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${target}_cli)
  # Appended directly: the targets mix the plain and the keyword signatures.
  set_property(TARGET ${target} APPEND PROPERTY LINK_LIBRARIES cli)
  set_property(TARGET ${target} PROPERTY CHART_DESCRIPTION ${file})
endfunction()
