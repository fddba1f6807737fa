# JUCE from Debian, compiled once into static libraries that the plug-in formats, the tests and
# the tools share. Debian's JUCE is de-vendored, so the image, audio-codec and network libraries
# come from pkg-config.
find_package(JUCE CONFIG REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(KELVANE_SYSTEM_LIBS REQUIRED IMPORTED_TARGET
    libpng libjpeg flac vorbis vorbisfile vorbisenc ogg zlib libcurl)

set(KELVANE_JUCE_MODULES
    juce::juce_core juce::juce_events juce::juce_data_structures juce::juce_graphics
    juce::juce_gui_basics juce::juce_gui_extra juce::juce_audio_basics juce::juce_audio_formats
    juce::juce_audio_processors juce::juce_audio_devices juce::juce_audio_utils juce::juce_dsp)

# name: the library target; remaining arguments: extra JUCE configuration definitions.
function(kelvane_add_juce_library name)
    add_library(${name} STATIC)
    target_link_libraries(${name}
        PRIVATE ${KELVANE_JUCE_MODULES}
        PUBLIC juce::juce_recommended_config_flags PkgConfig::KELVANE_SYSTEM_LIBS)
    target_compile_definitions(${name}
        PUBLIC
            JUCE_DISPLAY_SPLASH_SCREEN=0
            JUCE_REPORT_APP_USAGE=0
            JUCE_WEB_BROWSER=0
            JUCE_USE_CURL=1
            JUCE_LOAD_CURL_SYMBOLS_LAZILY=0
            JUCE_VST3_CAN_REPLACE_VST2=0
            JUCE_STRICT_REFCOUNTEDPOINTER=1
            JUCE_MODAL_LOOPS_PERMITTED=1
            JUCE_JACK=1
            JUCE_DSP_ENABLE_SNAP_TO_ZERO=0 # block-size-independent output; FTZ/DAZ cover denormals
            ${ARGN}
        INTERFACE
            $<TARGET_PROPERTY:${name},COMPILE_DEFINITIONS>)
    target_include_directories(${name} SYSTEM INTERFACE $<TARGET_PROPERTY:${name},INCLUDE_DIRECTORIES>)
    set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
endfunction()

# What the plug-in, the unit tests and the tools link.
kelvane_add_juce_library(kelvane_juce JUCE_PLUGINHOST_VST3=0 JUCE_PLUGINHOST_LV2=0)

# Plug-in hosting for the host tests and tools; a build of its own so that the shipped plug-in carries
# none of it.
function(kelvane_add_host_juce_library)
    if(NOT TARGET kelvane_juce_host)
        kelvane_add_juce_library(kelvane_juce_host JUCE_PLUGINHOST_VST3=1 JUCE_PLUGINHOST_LV2=1)
    endif()
endfunction()
