# Read by cpack before it packs (CPACK_PROJECT_CONFIG_FILE): for the Debian package, its
# Depends, which dpkg-shlibdeps finds from the libraries that the installed programs and
# modules (KORVELAN_PACKAGED_BINARIES, files of the build tree) link, and the packages the
# Python module needs (KORVELAN_PACKAGE_EXTRA_DEPENDS).
if(NOT CPACK_GENERATOR STREQUAL "DEB")
    return()
endif()
find_program(KORVELAN_SHLIBDEPS dpkg-shlibdeps REQUIRED)
# dpkg-shlibdeps works in a package's source tree: an empty debian/control stands for one,
# in a folder of this run's own (two packages may be made at once).
string(RANDOM LENGTH 12 run)
set(work ${KORVELAN_PACKAGE_DIR}/shlibdeps-${run})
file(MAKE_DIRECTORY ${work}/debian)
file(WRITE ${work}/debian/control "")
execute_process(COMMAND ${KORVELAN_SHLIBDEPS} --ignore-missing-info -O ${KORVELAN_PACKAGED_BINARIES}
    WORKING_DIRECTORY ${work}
    OUTPUT_VARIABLE found
    ERROR_VARIABLE errors
    RESULT_VARIABLE result
    OUTPUT_STRIP_TRAILING_WHITESPACE)
file(REMOVE_RECURSE ${work})
if(NOT result EQUAL 0 OR NOT found MATCHES "shlibs:Depends=")
    message(FATAL_ERROR "dpkg-shlibdeps found no Depends for ${KORVELAN_PACKAGED_BINARIES}:\n"
                        "${errors}")
endif()
string(REGEX REPLACE "^.*shlibs:Depends=" "" CPACK_DEBIAN_PACKAGE_DEPENDS "${found}")
# What the libraries do not tell: the interpreter and numpy of the Python module.
if(KORVELAN_PACKAGE_EXTRA_DEPENDS)
    string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", ${KORVELAN_PACKAGE_EXTRA_DEPENDS}")
endif()
