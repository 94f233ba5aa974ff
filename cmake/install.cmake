# Installing: `cmake --install BUILD --prefix P` lays the programs out as a Linux program is
# laid out, and `cpack -G DEB` in BUILD packs the same tree as a Debian package.
#
#   P/bin/                          the programs (korvelan_install_program)
#   P/lib/korvelan/                 modules the programs load at run time (korvelan_install_module)
#   P/share/korvelan/               ekmod.dkd and the three fonts: the program looks for them
#                                   in ../share/korvelan from its own folder, so these
#                                   folders are fixed, not taken from GNUInstallDirs
#   P/share/korvelan/samples/       the sample data files and their README
#   P/share/man/man1/               a manual page for each program, made from its --help
#   P/share/applications/           korvelan.desktop
#   P/share/icons/hicolor/          the icon, 48x48 PNG and scalable SVG

find_program(HELP2MAN help2man REQUIRED)
set(KORVELAN_MAN_DIR ${PROJECT_BINARY_DIR}/man)
file(MAKE_DIRECTORY ${KORVELAN_MAN_DIR})

# korvelan_install_program(TARGET "one-line description"): installs the program and its
# manual page, which help2man makes from the program's own --help and --version, so the
# two never differ. The page is built with the program.
function(korvelan_install_program target description)
    set(page ${KORVELAN_MAN_DIR}/${target}.1)
    add_custom_command(OUTPUT ${page}
        COMMAND ${HELP2MAN} --no-info --section=1 --manual "User Commands"
                --source "KORVELAN ${PROJECT_VERSION}" --name ${description}
                --output ${page} $<TARGET_FILE:${target}>
        DEPENDS ${target}
        COMMENT "Making the manual page ${target}.1 from ${target} --help"
        VERBATIM)
    add_custom_target(${target}_man ALL DEPENDS ${page})
    install(TARGETS ${target} RUNTIME DESTINATION bin)
    install(FILES ${page} DESTINATION share/man/man1)
endfunction()

# korvelan_install_module(TARGET): a module a program loads from ../lib/korvelan.
function(korvelan_install_module target)
    install(TARGETS ${target} LIBRARY DESTINATION lib/korvelan)
endfunction()

install(FILES ${KORVELAN_ASSET_FILES} DESTINATION share/korvelan)
install(FILES ${KORVELAN_SAMPLE_FILES} DESTINATION share/korvelan/samples)
install(FILES ${PROJECT_SOURCE_DIR}/assets/korvelan.desktop DESTINATION share/applications)
install(FILES ${KORVELAN_ICON_DIR}/korvelan.png DESTINATION share/icons/hicolor/48x48/apps)
install(FILES ${KORVELAN_ICON_DIR}/korvelan.svg DESTINATION share/icons/hicolor/scalable/apps)

# The Debian package: korvelan_<version>_<arch>.deb, its Depends found from the libraries
# the programs link (dpkg-shlibdeps).
set(CPACK_PACKAGE_NAME korvelan)
set(CPACK_PACKAGE_VENDOR "KORVELAN")
set(CPACK_PACKAGE_CONTACT "KORVELAN developers <korvelan@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "interactive interpretation of self-potential profiles")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "KORVELAN interprets a self-potential (SP) profile by hand: place spheres,\nhorizontal cylinders and inclined sheets under the field curve, type their\nparameters and compare their summed anomaly with the profile; save and read\nmodels, print a report and a dot-matrix copy of the plot.")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# korvelan-export sets its figures in DejaVu Sans, read from Debian's font files; without
# them it takes what fontconfig offers for the name.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS fonts-dejavu-core)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
include(CPack)
