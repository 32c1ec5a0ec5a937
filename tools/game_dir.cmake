# Puts the data files into the game directory: cmake -DFROM=data -DTO=build/game -P game_dir.cmake
#
# A file that is there already with the same bytes is left alone, and one that differs is
# written beside it and renamed into place. A build while the tests run (cpack builds everything
# before it packs) then never takes a file from under a test that is copying the game
# directory, as `cmake -E copy_directory` does: it deletes each file before writing it again.
if(NOT FROM OR NOT TO)
  message(FATAL_ERROR "usage: cmake -DFROM=DIR -DTO=DIR -P game_dir.cmake")
endif()
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${FROM} ${FROM}/*)
foreach(f IN LISTS files)
  set(to ${TO}/${f})
  if(EXISTS ${to} AND NOT IS_SYMLINK ${to} AND NOT IS_DIRECTORY ${to})
    file(SHA256 ${FROM}/${f} want)
    file(SHA256 ${to} have)
    if(want STREQUAL have)
      continue()
    endif()
  endif()
  get_filename_component(dir ${to} DIRECTORY)
  file(MAKE_DIRECTORY ${dir})
  string(RANDOM LENGTH 6 tag)
  file(COPY_FILE ${FROM}/${f} ${to}.new-${tag})
  file(RENAME ${to}.new-${tag} ${to})
endforeach()
