# The two commands: `make run` installs what the program alone needs when
# something is missing, builds it and starts it in the demo Wildmail
# directory; `make test` installs everything the tests need, builds, and runs
# every test, the build without test libraries, the package test, the
# sanitizer build, the fuzz targets and the Windows build's tests. Each target
# that installs says so below; `make build` never installs. The builds are the
# presets of CMakePresets.json, in directories named after $(BUILD).

JOBS ?= $(shell nproc 2>/dev/null || echo 2)
BUILD ?= build
PROGRAMBUILD ?= $(BUILD)-program
PACKAGEBUILD ?= $(BUILD)-package
WINBUILD ?= $(BUILD)-windows
ARM64BUILD ?= $(BUILD)-arm64
ARMHFBUILD ?= $(BUILD)-armhf
FUZZ_RUNS ?= 20000

# Every build directory, for `make clean`.
BUILDS = $(BUILD) $(PROGRAMBUILD) $(PACKAGEBUILD) $(BUILD)-plain $(BUILD)-sanitize $(BUILD)-bytewise \
    $(BUILD)-fuzz $(BUILD)-bench $(WINBUILD) $(BUILD)-fresh \
    $(ARM64BUILD) $(ARMHFBUILD) $(BUILD)-arm-e2e $(PACKAGEBUILD)-arm64 $(PACKAGEBUILD)-armhf

.PHONY: all deps build run test test-unit test-plain test-package test-sanitize test-fuzz
.PHONY: bench package clean test-fresh
.PHONY: windows package-windows test-windows

all: build

# The Debian packages of one part of the work (scripts/install-deps names the
# groups), only those that are missing: deps-program, deps-tests, ...
deps-%:
	@scripts/install-deps $*

# Everything any target here needs.
deps:
	@scripts/install-deps

# The program and the tests, installing nothing.
build:
	cmake --preset release -B $(BUILD)
	cmake --build $(BUILD) -j$(JOBS)

# The program alone, without the test libraries, in a build of its own,
# laid out by the counts of a training run (scripts/build-trained).
run: deps-program
	scripts/build-trained $(PROGRAMBUILD) program $(JOBS)
	cd demo && $(abspath $(PROGRAMBUILD))/tosstime

test: deps test-unit test-bytewise test-plain test-package test-sanitize test-fuzz test-windows test-arm

test-unit: deps-program deps-tests build
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS)

# The program alone, with GoogleTest, libvterm and Google Benchmark hidden.
test-plain: deps-program
	scripts/test-plain-build $(BUILD)-plain $(JOBS)

# The Debian package, built with the distribution's hardening flags:
# $(PACKAGEBUILD)/tosstime_<version>_<arch>.deb.
package: deps-program deps-package
	scripts/build-trained $(PACKAGEBUILD) package $(JOBS)
	rm -f $(PACKAGEBUILD)/tosstime_*.deb
	cd $(PACKAGEBUILD) && cpack -G DEB

# The package's program is compared with the one `make run` builds.
test-package: package
	scripts/build-trained $(PROGRAMBUILD) program $(JOBS)
	scripts/test-package $(PACKAGEBUILD) $(PROGRAMBUILD)

# The field reader as processors without SSE2 run it, comparing one byte at
# a time everywhere: the unit tests of a build without the block comparisons.
.PHONY: test-bytewise
test-bytewise: deps-program deps-tests
	cmake --preset release -B $(BUILD)-bytewise -DTOSSTIME_SIMD=OFF
	cmake --build $(BUILD)-bytewise -j$(JOBS) --target tosstime_tests
	cd $(BUILD)-bytewise && ./tosstime_tests

test-sanitize: deps-program deps-tests
	cmake --preset sanitize -B $(BUILD)-sanitize
	cmake --build $(BUILD)-sanitize -j$(JOBS)
	cd $(BUILD)-sanitize && ctest --output-on-failure -j$(JOBS)

test-fuzz: deps-program deps-fuzz
	CC=clang CXX=clang++ cmake -S . -B $(BUILD)-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DTOSSTIME_WERROR=ON -DTOSSTIME_FUZZ=ON
	cmake --build $(BUILD)-fuzz -j$(JOBS)
	scripts/run-fuzz $(BUILD)-fuzz $(FUZZ_RUNS) $(FUZZ_DRIVER_SECONDS)

# Every fuzz target and the whole-program driver for FUZZ_SECONDS each (600
# unless given), on all cores; corpora grow in $(BUILD)-fuzz/corpus.
.PHONY: fuzz-long
fuzz-long: deps-program deps-fuzz
	CC=clang CXX=clang++ cmake -S . -B $(BUILD)-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DTOSSTIME_WERROR=ON -DTOSSTIME_FUZZ=ON
	cmake --build $(BUILD)-fuzz -j$(JOBS)
	scripts/run-fuzz --long $(BUILD)-fuzz $(or $(FUZZ_SECONDS),600)

