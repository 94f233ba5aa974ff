# Installing: `cmake --install BUILD --prefix P` lays the programs out as a Linux program is
# laid out, and `cpack -G DEB` in BUILD packs the same tree as a Debian package.
#
#   P/bin/                          the programs (korvelan_install_program)
#   P/lib/korvelan/                 modules the programs load at run time (korvelan_install_module)
#   P/share/korvelan/               ekmod.dkd and the three fonts: the program looks for them
#                                   in ../share/korvelan from its own folder, so these
#                                   folders are fixed, not taken from GNUInstallDirs
#   P/share/korvelan/samples/       the sample data files and their README
#   P/share/man/man1/               a manual page for each program, made from its --help, gzipped
#   P/share/applications/           korvelan.desktop
#   P/share/icons/hicolor/          the icon, 48x48 PNG and scalable SVG
#   P/lib/python3/dist-packages/korvelan/
#                                   the Python module (korvelan_install_python), where
#                                   Debian's python3 finds it for P = /usr
#   P/share/doc/korvelan/           copyright: the licences of what is installed, in Debian's
#                                   machine-readable format; the package adds its changelog.gz
#
# The programs of the build tree link libpng and zlib in where that makes their start
# lighter (korvelan_program(... STATIC_PNG)); the installed ones are linked again against
# the system's shared libraries, which a distribution keeps up to date.

find_program(HELP2MAN help2man REQUIRED)
find_program(GZIP gzip REQUIRED)
set(KORVELAN_MAN_DIR ${PROJECT_BINARY_DIR}/man)
file(MAKE_DIRECTORY ${KORVELAN_MAN_DIR})
set(KORVELAN_INSTALLED_DIR ${PROJECT_BINARY_DIR}/installed)
set(KORVELAN_PACKAGE_DIR ${PROJECT_BINARY_DIR}/package)
file(MAKE_DIRECTORY ${KORVELAN_PACKAGE_DIR})

set(KORVELAN_PACKAGE_MAINTAINER
    "Seed e6c934ec maintainers <maintainers@users.noreply.c-seed-e6c934ec.example>"
    CACHE STRING "The Debian package's Maintainer: a name and a mail address that reaches them")
# The day this version was released: the date of the package's changelog entry, fixed so that
# two builds of one version make the same package.
set(KORVELAN_RELEASE_DATE "Mon, 21 Dec 2026 16:33:32 +0000")

# The files a package installs, for finding the libraries they need (see below).
set_property(GLOBAL PROPERTY KORVELAN_PACKAGED_BINARIES "")

# korvelan_installed_twin(TARGET TWIN): TWIN, the program TARGET built from the same sources
# and libraries into KORVELAN_INSTALLED_DIR, with libpng and zlib linked as the system's shared
# libraries (it does not ask for KORVELAN_STATIC_PNG).
function(korvelan_installed_twin target twin)
    get_target_property(folder ${target} SOURCE_DIR)
    get_target_property(sources ${target} SOURCES)
    set(absolute "")
    foreach(source IN LISTS sources)
        cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${folder} OUTPUT_VARIABLE path)
        list(APPEND absolute ${path})
    endforeach()
    add_executable(${twin} ${absolute})
    foreach(property LINK_LIBRARIES COMPILE_DEFINITIONS COMPILE_OPTIONS LINK_OPTIONS)
        get_target_property(value ${target} ${property})
        if(value)
            set_property(TARGET ${twin} PROPERTY ${property} "${value}")
        endif()
    endforeach()
    get_target_property(name ${target} OUTPUT_NAME)
    if(NOT name)
        set(name ${target})
    endif()
    set_target_properties(${twin} PROPERTIES OUTPUT_NAME ${name}
                          RUNTIME_OUTPUT_DIRECTORY ${KORVELAN_INSTALLED_DIR})
endfunction()

