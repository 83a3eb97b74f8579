# A build to hand out must not carry the placeholders that development builds use: the service
# host under the reserved .example domain, a bundle identifier under example, or another
# application than Excel to look for. Included by CMakeLists.txt when BRIMO_RELEASE is on; the
# tests run it on its own with cmake -P.

string(TOLOWER "${BRIMO_SERVICE_HOST}" brimo_host)
if(brimo_host STREQUAL "" OR brimo_host MATCHES "(^|\\.)example\\.?$")
    message(FATAL_ERROR
        "BRIMO_RELEASE: the service host \"${BRIMO_SERVICE_HOST}\" is a placeholder. "
        "Set -DBRIMO_SERVICE_HOST to the host name of the service's web site.")
endif()
string(TOLOWER "${BRIMO_BUNDLE_IDENTIFIER}" brimo_bundle)
if(brimo_bundle STREQUAL "" OR brimo_bundle MATCHES "^example\\.")
    message(FATAL_ERROR
        "BRIMO_RELEASE: the bundle identifier \"${BRIMO_BUNDLE_IDENTIFIER}\" is a placeholder. "
        "Set -DBRIMO_BUNDLE_IDENTIFIER to the installer's own bundle identifier.")
endif()
if(NOT BRIMO_EXCEL_BUNDLE_ID STREQUAL "com.microsoft.Excel")
    message(FATAL_ERROR
        "BRIMO_RELEASE: the installer would look for \"${BRIMO_EXCEL_BUNDLE_ID}\", not Excel. "
        "Set -DBRIMO_EXCEL_BUNDLE_ID to com.microsoft.Excel, or leave it unset.")
endif()
