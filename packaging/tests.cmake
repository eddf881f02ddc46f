# Checks of the files installed beside the programs: the man pages render without a
# warning, the menu entry and the AppStream data validate, the completion completes,
# and the programs print their version. tests/package/package_test.sh installs the
# real packages; CI runs it on its own, as it needs root.
set(package_tests ${PROJECT_SOURCE_DIR}/tests/package)

set(pages ${man_sources}/raytracer-render.1 ${man_sources}/raytracer-import.1)
if(TARGET raytracer)
    list(APPEND pages ${man_sources}/raytracer.1)
endif()
if(TARGET raytracer-render-mpi)
    list(APPEND pages ${man_sources}/raytracer-render-mpi.1)
endif()
add_test(NAME packaging.man_pages COMMAND ${package_tests}/man_pages_test.sh ${pages})

add_test(NAME packaging.completion
         COMMAND ${package_tests}/completion_test.sh ${CMAKE_CURRENT_SOURCE_DIR}/raytracer.bash-completion)

set(programs raytracer-render=$<TARGET_FILE:raytracer-render>
             raytracer-import=$<TARGET_FILE:raytracer-import>)
if(TARGET raytracer)
    list(APPEND programs raytracer=$<TARGET_FILE:raytracer>)
    add_test(NAME packaging.desktop_entry
             COMMAND ${package_tests}/desktop_entry_test.sh
                     ${PROJECT_SOURCE_DIR}/app/raytracer.desktop
                     ${CMAKE_CURRENT_BINARY_DIR}/${RAYTRACER_APP_ID}.metainfo.xml
                     ${CMAKE_CURRENT_SOURCE_DIR}/raytracer.svg)
endif()
if(TARGET raytracer-render-mpi)
    list(APPEND programs raytracer-render-mpi=$<TARGET_FILE:raytracer-render-mpi>)
endif()
add_test(NAME packaging.version
         COMMAND ${package_tests}/version_test.sh ${PROJECT_VERSION} ${programs})