# korvelan_install_program(TARGET "one-line description"): installs the program and its
# manual page, which help2man makes from the program's own --help and --version, so the
# two never differ. The page is built with the program.
function(korvelan_install_program target description)
    set(page ${KORVELAN_MAN_DIR}/${target}.1)
    add_custom_command(OUTPUT ${page} ${page}.gz
        COMMAND ${HELP2MAN} --no-info --section=1 --manual "User Commands"
                --source "KORVELAN ${PROJECT_VERSION}" --name ${description}
                --output ${page} $<TARGET_FILE:${target}>
        COMMAND ${GZIP} -9nkf ${page}
        DEPENDS ${target}
        COMMENT "Making the manual page ${target}.1 from ${target} --help"
        VERBATIM)
    add_custom_target(${target}_man ALL DEPENDS ${page}.gz)
    set(installed ${target})
    get_target_property(linkedIn ${target} KORVELAN_STATIC_PNG)
    if(linkedIn)
        set(installed ${target}_installed)
        korvelan_installed_twin(${target} ${installed})
    endif()
    install(TARGETS ${installed} RUNTIME DESTINATION bin)
    install(FILES ${page}.gz DESTINATION share/man/man1)
    set_property(GLOBAL APPEND PROPERTY KORVELAN_PACKAGED_BINARIES "$<TARGET_FILE:${installed}>")
endfunction()

# korvelan_install_module(TARGET): a module a program loads from ../lib/korvelan.
function(korvelan_install_module target)
    install(TARGETS ${target} LIBRARY DESTINATION lib/korvelan)
    set_property(GLOBAL APPEND PROPERTY KORVELAN_PACKAGED_BINARIES "$<TARGET_FILE:${target}>")
endfunction()

# korvelan_install_python(TARGET FILE...): the Python module's compiled half and its Python
# files, in the package folder korvelan of Debian's python3 path for modules of every
# version (python/ adds the package's Depends on python3 and python3-numpy).
function(korvelan_install_python target)
    install(TARGETS ${target} LIBRARY DESTINATION lib/python3/dist-packages/korvelan)
    install(FILES ${ARGN} DESTINATION lib/python3/dist-packages/korvelan)
    set_property(GLOBAL APPEND PROPERTY KORVELAN_PACKAGED_BINARIES "$<TARGET_FILE:${target}>")
endfunction()

install(FILES ${KORVELAN_ASSET_FILES} DESTINATION share/korvelan)
install(FILES ${KORVELAN_SAMPLE_FILES} DESTINATION share/korvelan/samples)
install(FILES ${PROJECT_SOURCE_DIR}/assets/korvelan.desktop DESTINATION share/applications)
install(FILES ${KORVELAN_ICON_DIR}/korvelan.png DESTINATION share/icons/hicolor/48x48/apps)
install(FILES ${KORVELAN_ICON_DIR}/korvelan.svg DESTINATION share/icons/hicolor/scalable/apps)

# The copyright file: the licences of the program and of the fonts its resource and font
# files are made from, the text of the SIL Open Font License taken from assets/src/OFL.txt
# (from its title on) as a paragraph of the format: each line indented, a blank line a dot.
file(READ ${PROJECT_SOURCE_DIR}/assets/src/OFL.txt KORVELAN_OFL_TEXT)
string(FIND "${KORVELAN_OFL_TEXT}" "SIL OPEN FONT LICENSE" start)
string(SUBSTRING "${KORVELAN_OFL_TEXT}" ${start} -1 KORVELAN_OFL_TEXT)
string(STRIP "${KORVELAN_OFL_TEXT}" KORVELAN_OFL_TEXT)
string(REGEX REPLACE "\n[ \t]*\n" "\n.\n" KORVELAN_OFL_TEXT "${KORVELAN_OFL_TEXT}")
string(REGEX REPLACE "\n[ \t]*\n" "\n.\n" KORVELAN_OFL_TEXT "${KORVELAN_OFL_TEXT}")
string(REPLACE "\n" "\n " KORVELAN_OFL_TEXT " ${KORVELAN_OFL_TEXT}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/copyright.in ${KORVELAN_PACKAGE_DIR}/copyright
               @ONLY)
