# Kelvo Trance Synth: one-command build, test and run on Debian.
#   make run    build the bundle and its tools (no test), install the VST3 into ~/.vst3, show what a host
#               sees of it, render a demo and write a screenshot of the plug-in's window (build/kelvo-editor.png)
#   make screenshot  only the screenshot, through the installed bundle (under Xvfb without a display)
#   make test   build the tests and the tools (everything in CI) and run every test
#   make build-aarch64  cross-build the shared code and the bundle for 64-bit Arm (what CI runs)
#   make test-aarch64  that and the engine and processor tests, run under qemu
#   make bench  build and run the benchmarks
#   make artwork  redraw the editor's pictures in resources/

BUILD_DIR  ?= build
BUILD_TYPE ?= Release
JOBS       ?= $(shell n=$$(nproc 2>/dev/null || echo 2); [ $$n -gt 4 ] && echo 4 || echo $$n)
VST3_DIR   ?= $(HOME)/.vst3
export CCACHE_BASEDIR ?= $(CURDIR)
# Every ctest run prints a failing test's output, whoever calls it.
export CTEST_OUTPUT_ON_FAILURE := 1

BUNDLE_NAME   := Kelvo Trance Synth.vst3
BUILT_BUNDLE  := $(BUILD_DIR)/KelvoTranceSynth_artefacts/$(BUILD_TYPE)/VST3/$(BUNDLE_NAME)
MODULE_INFO   := $(BUILD_DIR)/tools/kelvo_module_info
RENDER        := $(BUILD_DIR)/tools/kelvo_render
SCREENSHOT    := $(BUILD_DIR)/tools/kelvo_editor_screenshot
EDITOR_PNG    ?= $(BUILD_DIR)/kelvo-editor.png
DEMO_WAV      ?= $(BUILD_DIR)/kelvo-demo.wav
BENCH         := $(BUILD_DIR)/bench/kelvo_bench

DEBIAN_PACKAGES := make cmake lld g++ pkg-config ccache juce-modules-source libgtest-dev libbenchmark-dev \
    libasound2-dev libfreetype-dev libfontconfig1-dev libx11-dev libxcomposite-dev libxcursor-dev libxext-dev \
    libxinerama-dev libxrandr-dev libxrender-dev libxtst-dev libgl1-mesa-dev xvfb xauth libflac-dev libvorbis-dev libogg-dev \
    fonts-dejavu-core

SUDO := $(shell [ "$$(id -u)" -eq 0 ] || echo sudo)

# What `make run` builds: the bundle and the tools its steps run.
RUN_TARGETS := KelvoTranceSynth_VST3 kelvo_module_info kelvo_render kelvo_editor_screenshot

# Steps of `make run`, in order.
RUN_STEPS := install show-module render screenshot

.PHONY: all deps configure build build-run build-tests test bench run $(RUN_STEPS) clean

all: build

# Installs, through apt-get, whichever of the Debian packages in $(1) are missing.
define install-missing-packages
	@missing=""; \
	for p in $(1); do \
	    dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "install ok installed" || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	    echo "Installing:$$missing"; \
	    $(SUDO) apt-get update && $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $$missing; \
	else \
	    echo "All of $(2) are installed."; \
	fi
endef

deps:
	$(call install-missing-packages,$(DEBIAN_PACKAGES),the build dependencies)

configure: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE)

build: configure
	cmake --build $(BUILD_DIR) -j$(JOBS)

build-run: configure
	cmake --build $(BUILD_DIR) -j$(JOBS) --target $(RUN_TARGETS)

# What `make test` builds: outside CI only what the tests and `make run` use (no benchmarks); CI builds everything.
TEST_BUILD_TARGET ?= $(if $(filter true 1,$(CI)),all,kelvo_test_programs)

build-tests: configure
	cmake --build $(BUILD_DIR) -j$(JOBS) --target $(TEST_BUILD_TARGET)

