# make test  - install what is missing, build, generate the assets, run every test
# make play  - install what is missing, build, generate the assets, start the game
# make bench - build and run the benchmarks
# make web   - build the game for the browser into build/web/
# make serve - build it and serve it on 127.0.0.1 (PORT=8000) for a browser to open
# make web-bench - the browser build's own frame time over a minute of play in headless Chromium
# make install PREFIX=/usr/local - build and install the game under PREFIX
# make package - build the Debian package velmora2_VERSION_ARCH.deb in build/release/
# make fuzz  - run every fuzz target for FUZZ_SECONDS (default 60) under clang with the sanitizers
# make soak  - SOAK_MINUTES (default 60) of simulated random play under AddressSanitizer

PACKAGES := build-essential cmake ninja-build pkg-config \
	libsdl2-dev libx11-dev libfluidsynth-dev timgm6mb-soundfont libcairo2-dev fonts-dejavu-core fonts-dejavu-extra \
	libpng-dev libgtest-dev libgmock-dev libbenchmark-dev \
	xvfb xauth xdotool x11-apps x11-utils imagemagick openbox \
	dpkg-dev desktop-file-utils appstream libopusenc-dev
# The browser build and its test in a headless browser.
WEB_PACKAGES := emscripten chromium chromium-driver python3-selenium

PRESET ?= release
BUILD := build/$(PRESET)
RUN_DIR := $(BUILD)/run
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local
WEB_BUILD := build/wasm
WEB_DIR := build/web
PORT ?= 8000
# Debian's emscripten finds its JavaScript modules through NODE_PATH.
EMSCRIPTEN_ENV := NODE_PATH=/usr/share/nodejs

FUZZ_SECONDS ?= 60
SOAK_MINUTES ?= 60
# Only the fuzz build needs clang and its libFuzzer runtime; make test builds with GCC.
FUZZ_PACKAGES := clang libclang-rt-14-dev

.PHONY: all deps deps-web build test web web-if-possible web-bench serve play bench install package fuzz soak clean

all: build

deps:
	@./tools/install-deps.sh $(PACKAGES)

build: deps
	cmake --preset $(PRESET)
	cmake --build --preset $(PRESET) -j $(JOBS)
	@ln -sf $(BUILD)/compile_commands.json compile_commands.json

deps-web:
	@./tools/install-deps.sh $(WEB_PACKAGES)

test: build web-if-possible
	./tools/check-platform-boundary.sh
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

web: build deps-web
	cmake --build --preset $(PRESET) --target web_music -j $(JOBS)
	$(EMSCRIPTEN_ENV) emcmake cmake -S . -B $(WEB_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release \
		-DVELMORA2_ASSETS_DIR=$(CURDIR)/$(RUN_DIR) -DVELMORA2_WEB_MUSIC_DIR=$(CURDIR)/$(BUILD)/web-music \
		-DVELMORA2_WEB_DIR=$(CURDIR)/$(WEB_DIR)
	$(EMSCRIPTEN_ENV) cmake --build $(WEB_BUILD) -j $(JOBS)
	@find $(WEB_DIR) -type f | while read f; do gzip -9c "$$f" | wc -c; done | \
		awk '{ s += $$1 } END { printf "build/web: %.2f MB to download, gzip'"'"'d\n", s / 1e6 }'

# make test builds the browser version where emscripten is at hand (or installs it as root).
web-if-possible:
	@-./tools/install-deps.sh $(WEB_PACKAGES) || echo "The browser build and its test are skipped."
	@if command -v emcc >/dev/null 2>&1; then $(MAKE) --no-print-directory web; \
	else echo "emscripten is missing: the browser build and its test are skipped."; fi

web-bench: web
	/usr/bin/python3 bench/web_frame_time.py $(WEB_DIR) 60

serve: web
	python3 programs/web/serve.py $(WEB_DIR) $(PORT)

play: build
	@if [ ! -x $(RUN_DIR)/velmora2 ]; then echo "velmora2 is not built yet: the game cannot start."; exit 1; fi
	$(RUN_DIR)/velmora2 $(ARGS)

bench: build
	@for b in $(BUILD)/bench/bench_*; do echo "== $$b"; (cd $(RUN_DIR) && ../bench/$$(basename $$b)); done

install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

package: build
	cd $(BUILD) && cpack -G DEB

fuzz: deps
	@./tools/install-deps.sh $(FUZZ_PACKAGES)
	cmake --preset fuzz
	cmake --build --preset fuzz -j $(JOBS) --target fuzzers
	./tools/run-fuzzers.sh build/fuzz $(FUZZ_SECONDS)

soak: deps
	cmake --preset debug-asan
	cmake --build --preset debug-asan -j $(JOBS) --target velmora2-soak assets
	./tools/run-soak.sh build/debug-asan $(SOAK_MINUTES) $(JOBS)

clean:
	rm -rf build compile_commands.json
