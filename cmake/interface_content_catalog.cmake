# The interface carries its own copy of the built-in content catalog (data/content_catalog.json,
# member "catalog"), compiled into its script. Its Bibles, sizes and digests must be those of the
# content host the build makes, which writes the native copy (generated/content_catalog.json).
#   cmake -DMODE=check -DGENERATED=<generated catalog> -DINTERFACE=<interface data> -P interface_content_catalog.cmake
#     fails, saying so, when the two catalogs differ as JSON values;
#   cmake -DMODE=update ... rewrites the interface data's "catalog" with the generated one.
cmake_minimum_required(VERSION 3.25)

if(NOT GENERATED OR NOT INTERFACE OR NOT MODE MATCHES "^(check|update)$")
  message(FATAL_ERROR "usage: cmake -DMODE=check|update -DGENERATED=<file> -DINTERFACE=<file> -P interface_content_catalog.cmake")
endif()
file(READ ${GENERATED} generated)
file(READ ${INTERFACE} interface)
string(JSON current GET "${interface}" catalog)

if(MODE STREQUAL "check")
  string(JSON same EQUAL "${current}" "${generated}")
  if(NOT same)
    message(FATAL_ERROR "The interface's content catalog (${INTERFACE}) differs from the content host's "
      "(${GENERATED}); rebuild and run the update_interface_content_catalog target.")
  endif()
else()
  string(JSON updated SET "${interface}" catalog "${generated}")
  file(WRITE ${INTERFACE} "${updated}\n")
endif()
