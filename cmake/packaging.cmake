# Installed layout and packages. The program and the shipped data are installed by
# src/CMakeLists.txt (bin/ and share/lanmoor/assets); this adds the desktop integration, the
# Windows icon, version resource and runtime, and the CPack generators (.deb; on Windows the
# NSIS installer, the portable ZIP archive, or WiX).

set(LANMOOR_ICON "${PROJECT_SOURCE_DIR}/assets/icon.png")
# Configure again when the icon appears or changes: its size names the theme folder.
file(GLOB shipped_images CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/assets/*.png")

# The width and height of a PNG, read from its header; empty when the file is not a PNG.
function(lanmoor_png_size file out_var)
    set(${out_var} "" PARENT_SCOPE)
    if(NOT EXISTS "${file}")
        return()
    endif()
    file(READ "${file}" header LIMIT 24 HEX)
    if(NOT header MATCHES "^89504e470d0a1a0a........49484452")
        return()
    endif()
    string(SUBSTRING "${header}" 32 8 width_hex)
    string(SUBSTRING "${header}" 40 8 height_hex)
    math(EXPR width "0x${width_hex}")
    math(EXPR height "0x${height_hex}")
    set(${out_var} "${width}x${height}" PARENT_SCOPE)
endfunction()

if(UNIX AND NOT APPLE)
    install(FILES "${PROJECT_SOURCE_DIR}/packaging/lanmoor.desktop"
            DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
    lanmoor_png_size("${LANMOOR_ICON}" icon_size)
    if(icon_size)
        # The theme folder is named for the real size of the image.
        install(FILES "${LANMOOR_ICON}"
                DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${icon_size}/apps"
                RENAME lanmoor.png)
    endif()
endif()

if(WIN32)
    # File and product version in four parts (1.0.0.0).
    set(version_parts ${PROJECT_VERSION_MAJOR} ${PROJECT_VERSION_MINOR} ${PROJECT_VERSION_PATCH})
    if(PROJECT_VERSION_TWEAK)
        list(APPEND version_parts ${PROJECT_VERSION_TWEAK})
    else()
        list(APPEND version_parts 0)
    endif()
    list(JOIN version_parts "," LANMOOR_VERSION_COMMAS)
    list(JOIN version_parts "." LANMOOR_VERSION_DOTS)

    # The icon of lanmoor.exe, which Explorer, the Start menu, the taskbar, the program list
    # and the installer show: every size Windows asks for, made from the program's picture.
    function(lanmoor_has_pillow result python)
        execute_process(COMMAND "${python}" -c "import PIL" RESULT_VARIABLE failed
                        OUTPUT_QUIET ERROR_QUIET)
        if(failed)
            set(${result} FALSE PARENT_SCOPE)
        endif()
    endfunction()
    find_program(LANMOOR_PILLOW_PYTHON NAMES python3 python VALIDATOR lanmoor_has_pillow)
    if(NOT LANMOOR_PILLOW_PYTHON)
        message(FATAL_ERROR "lanmoor.ico is made with Python 3 and Pillow, and no Python here "
                            "has Pillow (Debian: python3-pil; elsewhere: pip install pillow)")
    endif()
    set(LANMOOR_ICO "${PROJECT_BINARY_DIR}/lanmoor.ico")
    add_custom_command(OUTPUT "${LANMOOR_ICO}"
        COMMAND "${LANMOOR_PILLOW_PYTHON}" "${PROJECT_SOURCE_DIR}/packaging/make_ico.py"
                "${LANMOOR_ICON}" "${LANMOOR_ICO}"
        DEPENDS "${LANMOOR_ICON}" "${PROJECT_SOURCE_DIR}/packaging/make_ico.py"
        COMMENT "Making lanmoor.ico from assets/icon.png" VERBATIM)
    add_custom_target(lanmoor_ico DEPENDS "${LANMOOR_ICO}")
    add_dependencies(lanmoor lanmoor_ico)

    set(resources "${PROJECT_BINARY_DIR}/lanmoor.rc")
    configure_file("${PROJECT_SOURCE_DIR}/packaging/lanmoor.rc.in" "${resources}" @ONLY)
    target_sources(lanmoor PRIVATE "${resources}")
    # The resource compiler reads the icon: compiled again when the icon changes.
    set_source_files_properties("${resources}" TARGET_DIRECTORY lanmoor
                                PROPERTIES OBJECT_DEPENDS "${LANMOOR_ICO}")

    include(${CMAKE_CURRENT_LIST_DIR}/windows_qt_runtime.cmake)
endif()

set(CPACK_PACKAGE_NAME lanmoor)
set(CPACK_PACKAGE_VENDOR Lanmoor)
set(CPACK_PACKAGE_CONTACT "Lanmoor developers <lanmoor@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Quiet live quotes of stocks listed in mainland China")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_INSTALL_DIRECTORY Lanmoor)
set(CPACK_PACKAGE_EXECUTABLES lanmoor Lanmoor)
set(CPACK_STRIP_FILES ON)

if(WIN32)
    # The installer, and with `cpack -G ZIP` the portable archive of the same files.
    set(CPACK_GENERATOR NSIS)
    # The installer's script is our own (packaging/NSIS.template.in): per user, in Chinese,
    # replacing earlier installations; these are the values it is filled in with.
    list(APPEND CMAKE_MODULE_PATH "${PROJECT_SOURCE_DIR}/packaging")
    set(CPACK_LANMOOR_ICON "${LANMOOR_ICO}")
    set(CPACK_LANMOOR_VERSION_DOTS "${LANMOOR_VERSION_DOTS}")
    set(CPACK_LANMOOR_QUIT_EVENT "${LANMOOR_QUIT_EVENT}")
    set(CPACK_PROJECT_CONFIG_FILE "${PROJECT_SOURCE_DIR}/packaging/cpack_per_generator.cmake")
    # WiX (CPACK_GENERATOR=WIX) needs a fixed upgrade code so that a new version replaces
    # the old one.
    set(CPACK_WIX_UPGRADE_GUID "6B0C8E64-3E2B-4F55-9C1E-6E3A1D6B2F10")
    set(CPACK_WIX_PROGRAM_MENU_FOLDER Lanmoor)
else()
    set(CPACK_GENERATOR DEB)
    set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
    set(CPACK_DEBIAN_PACKAGE_SECTION misc)
    # Library dependencies are computed from the binary by dpkg-shlibdeps (libqt6network6 brings
    # Qt's OpenSSL backend plugin and libssl3). The quote sources are asked over HTTPS only,
    # which needs the authorities the system trusts: nothing depends on them but this.
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    set(CPACK_DEBIAN_PACKAGE_DEPENDS ca-certificates)
    # The Chinese names and captions need a CJK font.
    set(CPACK_DEBIAN_PACKAGE_RECOMMENDS fonts-noto-cjk)
endif()

include(CPack)
