# Windows resources of the programs we ship: the icon, version information from
# the project's version, and the application manifest (common controls 6,
# supported Windows versions, per-monitor DPI awareness).
#
#   vnx_add_program_resources(TARGET DESCRIPTION)
#
# DESCRIPTION becomes the version information's file description (Explorer's
# "File description"). Every program given resources this way is also listed
# in the global property VNX_PROGRAMS: the tests check each one's resources
# and imports, and tools/package ships each one. Call it after the target's
# OUTPUT_NAME is set; a second call for the same target does nothing.

set(VNX_PRODUCT_NAME "Beam Profiler")
set(VNX_COMPANY_NAME "Beam Profiler developers")
set(VNX_COPYRIGHT "Copyright (C) 2026 Beam Profiler developers")
set(VNX_RESOURCE_DIR ${CMAKE_CURRENT_LIST_DIR}/../res)

function(vnx_add_program_resources target description)
  get_target_property(done ${target} VNX_HAS_RESOURCES)
  if(done)
    return()
  endif()
  set_target_properties(${target} PROPERTIES VNX_HAS_RESOURCES TRUE)

  get_target_property(out ${target} OUTPUT_NAME)
  if(NOT out)
    set(out ${target})
  endif()
  get_filename_component(res_dir ${VNX_RESOURCE_DIR} ABSOLUTE)
  set(VNX_RES_NAME ${out})
  set(VNX_RES_FILE_NAME ${out}${CMAKE_EXECUTABLE_SUFFIX})
  set(VNX_RES_DESCRIPTION "${description}")
  set(VNX_RES_PRODUCT "${VNX_PRODUCT_NAME}")
  set(VNX_RES_COMPANY "${VNX_COMPANY_NAME}")
  set(VNX_RES_COPYRIGHT "${VNX_COPYRIGHT}")
  set(VNX_RES_VERSION ${PROJECT_VERSION})
  # Version information holds four numbers; missing ones are 0.
  string(REPLACE "." ";" parts "${PROJECT_VERSION}")
  list(APPEND parts 0 0 0 0)
  list(SUBLIST parts 0 4 parts)
  string(REPLACE ";" "," VNX_RES_VERSION_COMMAS "${parts}")
  string(REPLACE ";" "." VNX_RES_VERSION4 "${parts}")
  set(VNX_RES_ICON ${res_dir}/beam.ico)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(VNX_RES_ARCH amd64)
  else()
    set(VNX_RES_ARCH x86)
  endif()

  set(gen ${CMAKE_CURRENT_BINARY_DIR}/res)
  set(VNX_RES_MANIFEST ${gen}/${out}.manifest)
  configure_file(${res_dir}/program.manifest.in ${VNX_RES_MANIFEST} @ONLY)
  configure_file(${res_dir}/program.rc.in ${gen}/${out}.rc @ONLY)
  set_source_files_properties(${gen}/${out}.rc PROPERTIES
    OBJECT_DEPENDS "${VNX_RES_ICON};${VNX_RES_MANIFEST}")
  target_sources(${target} PRIVATE ${gen}/${out}.rc)

  set_property(GLOBAL APPEND PROPERTY VNX_PROGRAMS ${target})
  set_target_properties(${target} PROPERTIES VNX_DESCRIPTION "${description}")
endfunction()

# Writes BUILD_DIR/programs.txt for tools/package: per shipped program one
# line, its file and its description separated by a tab. Call once, after
# every program has its resources.
function(vnx_write_program_list)
  get_property(programs GLOBAL PROPERTY VNX_PROGRAMS)
  set(lines "")
  foreach(p ${programs})
    get_target_property(description ${p} VNX_DESCRIPTION)
    string(APPEND lines "$<TARGET_FILE:${p}>\t${description}\n")
  endforeach()
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/programs.txt CONTENT "${lines}")
endfunction()
