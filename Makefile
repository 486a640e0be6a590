# SPDX-License-Identifier: MIT
# The whole set-up on a fresh Debian machine:
#   make run    build the game and start it
#   make test   build the tests (sanitizers on) and run them
#   make bench  build the benchmarks and print their figures
#   make deb    build the Debian package (build/deb) and check it with lintian;
#               ARCH=arm64 or ARCH=armhf cross-builds it for an ARM phone
#   make cross-test ARCH=arm64|armhf
#               build the tests for ARCH and run them under qemu-user

.PHONY: run test bench deb cross-test build clean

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
	scripts/deps.sh deb $(ARCH)
	scripts/deb.sh $(ARCH)

cross-test:
	scripts/deps.sh test
	scripts/deps.sh cross-test $(ARCH)
	scripts/cross-test.sh $(ARCH)

clean:
	rm -rf build
