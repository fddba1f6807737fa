# What `cmake --install` puts where, and the Debian package CPack makes of it (scripts/package.sh):
# the plug-ins where every Linux host looks, the application and the tools with their manual pages, the
# desktop entry, icon and AppStream data, the factory bank, and the machine-readable copyright file.
set(KELVANE_RELEASE_DATE "2026-12-14")
set(KELVANE_MAINTAINER "Tessmark <packages@tessmark.example>")

# `cpack` and `cmake --install` need only what these rules install (scripts/package.sh builds exactly
# that), not every test and benchmark that "all" holds.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(packaging_dir "${PROJECT_SOURCE_DIR}/resources/packaging")
set(packaging_out "${PROJECT_BINARY_DIR}/packaging")
set(icon_dir "${PROJECT_BINARY_DIR}/tools/art/generated") # drawn by kelvane-art (tools/art)
file(MAKE_DIRECTORY "${packaging_out}")

# Manual pages: the tools' are made from their --help at build time, so they never drift; the
# application has no options and a written page. Debian wants them, and the changelog, compressed
# without a time stamp.
set(packaging_files)
function(kelvane_gzip source target)
    add_custom_command(OUTPUT "${target}"
        COMMAND "${CMAKE_COMMAND}" -E copy "${source}" "${target}.tmp"
        COMMAND gzip -9nf "${target}.tmp"
        COMMAND "${CMAKE_COMMAND}" -E rename "${target}.tmp.gz" "${target}"
        DEPENDS "${source}"
        VERBATIM)
endfunction()

# tool | what it does (the manual's NAME line) | see also
set(KELVANE_TOOL_MANUALS
    "kelvane-render|render audio through the Kelvane reverb offline and measure its impulse response|kelvane(1), kelvane-hostcheck(1)"
    "kelvane-hostcheck|load a Kelvane VST3 or LV2 bundle as a host does and run a test signal through it|kelvane(1), kelvane-render(1)")
foreach(entry IN LISTS KELVANE_TOOL_MANUALS)
    string(REPLACE "|" ";" parts "${entry}")
    list(GET parts 0 tool)
    list(GET parts 1 summary)
    list(GET parts 2 see_also)
    set(page "${packaging_out}/${tool}.1")
    add_custom_command(OUTPUT "${page}"
        COMMAND "${CMAKE_COMMAND}" "-DPROGRAM=$<TARGET_FILE:${tool}>" "-DNAME=${tool}" "-DSUMMARY=${summary}"
            "-DVERSION=${PROJECT_VERSION}" "-DDATE=${KELVANE_RELEASE_DATE}" "-DSEE_ALSO=${see_also}"
            "-DOUTPUT=${page}" -P "${packaging_dir}/man/ManPage.cmake"
        DEPENDS ${tool} "${packaging_dir}/man/ManPage.cmake"
        COMMENT "Writing the manual page of ${tool}"
        VERBATIM)
    kelvane_gzip("${page}" "${page}.gz")
    list(APPEND packaging_files "${page}.gz")
endforeach()
kelvane_gzip("${packaging_dir}/man/kelvane.1" "${packaging_out}/kelvane.1.gz")
kelvane_gzip("${packaging_dir}/changelog" "${packaging_out}/changelog.gz")
list(APPEND packaging_files "${packaging_out}/kelvane.1.gz" "${packaging_out}/changelog.gz")
add_custom_target(kelvane_packaging_files ALL DEPENDS ${packaging_files})

# Bundles where hosts look without any set-up (not in a multiarch folder: hosts do not look there).
foreach(format VST3 LV2)
    string(TOLOWER "${format}" folder)
    install(DIRECTORY "$<GENEX_EVAL:$<TARGET_PROPERTY:Kelvane_${format},JUCE_PLUGIN_ARTEFACT_FILE>>"
        DESTINATION "lib/${folder}")
endforeach()
install(PROGRAMS "$<TARGET_FILE:Kelvane_Standalone>" DESTINATION bin RENAME kelvane)
install(TARGETS kelvane-render kelvane-hostcheck RUNTIME DESTINATION bin)
install(FILES "${packaging_out}/kelvane-render.1.gz" "${packaging_out}/kelvane-hostcheck.1.gz"
    "${packaging_out}/kelvane.1.gz" DESTINATION share/man/man1)
install(FILES "${packaging_dir}/example.tessmark.kelvane.desktop" DESTINATION share/applications)
install(FILES "${packaging_dir}/example.tessmark.kelvane.metainfo.xml" DESTINATION share/metainfo)
install(FILES "${icon_dir}/kelvane.svg" DESTINATION share/icons/hicolor/scalable/apps)
install(FILES "${icon_dir}/kelvane.png" DESTINATION share/icons/hicolor/256x256/apps)
install(DIRECTORY "${PROJECT_SOURCE_DIR}/resources/presets/" DESTINATION share/kelvane/presets
    FILES_MATCHING PATTERN "*.aup")
install(FILES "${packaging_dir}/copyright" "${packaging_out}/changelog.gz" DESTINATION share/doc/kelvane)

# CPack strips only what install(TARGETS) installs; the bundles' libraries and the renamed application
# are stripped here, the way Debian's own packages are (no symbol table, no .comment or .note).
install(CODE [[
    if(CMAKE_INSTALL_DO_STRIP)
        set(root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
        file(GLOB_RECURSE libraries "${root}/lib/vst3/Kelvane.vst3/*.so" "${root}/lib/lv2/Kelvane.lv2/*.so")
        foreach(file IN LISTS libraries)
            execute_process(COMMAND strip --remove-section=.comment --remove-section=.note --strip-unneeded
                "${file}" COMMAND_ERROR_IS_FATAL ANY)
        endforeach()
        foreach(file kelvane kelvane-render kelvane-hostcheck)
            execute_process(COMMAND strip --remove-section=.comment --remove-section=.note "${root}/bin/${file}"
                COMMAND_ERROR_IS_FATAL ANY)
        endforeach()
    endif()
]])

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kelvane)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR Tessmark)
set(CPACK_PACKAGE_CONTACT "${KELVANE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES TRUE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT) # kelvane_<version>_<arch>.deb
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KELVANE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://tessmark.example")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "stereo algorithmic reverb plug-in (VST3, LV2, standalone)
Kelvane is a stereo algorithmic reverb with eleven algorithms (Room, Hall,
two plates, Springy, Glass, Flow, Shimmer, Bode, Formant and Room B), shaped
by Pre Delay, Diffuse, Time, Mod, Tone and Mix and two controls of each
algorithm, with Freeze, Limit and a 2x oversampled HQ mode.
.
This package installs the VST3 plug-in in /usr/lib/vst3 and the LV2 plug-in
in /usr/lib/lv2, where audio hosts find them, the standalone application
kelvane, the offline renderer kelvane-render, the host check
kelvane-hostcheck and the factory presets.")
include(CPack)
