# Velodra: the two commands of the README, plus a few conveniences.
#   make test   install what is missing, build with the sanitizers, run every test
#   make demo   install what is missing, build and run the demonstration
BUILD_DIR   ?= build/asan
RELEASE_DIR ?= build/release
JOBS        ?= $(shell nproc)

.PHONY: all deps configure build test demo bench release clean

all: build

deps:
	@./scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELODRA_SANITIZE=ON -DVELODRA_WERROR=ON >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	@./scripts/run-tests.sh $(BUILD_DIR)

release: deps
	@cmake -S . -B $(RELEASE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELODRA_WERROR=ON >/dev/null
	@cmake --build $(RELEASE_DIR) -j $(JOBS)

bench: release
	@for b in $(RELEASE_DIR)/bench/velodra_bench_*; do [ -x "$$b" ] && "$$b"; done; true

demo: release
	@if [ -x $(RELEASE_DIR)/app/velodra-demo ]; then cd app/assets && ../../$(RELEASE_DIR)/app/velodra-demo; \
	 else echo "The demonstration program is not built yet: it arrives with the runtime scene, the viewport and the main form."; exit 1; fi

clean:
	rm -rf build
