# The .deb packages, one per install component (see packaging/CMakeLists.txt), made
# by `cpack -G DEB` in a Release build: scripts/package does both.

set(CPACK_PACKAGE_NAME raytracer)
set(CPACK_PACKAGE_VENDOR "Quillmar")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Ray Tracer maintainers <maintainers@raytracer.example.org>"
    CACHE STRING "The Maintainer field of the packages")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENTS_ALL ${packaged_components})

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${RAYTRACER_HOMEPAGE_URL})
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# The libraries each program links decide its Depends (dpkg-shlibdeps, from dpkg-dev).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

# The first line is the summary (Debian wants it lower case, no full stop), the rest
# the detail, in lines of at most 80 characters.
set(CPACK_COMPONENT_APP_DESCRIPTION
    "ray tracer for scene files: the desktop application
Opens a scene written in a small plain-text format and renders it row by row
in a window: preview, full render, normals or depth, with hard or soft
shadows, reflection, refraction and anti-aliasing, switched from menus or
single keys.")
set(CPACK_COMPONENT_RENDER_DESCRIPTION
    "ray tracer for scene files: the headless renderer
raytracer-render renders a scene file to a PNG or PPM picture from the command
line on every core, with exactly the pixels of the desktop application.")
set(CPACK_COMPONENT_MPI_DESCRIPTION
    "ray tracer for scene files: the renderer for MPI clusters
raytracer-render-mpi renders one picture across many machines with MPI, started
by mpirun; the picture is byte for byte the one raytracer-render makes.")
set(CPACK_COMPONENT_SCENES_DESCRIPTION
    "ray tracer for scene files: example scenes
Example scene files for raytracer and raytracer-render: glass and mirrors,
tinted glass in hazy air, soft shadows, crystals and a showcase of every
object.")

set(CPACK_DEBIAN_APP_PACKAGE_NAME ${package_of_app})
set(CPACK_DEBIAN_RENDER_PACKAGE_NAME ${package_of_render})
set(CPACK_DEBIAN_MPI_PACKAGE_NAME ${package_of_mpi})
set(CPACK_DEBIAN_SCENES_PACKAGE_NAME ${package_of_scenes})

# The scenes are text: one package for every architecture. Each program runs
# without them, so they are recommended (installed by default), not required.
set(CPACK_DEBIAN_SCENES_PACKAGE_ARCHITECTURE all)
set(CPACK_DEBIAN_APP_PACKAGE_RECOMMENDS raytracer-scenes)
set(CPACK_DEBIAN_RENDER_PACKAGE_RECOMMENDS raytracer-scenes)
# mpirun comes from the MPI implementation's tools, which the libraries do not pull in.
set(CPACK_DEBIAN_MPI_PACKAGE_DEPENDS mpi-default-bin)
set(CPACK_DEBIAN_MPI_PACKAGE_RECOMMENDS raytracer-scenes)

include(CPack)
