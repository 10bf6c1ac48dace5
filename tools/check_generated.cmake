# Runs GENERATOR with OUTPUT and fails unless OUTPUT equals EXPECTED byte for byte.
# EMULATOR, when set, runs a cross-built GENERATOR (Wine for Windows programs).
execute_process(COMMAND ${EMULATOR} ${GENERATOR} ${OUTPUT} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${GENERATOR} failed: ${status}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUTPUT} ${EXPECTED} RESULT_VARIABLE differ)
file(REMOVE ${OUTPUT})
if(NOT differ EQUAL 0)
  message(FATAL_ERROR "${EXPECTED} is not what ${GENERATOR} makes; regenerate it")
endif()
