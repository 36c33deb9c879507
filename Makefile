# The two commands: `make run` builds and starts the program in the demo
# Wildmail directory; `make test` installs what is missing, builds, and runs
# every test, the build without test libraries, the package test, the
# sanitizer build and the fuzz targets. Only `make deps` and `make test`
# install anything; the builds are the presets of CMakePresets.json.

JOBS ?= 2
BUILD ?= build
WINBUILD ?= build-windows
FUZZ_RUNS ?= 20000

.PHONY: all deps build run test test-unit test-plain test-package test-sanitize test-fuzz
.PHONY: bench package clean
.PHONY: windows package-windows test-windows

all: build

deps:
	@scripts/install-deps

build:
	cmake --preset release -B $(BUILD)
	cmake --build $(BUILD) -j$(JOBS)

run: build
	cd demo && $(abspath $(BUILD))/tosstime

test: deps test-unit test-plain test-package test-sanitize test-fuzz test-windows

test-unit: deps build
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS)

# The program alone, with GoogleTest, libvterm and Google Benchmark hidden.
test-plain: deps
	scripts/test-plain-build $(BUILD)-plain $(JOBS)

# The Debian package: $(BUILD)/tosstime_<version>_<arch>.deb.
package: build
	rm -f $(BUILD)/tosstime_*.deb
	cd $(BUILD) && cpack -G DEB

test-package: deps package
	scripts/test-package $(BUILD)

test-sanitize: deps
	cmake --preset sanitize -B $(BUILD)-sanitize
	cmake --build $(BUILD)-sanitize -j$(JOBS)
	cd $(BUILD)-sanitize && ctest --output-on-failure -j$(JOBS)

test-fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B $(BUILD)-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DTOSSTIME_WERROR=ON -DTOSSTIME_FUZZ=ON
	cmake --build $(BUILD)-fuzz -j$(JOBS)
	scripts/run-fuzz $(BUILD)-fuzz $(FUZZ_RUNS) $(FUZZ_DRIVER_SECONDS)

# Every fuzz target and the whole-program driver for FUZZ_SECONDS each (600
# unless given), on all cores; corpora grow in $(BUILD)-fuzz/corpus.
.PHONY: fuzz-long
fuzz-long:
	CC=clang CXX=clang++ cmake -S . -B $(BUILD)-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DTOSSTIME_WERROR=ON -DTOSSTIME_FUZZ=ON
	cmake --build $(BUILD)-fuzz -j$(JOBS)
	scripts/run-fuzz --long $(BUILD)-fuzz $(or $(FUZZ_SECONDS),600)

# The Windows console program, cross-built with mingw-w64: build-windows/tosstime.exe,
# a zip with it, the README and the demo directory, and its tests under Wine.
windows:
	cmake --preset windows -B $(WINBUILD)
	cmake --build $(WINBUILD) -j$(JOBS) --target tosstime

package-windows: windows
	rm -rf $(WINBUILD)/package && mkdir -p $(WINBUILD)/package/tosstime
	cp $(WINBUILD)/tosstime.exe README.md $(WINBUILD)/package/tosstime/
	x86_64-w64-mingw32-strip $(WINBUILD)/package/tosstime/tosstime.exe
	cp -r demo $(WINBUILD)/package/tosstime/demo
	rm -f $(WINBUILD)/package/tosstime/demo/TOSSTIME.LOG
	cd $(WINBUILD)/package && cmake -E tar cf ../tosstime-windows.zip --format=zip tosstime
	@echo "$(WINBUILD)/tosstime-windows.zip"

test-windows: deps build windows
	cmake --build $(WINBUILD) -j$(JOBS) --target tosstime_tests
	scripts/test-windows $(BUILD) $(WINBUILD)

# The benchmarks are built in a directory of their own, with the program.
bench:
	cmake --preset bench -B $(BUILD)-bench
	cmake --build $(BUILD)-bench -j$(JOBS)
	for b in $(BUILD)-bench/bench/*_bench; do echo "== $$b"; $$b || exit 1; done

clean:
	rm -rf $(BUILD) $(BUILD)-sanitize $(BUILD)-fuzz $(BUILD)-plain $(BUILD)-bench
	rm -rf $(WINBUILD)
