# Runs pafgen as a user would: `demo` writes the committed demo files,
# `large` writes three files, and a bad option is refused with status 2.
file(REMOVE_RECURSE ${WORK_DIR})

execute_process(COMMAND ${PAFGEN} demo ${WORK_DIR}/demo RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "pafgen demo ended with ${status}")
endif()
foreach(name INDIV2.DAT MARR2.DAT NAME2.DAT)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files
                  ${WORK_DIR}/demo/${name} ${DEMO_DIR}/${name} RESULT_VARIABLE differ)
  if(NOT differ EQUAL 0)
    message(FATAL_ERROR "pafgen demo wrote a ${name} that differs from demo/${name}")
  endif()
endforeach()

execute_process(COMMAND ${PAFGEN} large ${WORK_DIR}/large --individuals 300 --marriages 100
                        --names 400 --seed 7 --profile sorted RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "pafgen large ended with ${status}")
endif()
file(SIZE ${WORK_DIR}/large/NAME2.DAT names)
file(SIZE ${WORK_DIR}/large/INDIV2.DAT individuals)
file(SIZE ${WORK_DIR}/large/MARR2.DAT marriages)
if(NOT names EQUAL 8421 OR NOT individuals EQUAL 27692 OR NOT marriages EQUAL 2828)
  message(FATAL_ERROR "pafgen large wrote ${names}, ${individuals}, ${marriages} bytes")
endif()

execute_process(COMMAND ${PAFGEN} large ${WORK_DIR}/bad --profile shuffled
                RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
if(NOT status EQUAL 2)
  message(FATAL_ERROR "pafgen large --profile shuffled ended with ${status}, not 2")
endif()
file(REMOVE_RECURSE ${WORK_DIR})
