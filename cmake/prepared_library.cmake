# The prepared library: tools/prepared_library runs the first-use install of the built-in
# Bibles on an empty library and writes the file Brotli-compressed; the program carries it in
# app (translations cannot: the tool itself is built on translations) and a brand-new library
# starts from it. It is remade whenever the tool, and so the install code, changes.
add_executable(eluvora_prepared_library_maker ${CMAKE_SOURCE_DIR}/tools/prepared_library/make_prepared_library.cpp)
target_link_libraries(eluvora_prepared_library_maker PRIVATE eluvora_translations PkgConfig::BROTLI)

set(eluvora_prepared_library_br ${CMAKE_BINARY_DIR}/generated/prepared_library.sqlite.br)
add_custom_command(
  OUTPUT ${eluvora_prepared_library_br}
  COMMAND $<TARGET_FILE:eluvora_prepared_library_maker>
          --work ${CMAKE_BINARY_DIR}/prepared-library-work
          --output ${eluvora_prepared_library_br}
  DEPENDS eluvora_prepared_library_maker
  COMMENT "Preparing the library file of the built-in Bibles"
  VERBATIM)
eluvora_embed_data(eluvora_app prepared_library_data.S
  "eluvora_prepared_library_br=${eluvora_prepared_library_br}")
