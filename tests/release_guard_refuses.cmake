# Runs cmake/ReleaseGuard.cmake with BRIMO_SERVICE_HOST, BRIMO_BUNDLE_IDENTIFIER and
# BRIMO_EXCEL_BUNDLE_ID, and passes only when the guard stops the configuration (a fatal error,
# not a warning) naming the variable EXPECTED for the maintainer to set. Run with cmake -P.
execute_process(
    COMMAND ${CMAKE_COMMAND} -DBRIMO_SERVICE_HOST=${BRIMO_SERVICE_HOST}
        -DBRIMO_BUNDLE_IDENTIFIER=${BRIMO_BUNDLE_IDENTIFIER}
        -DBRIMO_EXCEL_BUNDLE_ID=${BRIMO_EXCEL_BUNDLE_ID} -P ${GUARD}
    RESULT_VARIABLE status OUTPUT_VARIABLE said ERROR_VARIABLE said)
if(status EQUAL 0)
    message(FATAL_ERROR "the guard let it go on (exit 0); it said: ${said}")
endif()
if(NOT said MATCHES "Set[\n ]+-D${EXPECTED}[\n ]+to")
    message(FATAL_ERROR "the guard did not name ${EXPECTED}; it said: ${said}")
endif()
message(STATUS "refused, naming ${EXPECTED}")
