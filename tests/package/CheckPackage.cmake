# Builds the Debian package from this build folder and checks what it holds.
# cmake -DBINARY_DIR=<build folder> -DCPACK=<cpack> -P CheckPackage.cmake
set(out ${BINARY_DIR}/package-test)
file(REMOVE_RECURSE ${out})
file(MAKE_DIRECTORY ${out})

execute_process(COMMAND ${CPACK} -G DEB --config ${BINARY_DIR}/CPackConfig.cmake -B ${out}
                RESULT_VARIABLE rc OUTPUT_VARIABLE log ERROR_VARIABLE log)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cpack failed:\n${log}")
endif()
file(GLOB debs ${out}/tobrel_*.deb)
list(LENGTH debs count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "expected one tobrel_*.deb in ${out}, found: ${debs}")
endif()

execute_process(COMMAND dpkg-deb -c ${debs} OUTPUT_VARIABLE listing RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "dpkg-deb -c failed")
endif()
message(STATUS "${listing}")
# The program executable by everyone; the menu entry, its icons and the
# software centre's description where the desktop looks for them.
foreach(expected
        "-rwxr-xr-x [^\n]* ./usr/bin/tobrel\n"
        " ./usr/share/applications/org.tobrel.Tobrel.desktop\n"
        " ./usr/share/icons/hicolor/scalable/apps/org.tobrel.Tobrel.svg\n"
        " ./usr/share/icons/hicolor/128x128/apps/org.tobrel.Tobrel.png\n"
        " ./usr/share/metainfo/org.tobrel.Tobrel.metainfo.xml\n")
  if(NOT listing MATCHES "${expected}")
    message(FATAL_ERROR "the package lacks ${expected}")
  endif()
endforeach()

foreach(field Package Depends Recommends)
  execute_process(COMMAND dpkg-deb -f ${debs} ${field} OUTPUT_VARIABLE value
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  message(STATUS "${field}: ${value}")
  set(${field} "${value}")
endforeach()
if(NOT Package STREQUAL "tobrel")
  message(FATAL_ERROR "package name is '${Package}'")
endif()
foreach(dependency libqt6widgets6 libqt6gui6 libqt6core6 libsqlite3-0 xdg-utils)
  if(NOT Depends MATCHES "(^|, )${dependency}( |,|$)")
    message(FATAL_ERROR "Depends lacks ${dependency}: ${Depends}")
  endif()
endforeach()
foreach(recommended fonts-noto-cjk qt6-translations-l10n)
  if(NOT Recommends MATCHES "(^|, )${recommended}( |,|$)")
    message(FATAL_ERROR "Recommends lacks ${recommended}: ${Recommends}")
  endif()
endforeach()

# The desktop's own checks, where their tools are installed.
execute_process(COMMAND dpkg-deb -x ${debs} ${out}/root RESULT_VARIABLE rc)
find_program(DESKTOP_FILE_VALIDATE desktop-file-validate)
if(DESKTOP_FILE_VALIDATE)
  execute_process(
    COMMAND ${DESKTOP_FILE_VALIDATE}
            ${out}/root/usr/share/applications/org.tobrel.Tobrel.desktop
    RESULT_VARIABLE rc OUTPUT_VARIABLE log ERROR_VARIABLE log)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "desktop entry refused:\n${log}")
  endif()
endif()
find_program(APPSTREAMCLI appstreamcli)
if(APPSTREAMCLI)
  execute_process(
    COMMAND ${APPSTREAMCLI} validate --no-net
            ${out}/root/usr/share/metainfo/org.tobrel.Tobrel.metainfo.xml
    RESULT_VARIABLE rc OUTPUT_VARIABLE log ERROR_VARIABLE log)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "metainfo refused:\n${log}")
  endif()
endif()
