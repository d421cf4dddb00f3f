# Read by cpack for each generator it runs. The ZIP archive is the portable copy: the installed
# files, to be unpacked and run anywhere.
if(CPACK_GENERATOR STREQUAL "ZIP")
    set(CPACK_PACKAGE_FILE_NAME "${CPACK_PACKAGE_FILE_NAME}-portable")
endif()
