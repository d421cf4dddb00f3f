# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (posix threads, as Qt needs).
#   LANMOOR_WINDOWS_QT: the prefix of Qt built for Windows (scripts/windows-qt makes it).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(mingw_triplet x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${mingw_triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${mingw_triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${mingw_triplet}-windres)

if(NOT LANMOOR_WINDOWS_QT AND DEFINED ENV{LANMOOR_WINDOWS_QT})
    set(LANMOOR_WINDOWS_QT "$ENV{LANMOOR_WINDOWS_QT}")
endif()
if(NOT LANMOOR_WINDOWS_QT)
    set(LANMOOR_WINDOWS_QT /opt/lanmoor-qt6-mingw)
endif()
# Passed on to try_compile projects, which read this file again.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES LANMOOR_WINDOWS_QT)

# Header-only packages come from the Linux system, but not through /usr/include as a whole
# (its C library headers would shadow mingw's): each is made findable in a folder of its own.
set(lanmoor_windows_headers "${CMAKE_BINARY_DIR}/windows-headers")
if(NOT CMAKE_IN_TRY_COMPILE AND EXISTS /usr/share/cmake/nlohmann_json
   AND NOT EXISTS "${lanmoor_windows_headers}/include/nlohmann")
    file(MAKE_DIRECTORY "${lanmoor_windows_headers}/include" "${lanmoor_windows_headers}/share/cmake")
    file(CREATE_LINK /usr/include/nlohmann "${lanmoor_windows_headers}/include/nlohmann" SYMBOLIC)
    file(CREATE_LINK /usr/share/cmake/nlohmann_json
         "${lanmoor_windows_headers}/share/cmake/nlohmann_json" SYMBOLIC)
endif()

set(CMAKE_FIND_ROOT_PATH /usr/${mingw_triplet} "${LANMOOR_WINDOWS_QT}" "${lanmoor_windows_headers}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Qt's build tools (moc, rcc, uic) run on this machine: the Linux Qt of the same version.
set(QT_HOST_PATH /usr)
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)
