# The Debian package: `cpack -G DEB` in a release build (scripts/package.sh).
# Its dependencies are those that dpkg-shlibdeps finds for the two programs.
set(CPACK_PACKAGE_NAME ql2019dm)
set(CPACK_PACKAGE_VENDOR "Quillory")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "QL2019DM maintainers <ql2019dm@quillory.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Quillory Data Merge Module for the 2019 tax forms")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://quillory.com/")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The lines after the synopsis (CPACK_PACKAGE_DESCRIPTION_SUMMARY); CPack indents them and
# turns the empty line into the paragraph mark.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"Hands recipient data that another application keeps to the Quillory
tax-form filing product without typing it in. The user chooses one of 33
forms (1094, 1095, the 1098 and 1099 series, 3921, 3922, 5498, W-2, W-2C,
W-2G), ticks the fields to supply and gets the data extract template that
the application is to write. A data extract written that way is verified,
its values normalised by field type, and an import file for Quillory is
saved beside it.

The package holds the desktop program QL2019DM, which other applications
start with an extract's file name, and the console tool ql2019dm-cli.")

include(CPack)
