# Two commands do all the set-up: `make run` and `make test`.
BUILD ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
DEMO ?= demo
JOBS ?= $(shell nproc)
PACKAGES = cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev libreadline-dev \
           libncurses-dev libpng-dev libjpeg62-turbo-dev libchafa-dev libglib2.0-dev netpbm giflib-tools \
           imagemagick python3-pil libjpeg-turbo-progs pngcheck \
           clang libclang-rt-14-dev

.PHONY: all run test fuzz deps configure build asan-build clean format

all: build

deps:
	@sh tools/install_deps.sh $(PACKAGES)

configure: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null

build: configure
	cmake --build $(BUILD) -j $(JOBS)

asan-build: deps
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DGX_SANITIZE=ON >/dev/null
	cmake --build $(ASAN_BUILD) -j $(JOBS)

# Only the program and the demo pictures (those that are missing); the help file is found beside the program.
run: configure
	@cmake --build $(BUILD) -j $(JOBS) --target gradix make_demo
	@$(BUILD)/make_demo $(DEMO) >/dev/null
	cd $(DEMO) && $(abspath $(BUILD))/gradix

test: build asan-build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=0 ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)
	sh fuzz/run.sh $(FUZZ_BUILD) 0

# Every fuzz target for FUZZ_SECONDS, all at once (a build of their own, with Clang).
fuzz: deps
	sh fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

format:
	clang-format -i $$(git ls-files 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'tools/*.cpp')

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
