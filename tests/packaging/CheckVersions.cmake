# The version of the project() line is the one version: every document that states a version
# of its own must state that one. Run as: cmake -DVERSION=x.y.z -DSOURCE_DIR=... -P this file
function(expect_version file regex what)
  file(READ ${SOURCE_DIR}/${file} text)
  if(NOT text MATCHES "${regex}")
    message(FATAL_ERROR "${file}: no ${what} found")
  endif()
  if(NOT CMAKE_MATCH_1 STREQUAL VERSION)
    message(FATAL_ERROR "${file}: ${what} is ${CMAKE_MATCH_1}, the project's version is ${VERSION}")
  endif()
endfunction()

expect_version(packaging/changelog "^ql2019dm \\(([0-9.]+)\\)" "the newest changelog entry")
expect_version(packaging/com.quillory.QL2019DM.metainfo.xml "<release version=\"([0-9.]+)\""
               "the newest AppStream release")
expect_version(packaging/man/QL2019DM.1 "\\.TH QL2019DM 1 \"[^\"]*\" \"QL2019DM ([0-9.]+)\""
               "the manual page's version")
expect_version(packaging/man/ql2019dm-cli.1 "\\.TH QL2019DM\\\\-CLI 1 \"[^\"]*\" \"QL2019DM ([0-9.]+)\""
               "the manual page's version")
