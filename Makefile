# make test  - install what is missing, build, generate the assets, run every test
# make play  - install what is missing, build, generate the assets, start the game
# make bench - build and run the benchmarks
# make install PREFIX=/usr/local - build and install the game under PREFIX
# make package - build the Debian package velmora2_VERSION_ARCH.deb in build/release/

PACKAGES := build-essential cmake ninja-build pkg-config \
	libsdl2-dev libx11-dev libfluidsynth-dev timgm6mb-soundfont libcairo2-dev fonts-dejavu-core fonts-dejavu-extra \
	libpng-dev libgtest-dev libgmock-dev libbenchmark-dev \
	xvfb xdotool x11-apps x11-utils imagemagick openbox \
	dpkg-dev desktop-file-utils appstream

PRESET ?= release
BUILD := build/$(PRESET)
RUN_DIR := $(BUILD)/run
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local

.PHONY: all deps build test play bench install package clean

all: build

deps:
	@./tools/install-deps.sh $(PACKAGES)

build: deps
	cmake --preset $(PRESET)
	cmake --build --preset $(PRESET) -j $(JOBS)
	@ln -sf $(BUILD)/compile_commands.json compile_commands.json

test: build
	./tools/check-platform-boundary.sh
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

play: build
	@if [ ! -x $(RUN_DIR)/velmora2 ]; then echo "velmora2 is not built yet: the game cannot start."; exit 1; fi
	$(RUN_DIR)/velmora2 $(ARGS)

bench: build
	@for b in $(BUILD)/bench/bench_*; do echo "== $$b"; (cd $(RUN_DIR) && ../bench/$$(basename $$b)); done

install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

package: build
	cd $(BUILD) && cpack -G DEB

clean:
	rm -rf build compile_commands.json
