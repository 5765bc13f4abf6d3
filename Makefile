# The two commands of the quick start are `make demo` and `make test`.
JOBS ?= $(shell nproc)
BUILD ?= build
CHECK_BUILD ?= build-check
GENERATOR := -G Ninja
# Checkouts at different paths share compiler-cache entries: paths inside the
# tree are hashed relative to it.
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1

.PHONY: all deps build install package test test-release test-sanitized demo fuzz bench format \
	tidy clean

all: build

deps:
	@scripts/install-deps

$(BUILD)/build.ninja: | deps
	cmake -S . -B $(BUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=Release

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

# The programs, shell completions and manual pages under $(PREFIX), below
# $(DESTDIR) when it is set (cmake --install reads it from the environment).
PREFIX ?= /usr/local
install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

# A .deb of the same files under /usr, in $(BUILD).
package: build
	cmake --build $(BUILD) -j $(JOBS) --target package

# Once with the release compiler, once under AddressSanitizer and
# UndefinedBehaviorSanitizer built by clang, which also builds the fuzz
# targets and runs each over its seed corpus.
test: test-release test-sanitized

test-release: build
	cd $(BUILD) && ctest -j $(JOBS) --output-on-failure --timeout 300

$(CHECK_BUILD)/build.ninja: | deps
	cmake -S . -B $(CHECK_BUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE= \
	  -DCMAKE_CXX_COMPILER=clang++-16 -DNORVIK_SANITIZE=ON -DNORVIK_FUZZ=ON \
	  -DNORVIK_BENCH=OFF -DCMAKE_CXX_FLAGS="-O1 -gline-tables-only"

test-sanitized: deps $(CHECK_BUILD)/build.ninja
	cmake --build $(CHECK_BUILD) -j $(JOBS)
	cd $(CHECK_BUILD) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest -j $(JOBS) --output-on-failure --timeout 600

demo: build
	scripts/demo $(BUILD)

FUZZ_SECONDS ?= 60
fuzz: deps $(CHECK_BUILD)/build.ninja
	cmake --build $(CHECK_BUILD) -j $(JOBS)
	scripts/fuzz $(CHECK_BUILD)/fuzz $(FUZZ_SECONDS)

bench: build
	cmake --build $(BUILD) -j $(JOBS) --target norvik_bench
	$(BUILD)/norvik_bench
	bench/run-all $(BUILD)

format:
	find src sim tests bench fuzz man -name '*.cpp' -o -name '*.h' | xargs clang-format -i

tidy: build
	find src -name '*.cpp' | xargs clang-tidy -p $(BUILD) --quiet

clean:
	rm -rf $(BUILD) $(CHECK_BUILD)
