# The time every file of the package carries, so that two builds of one tree give the same bytes:
# SOURCE_DATE_EPOCH when it is set; else the time of the last commit, in a checkout; else the
# date of this version's heading in the CHANGELOG (midnight, UTC), which every copy of the tree
# holds. Sets SOURCE_DATE_EPOCH in the environment of the cpack run that includes this, for its
# archives. Needs WORM_SOURCE_DIR and WORM_VERSION.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH} OR "$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
  set(epoch "")
  find_program(WORM_GIT git)
  if(WORM_GIT AND EXISTS ${WORM_SOURCE_DIR}/.git)
    execute_process(COMMAND ${WORM_GIT} -C ${WORM_SOURCE_DIR} log -1 --format=%ct
                    OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE
                    RESULT_VARIABLE failed ERROR_QUIET)
    if(failed OR NOT epoch MATCHES "^[0-9]+$")
      set(epoch "")
    endif()
  endif()
  if(epoch STREQUAL "")
    file(STRINGS ${WORM_SOURCE_DIR}/CHANGELOG heading
         REGEX "^## ${WORM_VERSION} \\([0-9]+-[0-9]+-[0-9]+\\)$" LIMIT_COUNT 1)
    if(NOT heading MATCHES "\\(([0-9]+)-([0-9]+)-([0-9]+)\\)")
      message(FATAL_ERROR "CHANGELOG has no heading \"## ${WORM_VERSION} (YYYY-MM-DD)\" to date the package by")
    endif()
    # Days from 1970-01-01 to the date (the proleptic Gregorian calendar, with March as the
    # first month so that the leap day comes last).
    set(y ${CMAKE_MATCH_1})
    math(EXPR m "${CMAKE_MATCH_2}")
    math(EXPR d "${CMAKE_MATCH_3}")
    if(m LESS_EQUAL 2)
      math(EXPR y "${y} - 1")
    endif()
    math(EXPR era "${y} / 400")
    math(EXPR yoe "${y} - ${era} * 400")
    if(m GREATER 2)
      math(EXPR mp "${m} - 3")
    else()
      math(EXPR mp "${m} + 9")
    endif()
    math(EXPR doy "(153 * ${mp} + 2) / 5 + ${d} - 1")
    math(EXPR doe "${yoe} * 365 + ${yoe} / 4 - ${yoe} / 100 + ${doy}")
    math(EXPR epoch "(${era} * 146097 + ${doe} - 719468) * 86400")
  endif()
  set(ENV{SOURCE_DATE_EPOCH} ${epoch})
endif()
