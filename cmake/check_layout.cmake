# The folder layout check, run as a script:
#   cmake -DGRAPH=<graph file> -DSOURCE_DIR=<src folder> -P check_layout.cmake
# The graph file sets FOLDERS (every folder) and USES_<folder> (the folders it declares it
# uses). The check fails, naming what it found, when
#   - a folder declares a use of a folder that is not declared itself,
#   - the declared uses form a cycle (printed as "a -> b -> a"),
#   - a folder under SOURCE_DIR is not declared, or
#   - a file in a folder includes ("folder/file.hpp") a folder its folder does not declare.
# Uses are direct: a folder that includes another folder's header declares that folder, even
# when it also reaches it through a third.
cmake_minimum_required(VERSION 3.25)

if(NOT GRAPH OR NOT SOURCE_DIR)
  message(FATAL_ERROR "usage: cmake -DGRAPH=<graph file> -DSOURCE_DIR=<src folder> -P check_layout.cmake")
endif()
include(${GRAPH})

set(problems)

foreach(folder IN LISTS FOLDERS)
  foreach(use IN LISTS USES_${folder})
    if(NOT use IN_LIST FOLDERS)
      list(APPEND problems "${folder} declares a use of ${use}, which is not a declared folder")
    elseif(use STREQUAL folder)
      list(APPEND problems "${folder} declares a use of itself")
    endif()
  endforeach()
endforeach()

# Cycles: folders whose uses are all placed are placed, round after round. What is left when a
# round places nothing lies on or behind a cycle; following uses among the leftovers from any
# of them must come back to a folder already passed, and that stretch is the cycle printed.
set(placed)
set(left ${FOLDERS})
while(left)
  set(round)
  foreach(folder IN LISTS left)
    set(ready TRUE)
    foreach(use IN LISTS USES_${folder})
      if(use IN_LIST FOLDERS AND NOT use IN_LIST placed)
        set(ready FALSE)
      endif()
    endforeach()
    if(ready)
      list(APPEND round ${folder})
    endif()
  endforeach()
  if(NOT round)
    list(GET left 0 at)
    set(walk)
    while(NOT at IN_LIST walk)
      list(APPEND walk ${at})
      foreach(use IN LISTS USES_${at})
        if(use IN_LIST left)
          set(at ${use})
          break()
        endif()
      endforeach()
    endwhile()
    list(FIND walk ${at} start)
    list(SUBLIST walk ${start} -1 loop)
    list(APPEND loop ${at})
    list(JOIN loop " -> " text)
    list(APPEND problems "the declared uses form a cycle: ${text}")
    break()
  endif()
  list(APPEND placed ${round})
  list(REMOVE_ITEM left ${round})
endwhile()

file(GLOB entries LIST_DIRECTORIES true RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*)
set(present)
foreach(entry IN LISTS entries)
  if(IS_DIRECTORY ${SOURCE_DIR}/${entry})
    list(APPEND present ${entry})
    if(NOT entry IN_LIST FOLDERS)
      list(APPEND problems "src/${entry} is not a declared folder")
    endif()
  endif()
endforeach()

foreach(folder IN LISTS FOLDERS)
  file(GLOB_RECURSE files ${SOURCE_DIR}/${folder}/*.hpp ${SOURCE_DIR}/${folder}/*.cpp ${SOURCE_DIR}/${folder}/*.in)
  foreach(file IN LISTS files)
    file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[A-Za-z0-9_]+/")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([A-Za-z0-9_]+)/.*" "\\1" target "${line}")
      if(target STREQUAL folder OR NOT target IN_LIST present)
        continue()
      endif()
      if(NOT target IN_LIST USES_${folder})
        file(RELATIVE_PATH shown ${SOURCE_DIR} ${file})
        list(APPEND problems "src/${shown} includes ${target}/, which ${folder} does not declare")
      endif()
    endforeach()
  endforeach()
endforeach()

if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "Folder dependencies broken:\n  ${text}")
endif()
