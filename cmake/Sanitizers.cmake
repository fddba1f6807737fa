# Sanitizers are applied to everything, JUCE included, so that reports from
# inside the library line up with our own frames.
if(KELVANE_SANITIZE STREQUAL "address")
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
elseif(KELVANE_SANITIZE STREQUAL "thread")
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
elseif(NOT KELVANE_SANITIZE STREQUAL "")
    message(FATAL_ERROR "KELVANE_SANITIZE must be empty, 'address' or 'thread'")
endif()
