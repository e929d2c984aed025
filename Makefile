# Tarnix: make demo · make test · make build · make bench · make install · make fuzz
# Every target first installs what the machine lacks (scripts/bootstrap), and only what it
# needs: make install, and make build PRESETS=native, take the native set alone (no Wine).
.PHONY: all bootstrap build test demo bench unit runtime install uninstall deb docs fuzz fuzz-merge clean format stress
PRESETS ?= native native-asan fuzz win32 win64
FUZZ_SECONDS ?= 60
JOBS ?= $(shell nproc)
BOOTSTRAP ?= $(if $(filter-out native,$(PRESETS)),all,native)

all: build

bootstrap:
	@scripts/bootstrap $(BOOTSTRAP)

# A native folder that make install configured before the tests' packages were there is
# configured again, so that it gains the tests.
build: bootstrap
	@for p in $(PRESETS); do \
	  if [ ! -f build/$$p/build.ninja ] || grep -q tests_need_googletest build/$$p/CTestTestfile.cmake 2>/dev/null; then \
	    cmake --preset $$p >/dev/null || exit 1; fi; \
	  cmake --build build/$$p -j $(JOBS) || exit 1; \
	done

# Native unit tests (plain and under ASan/UBSan), the fuzz targets over their corpora, then the
# runtime tests of both DLLs under Wine.
# Every suite runs even when one fails; the Wine server and display end afterwards. A suite
# without tests fails, and a test without a time-out of its own (CMakeLists.txt gives every
# test one) ends after --timeout seconds.
run_suites = status=0; for d in $(1); do \
	  ctest --test-dir build/$$d --output-on-failure --no-tests=error --timeout 900 || status=1; done; \
	scripts/wine-stop; exit $$status

test: build
	@$(call run_suites,native native-asan fuzz win32 win64)

unit: build
	@$(call run_suites,native native-asan fuzz)

runtime: build
	@$(call run_suites,win32 win64)

demo: build
	scripts/demo

# The seeded random late-bound comparison at length, for each DLL.
STRESS_CALLS ?= 200000
stress: build
	@status=0; for d in win32 win64; do \
	  TARNIX_BUILD=$(CURDIR)/build/$$d TARNIX_DISPATCH_CALLS=$(STRESS_CALLS) scripts/wine-run --registered \
	    build/$$d/runtime.exe --gtest_filter='OwnDispatch.Random*' || status=1; \
	done; scripts/wine-stop; exit $$status

bench: build
	scripts/bench

# Every fuzz target for FUZZ_SECONDS seconds, in parallel; fails when anything crashed or leaked.
fuzz: build
	@FUZZ_SECONDS=$(FUZZ_SECONDS) scripts/fuzz

# What the fuzz runs found (build/fuzz/corpus and crashes) into tests/fuzz/corpus, to commit.
fuzz-merge: build
	@scripts/fuzz merge

# The native library, its header, the tarnix tool and tarnix.pc, under PREFIX (default
# /usr/local; /usr takes the multiarch library folder); DESTDIR stages the install. Each
# prefix keeps a manifest of its own install, which make uninstall PREFIX=... follows.
PREFIX ?= /usr/local
install: BOOTSTRAP = native
install: bootstrap
	@[ -f build/native/build.ninja ] || cmake --preset native >/dev/null
	@CMAKE_BUILD_PARALLEL_LEVEL=$(JOBS) DESTDIR="$(DESTDIR)" scripts/install build/native "$(PREFIX)"

uninstall:
	@scripts/install --uninstall "$(PREFIX)"

# The API reference (C, COM and Python) as HTML in build/native/docs; fails when a public
# name is undocumented.
docs: BOOTSTRAP = native
docs: bootstrap
	@[ -f build/native/build.ninja ] || cmake --preset native >/dev/null
	@cmake --build build/native --target tarnix_docs

# The Debian packages libtarnix1, libtarnix-dev, tarnix and python3-tarnix, in build/deb,
# checked with lintian.
deb: BOOTSTRAP = packaging
deb: bootstrap
	@JOBS=$(JOBS) scripts/deb build/deb

format:
	clang-format -i $$(git ls-files '*.c' '*.cpp' '*.h')

clean:
	rm -rf build
