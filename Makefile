# make test  - install what is missing, build, generate the assets, run every test
# make play  - install what is missing, build, generate the assets, start the game
# make bench - build and run the benchmarks
# make web   - build the game for the browser into build/web/
# make serve - build it and serve it on 127.0.0.1 (PORT=8000) for a browser to open
# make web-bench - the browser build's own frame time over a minute of play in headless Chromium
# make install PREFIX=/usr/local - build and install the game under PREFIX
# make package - build the Debian package velmora2_VERSION_ARCH.deb in build/release/
# make fuzz  - run every fuzz target for FUZZ_SECONDS (default 60) under clang with the sanitizers
# make windows - cross-build the game for Windows into build/windows/: the zip and the installer
# make soak  - SOAK_MINUTES (default 60) of simulated random play under AddressSanitizer
# make screenshots - the README's pictures, docs/*.png, made again from docs/screenshots.sim

PACKAGES := build-essential cmake ninja-build pkg-config \
	libsdl2-dev libx11-dev libfluidsynth-dev libglib2.0-dev timgm6mb-soundfont fluid-soundfont-gm libvorbis-dev libstb-dev \
	libcairo2-dev fonts-dejavu-core fonts-dejavu-extra \
	libpng-dev libgtest-dev libgmock-dev libbenchmark-dev \
	xvfb xauth xdotool x11-apps x11-utils imagemagick openbox \
	dpkg-dev desktop-file-utils appstream libopusenc-dev
# The browser build and its test in a headless browser.
WEB_PACKAGES := emscripten chromium chromium-driver python3-selenium brotli

# The Windows build: the cross compiler, Wine for its tests, NSIS for the installer,
# GoogleTest's sources to build the tests with the cross compiler.
WINDOWS_PACKAGES := g++-mingw-w64-x86-64-posix mingw-w64-tools wine wine64 nsis zip googletest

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

.PHONY: all deps deps-web build test web web-if-possible web-bench serve play bench install package fuzz soak screenshots \
	windows windows-if-possible clean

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
	@$(MAKE) --no-print-directory windows-if-possible
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

web: build deps-web
	cmake --build --preset $(PRESET) --target web_music -j $(JOBS)
	$(EMSCRIPTEN_ENV) emcmake cmake -S . -B $(WEB_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release \
		-DVELMORA2_ASSETS_DIR=$(CURDIR)/$(RUN_DIR) -DVELMORA2_WEB_MUSIC_DIR=$(CURDIR)/$(BUILD)/web-music \
		-DVELMORA2_WEB_DIR=$(CURDIR)/$(WEB_BUILD)/page -DVELMORA2_ICONS_DIR=$(CURDIR)/$(BUILD)/icons/hicolor
	$(EMSCRIPTEN_ENV) cmake --build $(WEB_BUILD) -j $(JOBS)
	python3 programs/web/publish.py $(WEB_BUILD)/page $(WEB_DIR)
	@find $(WEB_DIR) -type f ! -name '*.gz' ! -name '*.br' | while read f; do if [ -f "$$f.br" ]; then f="$$f.br"; fi; wc -c < "$$f"; done | \
		awk '{ s += $$1 } END { printf "build/web: %.2f MB to download, compressed\n", s / 1e6 }'

# make test builds the browser version where emscripten is at hand (or installs it as root).
web-if-possible:
	@-./tools/install-deps.sh $(WEB_PACKAGES) || echo "The browser build and its test are skipped."
	@if command -v emcc >/dev/null 2>&1; then $(MAKE) --no-print-directory web; \
	else echo "emscripten is missing: the browser build and its test are skipped."; fi

# The pictures, sounds and songs come from the native build's run folder.
windows: build
	@./tools/install-deps.sh $(WINDOWS_PACKAGES)
	cmake --preset windows -DVELMORA2_ASSETS_DIR=$(CURDIR)/$(RUN_DIR)
	cmake --build --preset windows -j $(JOBS)
	cmake --build --preset windows -j $(JOBS) --target windows_package
	@ls -l build/windows/velmora2-*-windows-x64.zip build/windows/velmora2-*-setup.exe

# make test builds the Windows version where mingw-w64 and Wine are at hand (or installs them as root).
windows-if-possible:
	@-./tools/install-deps.sh $(WINDOWS_PACKAGES) || echo "The Windows build and its tests under Wine are skipped."
	@if command -v x86_64-w64-mingw32-g++-posix >/dev/null 2>&1 && command -v wine >/dev/null 2>&1; then \
		$(MAKE) --no-print-directory windows && ctest --test-dir build/windows --output-on-failure -j $(JOBS); \
	else echo "mingw-w64 or Wine is missing: the Windows build and its tests under Wine are skipped."; fi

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

screenshots: build
	rm -rf $(BUILD)/readme-pictures && mkdir -p $(BUILD)/readme-pictures
	cd $(BUILD)/readme-pictures && ln -s ../run/DATA ../run/SOUND ../run/MUSIC . && \
		../tools/sim/velmora2-sim $(CURDIR)/docs/screenshots.sim >/dev/null
	for name in $$(sed -n 's/^screenshot //p' docs/screenshots.sim); do \
		cp $(BUILD)/readme-pictures/$$name.png docs/$$name.png; done

clean:
	rm -rf build compile_commands.json
