# Orvak: build, demo and tests. Each target first checks the system packages it needs
# (scripts/setup) and, as root, installs the missing ones.
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
BUILD_DIR ?= build

.PHONY: setup build demo test test-sanitize test-tsan fuzz bench clean

# Every package of every target.
setup:
	@scripts/setup all

# The program and the tests.
build:
	@scripts/setup test
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVAK_TESTS=ON $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BUILD_DIR) -j$(JOBS)

# The program alone, then examples/demo.prm in $(BUILD_DIR)/demo. A new build folder is set up
# without the tests, so that GoogleTest is not needed; one set up by `make build` keeps them.
demo:
	@scripts/setup demo
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  $(if $(wildcard $(BUILD_DIR)/CMakeCache.txt),,-DORVAK_TESTS=OFF) $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BUILD_DIR) -j$(JOBS) --target orvak
	mkdir -p $(BUILD_DIR)/demo
	cd $(BUILD_DIR)/demo && $(abspath $(BUILD_DIR))/orvak -o $(CURDIR)/examples/demo.prm

test: build
	cd $(BUILD_DIR) && "$(CURDIR)/scripts/ctest-clean" --output-on-failure -j$(JOBS)

# The same tests with AddressSanitizer and UndefinedBehaviorSanitizer.
test-sanitize:
	@scripts/setup test
	cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DORVAK_SANITIZE=address,undefined $(CMAKE_FLAGS) >/dev/null
	cmake --build build-asan -j$(JOBS)
	cd build-asan && UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp "$(CURDIR)/scripts/ctest-clean" --output-on-failure -j$(JOBS)

# The worker-pool (seam tests included), historical-meiosis, LD-statistics, inbreeding,
# coancestry, genome-storage and BLUP-solver tests with ThreadSanitizer.
test-tsan:
	@scripts/setup test
	cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=Debug -DORVAK_SANITIZE=thread $(CMAKE_FLAGS) >/dev/null
	cmake --build build-tsan -j$(JOBS) --target test_threads test_historical test_ld test_pedigree test_mating test_genome test_ebv
	cd build-tsan && TSAN_OPTIONS=halt_on_error=1 "$(CURDIR)/scripts/ctest-clean" --output-on-failure -j$(JOBS) \
	  -R '^(WorkQueue|Threads|HistMeiosis|HistDeterminism|LDStat|Inbreeding|RelationshipTrace|Coancestry|HapPool|GenomeStore|BlupParallel)'

# The control-file fuzz target for FUZZ_TIME seconds in FUZZ_JOBS processes (clang, libFuzzer,
# ASan, UBSan and leak detection); the corpus is kept in build-fuzz/corpus.
FUZZ_TIME ?= 60
FUZZ_JOBS ?= 1
fuzz:
	@scripts/setup fuzz
	JOBS=$(JOBS) scripts/fuzz $(FUZZ_TIME) -jobs=$(FUZZ_JOBS)

bench:
	@scripts/setup demo
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DORVAK_BENCH=ON -DORVAK_TESTS=OFF >/dev/null
	cmake --build build-bench -j$(JOBS)
	@for b in build-bench/bench/bench_*; do [ -x "$$b" ] && "$$b"; done

clean:
	rm -rf build build-asan build-tsan build-fuzz build-bench
