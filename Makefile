# Velodra: the two commands of the README, plus a few conveniences.
#   make test   install what is missing, build with the sanitizers and run every test, then build
#               the release configuration (the benchmarks' and the demo's) and run every test on it
#   make demo   install what is missing, build and run the demonstration
#   make capture  the demonstration rendered headless into PNG frames and a GIF
#   make test-clang  the same tests built by clang (its sanitizers check more than g++'s)
#   make fuzz   build the fuzz targets with clang and libFuzzer, run each for FUZZ_SECONDS (180)
#               or FUZZ_RUNS executions; FUZZ_TARGETS="json png" runs only those
#   make fuzz-coverage  the source lines the fuzz corpora reach, per target
BUILD_DIR   ?= build/asan
RELEASE_DIR ?= build/release
CLANG_DIR   ?= build/clang
FUZZ_DIR    ?= build/fuzz
FUZZ_COVERAGE_DIR ?= build/fuzz-coverage
FUZZ_SECONDS ?=
FUZZ_RUNS    ?=
FUZZ_TARGETS ?=
JOBS        ?= $(shell nproc)

.PHONY: all deps configure build test demo capture bench release test-clang fuzz fuzz-coverage clean

all: build

deps:
	@./scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELODRA_SANITIZE=ON -DVELODRA_WERROR=ON >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

# The release build runs the suite too: what the optimiser and the absent assertions change shows
# there (the tests read the GL error queue in every build).
test: build release
	@./scripts/run-tests.sh $(BUILD_DIR)
	@./scripts/run-tests.sh $(RELEASE_DIR)

release: deps
	@cmake -S . -B $(RELEASE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELODRA_WERROR=ON >/dev/null
	@cmake --build $(RELEASE_DIR) -j $(JOBS)

bench: release
	@for b in $(RELEASE_DIR)/bench/velodra_bench_*; do [ -x "$$b" ] && "$$b"; done; true

demo: release
	@if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ]; then \
	  echo "No display here: rendering the demonstration headless instead."; \
	  cd app/assets && ../../$(RELEASE_DIR)/tools/velodra-capture --out ../../$(RELEASE_DIR)/capture; \
	else cd app/assets && ../../$(RELEASE_DIR)/app/velodra-demo; fi

# The demonstration headless: frames (and a GIF) of its animation, as the window shows them.
capture: release
	@cd app/assets && ../../$(RELEASE_DIR)/tools/velodra-capture --out ../../$(RELEASE_DIR)/capture \
	  --gif ../../$(RELEASE_DIR)/capture/demo.gif

test-clang: deps
	@cmake -S . -B $(CLANG_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	 -DVELODRA_SANITIZE=ON -DVELODRA_WERROR=ON >/dev/null
	@cmake --build $(CLANG_DIR) -j $(JOBS)
	@./scripts/run-tests.sh $(CLANG_DIR)

# Its own build folder: clang, libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer.
fuzz: deps
	@cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	 -DVELODRA_FUZZ=ON -DVELODRA_WERROR=ON -DVELODRA_BUILD_BENCH=OFF >/dev/null
	@cmake --build $(FUZZ_DIR) -j $(JOBS) --target velodra_fuzz
	@FUZZ_SECONDS=$(FUZZ_SECONDS) FUZZ_RUNS=$(FUZZ_RUNS) FUZZ_TARGETS="$(FUZZ_TARGETS)" ./scripts/run-fuzz.sh $(FUZZ_DIR)

# The corpora of make fuzz replayed by the same programs built for source coverage (no sanitizers).
fuzz-coverage: deps
	@cmake -S . -B $(FUZZ_COVERAGE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	 -DVELODRA_FUZZ=ON -DVELODRA_FUZZ_COVERAGE=ON -DVELODRA_WERROR=ON -DVELODRA_BUILD_BENCH=OFF -DVELODRA_BUILD_TESTS=OFF >/dev/null
	@cmake --build $(FUZZ_COVERAGE_DIR) -j $(JOBS) --target velodra_fuzz
	@./scripts/fuzz-coverage.sh $(FUZZ_COVERAGE_DIR) $(FUZZ_DIR)

clean:
	rm -rf build
