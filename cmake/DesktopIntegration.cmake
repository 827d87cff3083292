# What puts Korvane into a desktop's applications menu when installed: its desktop entry, named
# after the id the program gives itself (the main bundle id, QGuiApplication::desktopFileName) so
# that the desktop matches its windows to the entry, and its icon in the hicolor theme (the SVG as
# the scalable size, PNGs rendered from it at build time with rsvg-convert of librsvg2-bin).
# Everything here is the install component "desktop".

set(KORVANE_APP_ID com.korvane.app)
set(icon_source ${CMAKE_SOURCE_DIR}/Sources/NimbraApp/Resources/AppIcon.svg)
set(icon_theme ${CMAKE_BINARY_DIR}/icons/hicolor)

find_program(RSVG_CONVERT rsvg-convert)
if(RSVG_CONVERT)
  set(rendered "")
  foreach(size 16 22 24 32 48 64 128 256 512)
    set(folder ${icon_theme}/${size}x${size}/apps)
    add_custom_command(OUTPUT ${folder}/${KORVANE_APP_ID}.png
                       COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
                       COMMAND ${RSVG_CONVERT} --width ${size} --height ${size} --output ${folder}/${KORVANE_APP_ID}.png
                               ${icon_source}
                       DEPENDS ${icon_source} VERBATIM)
    list(APPEND rendered ${folder}/${KORVANE_APP_ID}.png)
  endforeach()
  add_custom_target(KorvaneIcons ALL DEPENDS ${rendered})
  install(DIRECTORY ${icon_theme} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons COMPONENT desktop)
else()
  message(WARNING "rsvg-convert (Debian package librsvg2-bin) was not found: only the scalable icon is installed")
endif()
install(FILES ${icon_source} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${KORVANE_APP_ID}.svg COMPONENT desktop)

# The entry names the program by its absolute path (the program finds itself through it, see
# MenuBarHelperLocator), so it is written at install time, when the prefix is known for certain
# (cmake --install --prefix may differ from the configured one).
set(entry ${CMAKE_BINARY_DIR}/desktop/${KORVANE_APP_ID}.desktop)
install(CODE "
  set(bindir \"${CMAKE_INSTALL_BINDIR}\")
  if(NOT IS_ABSOLUTE \"\${bindir}\")
    set(bindir \"\${CMAKE_INSTALL_PREFIX}/\${bindir}\")
  endif()
  set(KORVANE_INSTALLED_PROGRAM \"\${bindir}/Korvane\")
  configure_file(\"${CMAKE_SOURCE_DIR}/Sources/NimbraApp/Resources/${KORVANE_APP_ID}.desktop.in\" \"${entry}\" @ONLY)
" COMPONENT desktop)
install(FILES ${entry} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT desktop)

if(KORVANE_BUILD_TESTS)
  add_test(NAME DesktopIntegration.InstallsAValidEntryAndIcons
           COMMAND bash ${CMAKE_SOURCE_DIR}/Tests/Install/desktop-install.sh ${CMAKE_BINARY_DIR} ${KORVANE_APP_ID})
endif()
