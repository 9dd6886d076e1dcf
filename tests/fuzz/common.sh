# Shared by regress.sh and campaign.sh: the fuzz build folder, its build, and the targets.
# Sourced, with `here` set to the checkout.
fuzz_dir="$here/tests/fuzz"
fuzz_build="${FUZZ_BUILD_DIR:-$here/build-fuzz}"
# Every target runs with these bounds: an input over 2 s is a hang, over 2 GB of memory an OOM.
fuzz_bounds=(-rss_limit_mb=2048 -timeout=2)

fuzz_targets() {
  local source name
  for source in "$fuzz_dir"/*_fuzz.cpp; do
    name="$(basename "$source" _fuzz.cpp)"
    echo "$name"
  done
}

# Configures (clang, ASan, UBSan, libFuzzer; no web interface) and builds every target.
fuzz_build_targets() {
  local generator=()
  if command -v ninja >/dev/null 2>&1 && [ ! -f "$fuzz_build/Makefile" ]; then generator=(-G Ninja); fi
  local launcher=()
  if command -v ccache >/dev/null 2>&1; then launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
  # -O1 with line tables only, as fuzzing services build: stack traces keep their files and lines,
  # and the build takes about two thirds of the processor time of -O2 with full debug information.
  cmake -S "$here" -B "$fuzz_build" "${generator[@]}" "${launcher[@]}" -DCMAKE_C_COMPILER=clang \
    -DCMAKE_CXX_COMPILER=clang++ -DELUVORA_FUZZ=ON -DELUVORA_BUILD_WEB=OFF -DCMAKE_BUILD_TYPE=Release \
    "-DCMAKE_CXX_FLAGS_RELEASE=-O1 -gline-tables-only -DNDEBUG" "-DCMAKE_C_FLAGS_RELEASE=-O1 -gline-tables-only -DNDEBUG" >/dev/null
  cmake --build "$fuzz_build" -j"${FUZZ_BUILD_JOBS:-$(nproc)}" --target fuzz_targets
}
