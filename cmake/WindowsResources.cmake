# ql_add_windows_resources(TARGET DESCRIPTION): embeds the icon, the manifest (UTF-8 as the
# active code page, Common Controls v6, per-monitor DPI awareness, long paths) and the
# version information in a Windows program.
function(ql_add_windows_resources target description)
  set(QL_RC_TARGET ${target})
  set(QL_RC_DESCRIPTION ${description})
  set(QL_RC_ICON ${PROJECT_SOURCE_DIR}/resources/windows/QL2019DM.ico)
  set(QL_RC_MANIFEST ${PROJECT_BINARY_DIR}/resources/QL2019DM.manifest)
  configure_file(${PROJECT_SOURCE_DIR}/resources/windows/QL2019DM.manifest.in ${QL_RC_MANIFEST}
                 @ONLY)
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.rc)
  configure_file(${PROJECT_SOURCE_DIR}/resources/windows/version.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  set_property(SOURCE ${rc} APPEND PROPERTY OBJECT_DEPENDS ${QL_RC_ICON} ${QL_RC_MANIFEST})
endfunction()
