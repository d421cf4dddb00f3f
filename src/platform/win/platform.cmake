# The plain Win32 calls live in a library of their own, free of Qt, which the tests under Wine
# build and run by themselves; the Qt side adapts them to the platform interfaces.
add_library(lanmoor_win32 STATIC
    win/win32/autostart_win32.cpp win/win32/autostart_win32.h
    win/win32/code_page.cpp win/win32/code_page.h
    win/win32/float_window_win32.cpp win/win32/float_window_win32.h
    win/win32/hotkey_win32.cpp win/win32/hotkey_win32.h)
target_include_directories(lanmoor_win32 PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(lanmoor_win32 PUBLIC user32 advapi32)

target_sources(lanmoor_platform PRIVATE
    win/autostart.cpp
    win/config_file.cpp
    win/disk_sync.cpp
    win/free_memory.cpp
    win/hotkey.cpp win/hotkey_keys.cpp win/hotkey_keys.h
    win/installation.cpp
    win/native_window.cpp
    win/quit_request.cpp
    win/system_decoder.cpp)
target_link_libraries(lanmoor_platform PRIVATE lanmoor_win32)
# Public: the tests ask a running copy to quit as the installer does.
target_compile_definitions(lanmoor_platform PUBLIC LANMOOR_QUIT_EVENT="${LANMOOR_QUIT_EVENT}")
