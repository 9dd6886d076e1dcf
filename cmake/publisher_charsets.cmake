# The publisher page decoder's character-set tables, generated from the Encoding Standard's
# label list (whatwg-encoding, a web development package) and Node's TextDecoder into the
# build folder. The translations library includes the result as publisher_charsets.inc.
find_program(ELUVORA_NODE node REQUIRED)
set(eluvora_charsets_inc ${CMAKE_BINARY_DIR}/generated/publisher_charsets.inc)
# With the web build on, the package comes from its npm step; otherwise web/node_modules must
# already hold it.
if(TARGET eluvora_web)
  set(eluvora_charsets_packages ${CMAKE_SOURCE_DIR}/web/node_modules/.package-lock.json)
else()
  set(eluvora_charsets_packages ${CMAKE_SOURCE_DIR}/web/package-lock.json)
endif()
set(eluvora_charsets_tool ${CMAKE_SOURCE_DIR}/tools/publisher_charsets.mjs)
add_custom_command(
  OUTPUT ${eluvora_charsets_inc}
  COMMAND ${ELUVORA_NODE} ${eluvora_charsets_tool} ${CMAKE_SOURCE_DIR}/web ${eluvora_charsets_inc}
  DEPENDS ${eluvora_charsets_tool} ${eluvora_charsets_packages}
  COMMENT "Generating publisher character-set tables"
  VERBATIM)
add_custom_target(eluvora_publisher_charsets DEPENDS ${eluvora_charsets_inc})
add_dependencies(eluvora_translations eluvora_publisher_charsets)