# Host tests need no display; a window-opening test would get a virtual one. The virtual server
# must not reset when its last client leaves: each bundle instance opens and closes its own X
# connection, and one opened while the server resets can be cut, killing the test by SIGPIPE.
XVFB_ARGS ?= -screen 0 1280x1024x24 -noreset

# Prefix that runs a command on the display, or on a virtual one (Xvfb) when there is none. The
# shell decides as the recipe runs, not make as it reads this file: `deps` may only just have
# installed xvfb.
ON_DISPLAY = sh -c 'if [ -z "$$DISPLAY" ] && command -v xvfb-run >/dev/null; then \
    exec xvfb-run -a -s "$(XVFB_ARGS)" "$$@"; fi; exec "$$@"' on-display

# The test cases a ctest run passed in the build directory it runs in: the sum of GoogleTest's own summaries.
TEST_CASES_PASSED = grep -aE '^\[  PASSED  \] [0-9]+ test' Testing/Temporary/LastTest.log | awk '{n += $$4} END {print n + 0}'

test: build-tests
	@t0=$$(date +%s); cd $(BUILD_DIR) && $(ON_DISPLAY) ctest --output-on-failure -j$(JOBS); status=$$?; \
	echo "Tests: $$($(TEST_CASES_PASSED)) test cases passed, $$(( $$(date +%s) - t0 )) s"; exit $$status

# Redraws the editor's pictures into resources/, from which the build embeds them.
ARTWORK := $(BUILD_DIR)/tools/kelvo_artwork_artefacts/$(BUILD_TYPE)/kelvo_artwork
.PHONY: artwork
artwork: configure
	cmake --build $(BUILD_DIR) -j$(JOBS) --target kelvo_artwork
	"$(ARTWORK)" resources

bench: build
	@if [ -x "$(BENCH)" ]; then "$(BENCH)"; else echo "No benchmarks built yet."; fi

run: build-run $(RUN_STEPS)

install: build-run
	mkdir -p "$(VST3_DIR)"
	rm -rf "$(VST3_DIR)/$(BUNDLE_NAME)"
	cp -R "$(BUILT_BUNDLE)" "$(VST3_DIR)/"
	@echo "Installed $(VST3_DIR)/$(BUNDLE_NAME)"

show-module: install
	"$(MODULE_INFO)" "$(VST3_DIR)/$(BUNDLE_NAME)"

# Chords and a lead line on a few factory presets, through the installed bundle.
render: install
	"$(RENDER)" --bundle "$(VST3_DIR)/$(BUNDLE_NAME)" --out "$(DEMO_WAV)"

# Opens the installed plug-in's window as a DAW would and writes what it shows to $(EDITOR_PNG).
screenshot: install
	$(ON_DISPLAY) "$(SCREENSHOT)" --bundle "$(VST3_DIR)/$(BUNDLE_NAME)" --out "$(EDITOR_PNG)"

clean:
	rm -rf $(BUILD_DIR)

# Sanitizer builds and fuzzing: make test-asan, make test-tsan, make fuzz-ci, make fuzz.
include cmake/Reliability.mk
# The shared code built for 64-bit Arm, and its engine and processor tests run under qemu: make build-aarch64,
# make test-aarch64.
include cmake/Aarch64.mk
# The 64-bit Windows module, cross-built with MinGW-w64, and its tests run under Wine: make build-windows,
# make test-windows.
include cmake/Windows.mk

# Download archives of the Linux, arm64 and Windows bundles, each with a text on installing it (dist/).
DIST_DIR ?= dist
VERSION  := $(shell sed -n 's/^project.KelvoTranceSynth VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
.PHONY: dist
dist: build-run build-aarch64 build-windows
	$(call install-missing-packages,zip,the archive tools)
	bash tools/dist/dist.sh $(DIST_DIR) $(VERSION) "$(BUILT_BUNDLE)" \
	    "$(AARCH64_BUILD_DIR)/KelvoTranceSynth_artefacts/$(BUILD_TYPE)/VST3/$(BUNDLE_NAME)" "$(WINDOWS_BUNDLE)"
