# The README's two commands: `make run` and `make test`. Both set up first.
BUILD ?= build
JOBS ?= $(shell nproc)
# When make started: scripts/test's stage headers count from it.
QZ_MAKE_START := $(shell date +%s)

.PHONY: all setup build web native run test test-native test-js test-e2e bench fuzz test-sanitize clean

all: build

setup:
	@scripts/setup

web: setup
	@node scripts/build-web.mjs --out $(BUILD)/site

native: web
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQZ_SITE_DIR=$(abspath $(BUILD))/site >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

build: native

run: build
	@scripts/run $(BUILD)/quillmere

test: build
	@BUILD=$(BUILD) JOBS=$(JOBS) QZ_MAKE_START=$(QZ_MAKE_START) scripts/test

# The native tests once more under ASan/UBSan, from $(BUILD)-sanitize.
test-sanitize: build
	@BUILD=$(BUILD) JOBS=$(JOBS) scripts/test-sanitize

# Long fuzz runs: FUZZ_SECONDS per target (default 60), FUZZ_PARALLEL targets
# at a time (default 1), built with clang.
fuzz: web
	@FUZZ_SECONDS=$(or $(FUZZ_SECONDS),60) FUZZ_PARALLEL=$(or $(FUZZ_PARALLEL),1) SITE=$(abspath $(BUILD))/site JOBS=$(JOBS) scripts/fuzz

bench: build
	@BUILD=$(BUILD) scripts/bench

clean:
	rm -rf $(BUILD) $(BUILD)-sanitize build-fuzz
