# viewer_embed_resources(OUTPUT file.cc FUNCTION name FILES file...)
# Generates a C++ source that defines `std::span<const app::EmbeddedResource> app::name()`,
# one entry per file, named by the file's base name and holding its bytes, so the program needs
# no resource files at run time. The source is regenerated when a file changes.
set(VIEWER_EMBED_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/embed_resources_script.cmake)

function(viewer_embed_resources)
  cmake_parse_arguments(E "" "OUTPUT;FUNCTION" "FILES" ${ARGN})
  string(REPLACE ";" "|" files_arg "${E_FILES}")
  add_custom_command(
    OUTPUT ${E_OUTPUT}
    COMMAND ${CMAKE_COMMAND} -DOUTPUT=${E_OUTPUT} -DFUNCTION=${E_FUNCTION} -DFILES=${files_arg}
            -P ${VIEWER_EMBED_SCRIPT}
    DEPENDS ${E_FILES} ${VIEWER_EMBED_SCRIPT}
    COMMENT "Embedding resources into ${E_OUTPUT}"
    VERBATIM)
endfunction()
