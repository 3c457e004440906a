# Installation and the Debian package (cpack -G DEB in the build folder, after building).
#
# The bundles go where Linux hosts look for system-wide plug-ins (lib/vst3, lib/lv2 under the
# prefix), the factory presets where VST3 hosts look for system-wide presets, the app with its
# desktop entry and icon into the desktop's menu.

include (GNUInstallDirs)

set (artefacts "$<TARGET_FILE_DIR:Corvane_Standalone>/..")

install (DIRECTORY "${artefacts}/VST3/Corvane.vst3" DESTINATION "${CMAKE_INSTALL_LIBDIR}/vst3" USE_SOURCE_PERMISSIONS)
install (DIRECTORY "${artefacts}/LV2/Corvane.lv2" DESTINATION "${CMAKE_INSTALL_LIBDIR}/lv2" USE_SOURCE_PERMISSIONS)
install (PROGRAMS "$<TARGET_FILE:Corvane_Standalone>" DESTINATION "${CMAKE_INSTALL_BINDIR}")
install (TARGETS corvane-render RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")

if (TARGET corvane-snapshot)
    install (TARGETS corvane-snapshot RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
endif ()

# The folder name the preset files go into is the maker's, then the plug-in's.
install (DIRECTORY "${CORVANE_VST3_PRESETS_DIR}/" DESTINATION "${CMAKE_INSTALL_DATADIR}/vst3/presets/Tamblewood/Corvane"
         FILES_MATCHING PATTERN "*.vstpreset")

# A system-wide app is found on the PATH.
set (CORVANE_DESKTOP_EXEC "Corvane")
configure_file ("${CMAKE_SOURCE_DIR}/packaging/corvane.desktop.in" "${CMAKE_BINARY_DIR}/packaging/corvane.desktop" @ONLY)
install (FILES "${CMAKE_BINARY_DIR}/packaging/corvane.desktop" DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install (FILES "${CMAKE_SOURCE_DIR}/packaging/corvane.svg" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps")

set (CPACK_PACKAGE_NAME "corvane")
set (CPACK_PACKAGE_VENDOR "Tamblewood")
set (CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set (CPACK_PACKAGE_DESCRIPTION_SUMMARY "Ten-band dynamic-EQ compressor (VST3, LV2, Standalone)")
set (CPACK_PACKAGE_DESCRIPTION "Corvane compresses audio band by band: every band is a bell filter whose gain \
is its make-up minus the gain reduction of its own compressor. VST3 and LV2 plug-ins with factory presets for \
the hosts' preset browsers, a Standalone app and the corvane-render command-line renderer.")
set (CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set (CPACK_GENERATOR "DEB")
set (CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set (CPACK_DEBIAN_PACKAGE_MAINTAINER "Tamblewood")
set (CPACK_DEBIAN_PACKAGE_SECTION "sound")
# The linked libraries come from dpkg-shlibdeps; JUCE opens the X11 libraries at run time, so
# those are named here.
set (CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set (CPACK_DEBIAN_PACKAGE_DEPENDS "libx11-6, libxext6, libxrandr2, libxinerama1, libxcursor1")
set (CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-dejavu-core")
# Only the installed files, not the build's other components.
set (CPACK_STRIP_FILES OFF)

include (CPack)

if (CORVANE_BUILD_TESTS)
    find_program (DESKTOP_FILE_VALIDATE desktop-file-validate)

    if (DESKTOP_FILE_VALIDATE)
        add_test (NAME Packaging.DesktopEntryIsValid
                  COMMAND ${DESKTOP_FILE_VALIDATE} "${CMAKE_BINARY_DIR}/packaging/corvane.desktop")
        set_tests_properties (Packaging.DesktopEntryIsValid PROPERTIES LABELS packaging)
    endif ()
endif ()