# The Windows console program, cross-built with mingw-w64: $(WINBUILD)/tosstime.exe,
# a zip with it, a short README.txt for Windows users (CR LF), the full
# README, the licence and the demo's own files, and its tests under Wine.
windows:
	cmake --preset windows -B $(WINBUILD)
	cmake --build $(WINBUILD) -j$(JOBS) --target tosstime

package-windows: windows
	rm -rf $(WINBUILD)/package && mkdir -p $(WINBUILD)/package/tosstime/demo
	cp $(WINBUILD)/tosstime.exe packaging/README.txt README.md LICENSE $(WINBUILD)/package/tosstime/
	x86_64-w64-mingw32-strip $(WINBUILD)/package/tosstime/tosstime.exe
	cp demo/TOSSTIME.CFG demo/WM.LOG $(WINBUILD)/package/tosstime/demo/
	rm -f $(WINBUILD)/tosstime-windows.zip
	cd $(WINBUILD)/package && cmake -E tar cf ../tosstime-windows.zip --format=zip tosstime
	@echo "$(WINBUILD)/tosstime-windows.zip"

test-windows: deps-program deps-tests deps-windows build windows
	cmake --build $(WINBUILD) -j$(JOBS) --target tosstime_tests
	scripts/test-windows $(BUILD) $(WINBUILD)

# The ARM Linux programs, cross-built with Debian's cross compilers and
# multiarch libraries: $(ARM64BUILD)/tosstime (64-bit ARM) and
# $(ARMHFBUILD)/tosstime (32-bit ARM, hard float), their Debian packages in
# $(PACKAGEBUILD)-arm64 and $(PACKAGEBUILD)-armhf, and their tests under
# qemu-user (scripts/test-arm). Each installs the arm group of
# scripts/install-deps when something of it is missing.
.PHONY: arm64 armhf package-arm64 package-armhf test-arm

arm64 armhf: deps-program deps-arm
	cmake --preset $@ -B $(if $(filter arm64,$@),$(ARM64BUILD),$(ARMHFBUILD))
	cmake --build $(if $(filter arm64,$@),$(ARM64BUILD),$(ARMHFBUILD)) -j$(JOBS) --target tosstime

package-arm64 package-armhf: deps-program deps-arm deps-package
	cmake --preset $@ -B $(PACKAGEBUILD)-$(subst package-,,$@)
	cmake --build $(PACKAGEBUILD)-$(subst package-,,$@) -j$(JOBS)
	rm -f $(PACKAGEBUILD)-$(subst package-,,$@)/tosstime_*.deb
	cd $(PACKAGEBUILD)-$(subst package-,,$@) && cpack -G DEB

# The unit tests of both builds, the end-to-end tests against both programs
# (driven by a native end-to-end program of its own build), the differential
# test against the native build's number table and reports, and both
# packages unpacked and run.
test-arm: deps-program deps-tests deps-arm build package-arm64 package-armhf
	cmake --preset arm64 -B $(ARM64BUILD)
	cmake --build $(ARM64BUILD) -j$(JOBS)
	cmake --preset armhf -B $(ARMHFBUILD)
	cmake --build $(ARMHFBUILD) -j$(JOBS)
	cmake --preset release -B $(BUILD)-arm-e2e \
	    -DTOSSTIME_E2E_PROGRAM=$(abspath $(BUILD)-arm-e2e)/tosstime-emulated
	cmake --build $(BUILD)-arm-e2e -j$(JOBS) --target tosstime_e2e
	scripts/test-arm $(BUILD) $(BUILD)-arm-e2e $(ARM64BUILD) $(ARMHFBUILD) \
	    --packages $(PACKAGEBUILD)-arm64/tosstime_*.deb $(PACKAGEBUILD)-armhf/tosstime_*.deb

# The benchmarks are built in a directory of their own, with the program
# built as `make run` builds it.
bench: deps-program deps-bench
	scripts/build-trained $(BUILD)-bench bench $(JOBS)
	for b in $(BUILD)-bench/bench/*_bench; do echo "== $$b"; $$b || exit 1; done

# `make run` and `make test-unit` from a clean clone of the current commit on
# a minimal Debian root made with debootstrap, as root and as a user without
# sudo (needs root; takes minutes). Not part of `make test`.
test-fresh:
	scripts/test-fresh $(BUILD)-fresh

# The build directories only: what the program wrote in demo/ is the user's.
# A fresh root's mounts are never followed.
clean:
	rm -rf --one-file-system $(BUILDS)
