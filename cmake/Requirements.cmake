# What the build and the tests can do without.  A plain configure leaves out
# what is missing and says what (the module, a benchmark's peer, the tests
# that need a tool are skipped); under ZORN_REQUIRE_ALL, as tools/test
# configures, every part is required and a missing one stops the configure
# with the Debian package that brings it.

set(ZORN_LEFT_OUT "")

# zorn_require(PART PACKAGE FOUND): PART needs PACKAGE; FOUND says whether it is here.
function(zorn_require part package found)
  if(NOT found)
    set(ZORN_LEFT_OUT "${ZORN_LEFT_OUT}\n  ${part} (apt-get install ${package})" PARENT_SCOPE)
  endif()
endfunction()

# zorn_require_program(PART PACKAGE PROGRAM...): every PROGRAM is on PATH.
function(zorn_require_program part package)
  set(found TRUE)
  foreach(program IN LISTS ARGN)
    find_program(ZORN_PROGRAM_${program} ${program} PATHS /usr/sbin /sbin)
    if(NOT ZORN_PROGRAM_${program})
      set(found FALSE)
    endif()
  endforeach()
  zorn_require("${part}" "${package}" ${found})
  set(ZORN_LEFT_OUT "${ZORN_LEFT_OUT}" PARENT_SCOPE)
endfunction()

# zorn_require_python_modules(PART PACKAGE MODULE...): Debian's Python imports every MODULE.
function(zorn_require_python_modules part package)
  list(JOIN ARGN ", " modules)
  execute_process(COMMAND /usr/bin/python3 -c "import ${modules}" RESULT_VARIABLE failed OUTPUT_QUIET ERROR_QUIET)
  if(failed)
    zorn_require("${part}" "${package}" FALSE)
  endif()
  set(ZORN_LEFT_OUT "${ZORN_LEFT_OUT}" PARENT_SCOPE)
endfunction()

# zorn_report_left_out(): fails under ZORN_REQUIRE_ALL, else names what is left out.
function(zorn_report_left_out)
  if(ZORN_LEFT_OUT STREQUAL "")
    return()
  endif()
  if(ZORN_REQUIRE_ALL)
    message(FATAL_ERROR "ZORN_REQUIRE_ALL: these parts are missing:${ZORN_LEFT_OUT}")
  endif()
  message(WARNING "Left out, or their tests skipped:${ZORN_LEFT_OUT}")
endfunction()
