#!/usr/bin/env bash
# The test command: installs dependencies, builds everything and runs every test through CTest.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

install_dependencies
echo "== Building (Release) in build/"
configure_and_build "$REPO_ROOT/build"
echo "== Running the tests"
cd "$REPO_ROOT/build"
# A virtual display, so that tests which open windows behave as on a desktop.
xvfb-run -a -s "-screen 0 1920x1080x24" ctest --output-on-failure -j"$JOBS"
