# The version the programs print with --version: the project's version and, when
# built from a Git checkout, the commit, written into a generated header.
#
# The header is written at configure time, so that it exists before any target
# compiles, and every target can include it ("raytracer_version.h"). A commit or
# checkout moves HEAD's reflog, which makes the next build configure again and
# pick up the new commit. A source tarball has no .git: the commit stays empty.

set(RAYTRACER_GIT_COMMIT "")
find_package(Git QUIET)
if(GIT_FOUND)
    execute_process(
        COMMAND ${GIT_EXECUTABLE} rev-parse --show-toplevel
        WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
        OUTPUT_VARIABLE git_top_level OUTPUT_STRIP_TRAILING_WHITESPACE
        RESULT_VARIABLE git_status ERROR_QUIET)
    # A tarball unpacked inside some other repository must not take its commit.
    if(git_status EQUAL 0 AND git_top_level)
        file(REAL_PATH "${git_top_level}" git_top_level)
        file(REAL_PATH "${PROJECT_SOURCE_DIR}" source_dir)
    endif()
    if(git_status EQUAL 0 AND git_top_level AND git_top_level STREQUAL source_dir)
        execute_process(
            COMMAND ${GIT_EXECUTABLE} rev-parse --short=12 HEAD
            WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
            OUTPUT_VARIABLE RAYTRACER_GIT_COMMIT OUTPUT_STRIP_TRAILING_WHITESPACE
            ERROR_QUIET)
        execute_process(
            COMMAND ${GIT_EXECUTABLE} rev-parse --git-path logs/HEAD
            WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
            OUTPUT_VARIABLE head_log OUTPUT_STRIP_TRAILING_WHITESPACE
            ERROR_QUIET)
        if(head_log AND NOT IS_ABSOLUTE "${head_log}")
            set(head_log "${PROJECT_SOURCE_DIR}/${head_log}")
        endif()
        if(head_log AND EXISTS "${head_log}")
            set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY
                         CMAKE_CONFIGURE_DEPENDS "${head_log}")
        endif()
    endif()
endif()

configure_file(${CMAKE_CURRENT_LIST_DIR}/version.h.in
               ${PROJECT_BINARY_DIR}/generated/raytracer_version.h @ONLY)
include_directories(${PROJECT_BINARY_DIR}/generated)
