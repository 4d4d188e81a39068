# Everything starts here: each target first makes sure the Debian packages
# the build needs are installed (a second run costs about a second).
SAN ?= 0
JOBS ?= $(shell nproc)

# TSAN=1: the suites that run real threads (CTest label "threaded") under
# ThreadSanitizer, in a build of their own that holds only those suites. Each
# runs as four whole shards: the cases are not listed from binaries, so the
# suites not built are never asked for theirs.
TSAN ?= 0
CTEST_FILTER :=
BUILD_TARGET :=

ifeq ($(TSAN),1)
BUILD_DIR := build-tsan
TEST_TIMEOUT := 600
CONFIG := -DCMAKE_BUILD_TYPE=Debug -DVESK_TSAN=ON -DVESK_TEST_SHARDS=4 -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
SAN_ENV := TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=$(CURDIR)/tests/support/tsan.supp
CTEST_FILTER := -L threaded
BUILD_TARGET := --target threaded_tests
else ifeq ($(SAN),1)
BUILD_DIR := build-san
# Sanitized code runs many times slower: whole windows take minutes.
TEST_TIMEOUT := 600
# Each test binary runs as four whole shards rather than a process per case:
# a sanitized process costs a second or more to start and to end.
CONFIG := -DCMAKE_BUILD_TYPE=Debug -DVESK_SANITIZE=ON -DVESK_TEST_SHARDS=4 -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
SAN_ENV := ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 LSAN_OPTIONS=suppressions=$(CURDIR)/tests/support/lsan.supp UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
else
BUILD_DIR := build
TEST_TIMEOUT := 120
# Each binary runs as four whole shards too: a process per case cost about
# 0.1 s of start-up each, over 4,900 cases, more than most cases take, and
# the cases must pass run together anyway. The office validators are still
# one process per case, started first.
CONFIG := -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVESK_TEST_SHARDS=4
SAN_ENV :=
endif

# Worktrees and the CI clone share one compiler cache: paths below the
# source folder are hashed relative to it.
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1

.PHONY: deps configure build run test test-parse bench fuzz clean

deps:
	@bash scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD_DIR) -G Ninja $(CONFIG) -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) $(BUILD_TARGET)

run: build
	@$(BUILD_DIR)/app/veskcfg

# The benchmarks are built with the tests, so that none stops compiling
# unnoticed; they run only through `make bench`.
test: build
	@if [ "$(BUILD_DIR)" = build ]; then cmake --build $(BUILD_DIR) -j $(JOBS) --target benches; fi
	@cd $(BUILD_DIR) && $(SAN_ENV) ctest -j $(JOBS) $(CTEST_FILTER) --output-on-failure --timeout $(TEST_TIMEOUT)

# The suites that parse bytes from a file or the wire (CTest label "parse").
test-parse: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target parse_tests
	@cd $(BUILD_DIR) && $(SAN_ENV) ctest -j $(JOBS) -L parse --output-on-failure --timeout 300

# The comparators of the script engine's benchmark come only here; one that
# cannot be installed is skipped by the benchmark with a note.
bench: configure
	@bash scripts/install-deps bench || echo "bench: the script engine's comparators could not all be installed"
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target benches
	@for b in $(BUILD_DIR)/bench/bench_*; do [ -x "$$b" ] && "$$b" || exit 1; done

# A longer session of one fuzz target under the sanitizers, in several
# processes sharing one corpus (kept in build-san/tests/fuzz/fuzz-campaign/),
# each with its own seed: make fuzz FUZZ=fuzz_vsk [PROCS=4] [RUNS=10000000].
# Stopped early with Ctrl-C, it still counts what ran.
FUZZ ?=
PROCS ?= $(JOBS)
RUNS ?= 10000000
fuzz:
	@if [ -z "$(FUZZ)" ]; then \
	  echo "usage: make fuzz FUZZ=<target> [PROCS=n] [RUNS=total], the targets:"; \
	  ls tests/fuzz/fuzz_*.cpp | sed 's|.*/||; s|\.cpp$$||' | tr '\n' ' '; echo; exit 2; fi
	@$(MAKE) --no-print-directory configure SAN=1
	@cmake --build build-san -j $(JOBS) --target $(FUZZ)
	@bash tests/fuzz/campaign.sh build-san/tests/fuzz/$(FUZZ) $(PROCS) $(RUNS)

clean:
	@rm -rf build build-san build-tsan
