# The libFuzzer targets (tests/fuzz/README.md), built with -DELUVORA_FUZZ=ON by clang into a
# build folder of their own (build-fuzz/). Every folder's library is instrumented for coverage
# with AddressSanitizer and UndefinedBehaviorSanitizer (any undefined behaviour stops the run);
# the build-time generators are not, so the generated data is made at the normal speed.
# `fuzz_targets` builds every target; the program and the GoogleTest executables are not
# meant to be built in this folder.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "ELUVORA_FUZZ needs clang: configure with -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++")
endif()

set(ELUVORA_FUZZ_SANITIZERS address,undefined)
set(fuzz_common -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
set(fuzz_libraries ${ELUVORA_FOLDERS_TARGETS})
list(REMOVE_ITEM fuzz_libraries eluvora_app)
foreach(library IN LISTS fuzz_libraries)
  target_compile_options(${library} PRIVATE -fsanitize=fuzzer-no-link,${ELUVORA_FUZZ_SANITIZERS} ${fuzz_common})
endforeach()

file(GLOB fuzz_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*_fuzz.cpp)
file(GLOB fuzz_support CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/support/*.cpp)
add_library(eluvora_fuzz_support STATIC ${fuzz_support})
target_include_directories(eluvora_fuzz_support PUBLIC ${CMAKE_CURRENT_LIST_DIR}/support ${CMAKE_SOURCE_DIR}/src
  ${CMAKE_BINARY_DIR}/generated)
target_compile_options(eluvora_fuzz_support PRIVATE -fsanitize=fuzzer-no-link,${ELUVORA_FUZZ_SANITIZERS} ${fuzz_common})
target_link_libraries(eluvora_fuzz_support PUBLIC ${fuzz_libraries} PkgConfig::LIBZIP SQLite::SQLite3
  nlohmann_json::nlohmann_json OpenSSL::Crypto)

add_custom_target(fuzz_targets)
foreach(source IN LISTS fuzz_sources)
  get_filename_component(name ${source} NAME_WE)
  string(REGEX REPLACE "_fuzz$" "" name ${name})
  add_executable(fuzz_${name} EXCLUDE_FROM_ALL ${source})
  target_compile_options(fuzz_${name} PRIVATE -fsanitize=fuzzer,${ELUVORA_FUZZ_SANITIZERS} ${fuzz_common})
  target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer,${ELUVORA_FUZZ_SANITIZERS})
  # The host's file table (an object library, so its objects go into each program): the product's.
  target_link_libraries(fuzz_${name} PRIVATE eluvora_fuzz_support eluvora_embedded_product)
  target_compile_definitions(fuzz_${name} PRIVATE ELUVORA_FUZZ_DICTIONARY="${CMAKE_CURRENT_LIST_DIR}/dicts/${name}.dict")
  add_dependencies(fuzz_targets fuzz_${name})
endforeach()

# The seeds that are the program's own output (make_seeds.sh); not a fuzz target.
add_executable(fuzz_seed_maker EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/seed_maker.cpp)
target_compile_options(fuzz_seed_maker PRIVATE -fsanitize=${ELUVORA_FUZZ_SANITIZERS} ${fuzz_common})
target_link_options(fuzz_seed_maker PRIVATE -fsanitize=fuzzer-no-link,${ELUVORA_FUZZ_SANITIZERS})
target_link_libraries(fuzz_seed_maker PRIVATE ${fuzz_libraries} eluvora_embedded_product)
