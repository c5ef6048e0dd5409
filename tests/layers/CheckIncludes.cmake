# Fails when a source file includes across a forbidden direction. Each line of LAYERS names a
# folder and what its files may include of the tree: a prefix ending in "/" admits a folder, any
# other a single header. System headers (<...>) are not checked; tests/, bench/ and fuzz/ may
# include anything. docs/architecture.md draws the same layers.
#
#   cmake -DSOURCE_DIR=<the tree> -P CheckIncludes.cmake

set(LAYERS
    "platform/keyed: platform/keyed/"
    "platform/host: platform/host/ platform/keyed/"
    "records: records/ platform/keyed/KeyedFile.h platform/host/EntrySpec.h"
    "rules: rules/"
    "module: module/ records/ rules/ platform/host/BbsHost.h platform/host/EntrySpec.h platform/keyed/KeyedFile.h"
    "importer: importer/ records/ platform/keyed/KeyedFile.h"
    "keyfile: keyfile/ records/ platform/keyed/KeyedFile.h"
    "platform/server: platform/server/ records/ rules/ importer/LineReader.h platform/host/HostCore.h platform/host/QuestionHealth.h platform/keyed/KeyedFile.h")

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "give -DSOURCE_DIR=<the source tree>")
endif()

# True in `result` when `included` starts with one of `allowed`, or names a header of the same
# folder without a path.
function(include_allowed included allowed result)
  set(${result} FALSE PARENT_SCOPE)
  if(NOT included MATCHES "/")
    set(${result} TRUE PARENT_SCOPE)
    return()
  endif()
  foreach(prefix IN LISTS allowed)
    if(prefix MATCHES "/$")
      string(FIND "${included}" "${prefix}" at)
      if(at EQUAL 0)
        set(${result} TRUE PARENT_SCOPE)
        return()
      endif()
    elseif(included STREQUAL prefix)
      set(${result} TRUE PARENT_SCOPE)
      return()
    endif()
  endforeach()
endfunction()

set(violations "")
set(checkedFiles 0)
foreach(layer IN LISTS LAYERS)
  string(REGEX MATCH "^([^:]+): (.*)$" matched "${layer}")
  set(folder "${CMAKE_MATCH_1}")
  set(allowedText "${CMAKE_MATCH_2}")
  string(REPLACE " " ";" allowed "${allowedText}")
  file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}"
       "${SOURCE_DIR}/${folder}/*.cpp" "${SOURCE_DIR}/${folder}/*.h")
  if(NOT sources)
    message(FATAL_ERROR "${folder}: no sources found below ${SOURCE_DIR}")
  endif()
  foreach(source IN LISTS sources)
    math(EXPR checkedFiles "${checkedFiles} + 1")
    file(STRINGS "${SOURCE_DIR}/${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*$" "\\1" included "${line}")
      include_allowed("${included}" "${allowed}" ok)
      if(NOT ok)
        string(APPEND violations "  ${source} includes ${included} (${folder} may include: ${allowedText})\n")
      endif()
    endforeach()
  endforeach()
endforeach()

if(violations)
  message(FATAL_ERROR "includes across the layers:\n${violations}")
endif()
message(STATUS "includes of ${checkedFiles} files keep to the layers")
