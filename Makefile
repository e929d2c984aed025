# Tarnix: make demo · make test · make build · make bench
# Every target first installs what the machine lacks (scripts/bootstrap).
.PHONY: all bootstrap build test demo bench unit runtime clean format
PRESETS := native native-asan win32 win64
JOBS ?= $(shell nproc)

all: build

bootstrap:
	@scripts/bootstrap

build: bootstrap
	@for p in $(PRESETS); do \
	  [ -f build/$$p/build.ninja ] || cmake --preset $$p >/dev/null || exit 1; \
	  cmake --build build/$$p -j $(JOBS) || exit 1; \
	done

# Native unit tests (plain and under ASan/UBSan), then the runtime tests of both DLLs under Wine.
test: build
	ctest --test-dir build/native --output-on-failure
	ctest --test-dir build/native-asan --output-on-failure
	ctest --test-dir build/win32 --output-on-failure
	ctest --test-dir build/win64 --output-on-failure

unit: build
	ctest --test-dir build/native --output-on-failure
	ctest --test-dir build/native-asan --output-on-failure

runtime: build
	ctest --test-dir build/win32 --output-on-failure
	ctest --test-dir build/win64 --output-on-failure

demo: build
	scripts/demo

bench: build
	scripts/bench

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf build
