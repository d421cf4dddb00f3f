# X11 for the boss key and the floating windows, an XDG autostart entry for start at login.
target_sources(lanmoor_platform PRIVATE
    linux/autostart.cpp
    linux/config_file.cpp
    linux/free_memory.cpp
    linux/hotkey.cpp linux/hotkey_keys.cpp linux/hotkey_keys.h
    linux/native_window.cpp
    posix/disk_sync.cpp
    posix/installation.cpp
    posix/quit_request.cpp
    posix/system_decoder.cpp)
target_link_libraries(lanmoor_platform PRIVATE PkgConfig::XCB)
