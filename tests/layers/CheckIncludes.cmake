# Fails when a source file includes across a forbidden direction. Each line of LAYERS names a
# folder (or one file) and what its files may include of the tree: a prefix ending in "/" admits
# a folder with its subfolders, any other a single header, and a file may always include the
# headers beside it. A file is held to the line of the longest folder that
# holds it, so "board" names the files at board/'s root and "board/net" those below board/net/.
# System headers (<...>) are not checked; tests/, bench/ and fuzz/ may include anything.
# docs/architecture.md draws the same layers.
#
#   cmake -DSOURCE_DIR=<the tree> -P CheckIncludes.cmake

# The board's facts at its root, which every folder of the board may read: its settings, its
# data directory's names and its callers' texts (plain headers that include nothing above them).
set(BOARD_FACTS "board/BoardConfig.h board/DataDirectory.h board/CallerTexts.h")

set(LAYERS
    "platform/keyed: platform/keyed/"
    "platform/host: platform/host/ platform/keyed/"
    "records: records/ platform/keyed/KeyedFile.h platform/host/EntrySpec.h"
    "rules: rules/"
    "module: module/ records/ rules/ platform/host/BbsHost.h platform/host/EntrySpec.h platform/keyed/KeyedFile.h"
    "importer: importer/ records/ platform/keyed/KeyedFile.h"
    "keyfile: keyfile/ records/ platform/keyed/KeyedFile.h"
    "questions: questions/ records/ rules/ importer/LineReader.h platform/host/QuestionHealth.h platform/host/QuestionAlternates.h platform/host/HostCore.h board/session/Charset.h platform/keyed/DurableFile.h"
    "board/loop: board/loop/"
    "board/net: board/net/ board/loop/ ${BOARD_FACTS}"
    "board/accounts: board/accounts/ board/loop/ records/ platform/host/HostCore.h ${BOARD_FACTS} platform/keyed/Durability.h platform/keyed/DurableFile.h"
    "board/session: board/session/ board/accounts/ board/net/ board/loop/ platform/host/HostCore.h ${BOARD_FACTS}"
    "board/telnet: board/telnet/ board/net/ board/loop/ ${BOARD_FACTS}"
    "board/ssh: board/ssh/ board/accounts/ board/net/ board/loop/ ${BOARD_FACTS} platform/keyed/DurableFile.h"
    "board/web: board/web/ board/session/ board/net/ board/loop/ platform/host/HostCore.h ${BOARD_FACTS}"
    "board/door: board/door/ board/telnet/ board/session/ board/accounts/ board/net/ board/loop/ ${BOARD_FACTS}"
    "board: board/session/ board/accounts/ board/net/ board/loop/ board/web/BoardStatusJson.h records/ platform/host/HostCore.h platform/host/QuestionHealth.h platform/keyed/Durability.h platform/keyed/DurableFile.h"
    "board/admin: board/ questions/ records/ platform/host/HostCore.h platform/host/QuestionHealth.h platform/keyed/KeyedFile.h platform/keyed/Durability.h platform/keyed/DurableFile.h"
    "board/main.cpp: board/")

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "give -DSOURCE_DIR=<the source tree>")
endif()

# True in `result` when `included` starts with one of `allowed`, or names a header of the
# including file's own folder (`sourceFolder`), with its path or without one.
function(include_allowed included sourceFolder allowed result)
  set(${result} FALSE PARENT_SCOPE)
  get_filename_component(includedFolder "${included}" DIRECTORY)
  if(NOT included MATCHES "/" OR includedFolder STREQUAL sourceFolder)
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

# The folders (and files) that LAYERS names, for finding the line that holds a file.
set(layerFolders "")
foreach(layer IN LISTS LAYERS)
  string(REGEX MATCH "^([^:]+):" matched "${layer}")
  list(APPEND layerFolders "${CMAKE_MATCH_1}")
endforeach()

# The line of LAYERS that holds `source` in `result`: the longest folder it lies under, or the
# file itself.
function(layer_of source result)
  set(best "")
  string(LENGTH "" bestLength)
  foreach(folder IN LISTS layerFolders)
    string(FIND "${source}" "${folder}/" at)
    if(source STREQUAL folder OR at EQUAL 0)
      string(LENGTH "${folder}" length)
      if(length GREATER bestLength)
        set(best "${folder}")
        set(bestLength ${length})
      endif()
    endif()
  endforeach()
  set(${result} "${best}" PARENT_SCOPE)
endfunction()

set(violations "")
set(checkedFiles 0)
foreach(layer IN LISTS LAYERS)
  string(REGEX MATCH "^([^:]+): (.*)$" matched "${layer}")
  set(folder "${CMAKE_MATCH_1}")
  set(allowedText "${CMAKE_MATCH_2}")
  string(REPLACE " " ";" allowed "${allowedText}")
  if(folder MATCHES "\\.(cpp|h)$")
    set(sources "${folder}")
  else()
    file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}"
         "${SOURCE_DIR}/${folder}/*.cpp" "${SOURCE_DIR}/${folder}/*.h")
  endif()
  if(NOT sources OR NOT EXISTS "${SOURCE_DIR}/${folder}")
    message(FATAL_ERROR "${folder}: no sources found below ${SOURCE_DIR}")
  endif()
  foreach(source IN LISTS sources)
    layer_of("${source}" holder)
    if(NOT holder STREQUAL folder)
      continue()
    endif()
    math(EXPR checkedFiles "${checkedFiles} + 1")
    file(STRINGS "${SOURCE_DIR}/${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*$" "\\1" included "${line}")
      get_filename_component(sourceFolder "${source}" DIRECTORY)
      include_allowed("${included}" "${sourceFolder}" "${allowed}" ok)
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
