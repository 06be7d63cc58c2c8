# Install rules and CPack: a Debian package with everything under /opt/fernwright (component
# "system") and a .tar.gz of the portable folder (component "portable"). `bash scripts/package`
# builds both; the package test packs the binaries of the tree it runs in.
set(FW_PKG ${PROJECT_SOURCE_DIR}/packaging)
set(FW_PKG_OUT ${PROJECT_BINARY_DIR}/packaging)
set(fw_programs)
foreach(t fernwright fernwright-server fernwright-tool fernwright-setup)
  if(TARGET ${t})
    list(APPEND fw_programs ${t})
  endif()
endforeach()

# The programs on the PATH are links into the program folder, so each finds its shipped files.
file(MAKE_DIRECTORY ${FW_PKG_OUT}/bin)
foreach(t ${fw_programs})
  file(CREATE_LINK /opt/fernwright/${t} ${FW_PKG_OUT}/bin/${t} SYMBOLIC)
endforeach()
execute_process(COMMAND gzip -9nc ${FW_PKG}/debian/changelog OUTPUT_FILE ${FW_PKG_OUT}/changelog.gz)
set(fw_manuals)
foreach(t ${fw_programs})
  execute_process(COMMAND gzip -9nc ${FW_PKG}/man/${t}.1 OUTPUT_FILE ${FW_PKG_OUT}/${t}.1.gz)
  list(APPEND fw_manuals ${FW_PKG_OUT}/${t}.1.gz)
endforeach()
file(GLOB fw_sounds ${PROJECT_SOURCE_DIR}/src/app/sounds/*.wav)
set(fw_library_permissions PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

foreach(component system portable)
  if(component STREQUAL "system")
    set(dir opt/fernwright)
  else()
    set(dir Fernwright)
  endif()
  install(TARGETS ${fw_programs} RUNTIME DESTINATION ${dir} COMPONENT ${component})
  install(TARGETS FernwrightCESetup LIBRARY DESTINATION ${dir} ${fw_library_permissions} COMPONENT ${component})
  install(FILES ${fw_sounds} DESTINATION ${dir}/sounds COMPONENT ${component})
endforeach()

install(PROGRAMS ${FW_PKG}/portable/uninstall DESTINATION Fernwright COMPONENT portable)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION Fernwright COMPONENT portable)

list(TRANSFORM fw_programs PREPEND ${FW_PKG_OUT}/bin/ OUTPUT_VARIABLE fw_links)
install(FILES ${fw_links} DESTINATION usr/bin COMPONENT system)
install(FILES ${fw_manuals} DESTINATION usr/share/man/man1 COMPONENT system)
install(FILES ${FW_PKG}/fernwright.desktop DESTINATION usr/share/applications COMPONENT system)
install(FILES ${FW_PKG}/icons/fernwright-48.png DESTINATION usr/share/icons/hicolor/48x48/apps
        RENAME fernwright.png COMPONENT system)
install(FILES ${FW_PKG}/icons/fernwright.svg DESTINATION usr/share/icons/hicolor/scalable/apps COMPONENT system)
install(FILES ${FW_PKG}/fernwright-server.service DESTINATION lib/systemd/system COMPONENT system)
install(FILES ${FW_PKG}/debian/copyright ${FW_PKG_OUT}/changelog.gz DESTINATION usr/share/doc/fernwright
        COMPONENT system)
install(FILES ${FW_PKG}/debian/lintian-overrides DESTINATION usr/share/lintian/overrides RENAME fernwright
        COMPONENT system)

set(CPACK_PACKAGE_NAME fernwright)
set(CPACK_PACKAGE_VENDOR "Brightmoor Software")
set(CPACK_PACKAGE_CONTACT "Brightmoor Software <packages@brightmoor-software.example>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "trading terminal with a demo trading server")
set(CPACK_PACKAGE_DESCRIPTION "Fernwright shows live quotes, charts with indicators,
open trades and mail from a trading server, and sends orders.
The package also holds the demo trading server (installed as a
service, not enabled), a tool that inspects the data files, and
fernwright-setup, which clears the data the terminal made.")
set(CPACK_GENERATOR "DEB;TGZ")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so the linker cannot see them: the window-system plugins and useradd.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, passwd")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-wine")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${FW_PKG}/debian/postinst ${FW_PKG}/debian/prerm ${FW_PKG}/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PROJECT_CONFIG_FILE ${FW_PKG_OUT}/CPackLayout.cmake)
file(WRITE ${FW_PKG_OUT}/CPackLayout.cmake "
# Each generator packs its own component of this build tree.
if(CPACK_GENERATOR STREQUAL \"DEB\")
  set(CPACK_INSTALL_CMAKE_PROJECTS \"${PROJECT_BINARY_DIR};Fernwright;system;/\")
  set(CPACK_PACKAGING_INSTALL_PREFIX /)
else()
  set(CPACK_INSTALL_CMAKE_PROJECTS \"${PROJECT_BINARY_DIR};Fernwright;portable;/\")
  set(CPACK_PACKAGE_FILE_NAME fernwright-\${CPACK_PACKAGE_VERSION}-portable)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
endif()
")
include(CPack)
