# The Windows runtime of the installed program, laid out beside lanmoor.exe: the Qt DLLs, the
# plugins it loads (platform, style, image formats, TLS), the compiler's runtime DLLs and Qt's
# Chinese translation in the "translations" folder where the program looks for it. With
# windeployqt (a native Windows Qt) it does the Qt part; a cross build copies the files itself.

# The .qm files are the same on every platform: the Linux Qt's do.
find_file(LANMOOR_QT_TRANSLATION qtbase_zh_CN.qm NO_CMAKE_FIND_ROOT_PATH
          PATHS "${QT6_INSTALL_PREFIX}/translations" /usr/share/qt6/translations)
if(LANMOOR_QT_TRANSLATION)
    install(FILES "${LANMOOR_QT_TRANSLATION}" DESTINATION "${CMAKE_INSTALL_BINDIR}/translations")
else()
    message(WARNING "qtbase_zh_CN.qm not found (Debian: qt6-translations-l10n): "
                    "the installed program shows Qt's own texts in English")
endif()

if(NOT CMAKE_CROSSCOMPILING)
    if(TARGET Qt6::windeployqt)
        set(windeployqt "$<TARGET_FILE:Qt6::windeployqt>")
    else()
        # Qt6_DIR is <Qt>/lib/cmake/Qt6; the tool sits in <Qt>/bin.
        find_program(LANMOOR_WINDEPLOYQT windeployqt REQUIRED
                     HINTS "${Qt6_DIR}/../../../bin" "${QT6_INSTALL_PREFIX}/bin")
        set(windeployqt "${LANMOOR_WINDEPLOYQT}")
    endif()
    install(CODE "
        execute_process(
            COMMAND \"${windeployqt}\" --no-translations --no-system-d3d-compiler
                    --no-opengl-sw --no-compiler-runtime
                    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/lanmoor.exe\"
            RESULT_VARIABLE result)
        if(NOT result EQUAL 0)
            message(FATAL_ERROR \"windeployqt failed: \${result}\")
        endif()
    ")
else()
    foreach(module IN ITEMS Core Gui Widgets Network)
        install(FILES "$<TARGET_FILE:Qt6::${module}>" DESTINATION "${CMAKE_INSTALL_BINDIR}")
    endforeach()
    set(qt_plugins_dir "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_PLUGINS}")
    foreach(plugin IN ITEMS platforms/qwindows styles/qwindowsvistastyle imageformats/qico
                            imageformats/qjpeg imageformats/qgif tls/qschannelbackend
                            tls/qcertonlybackend)
        get_filename_component(plugin_dir "${plugin}" DIRECTORY)
        install(FILES "${qt_plugins_dir}/${plugin}.dll"
                DESTINATION "${CMAKE_INSTALL_BINDIR}/${plugin_dir}")
    endforeach()
endif()

# The compiler's runtime DLLs: MSVC's through InstallRequiredSystemLibraries, MinGW's from
# where the compiler keeps them.
set(CMAKE_INSTALL_SYSTEM_RUNTIME_DESTINATION "${CMAKE_INSTALL_BINDIR}")
include(InstallRequiredSystemLibraries)
if(MINGW)
    foreach(runtime IN ITEMS libgcc_s_seh-1.dll libstdc++-6.dll libwinpthread-1.dll)
        execute_process(COMMAND "${CMAKE_CXX_COMPILER}" -print-file-name=${runtime}
                        OUTPUT_VARIABLE runtime_path OUTPUT_STRIP_TRAILING_WHITESPACE)
        # The compiler prints the bare name when it has no such file.
        if(NOT IS_ABSOLUTE "${runtime_path}" OR NOT EXISTS "${runtime_path}")
            message(FATAL_ERROR "${runtime} of the MinGW runtime not found")
        endif()
        install(FILES "${runtime_path}" DESTINATION "${CMAKE_INSTALL_BINDIR}")
    endforeach()
endif()
