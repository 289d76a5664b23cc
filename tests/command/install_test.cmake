# Installs the build into a fresh prefix, as `cmake --install` does for a
# user, and finds the programs, their manual pages, the README and its pages
# there; the test tool pafgen is not installed. The installed programs
# answer --version.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install ended with ${status}")
endif()

foreach(file bin/torvel bin/skelda bin/pafcheck share/man/man1/torvel.1 share/man/man1/skelda.1
             share/man/man1/pafcheck.1
             share/doc/pafutils/README.md share/doc/pafutils/doc/safety.md)
  if(NOT EXISTS ${PREFIX}/${file})
    message(FATAL_ERROR "cmake --install left out ${file}")
  endif()
endforeach()
if(EXISTS ${PREFIX}/bin/pafgen)
  message(FATAL_ERROR "cmake --install put the test tool pafgen into bin/")
endif()

foreach(program torvel skelda pafcheck)
  execute_process(COMMAND ${PREFIX}/bin/${program} --version
                  RESULT_VARIABLE status OUTPUT_VARIABLE version)
  if(NOT status EQUAL 0 OR NOT version MATCHES "^${program} [0-9]")
    message(FATAL_ERROR "installed ${program} --version ended with ${status}: ${version}")
  endif()
  file(READ ${PREFIX}/share/man/man1/${program}.1 page)
  if(NOT page MATCHES "^\\.TH ")
    message(FATAL_ERROR "share/man/man1/${program}.1 is no manual page")
  endif()
endforeach()
file(REMOVE_RECURSE ${PREFIX})