install(FILES ${KORVELAN_PACKAGE_DIR}/copyright DESTINATION share/doc/korvelan)

# The package's changelog, gzipped as Debian's tools gzip it (no name, no time stamp); the
# package alone installs it (package-files.cmake, run by cpack). The package is made from
# KORVELAN's own tree with no packaging of its own apart: a native package, whose version is
# the program's and whose changelog is changelog.gz.
configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/changelog.in ${KORVELAN_PACKAGE_DIR}/changelog
               @ONLY)
add_custom_command(OUTPUT ${KORVELAN_PACKAGE_DIR}/changelog.gz
    COMMAND ${GZIP} -9nkf ${KORVELAN_PACKAGE_DIR}/changelog
    DEPENDS ${KORVELAN_PACKAGE_DIR}/changelog
    COMMENT "Compressing the package's changelog"
    VERBATIM)
add_custom_target(korvelan_changelog ALL DEPENDS ${KORVELAN_PACKAGE_DIR}/changelog.gz)

# The Debian package: korvelan_<version>_<arch>.deb. Its Depends come from the
# libraries the installed programs and modules link (dpkg-shlibdeps, when cpack runs:
# cmake/debian/package.cmake), not from CPack's own scan, which would also add maintainer
# scripts running ldconfig for the private module in lib/korvelan, where ldconfig never
# looks.
set(CPACK_PACKAGE_NAME korvelan)
set(CPACK_PACKAGE_VENDOR "KORVELAN")
set(CPACK_PACKAGE_CONTACT "${KORVELAN_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KORVELAN_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "interactive interpretation of self-potential profiles")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "KORVELAN interprets a self-potential (SP) profile by hand: place spheres,\nhorizontal cylinders and inclined sheets under the field curve, type their\nparameters and compare their summed anomaly with the profile; save and read\nmodels, print a report and a dot-matrix copy of the plot.")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
set(CPACK_PROJECT_CONFIG_FILE ${KORVELAN_PACKAGE_DIR}/package.cmake)
set(CPACK_INSTALL_SCRIPTS ${KORVELAN_PACKAGE_DIR}/package-files.cmake)
# korvelan-export sets its figures in DejaVu Sans, read from Debian's font files; without
# them it takes what fontconfig offers for the name.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS fonts-dejavu-core)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
include(CPack)

# The scripts cpack runs, written once every program is known: package.cmake finds the
# package's Depends from the installed files, package-files.cmake adds the changelog.
function(korvelan_write_package_scripts)
    get_property(binaries GLOBAL PROPERTY KORVELAN_PACKAGED_BINARIES)
    get_property(extra GLOBAL PROPERTY KORVELAN_PACKAGE_EXTRA_DEPENDS)
    file(GENERATE OUTPUT ${KORVELAN_PACKAGE_DIR}/package.cmake CONTENT
         "set(KORVELAN_PACKAGED_BINARIES \"${binaries}\")\nset(KORVELAN_PACKAGE_EXTRA_DEPENDS \"${extra}\")\nset(KORVELAN_PACKAGE_DIR \"${KORVELAN_PACKAGE_DIR}\")\ninclude(\"${PROJECT_SOURCE_DIR}/cmake/debian/depends.cmake\")\n")
    file(GENERATE OUTPUT ${KORVELAN_PACKAGE_DIR}/package-files.cmake CONTENT
         "file(INSTALL \"${KORVELAN_PACKAGE_DIR}/changelog.gz\" DESTINATION \"\${CPACK_PACKAGING_INSTALL_PREFIX}/share/doc/korvelan\")\n")
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL korvelan_write_package_scripts)
