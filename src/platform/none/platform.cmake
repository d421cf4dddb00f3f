# Neither Win32 nor X11 at hand: the toolkit alone, no boss key and no start at login.
target_sources(lanmoor_platform PRIVATE
    none/autostart.cpp
    none/config_file.cpp
    none/free_memory.cpp
    none/hotkey.cpp
    none/native_window.cpp
    posix/disk_sync.cpp
    posix/installation.cpp
    posix/quit_request.cpp
    posix/system_decoder.cpp)
