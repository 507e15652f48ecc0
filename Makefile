# Orvak: build, demo and tests. `make demo` and `make test` install what is missing first.
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: setup build demo test test-sanitize test-tsan fuzz bench clean

setup:
	@scripts/setup

build: setup
	cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS) >/dev/null
	cmake --build build -j$(JOBS)

demo: build
	mkdir -p build/demo
	cd build/demo && ../orvak -o ../../examples/demo.prm

test: build
	cd build && ctest --output-on-failure -j$(JOBS)

# The same tests with AddressSanitizer and UndefinedBehaviorSanitizer.
test-sanitize: setup
	cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DORVAK_SANITIZE=address,undefined $(CMAKE_FLAGS) >/dev/null
	cmake --build build-asan -j$(JOBS)
	cd build-asan && UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp ctest --output-on-failure -j$(JOBS)

# The worker-pool, historical-meiosis, LD-statistics, inbreeding, coancestry, genome-storage and
# BLUP-solver tests with ThreadSanitizer.
test-tsan: setup
	cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=Debug -DORVAK_SANITIZE=thread $(CMAKE_FLAGS) >/dev/null
	cmake --build build-tsan -j$(JOBS) --target test_threads test_historical test_ld test_pedigree test_mating test_genome test_ebv
	cd build-tsan && TSAN_OPTIONS=halt_on_error=1 ctest --output-on-failure -j$(JOBS) \
	  -R '^(WorkQueue|Threads|HistMeiosis|HistDeterminism|LDStat|Inbreeding|RelationshipTrace|Coancestry|HapPool|GenomeStore|BlupParallel)'

# The control-file fuzz target for FUZZ_TIME seconds in FUZZ_JOBS processes (clang, libFuzzer,
# ASan, UBSan and leak detection); the corpus is kept in build-fuzz/corpus.
FUZZ_TIME ?= 60
FUZZ_JOBS ?= 1
fuzz: setup
	JOBS=$(JOBS) scripts/fuzz $(FUZZ_TIME) -jobs=$(FUZZ_JOBS)

bench: setup
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DORVAK_BENCH=ON -DORVAK_TESTS=OFF >/dev/null
	cmake --build build-bench -j$(JOBS)
	@for b in build-bench/bench/bench_*; do [ -x "$$b" ] && "$$b"; done

clean:
	rm -rf build build-asan build-tsan build-fuzz build-bench
