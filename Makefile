# Quorvel: `make run` starts the program, `make test` runs every test,
# `make dist` builds the release into dist/.
# All install missing Debian packages first (scripts/install-deps.sh).

MAKEFLAGS += --no-print-directory
JOBS ?= 2
BUILD ?= build
CMAKE_CONFIG = -DCMAKE_BUILD_TYPE=RelWithDebInfo
WIN_TEST_ARCH = $(shell scripts/win-test-arch.sh)

.PHONY: all deps build build-host build-asan build-win32 build-win64 build-wintest \
        test test-host test-asan test-fuzz fuzz test-win test-release run bench screenshots \
        dist release-win32 release-host clean format

all: build

deps:
	@scripts/install-deps.sh

build: deps build-host build-asan build-win32 build-wintest

build-host:
	cmake -S . -B $(BUILD)/host $(CMAKE_CONFIG) >/dev/null
	cmake --build $(BUILD)/host -j$(JOBS)

build-asan:
	CC=clang CXX=clang++ cmake -S . -B $(BUILD)/asan -DCMAKE_BUILD_TYPE=Debug \
	  -DQUORVEL_SANITIZE=ON -DQUORVEL_FUZZ=ON >/dev/null
	cmake --build $(BUILD)/asan -j$(JOBS)

build-win32:
	cmake -S . -B $(BUILD)/win32 $(CMAKE_CONFIG) \
	  -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw-i686.cmake >/dev/null
	cmake --build $(BUILD)/win32 -j$(JOBS)

build-win64:
	cmake -S . -B $(BUILD)/win64 $(CMAKE_CONFIG) \
	  -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw-x86_64.cmake >/dev/null
	cmake --build $(BUILD)/win64 -j$(JOBS)

# The Windows tests run in the build that this machine's Wine can start.
build-wintest:
	@if [ "$(WIN_TEST_ARCH)" = win64 ]; then \
	  echo "note: this machine's Wine cannot start 32-bit programs; the Windows tests run the x86_64 build"; \
	  $(MAKE) --no-print-directory build-win64; fi

test: deps build
	$(MAKE) --no-print-directory test-host test-asan test-fuzz test-win test-release

test-host:
	cd $(BUILD)/host && ctest -j$(JOBS) --output-on-failure

test-asan:
	cd $(BUILD)/asan && ctest -j$(JOBS) --output-on-failure

# Each libFuzzer target for a few seconds in make test; longer with make fuzz.
FUZZ_SECONDS ?= 8
test-fuzz:
	@set -e; cd $(BUILD)/asan; for f in tests/*/fuzz_*; do \
	  [ -x "$$f" ] || continue; echo "fuzz: $$f (bounded run, $(FUZZ_SECONDS) s)"; \
	  "$$f" -max_total_time=$(FUZZ_SECONDS) -rss_limit_mb=2048 -print_final_stats=0 >$$(basename $$f).log 2>&1 \
	    || { tail -40 $$(basename $$f).log; exit 1; }; \
	  grep -E '^Done|^#[0-9]+.*DONE' $$(basename $$f).log | tail -1; done

fuzz: deps build-asan
	$(MAKE) --no-print-directory test-fuzz FUZZ_SECONDS=300

# One virtual display for the whole Windows run where there is none.
test-win:
	@cd $(BUILD)/$(WIN_TEST_ARCH) && if [ -z "$$DISPLAY" ]; then \
	  xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure; \
	else ctest --output-on-failure; fi

# The release's trees hold only the programs that ship. The console program's
# native build takes Debian's flags with every hardening option (CMake reads no
# CPPFLAGS, so they go in front of the compiler flags).
RELEASE_BUILD ?= $(BUILD)/dist
DIST ?= dist
# The Debian package's maintainer, "Name <address>"; empty: CMake's placeholder.
DEB_MAINTAINER ?=

release-win32:
	cmake -S . -B $(RELEASE_BUILD)/win32 $(CMAKE_CONFIG) -DQUORVEL_PROGRAMS_ONLY=ON \
	  -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw-i686.cmake >/dev/null
	cmake --build $(RELEASE_BUILD)/win32 -j$(JOBS)

release-host:
	eval "$$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)" && \
	  cmake -S . -B $(RELEASE_BUILD)/host $(CMAKE_CONFIG) -DQUORVEL_PROGRAMS_ONLY=ON \
	    -DCMAKE_C_FLAGS="$$CPPFLAGS $$CFLAGS" -DCMAKE_CXX_FLAGS="$$CPPFLAGS $$CXXFLAGS" \
	    -DCMAKE_EXE_LINKER_FLAGS="$$LDFLAGS" \
	    $(if $(DEB_MAINTAINER),-DQUORVEL_DEB_MAINTAINER="$(DEB_MAINTAINER)") >/dev/null
	cmake --build $(RELEASE_BUILD)/host -j$(JOBS)

# From scratch, with the build date of the last commit (reproducible builds).
dist: deps
	rm -rf $(RELEASE_BUILD) $(DIST)
	SOURCE_DATE_EPOCH=$$(git log -1 --format=%ct 2>/dev/null || date +%s) && \
	  export SOURCE_DATE_EPOCH && \
	  $(MAKE) --no-print-directory release-win32 release-host && \
	  scripts/make-dist.sh $(RELEASE_BUILD)/win32 $(RELEASE_BUILD)/host $(DIST)

# The release tests make the release as `make dist` does, into build/release-test,
# and check the packages there: the zip, the Debian package, the installer under Wine.
test-release:
	$(MAKE) --no-print-directory dist RELEASE_BUILD=$(BUILD)/release-test DIST=$(BUILD)/release-test/dist
	@failed=0; for t in zip_test deb_test installer_test; do \
	  tests/release/$$t.sh $(BUILD)/release-test/dist $(BUILD)/release-test || failed=1; done; \
	  exit $$failed

run: deps build-host build-win32 build-wintest
	@scripts/run-quorvel.sh $(BUILD)/$(WIN_TEST_ARCH)

bench: deps build-host
	$(BUILD)/host/bench/bench_generation
	$(BUILD)/host/bench/bench_progress
	$(BUILD)/host/bench/bench_cli

screenshots: deps build-win32 build-wintest
	scripts/screenshots.sh $(BUILD)/$(WIN_TEST_ARCH)

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf $(BUILD) dist
