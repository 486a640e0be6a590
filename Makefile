# SPDX-License-Identifier: MIT
# The whole set-up on a fresh Debian machine:
#   make run    build the game and start it
#   make test   build the tests (sanitizers on) and run them
#   make bench  build the benchmarks and print their figures
#   make deb    build the Debian package (build/deb) and check it with lintian

.PHONY: run test bench deb build clean

run:
	scripts/deps.sh run
	cmake --preset release
	cmake --build --preset release
	scripts/run.sh build/release/morvane

test:
	scripts/deps.sh test
	cmake --preset test
	cmake --build --preset test
	ctest --preset test
	cmake --preset fuzz
	cmake --build --preset fuzz
	ctest --preset fuzz

bench:
	scripts/deps.sh bench
	cmake --preset bench
	cmake --build --preset bench
	bench/run.sh build/bench

deb:
	scripts/deps.sh deb
	scripts/deb.sh

clean:
	rm -rf build
