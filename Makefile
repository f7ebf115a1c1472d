# The two commands that matter: `make demo` and `make check`.
BUILD      ?= build
SAN_BUILD  ?= build-sanitize
FUZZ_BUILD ?= build-fuzz
PREFIX     ?= /usr/local
FUZZ_SECONDS ?= 180
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
MAKEFLAGS  += --no-print-directory
PROGRAMS   := veldran morbit taskorn provisk glimner

# What building the programs needs (libpng and the console font for veldran --png),
# and what the tests need besides. The optional ones are only named when missing: the
# tests that use them (the terminal display in tmux, the man pages through groff,
# MORBIT's mailboxes read back by Python's mail parser) skip without them.
BUILD_PACKAGES    := cmake make g++ pkg-config libarchive-dev libpng-dev console-data
TEST_PACKAGES     := $(BUILD_PACKAGES) libgtest-dev
OPTIONAL_PACKAGES := tmux groff-base python3
NEED              := bash scripts/need-packages.sh
BENCH_BUILD       ?= build-release
BENCH_PACKAGES    := $(BUILD_PACKAGES) hyperfine libvterm-dev jq time

.PHONY: all build programs check demo check-sanitize fuzz fuzz-smoke install clean bench

all: build

# Configuring again is cheap and mends a folder whose first configure failed.
build:
	@$(NEED) $(TEST_PACKAGES) --optional $(OPTIONAL_PACKAGES)
	cmake -S . -B $(BUILD)
	cmake --build $(BUILD) -j $(JOBS)

# Only the five programs: no test library needed.
programs:
	@$(NEED) $(BUILD_PACKAGES)
	cmake -S . -B $(BUILD)
	cmake --build $(BUILD) -j $(JOBS) --target $(PROGRAMS)

check: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

demo: programs
	bash examples/demo.sh $(BUILD)/bin

check-sanitize:
	@$(NEED) $(TEST_PACKAGES) --optional $(OPTIONAL_PACKAGES)
	cmake -S . -B $(SAN_BUILD) -DSUITE_SANITIZE=ON -DSUITE_BENCHMARKS=OFF
	cmake --build $(SAN_BUILD) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir $(SAN_BUILD) --output-on-failure -j $(JOBS)

fuzz:
	CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DSUITE_FUZZ=ON -DSUITE_BENCHMARKS=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_targets
	bash fuzz/run-all.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

fuzz-smoke:
	$(MAKE) fuzz FUZZ_SECONDS=20

# Speed against a plain copy, on generated inputs (bench/README.md); never part of check.
bench:
	@$(NEED) $(BENCH_PACKAGES)
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DSUITE_BENCHMARKS=OFF
	cmake --build $(BENCH_BUILD) -j $(JOBS) --target $(PROGRAMS)
	cmake -S bench -B $(BENCH_BUILD)/bench-tools -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BENCH_BUILD)/bench-tools -j $(JOBS)
	bash bench/run.sh $(BENCH_BUILD)/bin $(BENCH_BUILD)/bench-tools

install: programs
	cmake --install $(BUILD) --prefix $(PREFIX)

clean:
	rm -rf $(BUILD) $(SAN_BUILD) $(FUZZ_BUILD) $(BENCH_BUILD)
