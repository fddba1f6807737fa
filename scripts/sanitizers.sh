#!/usr/bin/env bash
# The unit tests once under AddressSanitizer+UBSan and once under ThreadSanitizer, each in its own
# build directory. Plug-in bundles and host tests are left out: sanitizer runtimes cannot be loaded
# into a host process after the fact.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$REPO_ROOT/tests/tsan.supp"
export LSAN_OPTIONS="suppressions=$REPO_ROOT/tests/lsan.supp"

for kind in address thread; do
    dir="$REPO_ROOT/build-$kind"
    echo "== Building the unit tests with -fsanitize=$kind in build-$kind/"
    cmake -S "$REPO_ROOT" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVANE_SANITIZE="$kind" \
        -DKELVANE_PLUGIN=OFF -DKELVANE_BENCHMARKS=OFF >/dev/null
    cmake --build "$dir" -j"$JOBS" --target kelvane_dsp_tests kelvane_core_tests kelvane_gui_tests
    echo "== Running the unit tests under -fsanitize=$kind"
    # The decay display's figures against the renderer's are 110 full renders: a numeric check that
    # the Release run makes, and that would take a quarter of an hour here. Its threads and memory are
    # exercised under the sanitizers by the display's other tests.
    (cd "$dir" && xvfb-run -a ctest --output-on-failure -j"$JOBS" \
        -E '^DecayDisplay\.DecayTimeOfFactoryPresetsMatchesTheRenderer$')
done
